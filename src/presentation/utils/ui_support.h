#pragma once

// What QML reaches through the `Qt` object but Qt 6.4's qmllint cannot check, as plain members:
//     UiSupport.callLater(() => field.forceActiveFocus())   // after the current event
//     arabic: UiSupport.rightToLeft                         // the application's layout direction
//     UiSupport.hideInputMethod()

#include <QJSValue>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class UiSupport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY rightToLeftChanged)

public:
    explicit UiSupport(QObject *parent = nullptr);

    [[nodiscard]] bool rightToLeft() const;
    // Calls `function` (with `argument` unless undefined) once the current event is done; the
    // same function asked again before then runs once, with the latest argument (as Qt.callLater).
    Q_INVOKABLE void callLater(const QJSValue &function, const QJSValue &argument = QJSValue());

    // Hides the platform's on-screen keyboard (Qt.inputMethod.hide()).
    Q_INVOKABLE void hideInputMethod() const;

signals:
    void rightToLeftChanged();

private:
    void runPending();

    struct Pending {
        QJSValue function;
        QJSValue argument;
    };
    QList<Pending> m_pending;
};
