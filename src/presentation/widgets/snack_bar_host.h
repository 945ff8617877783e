#pragma once

// The state behind one screen's snack bars (SnackBarHost.qml draws it). Two policies:
//   Replace: a new message removes the one on screen and shows at once (login, settings,
//            add-account dialog);
//   Queue:   a new message waits behind the one on screen and shows when it goes (libraries,
//            live TV).
// Each message stays for `duration` on the injectable clock, then the next queued one shows.
//
//     SnackBarHostState m_snackBars{SnackBarHostState::Policy::Queue};
//     m_snackBars.show(userMessageFor(error));
//     QML: SnackBarHost { controller: screenState.snackBars }

#include "platform/async/clock.h"

#include <QObject>
#include <QQueue>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>

class SnackBarHostState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(Policy policy READ policy WRITE setPolicy NOTIFY policyChanged)
    Q_PROPERTY(int durationMs READ durationMs WRITE setDurationMs NOTIFY durationChanged)
    Q_PROPERTY(bool shown READ isShown NOTIFY currentChanged)
    Q_PROPERTY(QString text READ text NOTIFY currentChanged)
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY pendingCountChanged)

public:
    enum class Policy { Replace, Queue };
    Q_ENUM(Policy)

    static constexpr std::chrono::milliseconds defaultDuration{4000};

    explicit SnackBarHostState(QObject *parent = nullptr);
    explicit SnackBarHostState(Policy policy, std::chrono::milliseconds duration = defaultDuration,
                               QObject *parent = nullptr);
    ~SnackBarHostState() override;

    [[nodiscard]] Policy policy() const { return m_policy; }
    void setPolicy(Policy policy);
    [[nodiscard]] int durationMs() const { return int(m_duration.count()); }
    void setDurationMs(int ms);
    [[nodiscard]] bool isShown() const { return m_shown; }
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] int pendingCount() const { return int(m_pending.size()); }

    // Blank messages are dropped.
    Q_INVOKABLE void show(const QString &text);
    // Takes the message on screen away; a queued one follows.
    Q_INVOKABLE void dismiss();
    // Takes the message on screen and every queued one away.
    Q_INVOKABLE void clear();

signals:
    void policyChanged();
    void durationChanged();
    void currentChanged();
    void pendingCountChanged();

private:
    void present(const QString &text);

    Policy m_policy = Policy::Replace;
    std::chrono::milliseconds m_duration = defaultDuration;
    bool m_shown = false;
    QString m_text;
    QQueue<QString> m_pending;
    TimerHandle m_timer;
};
