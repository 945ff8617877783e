#pragma once

#include "platform/async/clock.h"
#include "platform/async/lifetime_guard.h"
#include "platform/system/app_lifecycle.h"
#include "presentation/screens/player/controllers/movie_player_controller.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>

class ProviderContainer;
struct TvKeyEvent;
enum class TvLogicalKey;

// What the movie and series player screens share: the exit confirmation (the route closes only
// once the user confirmed and the progress was saved), the error card's actions, the audio-track
// sheet and subtitle toggle, the pointer handling, the 5-second progress timer, and the
// reactions to the application lifecycle and to the route being covered or shown again. The
// progress is also saved when the application leaves the foreground or the route is covered.
// It owns the player controller, which subclasses make; they say how progress is restored and
// saved and which keys do what. The QML page forwards its events here and follows the signals.
// UI thread only.
class PlayerScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    QML_UNCREATABLE("The player screens make their own state")

    Q_PROPERTY(MoviePlayerController *player READ player NOTIFY playerChanged)
    // The page route may close: set once the exit was confirmed.
    Q_PROPERTY(bool exitConfirmed READ exitConfirmed NOTIFY exitConfirmedChanged)
    Q_PROPERTY(bool exitDialogOpen READ exitDialogOpen NOTIFY exitDialogOpenChanged)
    Q_PROPERTY(bool progressTimerActive READ progressTimerActive NOTIFY progressTimerActiveChanged)
    // The snack bar: its text's key and English text while it shows.
    Q_PROPERTY(bool snackVisible READ snackVisible NOTIFY snackChanged)
    Q_PROPERTY(QString snackKey READ snackKey NOTIFY snackChanged)
    Q_PROPERTY(QString snackText READ snackText NOTIFY snackChanged)

public:
    // What a key does that the screen's root handler sees.
    enum KeyAction { Ignored, Handled, RequestClose, FocusPlayPause, FocusSeekBar, FocusRewind, FocusSubtitles };
    Q_ENUM(KeyAction)

    static constexpr std::chrono::milliseconds progressInterval{5000};
    // A stored position above this is resumed; a position above saveThresholdMs is saved.
    static constexpr qint64 resumeThresholdMs = 3000;
    static constexpr qint64 saveThresholdMs = 1000;
    // A single tap waits this long for a second one, so a double tap does not also toggle.
    static constexpr std::chrono::milliseconds doubleTapWindow{300};
    static constexpr std::chrono::milliseconds snackDuration{4000};

    ~PlayerScreenState() override;

    [[nodiscard]] MoviePlayerController *player() const { return m_controller.get(); }

    // Services for the controller (tests); call before start().
    void setPlayerServices(PlayerServices services) { m_services = std::move(services); }
    // The services of screens made from now on (window tests); empty members: the application's.
    static void setDefaultPlayerServices(PlayerServices services);

    // The page is shown: makes the controller and starts playback. A state made by QML starts
    // itself once its values are set; the pages declare it last, so QML completes it first and
    // the engine loads on its own threads while the rest of the page completes.
    Q_INVOKABLE void start();
    void classBegin() override {}
    void componentComplete() override;
    QCoro::Task<> initializePlayback();
    // The page goes away, in the order the screen's disposal needs.
    Q_INVOKABLE void dispose();

    // The root node's key handler: `rootFocused` says whether the root itself has focus.
    Q_INVOKABLE int handleKey(bool pressed, int key, int modifiers, bool autoRepeat, quint32 nativeScanCode,
                              const QString &text, bool rootFocused);
    virtual KeyAction keyAction(const TvKeyEvent &event, bool rootFocused) = 0;
    [[nodiscard]] bool exitConfirmed() const { return m_exitConfirmed; }
    [[nodiscard]] bool exitDialogOpen() const { return m_exitDialogOpen; }
    [[nodiscard]] bool progressTimerActive() const { return m_progressTimer.isActive(); }
    [[nodiscard]] bool snackVisible() const { return !m_snackKey.isEmpty(); }
    [[nodiscard]] QString snackKey() const { return m_snackKey; }
    [[nodiscard]] QString snackText() const { return m_snackText; }

    // The lifecycle notifications this state follows; none given: the application's own.
    void setLifecycleNotifier(AppLifecycleNotifier *notifier);
    // Where screens made from now on hear the lifecycle (not owned); null: the application.
    static void setDefaultLifecycleNotifier(AppLifecycleNotifier *notifier);
    void didChangeAppLifecycleState(AppLifecycleState state);

    // Route hooks.
    Q_INVOKABLE void routeVisible();
    Q_INVOKABLE void routeCovered();

    // Exit: the page refused a close (`didPop` false) / the Back buttons / the dialog's answer
    // (false also when it was closed without a choice).
    Q_INVOKABLE void popInvoked(bool didPop);
    Q_INVOKABLE void requestExitPlayback();
    Q_INVOKABLE void exitDialogFinished(bool confirmed);

    // Pointers: a tap outside the buttons (toggles the overlay once no second tap followed;
    // Play/Pause then takes focus when it shows), a double tap or click, a press inside the
    // visible overlay.
    Q_INVOKABLE void tapped();
    Q_INVOKABLE void doubleTapped();
    Q_INVOKABLE void overlayPressed();

    // Error card, audio tracks, subtitles.
    Q_INVOKABLE void retryPlayback();
    Q_INVOKABLE void showAudioTrackSheet();
    Q_INVOKABLE void chooseAudioTrack(int index);
    Q_INVOKABLE void toggleSubtitles();
    QCoro::Task<> toggleSubtitlesTask();
    // Escape, Browser Back, Backspace and Game Button B (key-down): the dialog and sheet close.
    Q_INVOKABLE bool isBackKey(int key, int modifiers, bool autoRepeat, quint32 nativeScanCode,
                               const QString &text) const;

    // Saves the progress now; started detached by the timer and the lifecycle hooks.
    [[nodiscard]] virtual QCoro::Task<> saveProgress() = 0;
    virtual QCoro::Task<> restoreProgress() = 0;

