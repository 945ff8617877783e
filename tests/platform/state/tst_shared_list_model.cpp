/*
 * Checks a list model that shares the QList held in a controller's view state and resets only when
 * it is handed a different list. One test gives the model a second list and compares the result of
 * setItems with the signals sent; another reads rows through roles named after the item gadget's
 * properties. The last connects the model to a notifier in a provider container: setState leads to
 * stateChanged, which calls setItems with the new state's list, so a change to the heading alone
 * must leave the rows in place.
 */
#include "platform/state/provider_container.h"
#include "platform/state/shared_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

struct Title {
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
public:
    qint64 id = 0;
    QString name;
};

struct ShelfViewState {
    Q_GADGET
    Q_PROPERTY(QString heading MEMBER heading)
public:
    QString heading;
    QList<Title> titles;
};

// A controller whose view state carries a shared list and a heading beside it.
class ShelfController : public Notifier<ShelfViewState> {
    Q_OBJECT
    Q_PROPERTY(ShelfViewState state READ state NOTIFY stateChanged)
public:
    void rename(const QString &heading)
    {
        // The copied state shares the titles buffer with the current one, as QList is implicitly
        // shared, so a new heading leaves the list the same for the model.
        ShelfViewState next = state();
        next.heading = heading;
        setState(next);
    }
    void add(const Title &title)
    {
        ShelfViewState next = state();
        // Appending detaches the shared list: the next state gets a buffer of its own, which the
        // model takes for another list.
        next.titles.append(title);
        setState(next);
    }

protected:
    ShelfViewState build(Ref) override
    {
        return ShelfViewState{QStringLiteral("Shelf"), {Title{1, "One"}, Title{2, "Two"}}};
    }
};

namespace {

const NotifierProvider<ShelfController> shelfProvider;

// Builds a new buffer on each call, so two results hold equal items without being the same list.
QList<Title> someTitles() { return {Title{1, "One"}, Title{2, "Two"}, Title{3, "Three"}}; }

enum class Next { SameObject, CopyOfIt, EqualContents, AppendedCopy, Empty };

} // namespace

Q_DECLARE_METATYPE(Next)

class TestSharedListModel : public QObject {
    Q_OBJECT

private slots:
    void resetsOnlyForAnotherListObject_data()
    {
        QTest::addColumn<Next>("next");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<int>("count");
        QTest::newRow("the same list") << Next::SameObject << false << 3;
        QTest::newRow("a copy sharing its buffer") << Next::CopyOfIt << false << 3;
        QTest::newRow("another list, equal items") << Next::EqualContents << true << 3;
        QTest::newRow("a copy that was appended to") << Next::AppendedCopy << true << 4;
        QTest::newRow("an empty list") << Next::Empty << true << 0;
    }
    void resetsOnlyForAnotherListObject()
    {
        QFETCH(Next, next);
        QFETCH(bool, reset);
        QFETCH(int, count);

        GadgetListModel<Title> model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QList<Title> first = someTitles();
        QVERIFY(model.setItems(first));
        // Made after the first setItems, so both spies count only what the second call causes.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy counts(&model, &SharedListModelBase::countChanged);

        QList<Title> second;
        switch (next) {
        case Next::SameObject: second = first; break;
        case Next::CopyOfIt: second = QList<Title>(first); break;
        case Next::EqualContents: second = someTitles(); break;
        case Next::AppendedCopy:
            // The buffer is shared until the append detaches it, which leaves first with 3 items
            // and second with 4.
            second = first;
            second.append(Title{4, "Four"});
            break;
        case Next::Empty: break;
        }
        QCOMPARE(model.setItems(second), reset);
        QCOMPARE(resets.count(), reset ? 1 : 0);
        QCOMPARE(model.rowCount(), count);
        QCOMPARE(model.property("count").toInt(), count);
        // countChanged follows the number of rows, not the reset: 3 equal items in another list
        // reset the model without it, while going from 3 to 4 or to 0 sends it once.
        QCOMPARE(counts.count(), count == 3 ? 0 : 1);

        // Two empty lists are the same list.
        QVERIFY(!GadgetListModel<Title>().setItems({}));
    }

    void rolesFollowTheGadgetProperties()
    {
        GadgetListModel<Title> model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setItems(someTitles());
        const QHash<int, QByteArray> roles = model.roleNames();
        // QHash::key searches by value and gives 0 for a name that is not there, which the
        // comparison with Qt::UserRole would catch.
        const int idRole = roles.key("id");
        const int nameRole = roles.key("name");
        QVERIFY(idRole > Qt::UserRole && nameRole > Qt::UserRole && idRole != nameRole);

        QCOMPARE(model.data(model.index(2), nameRole).toString(), "Three");
        QCOMPARE(model.data(model.index(0), idRole).toLongLong(), 1);
        QCOMPARE(model.data(model.index(1), roles.key("modelData")).value<Title>().name, "Two");
        QVERIFY(!model.data(model.index(3), nameRole).isValid());
        QVERIFY(!model.data(model.index(0), Qt::UserRole + 99).isValid());
    }

    void followsAControllerWithoutNeedlessResets()
    {
        ProviderContainer container;
        ShelfController *shelf = container.notifier(shelfProvider);
        GadgetListModel<Title> model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // With the model as context object the connection ends when the model is destroyed, which
        // happens before the container goes, as the model is declared later.
        QObject::connect(shelf, &NotifierObject::stateChanged, &model, [&] { model.setItems(shelf->state().titles); });
        // The connection brings later changes only, so the list the controller already has is set
        // by hand, before the spies start counting.
        model.setItems(shelf->state().titles);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(shelf, &NotifierObject::stateChanged);

        shelf->rename("Renamed");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(shelf->property("state").value<ShelfViewState>().heading, "Renamed");
        QCOMPARE(resets.count(), 0);

        shelf->add(Title{9, "Nine"});
        QCOMPARE(resets.count(), 1);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.itemAt(2).name, "Nine");
    }
};

QTEST_GUILESS_MAIN(TestSharedListModel)
#include "tst_shared_list_model.moc"
