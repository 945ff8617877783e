/*
 * Drives the on-screen keyboard dialog and its text fields inside a real Quick window, sending
 * synthetic key events and checking text, focus, results and screenshots. A test loads the form
 * into m_host, opens the dialog over it, then walks focus with arrows to a key found by its label
 * or position and confirms with Return. What happened is read from the controller's text and
 * finished signal, from the name of the focused item, and from the form's own counters. TV mode,
 * layout direction and clipboard are process-wide, so the first two are set again before each
 * test. The form must be loaded before a dialog is opened, and focus must have reached the first
 * key before arrows are sent.
 */
#include "presentation/localization/key_translator.h"
#include "presentation/theme/theme_singleton.h"
#include "presentation/utils/tv_directional_focus.h"
#include "support/focus_reachability.h"
#include "presentation/widgets/tv_keyboard_dialog.h"
#include "support/quick_test_host.h"

#include "tv_keyboard_qml.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>

#include <QCoroTask>

#include "qml_module_import.h"

namespace {

// Only the text and language vary between tests. The done label must stay "Done", because
// pressLabelled() searches for that text on the keys.
TvKeyboardDialogRequest request(QString initialText = {}, TvKeyboardLanguage language = TvKeyboardLanguage::English)
{
    TvKeyboardDialogRequest r;
    r.title = QStringLiteral("Server URL");
    r.initialText = std::move(initialText);
    r.hintText = QStringLiteral("http://example.com:8080");
    r.language = language;
    r.doneLabel = QStringLiteral("Done");
    r.cancelLabel = QStringLiteral("Cancel");
    return r;
}

// A null key gives an empty string, so a failed lookup can still be put into a failure message.
QString label(QQuickItem *key) { return key ? key->property("label").toString() : QString(); }

} // namespace

// Each test works on a host of its own. The helpers below use QVERIFY and QCOMPARE, which on
// failure return from the helper alone, so the calling test carries on with its next line.
class TestTvKeyboardDialog : public QObject {
    Q_OBJECT

private slots:
    // The graphics API has to be chosen before the first Quick window exists; a later call would
    // have no effect on the scene graph.
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }
    // layoutScreenshots() and mobileFieldIsEditable() change these global settings, so every test
    // begins again from TV mode and left to right.
    void init()
    {
        ThemeSingleton::instance().setTvMode(true);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }
    void cleanup()
    {
        // The window goes first, so that the direction change below does not re-lay out a scene
        // that is about to die.
        m_host.reset();
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }

    void typesAUrlWithArrowsAndOkOnly();
    void pastes();
    void cancels();
    void showCompletesWithItsResult();
    void compactScreen();
    void layoutScreenshots_data();
    void layoutScreenshots();
    void tvFieldOpensAndDeletes();
    void disabledTvField();
    void mobileFieldIsEditable();

private:
    void openForm(QSize size = {1920, 1080});
    TvKeyboardController *open(TvKeyboardDialogRequest r);
    QQuickItem *keyAt(int row, int column) const;
    QQuickItem *keyLabelled(const QString &text) const;
    // Walks focus to `target` with arrow keys only, then presses OK.
    void pressWithArrows(QQuickItem *target);
    void pressLabelled(const QString &text);

    // Owns the form and the items found through it. Item pointers taken from the host dangle after
    // a reset or after a new host is assigned.
    std::unique_ptr<QuickTestHost> m_host;
};

// Waits until the form has put focus on "next". cancels() relies on this starting point when it
// expects focus to come back there after the dialog closes.
void TestTvKeyboardDialog::openForm(QSize size)
{
    m_host = std::make_unique<QuickTestHost>(tv_keyboard_qml::kForm, size);
    QVERIFY2(m_host->root(), qPrintable(m_host->errors()));
    QTRY_COMPARE(m_host->focusedName(), QStringLiteral("next"));
}

// Returns null when no dialog could be opened. It returns a value, so QVERIFY cannot be used
// inside it, and callers check the pointer themselves.
TvKeyboardController *TestTvKeyboardDialog::open(TvKeyboardDialogRequest r)
{
    TvKeyboardController *controller = openTvKeyboardDialog(m_host->root(), r);
    if (!controller)
        return nullptr;
    // Focus starts on the first key of the first row.
    if (!QTest::qWaitFor([&] { return m_host->focusedName() == QStringLiteral("key_0_0"); }))
        qWarning() << "focus is on" << m_host->focusedName();
    // A focus timeout is only logged and the controller is still returned; the test then fails at
    // its next focus-dependent step, with the warning above it in the log.
    return controller;
}

