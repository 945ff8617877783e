/*
 * Maps each interface language to its code, label and text direction, and turns stored text or
 * platform locale names back into a language. Parsing has no table of its own: it compares the
 * text with the code of each language in the shared list, so a language left out of that list
 * can't be read back.
 */
#include "presentation/localization/app_language.h"

#include "core/utils/text_utils.h"

const QList<AppLanguage> &allAppLanguages()
{
    // Built on the first call and then shared, so callers can hold the reference for the life of
    // the program.
    static const QList<AppLanguage> languages{AppLanguage::en, AppLanguage::fr, AppLanguage::ar, AppLanguage::de,
                                              AppLanguage::es, AppLanguage::it, AppLanguage::pt};
    return languages;
}

QString appLanguageCode(AppLanguage language)
{
    switch (language) {
    case AppLanguage::en: return QStringLiteral("en");
    case AppLanguage::fr: return QStringLiteral("fr");
    case AppLanguage::ar: return QStringLiteral("ar");
    case AppLanguage::de: return QStringLiteral("de");
    case AppLanguage::es: return QStringLiteral("es");
    case AppLanguage::it: return QStringLiteral("it");
    // Leaves the switch for the return below, so the function still returns a code if the value
    // matches no case.
    case AppLanguage::pt: break;
    }
    return QStringLiteral("pt");
}

QString appLanguageLabel(AppLanguage language)
{
    switch (language) {
    case AppLanguage::en: return QStringLiteral("English");
    case AppLanguage::fr: return QStringLiteral("Francais");
    case AppLanguage::ar: return QString::fromUtf8("العربية");
    case AppLanguage::de: return QStringLiteral("Deutsch");
    case AppLanguage::es: return QStringLiteral("Espanol");
    case AppLanguage::it: return QStringLiteral("Italiano");
    case AppLanguage::pt: break;
    }
    return QStringLiteral("Portugues");
}

bool isRightToLeft(AppLanguage language) { return language == AppLanguage::ar; }

std::optional<AppLanguage> appLanguageFromCode(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString normalized = lowerText(trimText(*text));
    if (normalized.isEmpty())
        return std::nullopt;
    // Without a separator the whole text is the code; "pt_br" is cut at 2 and gives "pt", while
    // "-fr" is cut at 0 and matches nothing.
    qsizetype cut = normalized.size();
    for (qsizetype i = 0; i < normalized.size(); ++i) {
        if (normalized.at(i) == QLatin1Char('-') || normalized.at(i) == QLatin1Char('_')) {
            cut = i;
            break;
        }
    }
    const QString code = normalized.left(cut);
    for (const AppLanguage language : allAppLanguages()) {
        if (appLanguageCode(language) == code)
            return language;
    }
    return std::nullopt;
}

AppLanguage appLanguageFromLocales(const QStringList &preferredLocales)
{
    for (const QString &locale : preferredLocales) {
        // Unknown or blank entries are skipped: "nl-NL", "fr-CA", "en" gives French.
        if (const auto language = appLanguageFromCode(locale))
            return *language;
    }
    return AppLanguage::en;
}
