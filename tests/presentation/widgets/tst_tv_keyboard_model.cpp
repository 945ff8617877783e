/*
 * Checks the keyboard's layouts, key labels, text editing, physical key handling and dialog sizes
 * without any window. Tests build a TvKeyboardController, feed it on-screen presses by position or
 * physical key events, and read back its text, state and result. On-screen presses look up their
 * key in the layout for the controller's current language and symbol mode, so they stay right
 * after a switch. Pasted text arrives through the event loop, so those checks have to wait or
 * retry.
 */
#include "platform/system/desktop_services.h"
#include "presentation/widgets/tv_keyboard_model.h"

#include <QSignalSpy>
#include <QtTest>

using K = TvKeyboardKeyKind;
using L = TvKeyboardLanguage;

namespace {

// The done label is "OK", the same text labelsOfRow() uses. Tests that never paste pass a null
// clipboard along with these options.
TvKeyboardController::Options opts(QString initialText = {}, bool obscure = false, bool caps = false)
{
    TvKeyboardController::Options o;
    o.initialText = std::move(initialText);
    o.obscureText = obscure;
    o.startUppercase = caps;
    o.doneLabel = QStringLiteral("OK");
    return o;
}

// Returns what a user would read on the keys, left to right in layout order. The row is zero-based
// and must exist, since at() does not accept an index out of range.
QStringList labelsOfRow(L language, bool symbols, int row, bool caps = false, bool compact = false)
{
    QStringList out;
    for (const auto &key : tv_keyboard::rows(language, symbols).at(row))
        out << tv_keyboard::faceOf(key, caps, language, symbols, compact, QStringLiteral("OK")).label;
    return out;
}

// Position of the first key of `kind` in the current layout.
QPoint find(const TvKeyboardController &c, K kind, const QString &character = {})
{
    // Built from the controller's present state, so a key found before a language or symbol switch
    // must be looked up again afterwards.
    const auto layout = tv_keyboard::rows(c.language(), c.symbolMode());
    for (int r = 0; r < layout.size(); ++r)
        for (int k = 0; k < layout[r].size(); ++k)
            if (layout[r][k].kind == kind && (character.isEmpty() || layout[r][k].character == character))
                return {k, r};
    // The point holds the column in x and the row in y; a negative x means the layout has no such
    // key.
    return {-1, -1};
}

// Layout characters are lower case even while caps is on, so ask for "q" to type "Q". In the
// English letters "q" is found at column 0, row 1, and pressKey() takes the row first: pressKey(1,
// 0).
void press(TvKeyboardController &c, K kind, const QString &character = {})
{
    const QPoint at = find(c, kind, character);
    QVERIFY2(at.x() >= 0, "key not in the layout");
    c.pressKey(at.y(), at.x());
}

// A key as the toolkit delivers it (press, not auto-repeated unless asked).
TvKeyEvent keyEvent(int key, const QString &text = {}, Qt::KeyboardModifiers modifiers = {}, bool repeat = false)
{
    // The first argument marks a key going down. The result is dereferenced unchecked, so pass
    // only keys for which fromQt() gives a value.
    return *TvKeyEvent::fromQt(true, key, modifiers, repeat, 0, text, ScanCodeSet::None);
}

// Puts the text first for events where the character matters more than the key code, which may
// stay 0.
TvKeyEvent typed(const QString &text, int key = 0, Qt::KeyboardModifiers modifiers = {})
{
    return keyEvent(key, text, modifiers);
}

} // namespace