// Keys are named by zero-based row, then column: "key_0_3" is the fourth key of the first row, the
// digit 4.
QQuickItem *TestTvKeyboardDialog::keyAt(int row, int column) const
{
    return m_host->item(QStringLiteral("key_%1_%2").arg(row).arg(column));
}

QQuickItem *TestTvKeyboardDialog::keyLabelled(const QString &text) const
{
    // Every layout has five rows, and 14 columns cover the longest one, the Arabic symbol row.
    // Shorter rows leave gaps, hence the null check. The first match in row order wins.
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 14; ++column)
            if (QQuickItem *key = keyAt(row, column); key && label(key) == text)
                return key;
    return nullptr;
}

void TestTvKeyboardDialog::pressWithArrows(QQuickItem *target)
{
    QVERIFY(target);
    // The direction is worked out afresh from wherever focus landed, so a detour over a wide key
    // corrects itself. The cap of 40 steps turns an unreachable target into a failed comparison
    // below instead of an endless loop.
    for (int step = 0; step < 40 && m_host->focused() != target; ++step) {
        QQuickItem *focused = m_host->focused();
        QVERIFY(focused);
        m_host->key(TestSupport::arrowTowards(focused, target));
    }
    QCOMPARE(m_host->focused(), target);
    // Return plays the part of the remote's OK key.
    m_host->key(Qt::Key_Return);
}

void TestTvKeyboardDialog::pressLabelled(const QString &text)
{
    // The key is looked up at every press, since switching between letters and symbols replaces
    // the labels and may move keys to other positions.
    QQuickItem *key = keyLabelled(text);
    QVERIFY2(key,
             qPrintable(text + u" not found; first key: "_qs + label(keyAt(0, 0)) + u" "_qs + m_host->focusedName()));
    pressWithArrows(key);
}

void TestTvKeyboardDialog::typesAUrlWithArrowsAndOkOnly()
{
    openForm();
    TvKeyboardController *keyboard = open(request());
    QVERIFY(keyboard);
    QSignalSpy finished(keyboard, &TvKeyboardController::finished);
    // One toggle key shows "#+=" among the letters and "ABC" among the symbols. With caps off the
    // Shift key reads "abc", so searching for "ABC" cannot hit it.
    const QString symbols = QStringLiteral("#+=");
    const QString letters = QStringLiteral("ABC");
    for (const QString &step : {u"h"_qs, u"t"_qs, u"t"_qs, u"p"_qs, symbols, u":"_qs, u"/"_qs, u"/"_qs, letters,
                                u"t"_qs, u"v"_qs, symbols, u"."_qs, letters, u"e"_qs, u"x"_qs}) {
        pressLabelled(step);
        // The switch replaces the keys and sends focus to the first one. Without this wait the
        // next walk could start from a key of the old layout.
        if (step == symbols || step == letters)
            QTRY_COMPARE(m_host->focusedName(), QStringLiteral("key_0_0")); // back on "1"
    }
    // Holding an arrow moves key by key: from "1" three repeats reach "4", then OK.
    m_host->item(QStringLiteral("key_0_0"))->forceActiveFocus();
    // The press moves from column 0 to 1, and the two auto-repeats to 2 and 3. A single release at
    // the end makes it one held key and not three taps.
    m_host->press(Qt::Key_Right);
    m_host->press(Qt::Key_Right, Qt::NoModifier, true);
    m_host->press(Qt::Key_Right, Qt::NoModifier, true);
    m_host->release(Qt::Key_Right);
    QCOMPARE(m_host->focusedName(), QStringLiteral("key_0_3"));
    m_host->key(Qt::Key_Return);
    QCOMPARE(keyboard->text(), u"http://tv.ex4"_qs);
    // Typing alone must not end the dialog; finished belongs to submit and cancel.
    QVERIFY(finished.isEmpty());
    pressLabelled(QStringLiteral("Done"));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).toString(), u"http://tv.ex4"_qs);
    // The second argument tells done (true) from cancelled (false); the first is the text in both
    // cases.
    QCOMPARE(finished.first().at(1).toBool(), true);
    // Polled, because the dialog may leave the scene some time after finished was emitted.
    QTRY_VERIFY(!m_host->item(QStringLiteral("tvKeyboardArea")));
}

