#pragma once

// One opening of a library browse screen's filter menu (LibraryFilterDialog.qml on a TV,
// LibraryFilterSheet.qml on a phone): the body (loading the titles, the failure with Retry, the
// filter bar), the working copy of the selection the four drop-down fields edit and the texts.
// The screen state makes one per opening, feeds it the options and reads the working copy back
// when the menu closes with Apply. UI thread only.

#include "presentation/screens/library/library_filters.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

struct LibraryFilterMenuTexts {
    QString title;
    QString loading;
    QString apply;
    QString cancel;
    QString retry;
    QString genre;
    QString allGenres;
    QString language;
    QString allLanguages;
    QString year;
    QString allYears;
    QString rating;
    QStringList ratingOptions;
};

class LibraryFilterMenuState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the library screen state")

    Q_PROPERTY(int status READ status NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(bool applyEnabled READ applyEnabled NOTIFY changed)
    // An enrichment run for missing genres is going.
    Q_PROPERTY(bool enriching READ enriching NOTIFY changed)
    // Each list starts with its "all" item (no value).
    Q_PROPERTY(QStringList genreItems READ genreItems NOTIFY changed)
    Q_PROPERTY(QStringList languageItems READ languageItems NOTIFY changed)
    Q_PROPERTY(QStringList yearItems READ yearItems NOTIFY changed)
    Q_PROPERTY(QStringList ratingItems READ ratingItems CONSTANT)
    Q_PROPERTY(int genreIndex READ genreIndex NOTIFY changed)
    Q_PROPERTY(int languageIndex READ languageIndex NOTIFY changed)
    Q_PROPERTY(int yearIndex READ yearIndex NOTIFY changed)
    Q_PROPERTY(int ratingIndex READ ratingIndex NOTIFY changed)
    Q_PROPERTY(QString titleText READ titleText CONSTANT)
    Q_PROPERTY(QString loadingText READ loadingText CONSTANT)
    Q_PROPERTY(QString applyLabel READ applyLabel CONSTANT)
    Q_PROPERTY(QString cancelLabel READ cancelLabel CONSTANT)
    Q_PROPERTY(QString retryLabel READ retryLabel CONSTANT)
    Q_PROPERTY(QString genreLabel READ genreLabel CONSTANT)
    Q_PROPERTY(QString languageLabel READ languageLabel CONSTANT)
    Q_PROPERTY(QString yearLabel READ yearLabel CONSTANT)
    Q_PROPERTY(QString ratingLabel READ ratingLabel CONSTANT)

public:
    enum Status { Loading, Failed, Ready };
    Q_ENUM(Status)

    LibraryFilterMenuState(LibraryFilterMenuTexts texts, LibraryFilterSelection working, QObject *parent = nullptr);

    [[nodiscard]] int status() const { return m_status; }
    [[nodiscard]] QString errorMessage() const { return m_error; }
    [[nodiscard]] bool applyEnabled() const { return m_status == Ready; }
    [[nodiscard]] bool enriching() const { return m_enriching; }
    [[nodiscard]] QStringList genreItems() const { return withFirst(m_texts.allGenres, m_options.genres); }
    [[nodiscard]] QStringList languageItems() const { return withFirst(m_texts.allLanguages, m_options.languages); }
    [[nodiscard]] QStringList yearItems() const { return withFirst(m_texts.allYears, m_options.years); }
    [[nodiscard]] QStringList ratingItems() const { return m_texts.ratingOptions; }
    [[nodiscard]] int genreIndex() const { return indexIn(m_options.genres, m_working.genre); }
    [[nodiscard]] int languageIndex() const { return indexIn(m_options.languages, m_working.language); }
    [[nodiscard]] int yearIndex() const { return indexIn(m_options.years, m_working.year); }
    [[nodiscard]] int ratingIndex() const { return m_working.ratingOptionIndex; }
    [[nodiscard]] QString titleText() const { return m_texts.title; }
    [[nodiscard]] QString loadingText() const { return m_texts.loading; }
    [[nodiscard]] QString applyLabel() const { return m_texts.apply; }
    [[nodiscard]] QString cancelLabel() const { return m_texts.cancel; }
    [[nodiscard]] QString retryLabel() const { return m_texts.retry; }
    [[nodiscard]] QString genreLabel() const { return m_texts.genre; }
    [[nodiscard]] QString languageLabel() const { return m_texts.language; }
    [[nodiscard]] QString yearLabel() const { return m_texts.year; }
    [[nodiscard]] QString ratingLabel() const { return m_texts.rating; }

    [[nodiscard]] const LibraryFilterSelection &working() const { return m_working; }
    [[nodiscard]] const LibraryFilterOptions &options() const { return m_options; }
    // The menu is shown (cleared when it closes; no enrichment group starts afterwards).
    [[nodiscard]] bool isOpen() const { return m_open; }
    void setOpen(bool open) { m_open = open; }

    void setLoading();
    void setFailed(const QString &message);
    // The options for the loaded titles; a working value they lack is dropped.
    void setOptions(LibraryFilterOptions options);
    void setEnriching(bool enriching);

    // A field's item was chosen (0: its "all" item).
    Q_INVOKABLE void chooseGenre(int index);
    Q_INVOKABLE void chooseLanguage(int index);
    Q_INVOKABLE void chooseYear(int index);
    Q_INVOKABLE void chooseRating(int index);
    // The failure's Retry: the titles load again.
    Q_INVOKABLE void retry();

    // The width of one field of the filter bar within `available`: four in a row from 950, two
    // by two from 640, else one per line; 10 between fields.
    [[nodiscard]] Q_INVOKABLE static double barFieldWidth(double available);

signals:
    void changed();
    void retryRequested();

private:
    [[nodiscard]] static QStringList withFirst(const QString &first, const QStringList &rest);
    [[nodiscard]] static int indexIn(const QStringList &list, const std::optional<QString> &value);
    [[nodiscard]] static std::optional<QString> valueAt(const QStringList &list, int index);

    LibraryFilterMenuTexts m_texts;
    LibraryFilterSelection m_working;
    LibraryFilterOptions m_options;
    int m_status = Loading;
    QString m_error;
    bool m_enriching = false;
    bool m_open = false;
};
