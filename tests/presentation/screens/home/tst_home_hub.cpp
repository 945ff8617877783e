/*
 * Drives the home hub with key presses in a QML window and checks the sections shell model and the
 * exit question on their own. The container made in init() is the root one, so the QML and the
 * test share one section index; a test sets that index before it builds the host, because the hub
 * reads it on opening to choose the section. Sections count from 0: Live TV, Movies, Series,
 * Settings. Items are found by object name, and quitting only raises a counter.
 */
#include "presentation/navigation/app_navigator.h"
#include "presentation/screens/home/nav_index.h"
#include "presentation/screens/home/sections_shell_model.h"
#include "presentation/screens/startup/exit_confirmation.h"
#include "presentation/theme/theme_singleton.h"
#include "support/quick_test_host.h"
#include "home_hub_host.h"

#include <QSignalSpy>
#include <QTest>

#include "qml_module_import.h"

namespace {

// Lets at least 100 ms of events pass. A check repeated after it shows that no late focus change
// undoes what the key did at once.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }
}

} // namespace

class TestHomeHub : public QObject {
    Q_OBJECT

private slots:
    // The root container has to be in place before a host loads its QML. The quit handler counts
    // instead of ending the test process.
    void init()
    {
        m_container = std::make_unique<ProviderContainer>();
        ProviderContainer::setRoot(m_container.get());
        m_quits = 0;
        ExitConfirmation::setQuitHandler([this] { ++m_quits; });
    }
    // Puts the process-wide state back. TV mode returns to true because the TV host follows the
    // theme, the handler that holds this object is removed, and the root pointer is cleared before
    // the container behind it is destroyed.
    void cleanup()
    {
        ThemeSingleton::instance().setTvMode(true);
        ExitConfirmation::setQuitHandler({});
        ProviderContainer::setRoot(nullptr);
        m_container.reset();
    }

    // Movies picked on the launcher: the hub passes straight into the shell on Movies; the
    // sidebar switches sections, keeping visited pages; back returns to the hub with the last
    // section's tile focused and selected.
    void hubOpensTheShellAndBackReturns()
    {
        // With index 1 stored, the hub opens the shell by itself, so the depth goes to 2: the hub
        // with the shell on top.
        m_container->set(navIndexProvider, 1);
        QuickTestHost host(kHost, {1920, 1080});
        QVERIFY2(host.root(), qPrintable(host.errors()));
        auto *flow = qobject_cast<AppNavigator *>(findItem(host.view()->contentItem(), QStringLiteral("flow")));
        QVERIFY(flow);
        QTRY_COMPARE(flow->depth(), 2);
        QCOMPARE(flow->currentRoute()->name(), QStringLiteral("/sections-shell"));
        QVERIFY(findItem(host.view()->contentItem(), QStringLiteral("section_page_1")));
        // A section's page is made on its first visit, so Live TV has none yet.
        QVERIFY(!findItem(host.view()->contentItem(), QStringLiteral("section_page_0")));
        host.screenshot(QStringLiteral("sections_shell_tv"));

        // The shell takes no focus itself: the first arrow reaches the sidebar.
        host.key(Qt::Key_Left);
        QTRY_VERIFY(host.focusedName().startsWith(QStringLiteral("sections_shell_sidebar_")));
        // A QPointer becomes null when its item is destroyed, which lets the later checks tell a
        // page kept alive from one disposed of.
        QPointer<QQuickItem> movies = findItem(host.view()->contentItem(), QStringLiteral("section_page_1"));
        // Walk to Series and open it.
        for (int i = 0; i < 4 && host.focusedName() != QStringLiteral("sections_shell_sidebar_2"); ++i)
            host.key(host.focusedName() < QStringLiteral("sections_shell_sidebar_2") ? Qt::Key_Down : Qt::Key_Up);
        // The sidebar names differ only in their last digit, so comparing them as text gives the
        // direction to walk. The walk is limited to four keys, so a sidebar that does not respond
        // fails here instead of looping.
        QCOMPARE(host.focusedName(), QStringLiteral("sections_shell_sidebar_2"));
        host.key(Qt::Key_Return);
        QTRY_COMPARE(m_container->read(navIndexProvider), 2);
        QVERIFY(findItem(host.view()->contentItem(), QStringLiteral("section_page_2")));
        QVERIFY(movies); // kept alive
        host.screenshot(QStringLiteral("sections_shell_series_tv"));

        host.key(Qt::Key_Escape);
        QTRY_COMPARE(flow->depth(), 1);
        // The tile follows the section opened last, 2, and not the 1 that the launcher had stored.
        QTRY_COMPARE(host.focusedName(), QStringLiteral("home_section_2"));
        QVERIFY(findItem(host.view()->contentItem(), QStringLiteral("home_section_2"))->property("selected").toBool());
        QVERIFY(!movies); // popping the shell disposed its pages
        host.screenshot(QStringLiteral("home_hub_tv"));

        // Arrows move between the hub tiles and stop at the ends.
        host.key(Qt::Key_Right);
        QCOMPARE(host.focusedName(), QStringLiteral("home_section_3"));
        host.key(Qt::Key_Right);
        QCOMPARE(host.focusedName(), QStringLiteral("home_section_3"));
        host.key(Qt::Key_Return);
        QTRY_COMPARE(flow->depth(), 2);
        QTRY_COMPARE(m_container->read(navIndexProvider), 3);
        QVERIFY(findItem(host.view()->contentItem(), QStringLiteral("section_page_3")));
    }

