#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

// The interface languages, in their display order.
enum class AppLanguage { en, fr, ar, de, es, it, pt };

[[nodiscard]] const QList<AppLanguage> &allAppLanguages();
// "en", "fr", ...
[[nodiscard]] QString appLanguageCode(AppLanguage language);
// The language's own name as the language menu shows it ("Francais", "العربية", ...).
[[nodiscard]] QString appLanguageLabel(AppLanguage language);
[[nodiscard]] bool isRightToLeft(AppLanguage language);

// Reads a stored code or a locale name: trimmed and lower-cased, cut at the first "-" or "_",
// then matched against the codes ("pt_BR" and " AR " both match). None for anything else.
[[nodiscard]] std::optional<AppLanguage> appLanguageFromCode(const std::optional<QString> &text);

// The first of `preferredLocales` (in the platform's order) that names one of the languages, or
// English.
[[nodiscard]] AppLanguage appLanguageFromLocales(const QStringList &preferredLocales);

Q_DECLARE_METATYPE(AppLanguage)
