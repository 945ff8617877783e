/*
 * Checks how key presses are recognized as directions, OK or back, and how Qt key data is turned
 * into the event that those rules read. The two halves are tested apart: keyDown() fills events by
 * hand for the matcher, while the conversion tests call TvKeyEvent::fromQt and compare its fields.
 * An event can be recognized by its logical key, its physical usage or its label, so the tables
 * often supply just one of them. The label rules rest on the text normalization that has a table
 * of its own.
 */
#include "presentation/utils/tv_key_event.h"
#include "presentation/utils/tv_remote_key_matcher.h"

#include <QTest>

// These enums are table column types, so QTest needs their metatypes before the data functions use
// them.
Q_DECLARE_METATYPE(TvLogicalKey)
Q_DECLARE_METATYPE(TvDirection)
Q_DECLARE_METATYPE(ScanCodeSet)
Q_DECLARE_METATYPE(TvKeyKind)

namespace {

// Builds the event directly instead of through fromQt, so a row can hold combinations that no Qt
// key yields, such as a down arrow labelled "Up". Fields not set here keep their defaults.
TvKeyEvent keyDown(TvLogicalKey key, const QString &label, quint32 usage)
{
    TvKeyEvent event;
    event.kind = TvKeyKind::Down;
    event.logicalKey = key;
    event.label = label;
    event.physicalUsage = usage;
    return event;
}

} // namespace

class TestTvRemoteKeyMatcher : public QObject {
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void normalizedText_data();
    void normalizedText();
    void qtKeysBecomeEvents_data();
    void qtKeysBecomeEvents();
    void autoRepeatedReleaseIsNoEvent();
    void shortcutActivationKeysLeaveOutMediaPlayPause();
};

