#pragma once

#include "presentation/controllers/controller_handle.h"
#include "presentation/controllers/language_controller.h"
#include "presentation/controllers/providers.h"
#include "presentation/localization/translation_tables.h"

#include <QLocale>
#include <QStringList>

// The platform's preferred locales ("fr-CA", "en-US", ...), read once.
inline const Provider<QStringList>
    preferredLocalesProvider([](Ref) { return QLocale::system().uiLanguages(); },
                             ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("preferredLocalesProvider")));

inline const StateNotifierProvider<LanguageController> languageProvider(
    [](Ref ref) {
        return std::make_unique<LanguageController>(ref.watch(secureStorageProvider),
                                                    ref.read(preferredLocalesProvider));
    },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("languageProvider")));

// The current language's table laid over English; rebuilt whenever the language changes.
inline const Provider<TranslationMap>
    translationsProvider([](Ref ref) { return buildTranslationMap(ref.watch(languageProvider)); },
                         ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("translationsProvider")));

// Whether the interface is in Arabic; false without a container or when the language cannot be read.
inline bool interfaceIsArabic(ProviderContainer *container)
{
    if (!container)
        return false;
    try {
        return container->read(languageProvider) == AppLanguage::ar;
    } catch (...) {
        return false;
    }
}

class LanguageControllerHandle : public ControllerHandle {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LanguageController *controller READ controller NOTIFY controllerChanged)
public:
    [[nodiscard]] LanguageController *controller() const { return controllerAs<LanguageController>(); }
    explicit LanguageControllerHandle(QObject *parent = nullptr)
        : ControllerHandle(languageProvider, parent)
    {}
};
