/*
 * Decides the interface language from three sources: the device's locales, the stored code and the
 * user's choice. build() returns a language without waiting and starts the read of the store,
 * whose answer passes through applyStored(). The flags m_inBuild and m_userChose decide there
 * whether the answer is handed to build(), published or dropped.
 */
#include "presentation/controllers/language_controller.h"

#include "platform/async/start_detached.h"
#include "platform/log/debug_log.h"
#include "platform/store/secure_storage.h"
#include "presentation/controllers/language_providers.h"
#include "presentation/localization/translation_installer.h"

#include <QVariantMap>

const Provider<AppTranslations> appTranslationsProvider(
    [](Ref ref) {
        // Watching both providers makes a new value whenever the language or its table changes.
        return AppTranslations{ref.watch(languageProvider), ref.watch(translationsProvider)};
    },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("appTranslationsProvider")));

LanguageController::LanguageController(std::shared_ptr<SecureStorage> storage, QStringList preferredLocales)
    : m_storage(std::move(storage))
    , m_preferredLocales(std::move(preferredLocales))
{}

QVariantList LanguageController::languages() const
{
    QVariantList list;
    for (const AppLanguage language : allAppLanguages())
        list.append(QVariantMap{{QStringLiteral("code"), appLanguageCode(language)},
                                {QStringLiteral("label"), appLanguageLabel(language)}});
    return list;
}

AppLanguage LanguageController::build(Ref)
{
    const AppLanguage device = appLanguageFromLocales(m_preferredLocales);
    // A store that answers at once must not publish before the first state exists.
    m_inBuild = true;
    // Cleared so that a rebuild cannot return what an earlier build was given.
    m_storedDuringBuild.reset();
    // Not awaited: the read goes on after this task object is gone. If the store answers "fr"
    // before the call returns, build() returns French directly instead of the device's language.
    auto read = readStoredLanguage(m_guard.token());
    m_inBuild = false;
    return m_storedDuringBuild.value_or(device);
}

QCoro::Task<> LanguageController::readStoredLanguage(LifetimeToken token)
{
    std::optional<QString> stored;
    try {
        auto read = m_storage->read(storageKey);
        stored = co_await read;
    } catch (const std::exception &error) {
        if (token)
            logDebug(u"Language", QStringLiteral("stored language unreadable: ") + QString::fromUtf8(error.what()));
        co_return;
    } catch (...) {
        co_return;
    }
    if (!token)
        co_return;
    // A missing or unknown code gives no language and changes nothing.
    if (const auto language = appLanguageFromCode(stored))
        applyStored(*language);
}

void LanguageController::applyStored(AppLanguage language)
{
    if (m_userChose)
        return;
    if (m_inBuild) {
        m_storedDuringBuild = language;
        return;
    }
    if (language != state())
        setState(language);
}

QCoro::Task<> LanguageController::setLanguage(AppLanguage language)
{
    // Set before the write is awaited, so a stored code that arrives later cannot undo the choice.
    m_userChose = true;
    setState(language);
    // Held by the coroutine, so the store outlives the write even if the controller does not.
    const std::shared_ptr<SecureStorage> storage = m_storage;
    auto write = storage->write(storageKey, appLanguageCode(language));
    co_await write;
}

void LanguageController::chooseLanguage(const QString &code)
{
    const auto language = appLanguageFromCode(code);
    if (!language)
        return;
    startDetached(setLanguage(*language), u"Language", u"storing the language");
}

#include "moc_language_controller.cpp"