// Each row holds one key and the answers of the four matcher functions, so it also proves which
// groups the key stays out of. In this table a platform back key is always a back key too, but not
// the reverse.
void TestTvRemoteKeyMatcher::rules_data()
{
    QTest::addColumn<TvLogicalKey>("key");
    QTest::addColumn<QString>("label");
    QTest::addColumn<quint32>("usage");
    QTest::addColumn<TvDirection>("direction");
    QTest::addColumn<bool>("activate");
    QTest::addColumn<bool>("back");
    QTest::addColumn<bool>("platformBack");

    using K = TvLogicalKey;
    using D = TvDirection;
    // A null label leaves the logical key and the usage as the only sources.
    const QString none;
    // Directions by logical key, physical key and label.
    QTest::newRow("Arrow Up") << K::ArrowUp << "Arrow Up" << 0x00070052u << D::Up << false << false << false;
    QTest::newRow("Arrow Down") << K::ArrowDown << "Arrow Down" << 0x00070051u << D::Down << false << false << false;
    QTest::newRow("Arrow Left") << K::ArrowLeft << "Arrow Left" << 0x00070050u << D::Left << false << false << false;
    QTest::newRow("Arrow Right") << K::ArrowRight << "Arrow Right" << 0x0007004Fu << D::Right << false << false
                                 << false;
    // From here on the sources are taken away in turn: first the usage and label, then the logical
    // key, so that each is shown to be enough by itself.
    QTest::newRow("logical arrow without usage") << K::ArrowLeft << none << 0u << D::Left << false << false << false;
    QTest::newRow("physical up only") << K::Other << none << 0x00070052u << D::Up << false << false << false;
    QTest::newRow("physical right only") << K::Other << none << 0x0007004Fu << D::Right << false << false << false;
    QTest::newRow("label DPAD Up") << K::Other << "DPAD Up" << 0u << D::Up << false << false << false;
    // Runs of blanks must shrink to one before the comparison, and both "dpad" and "d-pad" are
    // accepted spellings.
    QTest::newRow("label D-Pad  Down (two blanks)")
        << K::Other << "D-Pad  Down" << 0u << D::Down << false << false << false;
    QTest::newRow("label dpad left") << K::Other << "dpad left" << 0u << D::Left << false << false << false;
    QTest::newRow("label arrow right") << K::Other << "ARROW RIGHT" << 0u << D::Right << false << false << false;
    // The bare word counts as well, whatever its case and outer blanks.
    QTest::newRow("label Up") << K::Other << " Up " << 0u << D::Up << false << false << false;
    QTest::newRow("label right") << K::Other << "right" << 0u << D::Right << false << false << false;
    // Labels match by whole words. Normalized, this one is " upload ", which does not contain " up
    // " with its blanks.
    QTest::newRow("label Upload is no direction") << K::Other << "Upload" << 0u << D::None << false << false << false;
    // The sources disagree here, and the logical key settles it: the direction is Down although
    // the label says Up.
    QTest::newRow("logical key wins over the label")
        << K::ArrowDown << "Up" << 0u << D::Down << false << false << false;
    // OK keys.
    QTest::newRow("Select") << K::Select << "Select" << 0x00070077u << D::None << true << false << false;
    QTest::newRow("Enter") << K::Enter << "Enter" << 0x00070028u << D::None << true << false << false;
    QTest::newRow("Numpad Enter") << K::NumpadEnter << "Numpad Enter" << 0x00070058u << D::None << true << false
                                  << false;
    // The label is a single blank and normalizes to nothing, so Space can be recognized by key or
    // usage but not by text.
    QTest::newRow("Space") << K::Space << " " << 0x0007002Cu << D::None << true << false << false;
    QTest::newRow("Game Button A") << K::GameButtonA << "Game Button A" << 0u << D::None << true << false << false;
    // Play/pause activates here, yet isShortcutActivationKey refuses it; the last test of this
    // class holds that difference.
    QTest::newRow("Media Play Pause") << K::MediaPlayPause << "Media Play Pause" << 0u << D::None << true << false
                                      << false;
    // With no logical key and no label, the usage has to carry the decision. The four values are
    // those of the Select, Enter, Numpad Enter and Space rows above.
    QTest::newRow("physical Select") << K::Other << none << 0x00070077u << D::None << true << false << false;
    QTest::newRow("physical Enter") << K::Other << none << 0x00070028u << D::None << true << false << false;
    QTest::newRow("physical Numpad Enter") << K::Other << none << 0x00070058u << D::None << true << false << false;
    QTest::newRow("physical Space") << K::Other << none << 0x0007002Cu << D::None << true << false << false;
    QTest::newRow("label DPAD Center") << K::Other << "DPAD Center" << 0u << D::None << true << false << false;
    QTest::newRow("label dPaD cEnTeR") << K::Other << "dPaD cEnTeR" << 0u << D::None << true << false << false;
    QTest::newRow("label d-pad center") << K::Other << "d-pad center" << 0u << D::None << true << false << false;
    QTest::newRow("label OK") << K::Other << "OK" << 0u << D::None << true << false << false;
    QTest::newRow("label Confirm") << K::Other << "Confirm" << 0u << D::None << true << false << false;
    QTest::newRow("label Accept") << K::Other << "Accept" << 0u << D::None << true << false << false;
    QTest::newRow("label Enter") << K::Other << "Enter" << 0u << D::None << true << false << false;
    // " o " must not pass as the beginning of " ok ", or typing the letter would press the focused
    // item.
    QTest::newRow("letter O is not OK") << K::Other << "O" << 0x00070012u << D::None << false << false << false;
    QTest::newRow("letter A") << K::Other << "A" << 0x00070004u << D::None << false << false << false;
    // Back keys.
    QTest::newRow("Escape") << K::Escape << "Escape" << 0x00070029u << D::None << false << true << false;
    // Backspace and Escape go back without being a platform back, so the last column stays false
    // for them.
    QTest::newRow("Backspace") << K::Backspace << "Backspace" << 0x0007002Au << D::None << false << true << false;
    QTest::newRow("Game Button B") << K::GameButtonB << "Game Button B" << 0u << D::None << false << true << false;
    // Browser Back and Go Back set both back columns, whether they are known by logical key or by
    // label.
    QTest::newRow("Browser Back") << K::BrowserBack << "Browser Back" << 0x000C0224u << D::None << false << true
                                  << true;
    QTest::newRow("Go Back") << K::GoBack << "Go Back" << 0u << D::None << false << true << true;
    QTest::newRow("physical Escape") << K::Other << none << 0x00070029u << D::None << false << true << false;
    QTest::newRow("physical Backspace") << K::Other << none << 0x0007002Au << D::None << false << true << false;
    // The usage alone also separates the two kinds of back: this one is a platform back, the
    // Escape and Backspace usages above are not.
    QTest::newRow("physical Browser Back") << K::Other << none << 0x000C0224u << D::None << false << true << true;
    QTest::newRow("label Go Back") << K::Other << "go  back" << 0u << D::None << false << true << true;
    QTest::newRow("label Browser Back") << K::Other << "BROWSER BACK" << 0u << D::None << false << true << true;
    // The bare word is a back key but not a platform one; that takes the full "go back" or
    // "browser back".
    QTest::newRow("label Back") << K::Other << "Back" << 0u << D::None << false << true << false;
    QTest::newRow("label Esc") << K::Other << "Esc" << 0u << D::None << false << true << false;
    QTest::newRow("label escape") << K::Other << "escape" << 0u << D::None << false << true << false;
    QTest::newRow("label backspace") << K::Other << "BackSpace" << 0u << D::None << false << true << false;
    // The same whole-word rule as for "Upload": " feedback " does not contain " back " with its
    // blanks.
    QTest::newRow("label Feedback is no back") << K::Other << "Feedback" << 0u << D::None << false << false << false;
    // Nothing at all.
    QTest::newRow("empty label, no usage") << K::Other << none << 0u << D::None << false << false << false;
    // A blank label must not match anything, just like an empty one.
    QTest::newRow("blank label") << K::Other << "   " << 0u << D::None << false << false << false;
}

