#pragma once

#include "presentation/localization/translation_tables.h"

#include <QMutex>
#include <QTranslator>

// The application's translator. Every lookup names its snake-case key as the context and its
// English text as the source text:
//     QML:  qsTranslate("retry", "Retry")
//     C++:  trKey("retry", "Retry")
// The current map's text wins; a key the map lacks shows the English text written beside the
// lookup. Qt may call translate() from any thread, so the map is swapped under a lock.
class KeyTranslator final : public QTranslator {
    Q_OBJECT

public:
    explicit KeyTranslator(QObject *parent = nullptr);

    void setTranslations(TranslationMap map);
    [[nodiscard]] TranslationMap translations() const;

    [[nodiscard]] QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                                    int n = -1) const override;
    [[nodiscard]] bool isEmpty() const override { return false; }

private:
    mutable QMutex m_mutex;
    TranslationMap m_map;
};

// The text under `key` through the application's installed translators, else `fallback`.
[[nodiscard]] QString trKey(const char *key, const char *fallback);
