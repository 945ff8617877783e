/*
 * Listens to the translations provider and carries each new language into the translator, the
 * application and the registered QML engines. The order inside apply() matters: the new map must
 * be in place before anything is told to look its texts up again.
 */
#include "presentation/localization/translation_installer.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlEngine>

TranslationInstaller::TranslationInstaller(ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(container)
{
    m_subscription = m_container.listen(
        appTranslationsProvider, [this](const AppTranslations &current) { apply(current.language, current.map); },
        /*fireImmediately=*/true);
}

TranslationInstaller::~TranslationInstaller()
{
    // Closed first, so that no later change can install the translator again during teardown.
    m_subscription.close();
    if (m_installed)
        QCoreApplication::removeTranslator(&m_translator);
}

void TranslationInstaller::registerEngine(QQmlEngine *engine)
{
    // A second registration is ignored, so an engine is retranslated once per change.
    if (!engine || m_engines.contains(engine))
        return;
    m_engines.append(engine);
}

void TranslationInstaller::apply(AppLanguage language, const TranslationMap &map)
{
    m_language = language;
    m_translator.setTranslations(map);
    // Installing again sends the LanguageChange event that Qt's own widgets and controls follow.
    if (m_installed)
        QCoreApplication::removeTranslator(&m_translator);
    m_installed = QCoreApplication::installTranslator(&m_translator);
    QGuiApplication::setLayoutDirection(isRightToLeft(language) ? Qt::RightToLeft : Qt::LeftToRight);
    // Destroyed engines leave null pointers behind, which the loop below would otherwise
    // dereference.
    m_engines.removeAll(nullptr);
    for (const QPointer<QQmlEngine> &engine : std::as_const(m_engines))
        engine->retranslate();
    emit languageApplied(language);
}

#include "moc_translation_installer.cpp"
