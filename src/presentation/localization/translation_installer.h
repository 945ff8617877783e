#pragma once

#include "platform/state/provider_container.h"
#include "presentation/localization/app_language.h"
#include "presentation/localization/key_translator.h"
#include "presentation/localization/translation_tables.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QQmlEngine;

// The current language with its table laid over English, rebuilt whenever the language changes.
// Defined beside the language controller (language_controller.cpp).
struct AppTranslations {
    AppLanguage language = AppLanguage::en;
    TranslationMap map;
};
extern const Provider<AppTranslations> appTranslationsProvider;

// Keeps the application in the current language: installs the key translator on the
// application, and on every language change swaps its map, retranslates the registered QML
// engines and sets the application's layout direction (Arabic right to left, so QML layout
// mirroring can follow Qt.application.layoutDirection). UI thread only; needs a QGuiApplication.
class TranslationInstaller final : public QObject {
    Q_OBJECT

public:
    explicit TranslationInstaller(ProviderContainer &container, QObject *parent = nullptr);
    ~TranslationInstaller() override;

    // The engine is retranslated on each later change; it is forgotten when destroyed.
    void registerEngine(QQmlEngine *engine);

    [[nodiscard]] const KeyTranslator &translator() const { return m_translator; }
    [[nodiscard]] AppLanguage language() const { return m_language; }

signals:
    void languageApplied(AppLanguage language);

private:
    void apply(AppLanguage language, const TranslationMap &map);

    ProviderContainer &m_container;
    KeyTranslator m_translator;
    AppLanguage m_language = AppLanguage::en;
    bool m_installed = false;
    QList<QPointer<QQmlEngine>> m_engines;
    Subscription m_subscription;
};