// Every test creates its own controller and, where needed, its own fake clipboard, so the tests
// share no state and can run in any order.
class TstTvKeyboardModel : public QObject {
    Q_OBJECT

private slots:
    // Row names count from 1 while the row column counts from 0, so "en row4" tests index 3. The
    // language travels as an int and is cast back in layouts().
    void layouts_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("symbols");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("labels");
        const QStringList digits{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
        // The last row of both letter layouts; the symbol layouts have a different one.
        const QStringList letterBottom{"#+=", "Clear", "Paste", "Space", "OK"};
        QTest::newRow("en digits") << int(L::English) << false << 0 << digits;
        QTest::newRow("en qwerty") << int(L::English) << false << 1
                                   << QStringList{"q", "w", "e", "r", "t", "y", "u", "i", "o", "p"};
        QTest::newRow("en home") << int(L::English) << false << 2
                                 << QStringList{"a", "s", "d", "f", "g", "h", "j", "k", "l"};
        // "abc" is the Shift key's label while caps is off.
        QTest::newRow("en row4") << int(L::English) << false << 3
                                 << QStringList{"EN/AR", "abc", "z", "x", "c", "v", "b", "n", "m", "Backspace"};
        QTest::newRow("en row5") << int(L::English) << false << 4 << letterBottom;
        QTest::newRow("ar digits") << int(L::Arabic) << false << 0 << digits;
        QTest::newRow("ar row2") << int(L::Arabic) << false << 1
                                 << QStringList{u"ض"_qs, u"ص"_qs, u"ث"_qs, u"ق"_qs, u"ف"_qs, u"غ"_qs,
                                                u"ع"_qs, u"ه"_qs, u"خ"_qs, u"ح"_qs, u"ج"_qs, u"د"_qs};
        QTest::newRow("ar row3") << int(L::Arabic) << false << 2
                                 << QStringList{u"ش"_qs, u"س"_qs, u"ي"_qs, u"ب"_qs, u"ل"_qs, u"ا"_qs,
                                                u"ت"_qs, u"ن"_qs, u"م"_qs, u"ك"_qs, u"ط"_qs};
        // Arabic has no upper case, so its fourth row has no Shift key, just nine letters between
        // the language key and Backspace.
        QTest::newRow("ar row4 no shift")
            << int(L::Arabic) << false << 3 << QStringList{"EN/AR", u"ئ"_qs, u"ء"_qs, u"ؤ"_qs, u"ر"_qs,    u"ى"_qs,
                                                           u"ة"_qs, u"و"_qs, u"ز"_qs, u"ظ"_qs, "Backspace"};
        QTest::newRow("ar row5") << int(L::Arabic) << false << 4 << letterBottom;
        QTest::newRow("sym row2") << int(L::English) << true << 1
                                  << QStringList{"@", "#", "$", "%", "&", "*", "(", ")", "-", "+"};
        QTest::newRow("sym row3") << int(L::English) << true << 2
                                  << QStringList{"=", "_", "\"", "'", ":", ";", "/", "\\", "?", "!"};
        // With 14 keys this is the longest row listed here. No control key fits in it, which is
        // why the language key and Backspace sit in the last row while symbols are shown.
        QTest::newRow("sym row4") << int(L::Arabic) << true << 3
                                  << QStringList{"[", "]", "{", "}", "<",     ">",     "|",
                                                 "~", "`", ".", ",", u"،"_qs, u"؛"_qs, u"؟"_qs};
        QTest::newRow("sym row5 en") << int(L::English) << true << 4
                                     << QStringList{"EN/AR", "ABC", "Clear", "Paste", "Space", "Backspace", "OK"};
        // The way back to the letters is labelled in the current language, so the symbol layouts
        // for English and Arabic differ in this key.
        QTest::newRow("sym row5 ar") << int(L::Arabic) << true << 4
                                     << QStringList{"EN/AR", u"حروف"_qs, "Clear", "Paste", "Space", "Backspace", "OK"};
    }
    void layouts()
    {
        QFETCH(int, language);
        QFETCH(bool, symbols);
        QFETCH(int, row);
        QFETCH(QStringList, labels);
        // Five rows are expected in each combination of language and mode, which code that walks
        // the keys by index can count on.
        QCOMPARE(tv_keyboard::rows(L(language), symbols).size(), 5);
        QCOMPARE(labelsOfRow(L(language), symbols, row), labels);
    }