void TestTvRemoteKeyMatcher::rules()
{
    QFETCH(TvLogicalKey, key);
    QFETCH(QString, label);
    QFETCH(quint32, usage);
    QFETCH(TvDirection, direction);
    QFETCH(bool, activate);
    QFETCH(bool, back);
    QFETCH(bool, platformBack);
    const TvKeyEvent event = keyDown(key, label, usage);
    // The four questions are put to the same event, so a key that leaks into a second group fails
    // its row.
    QCOMPARE(TvRemoteKeyMatcher::directionForEvent(event), direction);
    QCOMPARE(TvRemoteKeyMatcher::isActivateEvent(event), activate);
    QCOMPARE(TvRemoteKeyMatcher::isBackEvent(event), back);
    QCOMPARE(TvRemoteKeyMatcher::isPlatformPopBackEvent(event), platformBack);
}

// Normalized text is lower case, has single blanks between words and one blank at each end. Those
// outer blanks let a search for " up " match whole words at the start and end of a label too.
void TestTvRemoteKeyMatcher::normalizedText_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("normalized");
    QTest::newRow("name") << "Arrow Up"
                          << " arrow up ";
    // Tabs and line ends count as white space, so they shrink to one blank as well.
    QTest::newRow("runs of white space") << "  DPAD \t  Center\n"
                                         << " dpad center ";
    // The mark would otherwise stick to the first word and keep it from matching " ok ".
    QTest::newRow("byte-order mark") << QStringLiteral("\uFEFFOK") << " ok ";
    QTest::newRow("single letter") << "O"
                                   << " o ";
    // No words give an empty string, not a pair of outer blanks; the blank label below ends the
    // same way.
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("blank") << "  "
                           << "";
}

void TestTvRemoteKeyMatcher::normalizedText()
{
    QFETCH(QString, label);
    QFETCH(QString, normalized);
    QCOMPARE(TvRemoteKeyMatcher::normalizedKeyText(label), normalized);
}

