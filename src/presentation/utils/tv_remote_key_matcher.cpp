/*
 * Decides what a key event means to the remote-control rules by trying the logical key, then the
 * physical usage, then the label. The event rules end in a label search over normalizedKeyText, so
 * needles must be lower case with single blanks. The two key-only checks at the end look at the
 * logical key alone. Apart from constant tables and needle lists built on first use, nothing is
 * kept between calls.
 */
#include "presentation/utils/tv_remote_key_matcher.h"

#include "core/utils/text_utils.h"

#include <array>

namespace TvRemoteKeyMatcher {

namespace {

struct DirectionRow {
    TvDirection direction;
    TvLogicalKey key;
    quint32 usage;
};

constexpr std::array kPhysicalDirections{
    DirectionRow{TvDirection::Up, TvLogicalKey::ArrowUp, 0x00070052},
    DirectionRow{TvDirection::Down, TvLogicalKey::ArrowDown, 0x00070051},
    DirectionRow{TvDirection::Left, TvLogicalKey::ArrowLeft, 0x00070050},
    DirectionRow{TvDirection::Right, TvLogicalKey::ArrowRight, 0x0007004F},
};

// `contains` is searched for in the padded label, while `equals` must be the whole label without
// its padding.
struct LabelDirection {
    TvDirection direction;
    QStringList contains;
    QString equals;
};

const std::array<LabelDirection, 4> &labelDirections()
{
    static const std::array<LabelDirection, 4> rows{
        LabelDirection{TvDirection::Up, {u"arrow up"_qs, u"dpad up"_qs, u"d-pad up"_qs}, u"up"_qs},
        LabelDirection{TvDirection::Down, {u"arrow down"_qs, u"dpad down"_qs, u"d-pad down"_qs}, u"down"_qs},
        LabelDirection{TvDirection::Left, {u"arrow left"_qs, u"dpad left"_qs, u"d-pad left"_qs}, u"left"_qs},
        LabelDirection{TvDirection::Right, {u"arrow right"_qs, u"dpad right"_qs, u"d-pad right"_qs}, u"right"_qs},
    };
    return rows;
}

bool oneOf(TvLogicalKey key, std::initializer_list<TvLogicalKey> keys)
{
    for (TvLogicalKey k : keys) {
        if (k == key)
            return true;
    }
    return false;
}

// Usage 0 means unknown, so it must not match, whatever the list holds.
bool oneOf(quint32 usage, std::initializer_list<quint32> usages)
{
    if (usage == 0)
        return false;
    for (quint32 u : usages) {
        if (u == usage)
            return true;
    }
    return false;
}

} // namespace

QString normalizedKeyText(const QString &label)
{
    const QString simplified = trimText(label).simplified();
    if (simplified.isEmpty())
        return {};
    // The blanks at both ends let a needle ask for a whole word: " back " is found in " back " but
    // not in " playback ".
    return QLatin1Char(' ') + lowerText(simplified) + QLatin1Char(' ');
}

bool containsAny(const QString &text, const QStringList &needles)
{
    for (const QString &needle : needles) {
        if (text.contains(needle))
            return true;
    }
    return false;
}

// Key and usage are tested together row by row, so if they name different directions the earlier
// row wins. The label counts only when no row matches.
TvDirection directionForEvent(const TvKeyEvent &event)
{
    for (const DirectionRow &row : kPhysicalDirections) {
        if (event.logicalKey == row.key || (event.physicalUsage != 0 && event.physicalUsage == row.usage))
            return row.direction;
    }
    const QString text = normalizedKeyText(event.label);
    if (text.isEmpty())
        return TvDirection::None;
    // A short word such as "up" must be the whole label: "Up" is a direction, but "Page Up" gives
    // "page up" and matches nothing.
    const QString bare = text.trimmed();
    for (const LabelDirection &row : labelDirections()) {
        if (containsAny(text, row.contains) || bare == row.equals)
            return row.direction;
    }
    return TvDirection::None;
}

bool isActivateEvent(const TvKeyEvent &event)
{
    using K = TvLogicalKey;
    if (oneOf(event.logicalKey, {K::Select, K::Enter, K::NumpadEnter, K::Space, K::GameButtonA, K::MediaPlayPause}))
        return true;
    // Media Play Pause has no usage in the key table, so it is recognised by its logical key
    // above.
    if (oneOf(event.physicalUsage, {0x00070077, 0x00070028, 0x00070058, 0x0007002C}))
        return true;
    static const QStringList labels{u"select"_qs,       u"ok"_qs,     u"confirm"_qs, u"dpad center"_qs,
                                    u"d-pad center"_qs, u"center"_qs, u"enter"_qs,   u"accept"_qs};
    return containsAny(normalizedKeyText(event.label), labels);
}

bool isBackEvent(const TvKeyEvent &event)
{
    using K = TvLogicalKey;
    if (oneOf(event.logicalKey, {K::Escape, K::BrowserBack, K::GoBack, K::Backspace, K::GameButtonB}))
        return true;
    if (oneOf(event.physicalUsage, {0x00070029, 0x000C0224, 0x0007002A}))
        return true;
    // Only " back " carries blanks, so it matches as a separate word; the others match anywhere in
    // the label.
    static const QStringList labels{u"go back"_qs, u"browser back"_qs, u"backspace"_qs,
                                    u"escape"_qs,  u"esc"_qs,          u" back "_qs};
    return containsAny(normalizedKeyText(event.label), labels);
}

// Each test here is also in isBackEvent, so an event accepted here is a back event there too.
// Escape, Backspace and a plain "Back" label are back events that this rule leaves out.
bool isPlatformPopBackEvent(const TvKeyEvent &event)
{
    using K = TvLogicalKey;
    if (oneOf(event.logicalKey, {K::BrowserBack, K::GoBack}))
        return true;
    if (oneOf(event.physicalUsage, {0x000C0224}))
        return true;
    static const QStringList labels{u"go back"_qs, u"browser back"_qs};
    return containsAny(normalizedKeyText(event.label), labels);
}

bool isShortcutActivationKey(TvLogicalKey key)
{
    using K = TvLogicalKey;
    return oneOf(key, {K::Select, K::Enter, K::NumpadEnter, K::Space, K::GameButtonA});
}

// Looks at the logical key only; directionForEvent may still find a direction by usage or label
// for a key refused here.
bool isArrowKey(TvLogicalKey key)
{
    using K = TvLogicalKey;
    return oneOf(key, {K::ArrowUp, K::ArrowDown, K::ArrowLeft, K::ArrowRight});
}

} // namespace TvRemoteKeyMatcher
