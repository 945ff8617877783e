#pragma once

// The C++ side of the library category views: the panel of the wide layout
// (LibraryCategoryPanel.qml) and the chip row of the narrow one (LibraryCategoryChips.qml).
// Both show the categories the screen gives (its three virtual ones first) and the screen's
// selected id, which is their only input for the selection: they never select by themselves,
// they ask through `selectionRequested(id)` and wait for the screen's new id.
//
// Panel: OK or a tap on a row asks for it and keeps (or gives) the row the focus; the selected
// row is centred when the selection changes and after the list is rebuilt; a row that had the
// focus keeps it across a rebuild while its category stays in the list.
// Chips: choosing a chip asks for it without scrolling the row; a selection made elsewhere
// scrolls the row to the selected chip (index x 100 pixels).

#include "domain/entities/media_category.h"
#include "platform/state/shared_list_model.h"
#include "presentation/screens/library/library_traits.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The rows of a category panel or chip row.
class LibraryCategoryRowsModel : public SharedListModel<MediaCategory> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the category views")

public:
    enum Role { CategoryIdRole = Qt::UserRole + 1, NameRole, FocusNameRole };

    LibraryCategoryRowsModel(QString focusLabelPrefix, QObject *parent = nullptr)
        : SharedListModel(parent)
        , m_prefix(std::move(focusLabelPrefix))
    {}

    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] int rowOfId(qint64 id) const;

private:
    QString m_prefix;
};

class CategoryNavigationState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Use MovieCategoryNavigation or SeriesCategoryNavigation")

    Q_PROPERTY(LibraryCategoryRowsModel *rows READ rows CONSTANT)
    // A number in QML (its catalogue ids fit a double exactly).
    Q_PROPERTY(double selectedId READ selectedIdNumber WRITE setSelectedIdNumber NOTIFY selectedIdChanged)
    Q_PROPERTY(int selectedRow READ selectedRow NOTIFY selectedIdChanged)
    // The panel's row height (tvStandardSidebarItemExtent) and viewport height.
    Q_PROPERTY(double itemExtent READ itemExtent WRITE setItemExtent NOTIFY geometryChanged)
    Q_PROPERTY(double viewportHeight READ viewportHeight WRITE setViewportHeight NOTIFY geometryChanged)
    Q_PROPERTY(double contentHeight READ contentHeight WRITE setContentHeight NOTIFY geometryChanged)
    // The chip row's width and content width.
    Q_PROPERTY(double viewportWidth READ viewportWidth WRITE setViewportWidth NOTIFY geometryChanged)
    Q_PROPERTY(double contentWidth READ contentWidth WRITE setContentWidth NOTIFY geometryChanged)
    // The panel row's sizes for the row height (PanelMetrics).
    Q_PROPERTY(double panelRadius READ panelRadius NOTIFY panelMetricsChanged)
    Q_PROPERTY(double panelIconSize READ panelIconSize NOTIFY panelMetricsChanged)
    Q_PROPERTY(double panelPaddingH READ panelPaddingH NOTIFY panelMetricsChanged)
    Q_PROPERTY(double panelPaddingV READ panelPaddingV NOTIFY panelMetricsChanged)
    Q_PROPERTY(double panelOuterH READ panelOuterH NOTIFY panelMetricsChanged)
    Q_PROPERTY(double panelOuterV READ panelOuterV NOTIFY panelMetricsChanged)
    Q_PROPERTY(double panelFontSize READ panelFontSize NOTIFY panelMetricsChanged)
    Q_PROPERTY(qint64 focusedId READ focusedIdOrZero NOTIFY focusedIdChanged)
    Q_PROPERTY(bool hasFocusedRow READ hasFocusedRow NOTIFY focusedIdChanged)