signals:
    void playerChanged();
    void started();
    void exitConfirmedChanged();
    void exitDialogOpenChanged();
    void progressTimerActiveChanged();
    // The page shows the exit dialog and answers with exitDialogFinished().
    void exitDialogRequested();
    // The page closes its route (the exit was confirmed and the progress saved).
    void closeRequested();
    // The page opens the audio-track sheet.
    void audioSheetRequested();
    // A snack bar with the text under `key`, `english` without a table.
    void snackRequested(const QString &key, const QString &english);
    void snackChanged();
    // Play/Pause takes focus (a tap brought the overlay up).
    void playPauseFocusRequested();
    // The error card's Retry takes focus (playback failed).
    void errorFocusRequested();
    // The screen's root node takes focus (the overlay went away).
    void rootFocusRequested();

protected:
    explicit PlayerScreenState(QObject *parent = nullptr);

    // "MoviePlayerScreen": the name of the lifecycle debug lines; "Movies": the tag of the route lines.
    [[nodiscard]] virtual QString screenName() const = 0;
    [[nodiscard]] virtual QString routeTag() const = 0;
    // The screen's controller, for the interface mode's TV flag.
    [[nodiscard]] virtual std::unique_ptr<MoviePlayerController> makeController(bool tv, PlayerServices services) = 0;
    // Disposal: the library's "Recently watched" list is read again.
    virtual void invalidateRecentList(ProviderContainer &container) = 0;

    // The keys every player screen reads alike: none for a key-down that is not one of them;
    // Ignored for repeats, key-ups and Go Back (the system's), RequestClose for the back keys.
    [[nodiscard]] static std::optional<KeyAction> commonKeyAction(const TvKeyEvent &event);
    // Select, Enter, Numpad Enter, Space, Game Button A.
    [[nodiscard]] static bool isOkKey(TvLogicalKey key);
    // A key while the overlay is up: with the root focused the arrows focus the buttons around
    // Play/Pause and OK plays or pauses; a focused control's keys pass on.
    KeyAction overlayKeyAction(TvLogicalKey key, bool rootFocused);
    // The active player's position and duration in whole milliseconds, when it is initialised and
    // past saveThresholdMs; none otherwise.
    struct SavablePosition {
        qint64 positionMs = 0;
        qint64 durationMs = 0;
    };
    [[nodiscard]] std::optional<SavablePosition> savablePosition() const;
    [[nodiscard]] ProviderContainer *container() const { return m_container; }

    void startProgressTracking();
    void cancelProgressTimer();
    // Follows the given notifier, the default one, or else the application's own.
    void observeLifecycle();
    void stopObservingLifecycle();
    void startSave(const QString &why);
    [[nodiscard]] bool isDisposing() const { return m_disposing; }
    // Call once the player exists: follows its overlay so the root takes focus when it hides.
    void followControlsVisibility();
    void stopFollowingControlsVisibility();

    LifetimeGuard m_stateGuard;

private:
    PlayerServices m_services;
    ProviderContainer *m_container = nullptr;
    std::unique_ptr<MoviePlayerController> m_controller;

    QCoro::Task<> finishConfirmedExit();
    void onControlsVisibleChanged();
    void onErrorMessageChanged();
    void showSnack(const QString &key, const QString &english);

    bool m_exitConfirmed = false;
    bool m_exitDialogOpen = false;
    bool m_disposing = false;
    TimerHandle m_progressTimer;
    TimerHandle m_tapTimer;
    TimerHandle m_snackTimer;
    QString m_snackKey;
    QString m_snackText;
    QMetaObject::Connection m_errorConnection;
    std::unique_ptr<AppLifecycleNotifier> m_ownNotifier;
    QPointer<AppLifecycleNotifier> m_notifier;
    QMetaObject::Connection m_lifecycleConnection;
    QMetaObject::Connection m_controlsConnection;
};