    // Back on the hub asks once; a back key closes the question as "no" and the hub's tile has
    // the focus again as soon as the key has been handled (the dialog alone owns back while it is
    // open); Exit stops playback and quits. Both interface modes.
    void exitQuestion_data()
    {
        QTest::addColumn<bool>("tv");
        QTest::addColumn<int>("closeKey");
        QTest::newRow("tv, Escape") << true << int(Qt::Key_Escape);
        QTest::newRow("tv, Backspace") << true << int(Qt::Key_Backspace);
        QTest::newRow("mobile, Escape") << false << int(Qt::Key_Escape);
        QTest::newRow("mobile, Back") << false << int(Qt::Key_Back);
    }
    // The stored index 0 opens the shell first, so one Escape leads back to the hub before the
    // question can be asked.
    void exitQuestion()
    {
        QFETCH(bool, tv);
        QFETCH(int, closeKey);
        // Set before the host is built, so that the hub is created in the mode under test.
        ThemeSingleton::instance().setTvMode(tv);
        m_container->set(navIndexProvider, 0);
        QuickTestHost host(tv ? kHost : kMobileHost, tv ? QSize(1920, 1080) : QSize(412, 915));
        QVERIFY2(host.root(), qPrintable(host.errors()));
        auto *flow = qobject_cast<AppNavigator *>(findItem(host.view()->contentItem(), QStringLiteral("flow")));
        QVERIFY(flow);
        QTRY_COMPARE(flow->depth(), 2);
        host.key(Qt::Key_Escape);
        QTRY_COMPARE(flow->depth(), 1);
        QTRY_COMPARE(host.focusedName(), QStringLiteral("home_section_0"));

        // Several rounds, as closing the question must leave nothing behind that stops it from
        // being asked again.
        for (int round = 0; round < 3; ++round) {
            host.key(Qt::Key_Escape);
            // Compared without waiting: the dialog must hold the focus by the time the key has
            // been handled, or the next key would go to the hub.
            QCOMPARE(host.focusedName(), QStringLiteral("exitDialogCancel"));
            if (round == 0)
                host.screenshot(tv ? QStringLiteral("home_exit_dialog_tv") : QStringLiteral("home_exit_dialog_mobile"));
            // Held down, the key repeats: nothing more happens.
            host.press(closeKey, Qt::NoModifier, true);
            QCOMPARE(host.focusedName(), QStringLiteral("exitDialogCancel"));
            host.key(closeKey);
            QCOMPARE(host.focusedName(), QStringLiteral("home_section_0"));
            settle();
            QCOMPARE(host.focusedName(), QStringLiteral("home_section_0"));
            // The key that closed the dialog must not reach the navigator or count as a yes.
            QCOMPARE(flow->depth(), 1);
            QCOMPARE(m_quits, 0);
        }

        host.key(Qt::Key_Escape);
        QCOMPARE(host.focusedName(), QStringLiteral("exitDialogCancel"));
        if (tv) {
            host.key(Qt::Key_Right);
            QCOMPARE(host.focusedName(), QStringLiteral("exitDialogExit"));
            host.key(Qt::Key_Return);
        } else {
            QQuickItem *exitButton = host.item(QStringLiteral("exitDialogExit"));
            QVERIFY(exitButton);
            // The button's centre is mapped to scene coordinates because mouseClick() takes a
            // position in the window, not in the item.
            const QPointF centre = exitButton->mapToScene({exitButton->width() / 2, exitButton->height() / 2});
            QTest::mouseClick(host.view(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        }
        // Waits, as the quit may come some time after the answer.
        QTRY_COMPARE(m_quits, 1);
    }

    // The hub turns an index outside the sections into 0 and stores it, so 7 opens Live TV. The
    // shell model given 7 directly goes to the nearest end instead, as the rows of shellRules()
    // show.
    void aStoredIndexOutsideOpensLiveTv()
    {
        m_container->set(navIndexProvider, 7);
        QuickTestHost host(kHost, {1920, 1080});
        auto *flow = qobject_cast<AppNavigator *>(findItem(host.view()->contentItem(), QStringLiteral("flow")));
        QTRY_COMPARE(flow->depth(), 2);
        QVERIFY(findItem(host.view()->contentItem(), QStringLiteral("section_page_0")));
        QTRY_COMPARE(m_container->read(navIndexProvider), 0);
    }

    // One choice holds the focus from the start, so a remote can answer without first having to
    // find it.
    void modeSelectionLoads()
    {
        QuickTestHost host(kModeSelectionHost, {1920, 1080});
        QVERIFY2(host.root(), qPrintable(host.errors()));
        QTRY_COMPARE(host.focusedName(), QStringLiteral("app_mode_tv"));
    }

    // The model limits the starting index to 0 to 3, so 7 becomes 3 and -2 becomes 0.
    void shellRules_data()
    {
        QTest::addColumn<int>("initial");
        QTest::addColumn<int>("shown");
        QTest::newRow("7 shows Settings") << 7 << 3;
        QTest::newRow("-2 shows Live TV") << -2 << 0;
        QTest::newRow("2 shows Series") << 2 << 2;
    }
    // Without QML the test calls componentComplete() itself, after the initial index is set. The
    // visited mask has one bit for each section: starting at 3 gives 8.
    void shellRules()
    {
        QFETCH(int, initial);
        QFETCH(int, shown);
        SectionsShellModel shell(*m_container);
        shell.setInitialIndex(initial);
        shell.componentComplete();
        QCOMPARE(shell.selectedIndex(), shown);
        QCOMPARE(shell.visitedMask(), 1 << shown);
        QTRY_COMPARE(m_container->read(navIndexProvider), shown);

        shell.selectTab(9); // ignored
        QCOMPARE(shell.selectedIndex(), shown);
        // The next section, wrapping at the end: from 3 it is 0.
        const int other = (shown + 1) % 4;
        shell.selectTab(other);
        QCOMPARE(shell.selectedIndex(), other);
        QCOMPARE(m_container->read(navIndexProvider), other);
        QVERIFY(shell.isVisited(shown));
        QVERIFY(shell.isVisited(other));
        shell.selectTab(shown);
        // Going back to a visited section adds no bit: with 3 and 0 visited the mask stays 8 | 1 =
        // 9.
        QCOMPARE(shell.visitedMask(), (1 << shown) | (1 << other));
    }

    // One question at a time; nothing happens on an answer without a question.
    void exitConfirmationState()
    {
        ExitConfirmation exit;
        QSignalSpy shows(&exit, &ExitConfirmation::showRequested);
        exit.answer(true);
        // Runs the events so that a quit queued by the stray answer would be counted.
        QCoreApplication::processEvents();
        QCOMPARE(m_quits, 0);
        // request() returns true when it opens the question and false while one is open, and the
        // refused call emits no second signal. An answer, even a no, frees it for the next
        // request.
        QVERIFY(exit.request());
        QVERIFY(!exit.request());
        QCOMPARE(shows.count(), 1);
        exit.answer(false);
        QVERIFY(!exit.isOpen());
        QVERIFY(exit.request());
        exit.answer(true);
        QTRY_COMPARE(m_quits, 1);
    }

private:
    std::unique_ptr<ProviderContainer> m_container;
    // Raised by the handler from init(), which captures this object, and set to 0 again before
    // each test.
    int m_quits = 0;
};

// The hosts open Quick windows, so these tests need a GUI application.
QTEST_MAIN(TestHomeHub)
#include "tst_home_hub.moc"
