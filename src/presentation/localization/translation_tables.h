#pragma once

#include "presentation/localization/app_language.h"

#include <QHash>
#include <QString>

#include <memory>

// Key-to-text maps of the interface. English holds every key; each other language holds the keys
// it translates, and a key missing there shows the English text.
using TranslationTable = QHash<QString, QString>;
// The map a screen looks texts up in: the current language laid over English. Shared, never
// changed once built.
using TranslationMap = std::shared_ptr<const TranslationTable>;

// The language's own table (English: every key).
[[nodiscard]] const TranslationTable &translationTable(AppLanguage language);

// For English the English table itself; for another language a new map of every English entry
// with the language's entries put over it.
[[nodiscard]] TranslationMap buildTranslationMap(AppLanguage language);

// The map's text for `key`, or `fallback` when the map has none (or there is no map).
[[nodiscard]] QString lookupTranslation(const TranslationMap &map, const QString &key, const QString &fallback);