// The first seven columns after the row name split into five inputs of fromQt and the start of the
// expected event; the last five columns from "kind" on are what the result must hold.
void TestTvRemoteKeyMatcher::qtKeysBecomeEvents_data()
{
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("autoRepeat");
    QTest::addColumn<quint32>("scanCode");
    QTest::addColumn<ScanCodeSet>("scanCodes");
    QTest::addColumn<TvKeyKind>("kind");
    QTest::addColumn<TvLogicalKey>("logical");
    QTest::addColumn<QString>("label");
    QTest::addColumn<quint32>("usage");
    QTest::addColumn<bool>("modifierHeld");

    using K = TvLogicalKey;
    const int none = Qt::NoModifier;
    // With no scan code set the number cannot be interpreted, so in these rows the usage follows
    // from the Qt key.
    const auto S = ScanCodeSet::None;
    QTest::newRow("up") << int(Qt::Key_Up) << none << false << 0u << S << TvKeyKind::Down << K::ArrowUp << "Arrow Up"
                        << 0x00070052u << false;
    // A held key arrives as a press with the auto-repeat flag and becomes Repeat, so callers can
    // tell it from a fresh press.
    QTest::newRow("held up repeats") << int(Qt::Key_Up) << none << true << 0u << S << TvKeyKind::Repeat << K::ArrowUp
                                     << "Arrow Up" << 0x00070052u << false;
    QTest::newRow("return") << int(Qt::Key_Return) << none << false << 0u << S << TvKeyKind::Down << K::Enter << "Enter"
                            << 0x00070028u << false;
    // Qt reports the keypad's Enter as Key_Enter and the main one as Key_Return. The keypad flag
    // tells where the key sits, so modifierHeld stays false.
    QTest::newRow("keypad enter: keypad flag is no modifier")
        << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << 0u << S << TvKeyKind::Down << K::NumpadEnter
        << "Numpad Enter" << 0x00070058u << false;
    // Shift leaves the key, label and usage as they are and shows in modifierHeld alone.
    QTest::newRow("shift+return") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false << 0u << S
                                  << TvKeyKind::Down << K::Enter << "Enter" << 0x00070028u << true;
    QTest::newRow("space") << int(Qt::Key_Space) << none << false << 0u << S << TvKeyKind::Down << K::Space << " "
                           << 0x0007002Cu << false;
    QTest::newRow("select") << int(Qt::Key_Select) << none << false << 0u << S << TvKeyKind::Down << K::Select
                            << "Select" << 0x00070077u << false;
    // This key gets no usage, so the matcher has to know it by its logical key.
    QTest::newRow("play/pause") << int(Qt::Key_MediaTogglePlayPause) << none << false << 0u << S << TvKeyKind::Down
                                << K::MediaPlayPause << "Media Play Pause" << 0u << false;
    QTest::newRow("escape") << int(Qt::Key_Escape) << none << false << 0u << S << TvKeyKind::Down << K::Escape
                            << "Escape" << 0x00070029u << false;
    // Qt's Back key becomes BrowserBack, which the rules table counts as a platform back.
    QTest::newRow("back key") << int(Qt::Key_Back) << none << false << 0u << S << TvKeyKind::Down << K::BrowserBack
                              << "Browser Back" << 0x000C0224u << false;
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << none << false << 0u << S << TvKeyKind::Down << K::Backspace
                               << "Backspace" << 0x0007002Au << false;
    // The label comes from the key, since the test passes no typed text. The logical key stays
    // Other because letters have no value of their own here.
    QTest::newRow("letter o") << int(Qt::Key_O) << none << false << 0u << S << TvKeyKind::Down << K::Other << "O"
                              << 0x00070012u << false;
    QTest::newRow("F5 by name") << int(Qt::Key_F5) << none << false << 0u << S << TvKeyKind::Down << K::Other << "F5"
                                << 0u << false;
    // X11 key codes are the kernel's codes plus 8: 111 - 8 = 103, which is KEY_UP. The usage is
    // found although Qt does not know the key, while the logical key and label stay empty of
    // meaning.
    QTest::newRow("x11 scan code of an unknown key is the up arrow")
        << int(Qt::Key_unknown) << none << false << 111u << ScanCodeSet::Evdev << TvKeyKind::Down << K::Other << ""
        << 0x00070052u << false;
    // The + 8 turns the kernel code 0x161 into the X11 code that Qt would deliver.
    QTest::newRow("x11 KEY_SELECT") << int(Qt::Key_unknown) << none << false << quint32(0x161 + 8) << ScanCodeSet::Evdev
                                    << TvKeyKind::Down << K::Other << "" << 0x00070077u << false;
    // Set1 codes are looked up as they are, without the offset of 8 used for Evdev.
    QTest::newRow("windows browser back scan code")
        << int(Qt::Key_unknown) << none << false << 0x16Au << ScanCodeSet::Set1 << TvKeyKind::Down << K::Other << ""
        << 0x000C0224u << false;
    // The scan code and the Qt key agree here, so the row holds the same result as the keypad row
    // without a scan code.
    QTest::newRow("windows numpad enter scan code")
        << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << 0x11Cu << ScanCodeSet::Set1 << TvKeyKind::Down
        << K::NumpadEnter << "Numpad Enter" << 0x00070058u << false;
    // An unlisted scan code must not wipe out the usage: it is taken from Key_Down instead of
    // ending as 0.
    QTest::newRow("scan code outside the table falls back to the key")
        << int(Qt::Key_Down) << none << false << 999u << ScanCodeSet::Evdev << TvKeyKind::Down << K::ArrowDown
        << "Arrow Down" << 0x00070051u << false;
}

