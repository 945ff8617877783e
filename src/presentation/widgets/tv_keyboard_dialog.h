#pragma once

// The on-screen keyboard dialog's C++ side: its sizing for QML, the key field's physical-key
// handling, and showTvKeyboardDialog, which opens TvKeyboardDialog.qml over a screen and
// completes with what the user typed.

#include "presentation/widgets/tv_keyboard_model.h"

#include <QCoroTask>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQuickItem;

// tv_keyboard::dialogMetricsFor for QML: set `screenSize`, read the rest.
class TvKeyboardDialogMetrics : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QSizeF screenSize READ screenSize WRITE setScreenSize NOTIFY changed)
    Q_PROPERTY(bool compact READ compact NOTIFY changed)
    Q_PROPERTY(qreal marginHorizontal READ marginHorizontal NOTIFY changed)
    Q_PROPERTY(qreal marginVertical READ marginVertical NOTIFY changed)
    Q_PROPERTY(qreal paddingLeft READ paddingLeft NOTIFY changed)
    Q_PROPERTY(qreal paddingTop READ paddingTop NOTIFY changed)
    Q_PROPERTY(qreal paddingRight READ paddingRight NOTIFY changed)
    Q_PROPERTY(qreal paddingBottom READ paddingBottom NOTIFY changed)
    Q_PROPERTY(qreal maxContentWidth READ maxContentWidth NOTIFY changed)
    Q_PROPERTY(qreal previewGap READ previewGap NOTIFY changed)
    Q_PROPERTY(qreal keyHeight READ keyHeight NOTIFY changed)
    Q_PROPERTY(qreal keySpacing READ keySpacing NOTIFY changed)
    Q_PROPERTY(qreal rowSpacing READ rowSpacing NOTIFY changed)
    Q_PROPERTY(bool showActionButtons READ showActionButtons NOTIFY changed)
    Q_PROPERTY(qreal iconSize READ iconSize NOTIFY changed)
    Q_PROPERTY(qreal iconGap READ iconGap NOTIFY changed)
    Q_PROPERTY(qreal labelSize READ labelSize NOTIFY changed)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius NOTIFY changed)

public:
    explicit TvKeyboardDialogMetrics(QObject *parent = nullptr)
        : QObject(parent)
    {}

    [[nodiscard]] QSizeF screenSize() const { return m_screen; }
    void setScreenSize(QSizeF size);
    [[nodiscard]] bool compact() const { return m_m.compact; }
    [[nodiscard]] qreal marginHorizontal() const { return m_m.marginHorizontal; }
    [[nodiscard]] qreal marginVertical() const { return m_m.marginVertical; }
    [[nodiscard]] qreal paddingLeft() const { return m_m.paddingLeft; }
    [[nodiscard]] qreal paddingTop() const { return m_m.paddingTop; }
    [[nodiscard]] qreal paddingRight() const { return m_m.paddingRight; }
    [[nodiscard]] qreal paddingBottom() const { return m_m.paddingBottom; }
    [[nodiscard]] qreal maxContentWidth() const { return m_m.maxContentWidth; }
    [[nodiscard]] qreal previewGap() const { return m_m.previewGap; }
    [[nodiscard]] qreal keyHeight() const { return m_m.keyHeight; }
    [[nodiscard]] qreal keySpacing() const { return m_m.keySpacing; }
    [[nodiscard]] qreal rowSpacing() const { return m_m.rowSpacing; }
    [[nodiscard]] bool showActionButtons() const { return m_m.showActionButtons; }
    [[nodiscard]] qreal iconSize() const { return m_m.iconSize; }
    [[nodiscard]] qreal iconGap() const { return m_m.iconGap; }
    [[nodiscard]] qreal labelSize() const { return m_m.labelSize; }
    [[nodiscard]] qreal cornerRadius() const { return m_m.cornerRadius; }

signals:
    void changed();

private:
    QSizeF m_screen{1920, 1080};
    tv_keyboard::DialogMetrics m_m = tv_keyboard::dialogMetricsFor(m_screen);
};

// The keyboard dialog's content. Gets the key events that the focused on-screen key (or dialog
// button) did not consume and hands them to the controller: edits, paste and back are done
// there; a direction moves focus within the dialog (falling back to the previous or next
// element); a platform back asks the dialog to cancel through `backRequested`.
class TvKeyboardKeyArea : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(TvKeyboardController *controller READ controller WRITE setController NOTIFY controllerChanged)

public:
    explicit TvKeyboardKeyArea(QQuickItem *parent = nullptr);

    [[nodiscard]] TvKeyboardController *controller() const { return m_controller; }
    void setController(TvKeyboardController *controller);

    // Right to left mirrors only the Arabic letter rows: the English and symbol rows keep their
    // printed order (QWERTY, 1 to 0) in an Arabic interface too.
    [[nodiscard]] Q_INVOKABLE QRectF keyRect(const TvKeyboardKey &key, qreal width, qreal keyHeight, qreal keySpacing,
                                             qreal rowSpacing, bool rightToLeft) const
    {
        const bool arabicLetters = m_controller && m_controller->isArabic() && !m_controller->symbolMode();
        return tv_keyboard::keyRect(key, width, keyHeight, keySpacing, rowSpacing, rightToLeft && arabicLetters);
    }

signals:
    void controllerChanged();
    void backRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    QPointer<TvKeyboardController> m_controller;
};

struct TvKeyboardDialogRequest {
    QString title;
    QString initialText;
    QString hintText;
    TvKeyboardLanguage language = TvKeyboardLanguage::English;
    QString doneLabel;
    QString cancelLabel;
    bool obscureText = false;
    bool startUppercase = false;
};

// Opens the keyboard dialog over the window of `context` and returns its controller (owned by
// the dialog, which deletes itself after closing); its `finished(text, submitted)` fires once.
// Null when `context` has no window or QML engine.
TvKeyboardController *openTvKeyboardDialog(QQuickItem *context, const TvKeyboardDialogRequest &request);

// Shows the dialog and completes with its result, or with none when the dialog was removed
// without closing (its window or engine went away). `context` must outlive the call's start only.
QCoro::Task<std::optional<TvKeyboardEditResult>> showTvKeyboardDialog(QQuickItem *context,
                                                                      TvKeyboardDialogRequest request);

// QML's way to open the dialog: `TvKeyboard.open(item, { title, initialText, hintText, arabic,
// doneLabel, cancelLabel, obscureText, startUppercase })` returns the controller; connect to its
// `finished(text, submitted)`.
class TvKeyboardOpener : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TvKeyboard)
    QML_SINGLETON

public:
    explicit TvKeyboardOpener(QObject *parent = nullptr)
        : QObject(parent)
    {}

    Q_INVOKABLE TvKeyboardController *open(QQuickItem *context, const QVariantMap &options);
};
