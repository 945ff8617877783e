/*
 * Answers Qt's translation lookups from a shared key-to-text map that can be replaced while
 * lookups run.
 */
#include "presentation/localization/key_translator.h"

#include <QCoreApplication>
#include <QMutexLocker>

KeyTranslator::KeyTranslator(QObject *parent)
    : QTranslator(parent)
{}

void KeyTranslator::setTranslations(TranslationMap map)
{
    const QMutexLocker lock(&m_mutex);
    m_map = std::move(map);
}

TranslationMap KeyTranslator::translations() const
{
    const QMutexLocker lock(&m_mutex);
    return m_map;
}

QString KeyTranslator::translate(const char *context, const char *sourceText, const char *, int) const
{
    const QString fallback = QString::fromUtf8(sourceText);
    if (!context)
        return fallback;
    // The lock is held only while the shared pointer is copied. The copy keeps the old table alive
    // if setTranslations() replaces it during the lookup.
    return lookupTranslation(translations(), QString::fromUtf8(context), fallback);
}

QString trKey(const char *key, const char *fallback) { return QCoreApplication::translate(key, fallback); }

#include "moc_key_translator.cpp"