void TestTvRemoteKeyMatcher::qtKeysBecomeEvents()
{
    QFETCH(int, qtKey);
    QFETCH(int, modifiers);
    QFETCH(bool, autoRepeat);
    QFETCH(quint32, scanCode);
    QFETCH(ScanCodeSet, scanCodes);
    QFETCH(TvKeyKind, kind);
    QFETCH(TvLogicalKey, logical);
    QFETCH(QString, label);
    QFETCH(quint32, usage);
    QFETCH(bool, modifierHeld);
    // The first argument means pressed. The text argument is empty in each row, so a label has to
    // come from the key itself.
    const auto event =
        TvKeyEvent::fromQt(true, qtKey, Qt::KeyboardModifiers(modifiers), autoRepeat, scanCode, QString(), scanCodes);
    // fromQt may return no event, and QVERIFY leaves the function on failure, so the lines below
    // do not read an empty optional.
    QVERIFY(event.has_value());
    QCOMPARE(event->kind, kind);
    QCOMPARE(event->logicalKey, logical);
    QCOMPARE(event->label, label);
    QCOMPARE(event->physicalUsage, usage);
    QCOMPARE(event->modifierHeld, modifierHeld);
}

void TestTvRemoteKeyMatcher::autoRepeatedReleaseIsNoEvent()
{
    // X11 sends a release/press pair for every repeat of a held key.
    QVERIFY(!TvKeyEvent::fromQt(false, Qt::Key_Up, Qt::NoModifier, true, 0, QString(), ScanCodeSet::None));
    // The same release without the repeat flag is the real end of the press and has to come
    // through as Up.
    const auto up = TvKeyEvent::fromQt(false, Qt::Key_Up, Qt::NoModifier, false, 0, QString(), ScanCodeSet::None);
    QVERIFY(up.has_value());
    QCOMPARE(up->kind, TvKeyKind::Up);
}

// This function takes a bare logical key, so neither the label nor the usage plays a part. It is
// narrower than isActivateEvent, which accepts play/pause.
void TestTvRemoteKeyMatcher::shortcutActivationKeysLeaveOutMediaPlayPause()
{
    using K = TvLogicalKey;
    for (K key : {K::Select, K::Enter, K::NumpadEnter, K::Space, K::GameButtonA})
        QVERIFY(TvRemoteKeyMatcher::isShortcutActivationKey(key));
    for (K key : {K::MediaPlayPause, K::Other, K::Escape, K::ArrowUp})
        QVERIFY(!TvRemoteKeyMatcher::isShortcutActivationKey(key));
}

// The tests need no window or font, so the guiless main with its core application is enough.
QTEST_GUILESS_MAIN(TestTvRemoteKeyMatcher)
#include "tst_tv_remote_key_matcher.moc"