    void faces()
    {
        using tv_keyboard::faceOf;
        // Makes a bare key with no character and a weight of 10, so the face depends on the kind
        // and the flags alone. "Search" shows that the done label comes from the caller.
        const auto f = [](K kind, bool caps, bool symbols, bool compact) {
            return faceOf({kind, {}, 10}, caps, L::English, symbols, compact, QStringLiteral("Search"));
        };
        QCOMPARE(f(K::Shift, true, false, false).label, u"ABC"_qs);
        QCOMPARE(f(K::Shift, true, false, false).icon, u"caps_lock"_qs);
        QCOMPARE(f(K::Shift, false, false, false).icon, u"arrow_upward"_qs);
        QCOMPARE(f(K::ToggleSymbols, false, false, false).icon, u"numbers"_qs);
        // The icon tells where the toggle leads: numbers while letters are shown, a keyboard while
        // symbols are.
        QCOMPARE(f(K::ToggleSymbols, false, true, false).icon, u"keyboard"_qs);
        QCOMPARE(f(K::Backspace, false, false, true).label, u"Back"_qs);
        // Compact mode shortens the two longest edit labels so they fit on narrower keys.
        QCOMPARE(f(K::Clear, false, false, true).label, u"Clr"_qs);
        QCOMPARE(f(K::Done, false, false, false).label, u"Search"_qs);
        QCOMPARE(labelsOfRow(L::English, false, 1, true).first(), u"Q"_qs);
        // Caps shows upper case only for English letters.
        QCOMPARE(labelsOfRow(L::English, false, 0, true).first(), u"1"_qs);
    }

    // Pins the relative key widths: a letter weighs 10, the language key 16 and Backspace 20.
    void flexWeights()
    {
        const auto row4 = tv_keyboard::rows(L::English, false).at(3);
        QCOMPARE(row4.first().flex, 16);
        QCOMPARE(row4.at(2).flex, 10);
        QCOMPARE(row4.last().flex, 20);
        const auto row5 = tv_keyboard::rows(L::English, false).at(4);
        // The extra parentheses stop the macro from splitting the braced lists at their commas.
        // Space, at 42 of a total of 114, is the widest key in the row.
        QCOMPARE((QList<int>{row5[0].flex, row5[1].flex, row5[2].flex, row5[3].flex, row5[4].flex}),
                 (QList<int>{16, 18, 18, 42, 20}));
    }

    // Follows one text through the caps rules: "Q" and "QQ" with caps on, "QQq" once a language
    // switch has cleared it, and "QQqAB" after Shift turns it on again.
    void capsAndLanguage()
    {
        TvKeyboardController c(opts({}, false, true), nullptr);
        press(c, K::Character, "q");
        QCOMPARE(c.text(), u"Q"_qs);
        // A typed lower-case letter follows the on-screen caps, not the physical Shift.
        QCOMPARE(c.handleKeyEvent(typed("q", Qt::Key_Q)), TvKeyboardKeyAction::Consumed);
        QCOMPARE(c.text(), u"QQ"_qs);
        // The switch replaces the keys, so the controller asks the view to put focus on the first
        // one; the signal must come once per switch.
        QSignalSpy refocus(&c, &TvKeyboardController::focusFirstKeyRequested);
        press(c, K::Language);
        QVERIFY(c.isArabic());
        QVERIFY(!c.caps());
        QCOMPARE(refocus.count(), 1);
        // Caps was on before the trip to Arabic. Coming back to English does not restore it.
        press(c, K::Language);
        QVERIFY(!c.isArabic());
        QVERIFY(!c.caps());
        press(c, K::Character, "q");
        QCOMPARE(c.text(), u"QQq"_qs);
        press(c, K::Shift);
        QVERIFY(c.caps());
        press(c, K::Character, "a");
        press(c, K::Character, "b");
        QCOMPARE(c.text(), u"QQqAB"_qs); // a caps lock, not a one-letter shift
    }

    // Caps is on from the start here, yet a typed "x" stays lower case while symbols are shown.
    void symbolModeEntersCharactersUnchanged()
    {
        TvKeyboardController c(opts({}, false, true), nullptr);
        press(c, K::ToggleSymbols);
        QVERIFY(c.symbolMode());
        press(c, K::Character, "@");
        QCOMPARE(c.handleKeyEvent(typed("x", Qt::Key_X)), TvKeyboardKeyAction::Consumed);
        QCOMPARE(c.text(), u"@x"_qs);
        press(c, K::ToggleSymbols);
        QVERIFY(!c.symbolMode());
        // Leaving the symbols returns to the language that was active before, here English.
        QVERIFY(!c.isArabic());
    }