public:
    // Panel row and folder-header sizes for the row height E (scale E / 50).
    struct PanelMetrics {
        double radius = 12;
        double iconSize = 16;
        double paddingH = 10;
        double paddingV = 7;
        double outerH = 8;
        double outerV = 2;
        double fontSize = 11;
    };
    [[nodiscard]] static PanelMetrics panelMetrics(double itemExtent);
    // The scroll target that centres row `index`: index x E - (viewport - E) / 2, within
    // 0..the maximum extent (content - viewport).
    [[nodiscard]] static double centreTarget(int index, double itemExtent, double viewportHeight, double contentHeight);
    [[nodiscard]] static double chipTarget(int index, double viewportWidth, double contentWidth);

    ~CategoryNavigationState() override;

    [[nodiscard]] LibraryCategoryRowsModel *rows() { return &m_rows; }
    // New categories; true when the list changed (the views then centre and restore focus).
    bool setCategories(const QList<MediaCategory> &categories);
    [[nodiscard]] qint64 selectedId() const { return m_selectedId; }
    [[nodiscard]] double selectedIdNumber() const { return double(m_selectedId); }
    void setSelectedIdNumber(double id) { setSelectedId(qint64(id)); }
    void setSelectedId(qint64 id);
    [[nodiscard]] int selectedRow() const { return m_rows.rowOfId(m_selectedId); }
    [[nodiscard]] double itemExtent() const { return m_itemExtent; }
    void setItemExtent(double extent);
    [[nodiscard]] double viewportHeight() const { return m_viewportHeight; }
    void setViewportHeight(double height);
    [[nodiscard]] double contentHeight() const { return m_contentHeight; }
    void setContentHeight(double height);
    [[nodiscard]] double viewportWidth() const { return m_viewportWidth; }
    void setViewportWidth(double width);
    [[nodiscard]] double contentWidth() const { return m_contentWidth; }
    void setContentWidth(double width);
    [[nodiscard]] std::optional<qint64> focusedId() const { return m_focusedId; }
    [[nodiscard]] qint64 focusedIdOrZero() const { return m_focusedId.value_or(0); }
    [[nodiscard]] bool hasFocusedRow() const { return m_focusedId.has_value(); }
    [[nodiscard]] std::optional<qint64> pendingFocusId() const { return m_pendingFocusId; }

    [[nodiscard]] Q_INVOKABLE virtual QString iconFor(qint64 categoryId, bool selected) const = 0;
    [[nodiscard]] Q_INVOKABLE virtual QString headerIconFor(bool hasCategory, qint64 categoryId,
                                                            bool showsSearchResults) const = 0;
    [[nodiscard]] double panelRadius() const { return panelMetrics(m_itemExtent).radius; }
    [[nodiscard]] double panelIconSize() const { return panelMetrics(m_itemExtent).iconSize; }
    [[nodiscard]] double panelPaddingH() const { return panelMetrics(m_itemExtent).paddingH; }
    [[nodiscard]] double panelPaddingV() const { return panelMetrics(m_itemExtent).paddingV; }
    [[nodiscard]] double panelOuterH() const { return panelMetrics(m_itemExtent).outerH; }
    [[nodiscard]] double panelOuterV() const { return panelMetrics(m_itemExtent).outerV; }
    [[nodiscard]] double panelFontSize() const { return panelMetrics(m_itemExtent).fontSize; }

    // Panel: OK or a tap on the row of `id`.
    Q_INVOKABLE void selectRow(qint64 id);
    // Chips: a chip of `id` chosen (also the selected one).
    Q_INVOKABLE void chooseChip(qint64 id);
    // Panel: the row that Up or Down (`key`, a Qt::Key) moves the focus to from `row`, or -1 to
    // leave the key to the directional focus (other keys, the first and the last row). Rows
    // outside the built part of a long list are not found by geometry.
    [[nodiscard]] Q_INVOKABLE int rowForKey(int row, int key) const;
    // A panel row's focus changed.
    Q_INVOKABLE void rowFocusChanged(qint64 id, bool focused);
    // The view is shown and laid out: centre (panel) or scroll to (chips) the selection.
    Q_INVOKABLE void viewReady();

signals:
    void selectedIdChanged();
    void geometryChanged();
    void panelMetricsChanged();
    void focusedIdChanged();
    // The screen is asked to select `id`.
    void selectionRequested(qint64 id);
    // The panel scrolls to `y` (280 ms, ease-out cubic); the chip row to `x` (300 ms, ease-in-out).
    void panelScrollRequested(double y);
    void chipScrollRequested(double x);
    // The panel gives the focus to its row `row` (after the next frame; ask again if it did not take).
    void rowFocusRequested(int row);

protected:
    CategoryNavigationState(QString focusLabelPrefix, QObject *parent);

private:
    void centreSelected();
    void scrollChipsToSelected();
    void restorePendingFocus();

    LibraryCategoryRowsModel m_rows;
    qint64 m_selectedId = 0;
    double m_itemExtent = 50;
    double m_viewportHeight = 0;
    double m_contentHeight = 0;
    double m_viewportWidth = 0;
    double m_contentWidth = 0;
    std::optional<qint64> m_focusedId;
    std::optional<qint64> m_pendingFocusId;
    std::optional<qint64> m_chosenChipId;
};

template <typename Traits>
class CategoryNavigationOf : public CategoryNavigationState {
public:
    [[nodiscard]] QString iconFor(qint64 categoryId, bool selected) const override
    {
        return LibraryIcons::categoryIcon<Traits>(categoryId, selected);
    }
    [[nodiscard]] QString headerIconFor(bool hasCategory, qint64 categoryId, bool showsSearchResults) const override
    {
        return LibraryIcons::headerIcon<Traits>(hasCategory ? std::optional<qint64>(categoryId) : std::nullopt,
                                                showsSearchResults);
    }
    // The three virtual categories, named by their translated labels, before `categories`.
    [[nodiscard]] static QList<MediaCategory> withVirtualCategories(const QList<MediaCategory> &categories)
    {
        QList<MediaCategory> all{{Traits::allCategoryId, Traits::allLabel()},
                                 {Traits::favoritesCategoryId, trKey("favorites", "Favorites")},
                                 {Traits::recentCategoryId, trKey("recently_watched", "Recently watched")}};
        all.append(categories);
        return all;
    }

protected:
    explicit CategoryNavigationOf(QObject *parent)
        : CategoryNavigationState(QString::fromLatin1(Traits::focusLabelPrefix), parent)
    {}
};

class MovieCategoryNavigation : public CategoryNavigationOf<MovieScreenTraits> {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit MovieCategoryNavigation(QObject *parent = nullptr)
        : CategoryNavigationOf(parent)
    {}
};

class SeriesCategoryNavigation : public CategoryNavigationOf<SeriesScreenTraits> {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit SeriesCategoryNavigation(QObject *parent = nullptr)
        : CategoryNavigationOf(parent)
    {}
};