void TestTvKeyboardDialog::pastes()
{
    openForm();
    QGuiApplication::clipboard()->setText(QStringLiteral("http://example.com/get.php"));
    // The leading ">" shows that pasting appends to the text and does not replace it.
    TvKeyboardController *keyboard = open(request(QStringLiteral(">")));
    QVERIFY(keyboard);
    pressLabelled(QStringLiteral("Paste"));
    // The clipboard text may arrive later than the key press, so the comparison is retried until
    // it holds.
    QTRY_COMPARE(keyboard->text(), u">http://example.com/get.php"_qs);
    // Control+V from a physical keyboard; V alone types the letter.
    m_host->key(Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    // The event carries the control character 0x16 as its text, as a real Control+V does. It must
    // trigger the paste and must not end up in the text itself.
    QTRY_COMPARE(keyboard->text(), u">http://example.com/get.phphttp://example.com/get.php"_qs);
    m_host->key(Qt::Key_V, Qt::NoModifier, QStringLiteral("v"));
    QCOMPARE(keyboard->text(), u">http://example.com/get.phphttp://example.com/get.phpv"_qs);
    // An empty clipboard changes nothing.
    QGuiApplication::clipboard()->clear();
    pressLabelled(QStringLiteral("Paste"));
    // Nothing is expected to change, so a retried check would pass at once. The fixed wait gives
    // an unwanted late paste time to show up.
    QTest::qWait(20);
    QVERIFY(keyboard->text().endsWith(u"phpv"_qs));
}

// Covers the ways out without submitting: Escape, the platform's back key and the dialog's cancel
// button. Each must emit finished once, with the current text and false.
void TestTvKeyboardDialog::cancels()
{
    openForm();
    {
        TvKeyboardController *keyboard = open(request(QStringLiteral("abc")));
        QVERIFY(keyboard);
        QSignalSpy finished(keyboard, &TvKeyboardController::finished);
        // Backspace edits (held, it repeats); it is no back.
        m_host->press(Qt::Key_Backspace);
        // The press turns "abc" into "ab" and the repeat leaves "a".
        m_host->press(Qt::Key_Backspace, Qt::NoModifier, true);
        m_host->release(Qt::Key_Backspace);
        QCOMPARE(keyboard->text(), u"a"_qs);
        QVERIFY(finished.isEmpty());
        m_host->key(Qt::Key_Escape);
        QCOMPARE(finished.count(), 1);
        // A cancelled result still carries the edited text, "a" and not the initial "abc"; only
        // the flag tells the caller to discard it.
        QCOMPARE(finished.first().at(0).toString(), u"a"_qs);
        QCOMPARE(finished.first().at(1).toBool(), false);
        QTRY_VERIFY(!m_host->item(QStringLiteral("tvKeyboardArea")));
        // Closing hands focus back to the item that held it before the dialog opened.
        QTRY_COMPARE(m_host->focusedName(), QStringLiteral("next"));
    }
    // The loop value selects the way out. Key_Cancel stands for the button branch and is not sent
    // as a key.
    for (int key : {int(Qt::Key_Back), int(Qt::Key_Cancel)}) {
        TvKeyboardController *keyboard = open(request(QStringLiteral("xyz")));
        QVERIFY(keyboard);
        QSignalSpy finished(keyboard, &TvKeyboardController::finished);
        if (key == Qt::Key_Back) {
            m_host->key(Qt::Key_Back); // the platform's back
        } else {
            // The dialog's cancel button, reached with arrows from the keys.
            pressWithArrows(m_host->item(QStringLiteral("tvKeyboardCancel")));
        }
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().at(0).toString(), u"xyz"_qs);
        QCOMPARE(finished.first().at(1).toBool(), false);
        // The old dialog must be gone before the next pass opens another, because both use the
        // same item names and a lookup could find the old one.
        QTRY_VERIFY(!m_host->item(QStringLiteral("tvKeyboardArea")));
    }
}