    void edits()
    {
        TvKeyboardController c(opts("abc"), nullptr);
        press(c, K::Space);
        QCOMPARE(c.text(), u"abc "_qs);
        press(c, K::Backspace);
        QCOMPARE(c.text(), u"abc"_qs);
        press(c, K::Clear);
        QCOMPARE(c.text(), QString());
        // The spy starts once the text is already empty, so it counts only the two edits that have
        // nothing to remove. Neither may announce a change.
        QSignalSpy changed(&c, &TvKeyboardController::textChanged);
        press(c, K::Backspace);
        press(c, K::Clear);
        QCOMPARE(changed.count(), 0);
    }

    // Characters outside the basic plane take two UTF-16 units. "😀😀" is four units long and must
    // shrink to two, not three.
    void backspaceRemovesWholeCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("after");
        QTest::newRow("ascii") << "abc"
                               << "ab";
        QTest::newRow("emoji") << u"a😀"_qs << "a";
        QTest::newRow("two emoji") << u"😀😀"_qs << u"😀"_qs;
        QTest::newRow("arabic") << u"سلام"_qs << u"سلا"_qs;
        // A low surrogate without its high half is removed as a single unit; there is nothing
        // before it to pair with.
        QTest::newRow("lone low surrogate") << QString(QChar(0xDC00)) << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    // Runs each text through the helper function and through a physical Backspace, so the two
    // cannot drift apart. An empty text still consumes the key.
    void backspaceRemovesWholeCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QString, after);
        QCOMPARE(tv_keyboard::withoutLastCharacter(text), after);
        TvKeyboardController c(opts(text), nullptr);
        QCOMPARE(c.handleKeyEvent(keyEvent(Qt::Key_Backspace)), TvKeyboardKeyAction::Consumed);
        QCOMPARE(c.text(), after);
    }

    void obscuredPreviewCountsCharacters()
    {
        TvKeyboardController c(opts(u"ab😀de"_qs, true), nullptr);
        // The text has six UTF-16 units but five characters, and the mask shows one star per
        // character.
        QCOMPARE(c.previewText(), u"*****"_qs);
        QVERIFY(!c.showHint());
        c.clearText();
        // The hint depends on the text being empty, not on the masking.
        QVERIFY(c.showHint());
    }

    // Direct input takes exactly one printable character. Length in units does not decide it: the
    // emoji and "ab" both have two, but only the emoji is one character.
    void directCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("letter") << "a" << true;
        QTest::newRow("space") << " " << true;
        QTest::newRow("emoji") << u"😀"_qs << true;
        QTest::newRow("arabic") << u"ب"_qs << true;
        QTest::newRow("tab") << "\t" << false;
        QTest::newRow("newline") << "\n" << false;
        QTest::newRow("return") << "\r" << false;
        // Escape's control code, which some key events carry as their text.
        QTest::newRow("control") << QString(QChar(0x1B)) << false;
        QTest::newRow("two") << "ab" << false;
        QTest::newRow("none") << QString() << false;
    }
    void directCharacters()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(tv_keyboard::isSupportedDirectCharacter(text), accepted);
    }

    void physicalKeys()
    {
        auto clipboard = std::make_shared<FakeClipboardService>();
        // The line break is deliberate data: a typed newline is refused by
        // isSupportedDirectCharacter(), but pasted text goes in unchanged.
        clipboard->setText(QStringLiteral("line1\nline2"));
        TvKeyboardController c(opts(), clipboard);
        // V alone types the letter; Control+V and Meta+V paste.
        QCOMPARE(c.handleKeyEvent(typed("v", Qt::Key_V)), TvKeyboardKeyAction::Consumed);
        QCOMPARE(c.text(), u"v"_qs);
        QCOMPARE(c.handleKeyEvent(typed("\x16", Qt::Key_V, Qt::ControlModifier)), TvKeyboardKeyAction::Consumed);
        // The paste is finished by the event loop, so the key counts as consumed before the text
        // has changed.
        QTRY_COMPARE(c.text(), u"vline1\nline2"_qs);
        // Meta+V is sent with empty text, so the shortcut has to be recognised by key and
        // modifier, not by a control character.
        QCOMPARE(c.handleKeyEvent(typed({}, Qt::Key_V, Qt::MetaModifier)), TvKeyboardKeyAction::Consumed);
        QTRY_COMPARE(c.text(), u"vline1\nline2line1\nline2"_qs);

        QCOMPARE(c.handleKeyEvent(keyEvent(Qt::Key_Paste)), TvKeyboardKeyAction::Consumed);
        QTRY_COMPARE(c.text(), u"vline1\nline2line1\nline2line1\nline2"_qs);

        QCOMPARE(c.handleKeyEvent(keyEvent(Qt::Key_F1)), TvKeyboardKeyAction::Ignored);
        // Back is neither used nor dropped: the return value tells the caller to let the platform
        // handle it, and the controller stays open until then.
        QCOMPARE(c.handleKeyEvent(keyEvent(Qt::Key_Back)), TvKeyboardKeyAction::LeftToPlatform);
        QVERIFY(!c.isClosed());
        // Releases do nothing; only downs and repeats count.
        const auto release = TvKeyEvent::fromQt(false, Qt::Key_A, {}, false, 0, QStringLiteral("a"), ScanCodeSet::None);
        QCOMPARE(c.handleKeyEvent(*release), TvKeyboardKeyAction::Ignored);
    }

    void heldBackspaceRemovesRepeatedly()
    {
        TvKeyboardController c(opts("abcd"), nullptr);
        QCOMPARE(c.handleKeyEvent(keyEvent(Qt::Key_Backspace)), TvKeyboardKeyAction::Consumed);
        // The last argument marks an auto-repeat. Three deletions in all take "abcd" down to "a".
        QCOMPARE(c.handleKeyEvent(keyEvent(Qt::Key_Backspace, {}, {}, true)), TvKeyboardKeyAction::Consumed);
        QCOMPARE(c.handleKeyEvent(keyEvent(Qt::Key_Backspace, {}, {}, true)), TvKeyboardKeyAction::Consumed);
        QCOMPARE(c.text(), u"a"_qs);
        // Backspace is not a back: the dialog stays open.
        QVERIFY(!c.isClosed());
    }

    void directionsMoveFocus_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<int>("action");
        QTest::newRow("left") << int(Qt::Key_Left) << false << int(TvKeyboardKeyAction::MoveLeft);
        QTest::newRow("right held") << int(Qt::Key_Right) << true << int(TvKeyboardKeyAction::MoveRight);
        QTest::newRow("up") << int(Qt::Key_Up) << false << int(TvKeyboardKeyAction::MoveUp);
        QTest::newRow("down held") << int(Qt::Key_Down) << true << int(TvKeyboardKeyAction::MoveDown);
    }
    // The controller only reports the direction, for a first press and a repeat alike. Moving
    // focus is left to the caller, and the text must not change.
    void directionsMoveFocus()
    {
        QFETCH(int, key);
        QFETCH(bool, repeat);
        QFETCH(int, action);
        TvKeyboardController c(opts("x"), nullptr);
        QCOMPARE(int(c.handleKeyEvent(keyEvent(key, {}, {}, repeat))), action);
        QCOMPARE(c.text(), u"x"_qs);
    }

    // The first close wins. Escape fixes the result as "abc" with false, and the later submit()
    // neither emits again nor turns the flag to true.
    void closesOnceWithItsText()
    {
        TvKeyboardController c(opts("abc"), nullptr);
        QSignalSpy finished(&c, &TvKeyboardController::finished);
        QCOMPARE(c.handleKeyEvent(keyEvent(Qt::Key_Escape)), TvKeyboardKeyAction::Consumed);
        c.submit(); // a second close arriving together is ignored
        QCOMPARE(finished.count(), 1);
        QCOMPARE(c.result(), (TvKeyboardEditResult{"abc", false}));
        // After closing, key presses no longer edit the text.
        press(c, K::Character, "x");
        QCOMPARE(c.text(), u"abc"_qs);

        // A fresh controller is needed for the Done path, because a closed one does not open
        // again.
        TvKeyboardController d(opts("abc"), nullptr);
        press(d, K::Done);
        QCOMPARE(d.result(), (TvKeyboardEditResult{"abc", true}));
    }

    void pasteEdgeCases()
    {
        auto clipboard = std::make_shared<FakeClipboardService>();
        TvKeyboardController c(opts("a"), clipboard);
        c.pasteFromClipboard(); // no text
        clipboard->setText(QString());
        c.pasteFromClipboard(); // empty text
        // Lets the event loop deliver both paste results before the text is compared; otherwise
        // the check would pass without having tested anything.
        QTest::qWait(1);
        QCOMPARE(c.text(), u"a"_qs);

        // A text that arrives after the dialog was destroyed changes nothing.
        clipboard->setText(QStringLiteral("late"));
        auto *d = new TvKeyboardController(opts(), clipboard);
        d->pasteFromClipboard();
        // Deleted before the event loop runs, so the clipboard result comes in with no controller
        // left. There is nothing to compare: the delivery in the wait below must simply not touch
        // the deleted object.
        delete d;
        QTest::qWait(1);
    }

    // In compact mode the maximum width is the screen less a margin of 8 on each side: 960 gives
    // 944, 412 gives 396. Otherwise it is a flat 960, even on the 800 wide tablet, so it is an
    // upper limit and not the actual width.
    void dialogMetrics_data()
    {
        QTest::addColumn<QSizeF>("screen");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("buttons");
        QTest::addColumn<qreal>("keyHeight");
        QTest::addColumn<qreal>("maxWidth");
        QTest::newRow("tv 1920x1080") << QSizeF(1920, 1080) << false << true << 50.0 << 960.0;
        QTest::newRow("compact 960x540") << QSizeF(960, 540) << true << false << 40.0 << 944.0;
        // Wide enough for full-size keys but too low for the separate buttons, so the two flags
        // are not simply opposites.
        QTest::newRow("landscape 1280x600") << QSizeF(1280, 600) << false << false << 50.0 << 960.0;
        QTest::newRow("phone 412x915") << QSizeF(412, 915) << true << false << 40.0 << 396.0;
        QTest::newRow("tablet 800x1280") << QSizeF(800, 1280) << false << true << 50.0 << 960.0;
        // This row and the next differ by one unit of width and pin the limit: at a height of 560,
        // a width of 970 is still compact and 971 is not.
        QTest::newRow("970x560 edge") << QSizeF(970, 560) << true << false << 40.0 << 954.0;
        QTest::newRow("971x560") << QSizeF(971, 560) << false << false << 50.0 << 960.0;
    }
    void dialogMetrics()
    {
        QFETCH(QSizeF, screen);
        QFETCH(bool, compact);
        QFETCH(bool, buttons);
        QFETCH(qreal, keyHeight);
        QFETCH(qreal, maxWidth);
        const auto m = tv_keyboard::dialogMetricsFor(screen);
        QCOMPARE(m.compact, compact);
        QCOMPARE(m.showActionButtons, buttons);
        QCOMPARE(m.keyHeight, keyHeight);
        QCOMPARE(m.maxContentWidth, maxWidth);
        // Spacing and margin have no column of their own, as they depend on the compact flag
        // alone.
        QCOMPARE(m.keySpacing, compact ? 5.0 : 8.0);
        QCOMPARE(m.marginHorizontal, compact ? 8.0 : 40.0);
    }
};

// No GUI is needed, but a core application is: the waits and retried checks above depend on its
// event loop to deliver clipboard results.
QTEST_GUILESS_MAIN(TstTvKeyboardModel)
#include "tst_tv_keyboard_model.moc"
