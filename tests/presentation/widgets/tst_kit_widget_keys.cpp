// The shared kit widgets driven by remote keys on a real window: the drop-down field inside its
// popup (arrows, OK, back), the confirm dialog (Cancel first, back answers no), the bottom sheet,
// the expansion tile and the segmented control. Answers reach C++ as the screens await them.

#include "presentation/theme/theme_singleton.h"
#include "presentation/widgets/modal_popups.h"
#include "support/quick_test_host.h"

#include "kit_keys_qml.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>

#include <QCoroTask>

#include <optional>

#include "qml_module_import.h"

namespace {

using Keys = QList<int>;

// Turns a QML var property holding a JavaScript array into a list of variants. An unknown property
// name gives an empty list too, which reads the same as no choice made.
QVariantList intList(QQuickItem *root, const char *name) { return root->property(name).toList(); }

} // namespace

// Qt Test calls init and cleanup around every data row, so each key sequence meets a freshly
// loaded page with focus on the opener. A slot ending in _data fills the table for the slot of the
// same name. The tests reach widgets by objectName and send keys through the host, so both the
// names and the order of the stops on the page are part of what they rely on.
class TestKitWidgetKeys : public QObject {
    Q_OBJECT

private slots:
    // The graphics API has to be chosen before the first window sets up its scene graph. The
    // software renderer needs no GPU.
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }
    void init()
    {
        // Set before the page is built, so its bindings to Theme.tvMode hold the TV value from the
        // start.
        ThemeSingleton::instance().setTvMode(true);
        m_host = std::make_unique<QuickTestHost>(kit_keys_qml::kPage, QSize(1280, 720));
        // A page that fails to load has no root item; the host's QML errors then become the
        // failure message.
        QVERIFY2(m_host->root(), qPrintable(m_host->errors()));
        // Focus arrives through the event loop. Waiting for it here matters because the tests
        // count their Down presses from this item.
        QTRY_COMPARE(m_host->focusedName(), QStringLiteral("opener"));
    }
    void cleanup()
    {
        m_host.reset();
        // The layout direction belongs to the application and outlives the page, so it is put back
        // once the host is gone.
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }

    void dropdownMenuByArrowsOkAndBack_data();
    void dropdownMenuByArrowsOkAndBack();
    void confirmDialogFocusesCancelAndBackAnswersNo_data();
    void confirmDialogFocusesCancelAndBackAnswersNo();
    void confirmDialogAwaitedFromCpp();
    void bottomSheetRowsByKeys_data();
    void bottomSheetRowsByKeys();
    void segmentsAndTileByKeys();

private:
    // Sends the keys one by one and runs the event loop for 20 ms after each, so that focus and
    // popups settle before the next key. An empty sequence sends nothing.
    void keys(const Keys &sequence)
    {
        for (int key : sequence) {
            m_host->key(key);
            QTest::qWait(20);
        }
    }
    std::unique_ptr<QuickTestHost> m_host;
};

// The last key of each row is the one that closes the menu; the keys before it only move the
// highlight. In the first row two Downs go from option 0 to 2, and Return chooses 2.
void TestKitWidgetKeys::dropdownMenuByArrowsOkAndBack_data()
{
    QTest::addColumn<Keys>("inMenu");
    QTest::addColumn<int>("chosen"); // -1: closed without a choice
    QTest::addColumn<int>("highlightedBeforeLastKey");
    QTest::newRow("two down, OK") << Keys{Qt::Key_Down, Qt::Key_Down, Qt::Key_Return} << 2 << 2;
    // Up does not wrap round to option 7. OK on the option that is already current still reports
    // it, so the expected choice is 0 and not -1.
    QTest::newRow("Up stops at the top") << Keys{Qt::Key_Up, Qt::Key_Up, Qt::Key_Enter} << 0 << 0;
    // Nine Downs over eight options: seven reach index 7 and the other two change nothing, so
    // Select chooses 7.
    QTest::newRow("Down stops at the end")
        << Keys{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down,
                Qt::Key_Down, Qt::Key_Down, Qt::Key_Select}
        << 7 << 7;
    QTest::newRow("Left and Right stay inside") << Keys{Qt::Key_Down, Qt::Key_Right, Qt::Key_Left, Qt::Key_Return}
                                                << 1 << 1;
    // The highlight had reached 2, yet the field must keep index 0: highlighting alone chooses
    // nothing.
    QTest::newRow("Escape closes without a choice") << Keys{Qt::Key_Down, Qt::Key_Down, Qt::Key_Escape} << -1 << 2;
    QTest::newRow("Back closes without a choice") << Keys{Qt::Key_Down, Qt::Key_Back} << -1 << 1;
    QTest::newRow("Backspace closes without a choice") << Keys{Qt::Key_Down, Qt::Key_Backspace} << -1 << 1;
}

