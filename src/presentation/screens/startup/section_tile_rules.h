#pragma once

// The key rules and metrics of the four section tiles of the launcher and the home hub.

#include "presentation/utils/tv_key_event.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Select, Enter, Numpad Enter, Space and Game Button A: a fixed set, without label rules.
[[nodiscard]] bool isSectionActivationKey(TvLogicalKey key);

// The tile the arrow moves to: left is "previous" (right in right-to-left text), the other arrow
// "next"; clamped to 0..count-1 (at either end the index itself). None for any other key, so up
// and down stay with the directional focus of the screen.
[[nodiscard]] std::optional<int> resolveNextSectionFocusIndex(TvLogicalKey key, int index, int count, bool rightToLeft);

struct SectionKeyDecision {
    // The key goes no further.
    bool handled = false;
    // Open the tile's section.
    bool activate = false;
    // The tile to focus, when it is another one.
    std::optional<int> focusIndex;

    bool operator==(const SectionKeyDecision &) const = default;
};

struct SectionKeyRules {
    int count = 4;
    bool rightToLeft = false;
    // The launcher's tiles open, and move focus on arrows, only once the synchronisation is ready
    // (an OK key is consumed in any case); the hub's are always ready.
    bool ready = true;
};

// The decision for a key event on the tile at `index`. Only key-down events count.
[[nodiscard]] SectionKeyDecision decideSectionKey(const TvKeyEvent &event, int index, SectionKeyRules rules);

// The tile metrics for the height available to the page.
struct OrvaneLauncherTileLayout {
    qreal tileWidth = 168;
    qreal tileHeight = 126;
    qreal labelGap = 8;
    qreal iconPadding = 8;
    qreal tileSpacing = 22;
    qreal panelPaddingLeft = 14;
    qreal panelPaddingTop = 14;
    qreal panelPaddingRight = 14;
    qreal panelPaddingBottom = 16;

    [[nodiscard]] static OrvaneLauncherTileLayout fromViewport(qreal height);
};

// The QML side of the tile rules:
//     SectionTiles { id: tiles; viewportHeight: page.height; rightToLeft: ...; ready: ... }
//     Keys.onPressed: (event) => { const d = tiles.decide(event.key, event.modifiers,
//         event.isAutoRepeat, event.nativeScanCode, event.text, index); ... }
class SectionTiles : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The four sections in index order: { index, key, label, icon, accent, glyph }.
    Q_PROPERTY(QVariantList actions READ actions CONSTANT)
    Q_PROPERTY(bool rightToLeft READ rightToLeft WRITE setRightToLeft NOTIFY rulesChanged)
    Q_PROPERTY(bool ready READ ready WRITE setReady NOTIFY rulesChanged)
    Q_PROPERTY(qreal viewportHeight READ viewportHeight WRITE setViewportHeight NOTIFY layoutChanged)
    Q_PROPERTY(qreal tileWidth READ tileWidth NOTIFY layoutChanged)
    Q_PROPERTY(qreal tileHeight READ tileHeight NOTIFY layoutChanged)
    Q_PROPERTY(qreal labelGap READ labelGap NOTIFY layoutChanged)
    Q_PROPERTY(qreal iconPadding READ iconPadding NOTIFY layoutChanged)
    Q_PROPERTY(qreal tileSpacing READ tileSpacing NOTIFY layoutChanged)
    Q_PROPERTY(qreal panelPaddingLeft READ panelPaddingLeft NOTIFY layoutChanged)
    Q_PROPERTY(qreal panelPaddingTop READ panelPaddingTop NOTIFY layoutChanged)
    Q_PROPERTY(qreal panelPaddingRight READ panelPaddingRight NOTIFY layoutChanged)
    Q_PROPERTY(qreal panelPaddingBottom READ panelPaddingBottom NOTIFY layoutChanged)

public:
    explicit SectionTiles(QObject *parent = nullptr);

    [[nodiscard]] static QVariantList actions();
    [[nodiscard]] bool rightToLeft() const { return m_rules.rightToLeft; }
    void setRightToLeft(bool rightToLeft);
    [[nodiscard]] bool ready() const { return m_rules.ready; }
    void setReady(bool ready);
    [[nodiscard]] qreal viewportHeight() const { return m_viewportHeight; }
    void setViewportHeight(qreal height);

    [[nodiscard]] qreal tileWidth() const { return m_layout.tileWidth; }
    [[nodiscard]] qreal tileHeight() const { return m_layout.tileHeight; }
    [[nodiscard]] qreal labelGap() const { return m_layout.labelGap; }
    [[nodiscard]] qreal iconPadding() const { return m_layout.iconPadding; }
    [[nodiscard]] qreal tileSpacing() const { return m_layout.tileSpacing; }
    [[nodiscard]] qreal panelPaddingLeft() const { return m_layout.panelPaddingLeft; }
    [[nodiscard]] qreal panelPaddingTop() const { return m_layout.panelPaddingTop; }
    [[nodiscard]] qreal panelPaddingRight() const { return m_layout.panelPaddingRight; }
    [[nodiscard]] qreal panelPaddingBottom() const { return m_layout.panelPaddingBottom; }

    // How many tiles fit side by side in `width` (1 to 4).
    [[nodiscard]] Q_INVOKABLE int columnsFor(qreal width) const;

    // { handled: bool, activate: bool, focusIndex: int (-1: stay) } for a key press of QML.
    Q_INVOKABLE QVariantMap decide(int key, int modifiers, bool autoRepeat, quint32 nativeScanCode, const QString &text,
                                   int index) const;

signals:
    void rulesChanged();
    void layoutChanged();

private:
    SectionKeyRules m_rules;
    qreal m_viewportHeight = 0;
    OrvaneLauncherTileLayout m_layout = OrvaneLauncherTileLayout::fromViewport(0);
};
