#pragma once

#include "platform/async/lifetime_guard.h"
#include "presentation/models/app_ui_mode.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

class ProviderContainer;

// The rules of the first-start mode choice: the selected card (TV at first; focus selects),
// the hint under the cards, and one save at a time. A failed save clears the saving flag and
// keeps the failure's message, so the screen can be used again. UI thread only.
class AppUiModeSelection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppUiModes::AppUiMode selectedMode READ selectedMode WRITE select NOTIFY selectedModeChanged)
    Q_PROPERTY(bool saving READ isSaving NOTIFY savingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    // The translation key and English text of the hint under the cards.
    Q_PROPERTY(QString hintKey READ hintKey NOTIFY selectedModeChanged)
    Q_PROPERTY(QString hintFallback READ hintFallback NOTIFY selectedModeChanged)

public:
    using SaveMode = std::function<QCoro::Task<>(AppUiMode)>;

    // Saves through the root scope's interface-mode controller.
    explicit AppUiModeSelection(QObject *parent = nullptr);
    // Saves through `saveMode` (tests, or another container).
    explicit AppUiModeSelection(SaveMode saveMode, QObject *parent = nullptr);
    // Saves through `container`'s interface-mode controller.
    static SaveMode saveThrough(ProviderContainer &container);

    [[nodiscard]] AppUiMode selectedMode() const { return m_selected; }
    [[nodiscard]] bool isSaving() const { return m_saving; }
    [[nodiscard]] QString errorMessage() const { return m_errorMessage; }
    [[nodiscard]] QString hintKey() const;
    [[nodiscard]] QString hintFallback() const;

    // A card took focus: its mode becomes the selected one; nothing is stored.
    Q_INVOKABLE void select(AppUiModes::AppUiMode mode);
    // A card was tapped or OK was pressed on it. Ignored while a save runs.
    Q_INVOKABLE void choose(AppUiModes::AppUiMode mode);

    // The running save, for tests; completes when the save has.
    [[nodiscard]] QCoro::Task<> chooseAndWait(AppUiMode mode);

signals:
    void selectedModeChanged();
    void savingChanged();
    void errorMessageChanged();

private:
    void setSaving(bool saving);
    void setErrorMessage(const QString &message);

    SaveMode m_saveMode;
    AppUiMode m_selected = AppUiMode::Tv;
    bool m_saving = false;
    QString m_errorMessage;
    LifetimeGuard m_guard;
};
