/*
 * Replaces one keyed list by another in a DiffListModel and checks which signals the model sends
 * on the way. Each data row gives a list before, a list after, and the expected number of signals
 * of each kind. The test puts in the first list before it attaches the spies, so they count the
 * second change alone. A fresh model filled with the second list serves as the reference for the
 * final content.
 */
#include "platform/state/diff_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

struct Entry {
    qint64 id = 0;
    QString name;
};

class EntryModel : public DiffListModel<Entry> {
public:
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override { return {{Qt::DisplayRole, "name"}}; }
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= itemCount() || role != Qt::DisplayRole)
            return {};
        // Id and name go into one text, such as "3:x", so a comparison of shown() catches a wrong
        // row as well as a stale name.
        return QString::number(itemAt(index.row()).id) + u':' + itemAt(index.row()).name;
    }

protected:
    [[nodiscard]] qint64 key(const Entry &item) const override { return item.id; }
    // The id decides which row it is, the name whether that row changed: 3 becoming "3=x" is
    // expected as a dataChanged, not as a removal and an insertion.
    [[nodiscard]] bool sameContent(const Entry &a, const Entry &b) const override { return a.name == b.name; }
};

// "1 2 3" are ids named "n<id>"; "2=x" names id 2 "x".
QList<Entry> entries(const QString &spec)
{
    QList<Entry> out;
    for (const QString &part : spec.split(u' ', Qt::SkipEmptyParts)) {
        const auto pieces = part.split(u'=');
        out.append(
            Entry{pieces.at(0).toLongLong(), pieces.size() > 1 ? pieces.at(1) : QStringLiteral("n") + pieces.at(0)});
    }
    return out;
}

// Ids 1..count, every `step`-th only.
QList<Entry> range(int count, int step = 1)
{
    QList<Entry> out;
    // The first id is always 1: range(20000, 3) gives 1, 4, 7 up to 19999, which is 6667 entries.
    for (int id = 1; id <= count; id += step)
        out.append(Entry{id, QStringLiteral("n%1").arg(id)});
    return out;
}

QStringList shown(const QAbstractItemModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(model.data(model.index(row, 0)).toString());
    return out;
}

} // namespace

// The macro specialises a template at global scope, so it has to stand outside the unnamed
// namespace.
Q_DECLARE_METATYPE(QList<Entry>)

class TestDiffListModel : public QObject {
    Q_OBJECT

private slots:
    // The model follows every new list; small changes arrive as row changes (views keep their
    // place), reorders, repeated keys and changes in many separate places as one reset.
    void followsTheNextList_data()
    {
        QTest::addColumn<QList<Entry>>("before");
        QTest::addColumn<QList<Entry>>("next");
        QTest::addColumn<bool>("reset");
        // These three columns count signals, not rows: a run of neighbouring rows is expected as
        // one signal.
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("changed");

        QTest::newRow("one removed") << entries("1 2 3 4") << entries("1 3 4") << false << 1 << 0 << 0;
        // Rows 2 and 3 go as one run and row 5 as another, so three rows make two removals.
        QTest::newRow("runs removed") << entries("1 2 3 4 5 6") << entries("1 4 6") << false << 2 << 0 << 0;
        QTest::newRow("inserted runs") << entries("2 5") << entries("1 2 3 4 5 6") << false << 0 << 3 << 0;
        QTest::newRow("removed, inserted, renamed")
            << entries("1 2 3 4") << entries("0 1 3=x 9 4") << false << 1 << 2 << 1;
        QTest::newRow("from nothing") << QList<Entry>() << entries("1 2") << false << 0 << 1 << 0;
        QTest::newRow("to nothing") << entries("1 2") << QList<Entry>() << false << 1 << 0 << 0;
        QTest::newRow("reordered") << entries("1 2 3") << entries("1 3 2") << true << 0 << 0 << 0;
        QTest::newRow("a key twice in the next list") << entries("1 2 3") << entries("1 2 2 3") << true << 0 << 0 << 0;
        QTest::newRow("a new key twice") << entries("1 3") << entries("1 2 2 3") << true << 0 << 0 << 0;
        QTest::newRow("a key twice before") << entries("1 1 2") << entries("1 2") << true << 0 << 0 << 0;
        QTest::newRow("a big list, one title gone") << range(100000) << range(100000).mid(1) << false << 1 << 0 << 0;
        // Ids 201 to 70000 disappear, 69800 rows in a single run, hence one removal and no reset.
        QTest::newRow("a big list, a block gone")
            << range(100000) << (range(100000).mid(0, 200) + range(100000).mid(70000)) << false << 1 << 0 << 0;
        // Here the 13333 missing rows lie in 6667 separate runs, and one reset is expected in
        // place of that many removals.
        QTest::newRow("many separate rows gone") << range(20000) << range(20000, 3) << true << 0 << 0 << 0;
        QTest::newRow("many separate rows added") << range(20000, 3) << range(20000) << true << 0 << 0 << 0;
    }

    void followsTheNextList()
    {
        QFETCH(QList<Entry>, before);
        QFETCH(QList<Entry>, next);
        QFETCH(bool, reset);
        QFETCH(int, removed);
        QFETCH(int, inserted);
        QFETCH(int, changed);

        EntryModel model;
        model.setItems(before);
        // Attached after the first list, the tester checks the model's consistency as its signals
        // arrive and reports a breach as a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy insertions(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy counts(&model, &SharedListModelBase::countChanged);

        model.setItems(next);
        EntryModel expected;
        expected.setItems(next);
        QCOMPARE(shown(model), shown(expected));
        QCOMPARE(resets.count(), reset ? 1 : 0);
        QCOMPARE(removals.count(), removed);
        QCOMPARE(insertions.count(), inserted);
        QCOMPARE(changes.count(), changed);
        // countChanged depends on the size alone: three inserted runs still give one signal, and a
        // reorder gives none although the model resets.
        QCOMPARE(counts.count(), before.size() == next.size() ? 0 : 1);
        // The caller's list is shared from now on: the same list again changes nothing.
        QCOMPARE(model.items().constData(), next.constData());
        model.setItems(next);
        // The spies were not cleared, so an unchanged total proves that the second call sent
        // nothing.
        QCOMPARE(resets.count() + removals.count() + insertions.count() + changes.count(),
                 (reset ? 1 : 0) + removed + inserted + changed);
    }
};

QTEST_GUILESS_MAIN(TestDiffListModel)
#include "tst_diff_list_model.moc"