// Opens the menu from the field, plays all keys but the last, checks the highlight, then sends the
// last key and compares what the page logged with the expected choice.
void TestKitWidgetKeys::dropdownMenuByArrowsOkAndBack()
{
    QFETCH(Keys, inMenu);
    QFETCH(int, chosen);
    QFETCH(int, highlightedBeforeLastKey);
    QQuickItem *field = m_host->item(QStringLiteral("genreField"));
    QVERIFY(field);
    m_host->key(Qt::Key_Down);
    QCOMPARE(m_host->focusedName(), QStringLiteral("genreField"));
    m_host->key(Qt::Key_Return);
    QTRY_VERIFY(field->property("menuOpen").toBool());
    // The chosen option is highlighted as the menu opens.
    QTRY_VERIFY(m_host->item(QStringLiteral("genreFieldOption_0")));
    // The closing key is held back because the highlighted option can only be examined while the
    // menu is still open.
    keys(inMenu.mid(0, inMenu.size() - 1));
    QVERIFY(field->property("menuOpen").toBool());
    auto *highlighted = m_host->item(QStringLiteral("genreFieldOption_%1").arg(highlightedBeforeLastKey));
    QVERIFY(highlighted);
    QVERIFY(highlighted->property("highlighted").toBool());
    // The braces build a list of one key, so the closing key gets the same pause as the others.
    keys({inMenu.last()});
    QTRY_VERIFY(!field->property("menuOpen").toBool());
    // Focus is back on the field; the owner got the choice or nothing.
    QTRY_COMPARE(m_host->focusedName(), QStringLiteral("genreField"));
    const QVariantList choices = intList(m_host->root(), "chosen");
    if (chosen < 0) {
        QVERIFY(choices.isEmpty());
        QCOMPARE(field->property("currentIndex").toInt(), 0);
    } else {
        // Comparing the whole list also catches a choice reported twice, which currentIndex alone
        // would not show.
        QCOMPARE(choices, QVariantList{chosen});
        QCOMPARE(field->property("currentIndex").toInt(), chosen);
    }
    // The key-up of the closing key chose nothing more, and arrows walk the page again.
    QTest::qWait(50);
    QCOMPARE(intList(m_host->root(), "chosen").size(), chosen < 0 ? 0 : 1);
    m_host->key(Qt::Key_Down);
    // From the field Down goes to the middle segment, not to the current one, which is index 0.
    QCOMPARE(m_host->focusedName(), QStringLiteral("modesSegment_1"));
}

// The dialog opens on Cancel and the confirm action lies one Right away, so a lone Return answers
// no. The Escape row starts from the confirm action to show that leaving means no wherever the
// focus stands.
void TestKitWidgetKeys::confirmDialogFocusesCancelAndBackAnswersNo_data()
{
    QTest::addColumn<Keys>("sequence");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("OK on the first action: no") << Keys{Qt::Key_Return} << false;
    QTest::newRow("Right, OK: yes") << Keys{Qt::Key_Right, Qt::Key_Return} << true;
    QTest::newRow("Right, Left, OK: no") << Keys{Qt::Key_Right, Qt::Key_Left, Qt::Key_Return} << false;
    QTest::newRow("Back: no") << Keys{Qt::Key_Back} << false;
    QTest::newRow("Escape from the confirm action: no") << Keys{Qt::Key_Right, Qt::Key_Escape} << false;
    QTest::newRow("Backspace: no") << Keys{Qt::Key_Backspace} << false;
}

