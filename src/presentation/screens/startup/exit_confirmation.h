#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The exit question of the launcher and the home hub: one question at a time; on "exit" every
// player is paused and stopped (told who asks) before the application is asked to close.
//     ExitConfirmation { id: exit; source: "homeScreen:exitApp"; onShowRequested: dialog.open() }
//     AppNavigator.onPopInvoked: (didPop) => { if (!didPop) exit.request() }
//     dialog: onAccepted: exit.answer(true); onRejected/onClosed: exit.answer(false)
// UI thread only.
class ExitConfirmation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)

public:
    using QuitHandler = std::function<void()>;

    explicit ExitConfirmation(QObject *parent = nullptr);
    ~ExitConfirmation() override;

    [[nodiscard]] QString source() const { return m_source; }
    void setSource(const QString &source);
    [[nodiscard]] bool isOpen() const { return m_open; }

    // A back request: shows the question unless it is on screen already. True when shown.
    Q_INVOKABLE bool request();
    // The question closed; `exit` true only for the exit button. Ignored while not shown.
    Q_INVOKABLE void answer(bool exit);

    // A key that closes the open question as "do not exit": a back key (Escape, Backspace,
    // Game Button B, the back labels, the platform's back) pressed, not repeated. The dialog
    // handles these itself in both interface modes, so nothing else acts on them meanwhile.
    [[nodiscard]] Q_INVOKABLE bool isCloseKey(int key, int modifiers, bool autoRepeat, quint32 nativeScanCode,
                                              const QString &text) const;

    // What "close the application" does; the default quits the event loop. Tests replace it.
    static void setQuitHandler(QuitHandler handler);

    // Stops all playback (told `source`), then closes the application.
    [[nodiscard]] static QCoro::Task<> stopPlaybackAndQuit(QString source);

signals:
    void sourceChanged();
    void openChanged();
    void showRequested();

private:
    QString m_source;
    bool m_open = false;
};