void TestTvKeyboardDialog::showCompletesWithItsResult()
{
    openForm();
    // The coroutine runs up to its first suspension as soon as it is called, so the dialog is
    // already opening while the test keeps the task unawaited and sends keys.
    QCoro::Task<std::optional<TvKeyboardEditResult>> shown = showTvKeyboardDialog(m_host->root(), request(u"abc"_qs));
    QTRY_COMPARE(m_host->focusedName(), QStringLiteral("key_0_0"));
    // This is the separate button below the keys, not the Done key in the last row.
    pressWithArrows(m_host->item(QStringLiteral("tvKeyboardDone")));
    // waitFor() runs the event loop until the task completes. A task can only be moved, so
    // ownership passes into the call.
    const std::optional<TvKeyboardEditResult> result = QCoro::waitFor(std::move(shown));
    QVERIFY(result.has_value());
    QCOMPARE(*result, (TvKeyboardEditResult{u"abc"_qs, true}));

    // Removed without closing (its window went away): no result.
    QCoro::Task<std::optional<TvKeyboardEditResult>> orphan = showTvKeyboardDialog(m_host->root(), request());
    QTRY_COMPARE(m_host->focusedName(), QStringLiteral("key_0_0"));
    // Destroys the window while its dialog is open. The task has to finish with an empty result,
    // or the wait below would never return.
    m_host.reset();
    const std::optional<TvKeyboardEditResult> none = QCoro::waitFor(std::move(orphan));
    QVERIFY(!none.has_value());
}

// At 960x540 the dialog switches to its compact form: lower keys, shorter labels on Clear and
// Backspace, and no separate action buttons.
void TestTvKeyboardDialog::compactScreen()
{
    openForm({960, 540});
    TvKeyboardController *keyboard = open(request());
    QVERIFY(keyboard);
    // The button still exists and can be found by name; it is just not shown.
    QVERIFY(!m_host->item(QStringLiteral("tvKeyboardDone"))->isVisible());
    QCOMPARE(keyAt(0, 0)->height(), 40.0);
    QVERIFY(keyLabelled(QStringLiteral("Clr")));
    QVERIFY(keyLabelled(QStringLiteral("Back")));
    m_host->screenshot(QStringLiteral("tv_keyboard_compact_960x540"));
    keyboard->cancel();
}

// The row name doubles as the screenshot name, so it must be unique. The last two rows run at
// phone size with TV mode off.
void TestTvKeyboardDialog::layoutScreenshots_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("arabic");
    QTest::addColumn<bool>("symbols");
    QTest::addColumn<bool>("tv");
    QTest::newRow("tv_keyboard_english") << QSize(1920, 1080) << false << false << true;
    QTest::newRow("tv_keyboard_arabic") << QSize(1920, 1080) << true << false << true;
    QTest::newRow("tv_keyboard_symbols") << QSize(1920, 1080) << false << true << true;
    QTest::newRow("tv_keyboard_symbols_arabic") << QSize(1920, 1080) << true << true << true;
    QTest::newRow("tv_keyboard_english_412x915") << QSize(412, 915) << false << false << false;
    QTest::newRow("tv_keyboard_arabic_412x915") << QSize(412, 915) << true << false << false;
}

void TestTvKeyboardDialog::layoutScreenshots()
{
    QFETCH(QSize, size);
    QFETCH(bool, arabic);
    QFETCH(bool, symbols);
    QFETCH(bool, tv);
    // Mode and direction are set before the form is loaded, so it is built with them from the
    // start.
    ThemeSingleton::instance().setTvMode(tv);
    QGuiApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
    m_host = std::make_unique<QuickTestHost>(tv_keyboard_qml::kForm, size);
    QVERIFY2(m_host->root(), qPrintable(m_host->errors()));
    TvKeyboardController *keyboard =
        open(request(arabic ? u"\u0645\u0631\u062D\u0628\u0627"_qs : u"http://tv.example"_qs,
                     arabic ? TvKeyboardLanguage::Arabic : TvKeyboardLanguage::English));
    QVERIFY(keyboard);
    if (symbols) {
        pressLabelled(QStringLiteral("#+="));
        QVERIFY(keyboard->symbolMode());
        // The toggle's label names the letters it leads back to, so it follows the language.
        QVERIFY(keyLabelled(arabic ? u"\u062D\u0631\u0648\u0641"_qs : u"ABC"_qs));
    }
    // The first key of the first row sits at the row's start: the right edge in the Arabic
    // letter rows; the symbol rows keep their printed order (1 to 0 from the left).
    QQuickItem *one = keyAt(0, 0);
    QQuickItem *zero = keyAt(0, 9);
    QCOMPARE(label(one), u"1"_qs);
    // Scene coordinates include any mirroring by parent items. "1" lies right of "0" only for
    // Arabic letters; for Arabic symbols the expected value is false again.
    QCOMPARE(TvDirectionalFocus::sceneRect(one).x() > TvDirectionalFocus::sceneRect(zero).x(), arabic && !symbols);
    QCOMPARE(label(keyAt(1, 0)), symbols ? u"@"_qs : arabic ? u"\u0636"_qs : u"q"_qs);
    QTest::qWait(150);
    const QImage shot = m_host->screenshot(QString::fromLatin1(QTest::currentDataTag()));
    // The focused key shows the focus colour in its ring.
    const QRectF ring = TvDirectionalFocus::sceneRect(one);
    // Samples one pixel inside the top edge, at the middle of the key. Scene coordinates serve as
    // image coordinates here, which assumes one image pixel per scene unit.
    const QColor edge = shot.pixelColor(int(ring.center().x()), int(ring.top()) + 1);
    // 0x91 is 145, so red may range from 106 to 184, while blue must exceed 200. Focus has to be
    // on the first key, where opening and switching layouts both leave it.
    QVERIFY2(qAbs(edge.red() - 0x91) < 40 && edge.blue() > 200, qPrintable(edge.name()));
    keyboard->cancel();
}

