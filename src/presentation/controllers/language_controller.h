#pragma once

#include "platform/async/lifetime_guard.h"
#include "platform/state/provider_container.h"
#include "presentation/localization/app_language.h"

#include <QCoroTask>
#include <QStringList>
#include <QVariantList>

#include <memory>

class SecureStorage;

// The interface language. It starts as the first supported language of the device's preferred
// locales (else English); the language stored under "app_language" replaces it once the store
// answers, unless the user chose one in the meantime. UI thread only.
class LanguageController final : public Notifier<AppLanguage> {
    Q_OBJECT
    Q_PROPERTY(QString code READ code NOTIFY stateChanged)
    Q_PROPERTY(QString label READ label NOTIFY stateChanged)
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY stateChanged)
    // [{code, label}] in display order.
    Q_PROPERTY(QVariantList languages READ languages CONSTANT)

public:
    static inline const QString storageKey = QStringLiteral("app_language");

    LanguageController(std::shared_ptr<SecureStorage> storage, QStringList preferredLocales);

    [[nodiscard]] QString code() const { return appLanguageCode(state()); }
    [[nodiscard]] QString label() const { return appLanguageLabel(state()); }
    [[nodiscard]] bool rightToLeft() const { return isRightToLeft(state()); }
    [[nodiscard]] QVariantList languages() const;

    // Publishes the language at once, then stores its code; a failed write reaches the caller and
    // the language stays switched for this run.
    [[nodiscard]] QCoro::Task<> setLanguage(AppLanguage language);
    // For views: an unknown code is ignored; a failed write is logged.
    Q_INVOKABLE void chooseLanguage(const QString &code);

protected:
    AppLanguage build(Ref ref) override;

private:
    QCoro::Task<> readStoredLanguage(LifetimeToken token);
    void applyStored(AppLanguage language);

    std::shared_ptr<SecureStorage> m_storage;
    QStringList m_preferredLocales;
    bool m_userChose = false;
    bool m_inBuild = false;
    std::optional<AppLanguage> m_storedDuringBuild;
    LifetimeGuard m_guard;
};