void TestKitWidgetKeys::confirmDialogFocusesCancelAndBackAnswersNo()
{
    QFETCH(Keys, sequence);
    QFETCH(bool, confirmed);
    // The opener is the item the dialog is opened from, and it must have the focus again after the
    // answer.
    ModalAnswer *answer = openConfirmDialog(
        m_host->item(QStringLiteral("opener")),
        {QStringLiteral("Clear favourites"), QStringLiteral("Every favourite is removed."), QStringLiteral("Clear"),
         QStringLiteral("Cancel")});
    QVERIFY(answer);
    // The spy is attached before any key is sent, so the count covers every answer the dialog
    // gives.
    QSignalSpy finished(answer, &ModalAnswer::finished);
    QTRY_COMPARE(m_host->focusedName(), QStringLiteral("confirmDialogCancel"));
    // Down and Up stay inside the dialog.
    m_host->key(Qt::Key_Down);
    m_host->key(Qt::Key_Up);
    QVERIFY(m_host->focusedName().startsWith(QLatin1String("confirmDialog")));
    // Moving about must not answer; only the keys of the row may do so.
    QCOMPARE(finished.count(), 0);
    keys(sequence);
    QTRY_COMPARE(finished.count(), 1);
    // The first argument of the signal carries the answer.
    QCOMPARE(finished.first().at(0).toBool(), confirmed);
    QTRY_COMPARE(m_host->focusedName(), QStringLiteral("opener"));
    // The lookup returns null once the dialog's items are gone, which may take a few turns of the
    // event loop after the answer.
    QTRY_VERIFY(!m_host->item(QStringLiteral("confirmDialogCancel")));
}

void TestKitWidgetKeys::confirmDialogAwaitedFromCpp()
{
    // Empty until the coroutine has finished, so "not answered yet" stays distinct from the answer
    // no.
    std::optional<bool> result;
    // The context and the result pointer are parameters rather than captures: parameters are
    // copied into the coroutine frame, while captures stay in the lambda object and would depend
    // on its lifetime.
    auto ask = [](QQuickItem *context, std::optional<bool> *out) -> QCoro::Task<> {
        *out = co_await showConfirmDialog(
            context, {QStringLiteral("Log out"), QString(), QStringLiteral("Log out"), QStringLiteral("Cancel")});
    };
    // A QCoro task starts at once and runs to its first suspension; the rest of the body resumes
    // from the event loop when the answer comes. The result variable has to live until then.
    QCoro::Task<> task = ask(m_host->item(QStringLiteral("opener")), &result);
    QTRY_COMPARE(m_host->focusedName(), QStringLiteral("confirmDialogCancel"));
    m_host->key(Qt::Key_Right);
    QCOMPARE(m_host->focusedName(), QStringLiteral("confirmDialogConfirm"));
    m_host->key(Qt::Key_Return);
    // The resumed coroutine writes the value, so the test polls for it and dereferences only
    // afterwards.
    QTRY_VERIFY(result.has_value());
    QVERIFY(*result);
}

// The expected value is the one attached to the chosen row, true for the first action and false
// for the second. An invalid variant stands for a dismissed sheet, which keeps it apart from a
// chosen false.
void TestKitWidgetKeys::bottomSheetRowsByKeys_data()
{
    QTest::addColumn<Keys>("sequence");
    QTest::addColumn<QVariant>("expected"); // invalid: dismissed
    QTest::newRow("OK on the first action") << Keys{Qt::Key_Return} << QVariant(true);
    QTest::newRow("Down, OK: the second") << Keys{Qt::Key_Down, Qt::Key_Return} << QVariant(false);
    // Up from the first action does not reach the header: it takes no focus.
    QTest::newRow("Up, OK: still the first") << Keys{Qt::Key_Up, Qt::Key_Return} << QVariant(true);
    QTest::newRow("Back dismisses") << Keys{Qt::Key_Down, Qt::Key_Back} << QVariant();
    QTest::newRow("Escape dismisses") << Keys{Qt::Key_Escape} << QVariant();
}

void TestKitWidgetKeys::bottomSheetRowsByKeys()
{
    QFETCH(Keys, sequence);
    QFETCH(QVariant, expected);
    // Focus on the tile first: the sheet gives it back there.
    m_host->key(Qt::Key_Down);
    // The three Downs stop at the genre field, the middle segment and the tile's header.
    m_host->key(Qt::Key_Down);
    m_host->key(Qt::Key_Down);
    QCOMPARE(m_host->focusedName(), QStringLiteral("advancedHeader"));
    ModalBottomSheetRequest sheet;
    // The first row has no value, which makes it a header that cannot be chosen. It still counts
    // in the numbering, so the first action is modalSheetRow_1.
    sheet.rows = {{QString(), QStringLiteral("Movie 7"), QStringLiteral("Favorites"), std::nullopt},
                  {QStringLiteral("favorite"), QStringLiteral("Add to favorites"), {}, QVariant(true)},
                  {QStringLiteral("close"), QStringLiteral("Cancel"), {}, QVariant(false)}};
    ModalAnswer *answer = openModalBottomSheet(m_host->item(QStringLiteral("advancedHeader")), sheet);
    QVERIFY(answer);
    QSignalSpy finished(answer, &ModalAnswer::finished);
    QTRY_COMPARE(m_host->focusedName(), QStringLiteral("modalSheetRow_1"));
    keys(sequence);
    QTRY_COMPARE(finished.count(), 1);
    // The second argument says whether a row was chosen at all. The value alone could not tell
    // this, since a dismissed sheet and a chosen false both read as false.
    QCOMPARE(finished.first().at(1).toBool(), expected.isValid());
    if (expected.isValid())
        QCOMPARE(finished.first().at(0), expected);
    QTRY_COMPARE(m_host->focusedName(), QStringLiteral("advancedHeader"));
}