// In TV mode the field itself takes focus and edits by Backspace alone; an OK key or a tap opens
// the dialog. The form's "opens" counter shows which of these happened.
void TestTvKeyboardDialog::tvFieldOpensAndDeletes()
{
    openForm();
    QQuickItem *server = m_host->item(QStringLiteral("server"));
    server->forceActiveFocus();
    QCOMPARE(m_host->focusedName(), QStringLiteral("server"));
    // The emoji takes two UTF-16 units, so the text is four units long. Removing just one would
    // leave half a surrogate pair behind.
    server->setProperty("text", QStringLiteral("ab\U0001F600"));
    // Backspace cuts a whole character without opening the keyboard; on an empty text it is still consumed.
    m_host->key(Qt::Key_Backspace);
    QCOMPARE(server->property("text").toString(), u"ab"_qs);
    QCOMPARE(m_host->root()->property("opens").toInt(), 0);
    QCOMPARE(m_host->focusedName(), QStringLiteral("server"));
    // Arrows travel on to the TV key handling.
    m_host->key(Qt::Key_Down);
    QCOMPARE(m_host->focusedName(), QStringLiteral("password"));
    m_host->key(Qt::Key_Up);
    QCOMPARE(m_host->focusedName(), QStringLiteral("server"));
    // The password shows one "•" per character.
    QQuickItem *editor =
        m_host->item(QStringLiteral("password"))->findChild<QQuickItem *>(QStringLiteral("tvKeyboardTextFieldEditor"));
    QCOMPARE(editor->property("displayText").toString(), QString(6, QChar(0x2022)));

    // Select opens the keyboard with the field's text; its result is written back.
    QKeyEvent select(QEvent::KeyPress, Qt::Key_Select, Qt::NoModifier);
    // Only the press is sent, with no release, and the counter is read straight after, so the
    // field has to react to the press itself.
    QCoreApplication::sendEvent(m_host->view(), &select);
    QCOMPARE(m_host->root()->property("opens").toInt(), 1);
    QTRY_COMPARE(m_host->focusedName(), QStringLiteral("key_0_0"));
    m_host->key(Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
    m_host->key(Qt::Key_Escape);
    QTRY_COMPARE(m_host->focusedName(), QStringLiteral("server"));
    QCOMPARE(m_host->root()->property("lastResult").toString(), u"cancelled:abc"_qs);
    // The form saw "abc" in the cancelled result, yet the field keeps "ab": only a submitted text
    // is written back.
    QCOMPARE(server->property("text").toString(), u"ab"_qs);

    // Media Play/Pause is an OK key too; done writes the text back.
    m_host->key(Qt::Key_MediaTogglePlayPause);
    QTRY_COMPARE(m_host->focusedName(), QStringLiteral("key_0_0"));
    m_host->key(Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
    pressLabelled(QStringLiteral("Done"));
    QTRY_COMPARE(m_host->focusedName(), QStringLiteral("server"));
    QCOMPARE(server->property("text").toString(), u"abc"_qs);
    QCOMPARE(m_host->root()->property("opens").toInt(), 2);
    // A tap opens it as well.
    QMetaObject::invokeMethod(
        m_host->item(QStringLiteral("server"))->findChild<QQuickItem *>(QStringLiteral("tvKeyboardTextFieldEditor")),
        "tapped");
    // The editor's "tapped" is invoked directly, which needs no pointer position, and the dialog
    // is opened within that call.
    QCOMPARE(m_host->root()->property("opens").toInt(), 3);
    QTRY_COMPARE(m_host->focusedName(), QStringLiteral("key_0_0"));
    m_host->screenshot(QStringLiteral("tv_keyboard_from_field_tv"));
    m_host->key(Qt::Key_Escape);
    // Waits for the dialog to leave, so the second picture shows the bare fields.
    QTRY_VERIFY(!m_host->item(QStringLiteral("tvKeyboardArea")));
    m_host->screenshot(QStringLiteral("tv_keyboard_text_fields_tv"));
}

// A disabled field must refuse focus, activation, taps and keys, while looking the same as an
// enabled one.
void TestTvKeyboardDialog::disabledTvField()
{
    openForm();
    m_host->root()->setProperty("fieldEnabled", false);
    QQuickItem *server = m_host->item(QStringLiteral("server"));
    server->setProperty("text", QStringLiteral("abc"));
    server->forceActiveFocus();
    QVERIFY(!server->hasActiveFocus());
    QMetaObject::invokeMethod(server, "activate");
    QMetaObject::invokeMethod(server->findChild<QQuickItem *>(QStringLiteral("tvKeyboardTextFieldEditor")), "tapped");
    QCOMPARE(m_host->root()->property("opens").toInt(), 0);
    // Drawn as enabled: full opacity and the enabled colours.
    QQuickItem *editor = server->findChild<QQuickItem *>(QStringLiteral("tvKeyboardTextFieldEditor"));
    QCOMPARE(editor->opacity(), 1.0);
    QCOMPARE(server->opacity(), 1.0);
    QCOMPARE(editor->property("color").value<QColor>(), ThemeSingleton::instance().onSurface());
    // Despite its name this event carries Backspace. It goes straight to the field, because
    // without focus the window would not route a key there.
    QKeyEvent select(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(server, &select);
    QCOMPARE(server->property("text").toString(), u"abc"_qs);
}

// Outside TV mode the inner editor is an ordinary text input: it takes focus and typed characters
// itself, and neither a tap target nor Return leads to the dialog.
void TestTvKeyboardDialog::mobileFieldIsEditable()
{
    ThemeSingleton::instance().setTvMode(false);
    m_host = std::make_unique<QuickTestHost>(tv_keyboard_qml::kForm, QSize(412, 915));
    QVERIFY2(m_host->root(), qPrintable(m_host->errors()));
    QQuickItem *server = m_host->item(QStringLiteral("server"));
    QQuickItem *editor = server->findChild<QQuickItem *>(QStringLiteral("tvKeyboardTextFieldEditor"));
    editor->forceActiveFocus();
    QVERIFY(editor->hasActiveFocus());
    // Letter key codes run in alphabetical order, so 't', 19 places after 'a', becomes Key_A + 19,
    // which is Key_T. The dot lies outside that range and needs its own code.
    for (const QChar c : u"tv.example"_qs)
        m_host->key(c == u'.' ? int(Qt::Key_Period) : int(Qt::Key_A) + (c.unicode() - u'a'), Qt::NoModifier,
                    QString(c));
    m_host->key(Qt::Key_Backspace);
    m_host->key(Qt::Key_Return);
    // Backspace took the final "e", and Return added nothing.
    QCOMPARE(server->property("text").toString(), u"tv.exampl"_qs);
    QCOMPARE(m_host->root()->property("opens").toInt(), 0);
    QQuickItem *password =
        m_host->item(QStringLiteral("password"))->findChild<QQuickItem *>(QStringLiteral("tvKeyboardTextFieldEditor"));
    QCOMPARE(password->property("displayText").toString(), QString(6, QChar(0x2022)));
    m_host->screenshot(QStringLiteral("tv_keyboard_text_fields_mobile"));
}

// The windows need a GUI application, which this macro creates. The moc include below is required
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestTvKeyboardDialog)
#include "tst_tv_keyboard_dialog.moc"