// Walks the lower half of the page in one run: focus and selection of the segments first, then the
// tile closed, opened and closed again. Each step starts from the focus the last one left.
void TestKitWidgetKeys::segmentsAndTileByKeys()
{
    QQuickItem *segments = m_host->item(QStringLiteral("modes"));
    QQuickItem *tile = m_host->item(QStringLiteral("advanced"));
    QVERIFY(segments && tile);
    // Down lands on the nearest segment, the middle one.
    m_host->key(Qt::Key_Down);
    m_host->key(Qt::Key_Down);
    QCOMPARE(m_host->focusedName(), QStringLiteral("modesSegment_1"));
    m_host->key(Qt::Key_Right);
    QCOMPARE(m_host->focusedName(), QStringLiteral("modesSegment_2"));
    // Focus is on segment 2, but the selection stays at 0 until OK is pressed.
    QCOMPARE(segments->property("currentIndex").toInt(), 0);
    m_host->key(Qt::Key_Return);
    QCOMPARE(segments->property("currentIndex").toInt(), 2);
    m_host->key(Qt::Key_Left);
    m_host->key(Qt::Key_Left);
    QCOMPARE(m_host->focusedName(), QStringLiteral("modesSegment_0"));
    // Return, Select and Enter are each used once on the segments, as all three count as OK.
    m_host->key(Qt::Key_Select);
    QCOMPARE(segments->property("currentIndex").toInt(), 0);
    m_host->key(Qt::Key_Right);
    m_host->key(Qt::Key_Enter);
    QCOMPARE(segments->property("currentIndex").toInt(), 1);

    // The tile: closed, Down passes its hidden content; OK opens it and its content is a stop.
    m_host->key(Qt::Key_Down);
    QCOMPARE(m_host->focusedName(), QStringLiteral("advancedHeader"));
    m_host->key(Qt::Key_Down);
    QCOMPARE(m_host->focusedName(), QStringLiteral("last"));
    m_host->key(Qt::Key_Up);
    QCOMPARE(m_host->focusedName(), QStringLiteral("advancedHeader"));
    QQuickItem *last = m_host->item(QStringLiteral("last"));
    // Taken while the tile is closed, for the later check that the opened body has pushed this
    // item down. A Down sent before that layout would search by the old positions.
    const qreal lastY = last->y();
    m_host->key(Qt::Key_Return);
    QVERIFY(tile->property("expanded").toBool());
    QVERIFY(m_host->item(QStringLiteral("advancedBody"))->isVisible());
    // The page lays the opened content out before the next key.
    QTRY_VERIFY(last->y() > lastY);
    m_host->key(Qt::Key_Down);
    QCOMPARE(m_host->focusedName(), QStringLiteral("advancedOption"));
    m_host->key(Qt::Key_Down);
    QCOMPARE(m_host->focusedName(), QStringLiteral("last"));
    // From "last" the first Up stops at the option inside the open tile and the second at the
    // header, where Enter closes it.
    m_host->key(Qt::Key_Up);
    m_host->key(Qt::Key_Up);
    m_host->key(Qt::Key_Enter);
    QVERIFY(!tile->property("expanded").toBool());
    // One entry for each press, opening and then closing. The extra parentheses keep the comma in
    // the braces from splitting the macro's arguments.
    QCOMPARE(m_host->root()->property("toggles").toList(), (QVariantList{true, false}));
    QCOMPARE(m_host->focusedName(), QStringLiteral("advancedHeader"));
}

// Supplies main with the application object. The moc file is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_MAIN(TestKitWidgetKeys)
#include "tst_kit_widget_keys.moc"
