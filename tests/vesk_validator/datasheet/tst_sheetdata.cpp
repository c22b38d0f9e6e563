// DATA::RowBlock and DATA::SheetData: filling, giving large blocks back, views, changed rows,
// change history, properties.
#include "sheet.h"
#include "sheetdata.h"
#include "testregistry.h"

#include <QRandomGenerator>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <algorithm>

using namespace DATA;

namespace {

// A sheet of `rows` rows of two cells "r<i>" and "", loaded without titles.
void fillSheetdataFixture(Sheet &sheet, int rows)
{
    QList<QStringList> list;
    for (int i = 0; i < rows; ++i)
        list.append({QStringLiteral("r%1").arg(i), QString()});
    sheet.setRows(list, -1, false);
}

// The editing layer's protocol: the cell gets its new text, then the edit is recorded (the
// origin the first time, then the new text).
void sheetdataEdit(SheetData &store, int row, int column, const QString &text)
{
    const QString old = store.cell(row, column);
    store.setCell(row, column, text);
    store.recordEdit(row, column, old);
}

} // namespace

class TestSheetData : public QObject
{
    Q_OBJECT

private slots:
    void blockFillsShortRowsAndKeepsLongOnes()
    {
        RowBlock empty{QList<QStringList>()};
        QCOMPARE(empty.columnCount, 1);
        QCOMPARE(empty.rows, QList<QStringList>({QStringList{QString()}}));

        RowBlock block({{"a", "b", "c"}, {"d"}, {"1", "2", "3", "4"}});
        QCOMPARE(block.rows.at(1), QStringList({"d", "", ""}));
        QCOMPARE(block.rows.at(2).size(), 4);
        QCOMPARE(block.columnCount, 3);
    }

    // A large sheet's rows are given back on a worker thread when the sheet gets new ones: what
    // was copied out of them before stays whole, and the new rows are there at once.
    void replacedLargeSheetLeavesItsCopiesWhole()
    {
        Sheet sheet;
        fillSheetdataFixture(sheet, 50000);
        const QStringList row = sheet.row(31234);
        const QString cell = sheet.cellText(49999, 0);
        QList<QStringList> copies;
        for (int r = 0; r < 50000; r += 7)
            copies.append(sheet.row(r));
        sheet.setTable({"N", "V"}, {{"x", "1"}});
        QCOMPARE(sheet.rowCount(), 1);
        QCOMPARE(sheet.row(0), QStringList({"x", "1"}));
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
        QCOMPARE(row, QStringList({"r31234", ""}));
        QCOMPARE(cell, QStringLiteral("r49999"));
        for (int i = 0; i < copies.size(); ++i)
            QCOMPARE(copies.at(i).first(), QStringLiteral("r%1").arg(i * 7));
    }

    void viewsStayConsistentThroughInsertAndRemove()
    {
        RowBlock block({{"a"}, {"b"}, {"c"}});
        RowBlockView *all = block.createView({}, {});
        RowBlockView *odd = block.createView({2, 0, 7}, {0, 5}); // 7 and 5 are dropped
        QCOMPARE(odd->rows, QList<int>({2, 0}));
        QCOMPARE(odd->columns, QList<int>({0}));

        block.insertRow(all, 1, {"x"});
        QCOMPARE(all->rows, QList<int>({0, 1, 2, 3}));
        QCOMPARE(odd->rows, QList<int>({3, 0}));
        QCOMPARE(block.cell(odd, 0, 0), QStringLiteral("c"));

        block.removeRow(odd, 1); // block row 0, "a"
        QCOMPARE(block.cell(all, 0, 0), QStringLiteral("x"));
        QCOMPARE(odd->rows, QList<int>({2}));
        QCOMPARE(all->rows, QList<int>({0, 1, 2}));

        RowBlockView stranger;
        QCOMPARE(block.row(&stranger, 0), QStringList());
        QCOMPARE(block.row(all, 99), QStringList({""}));
        block.setCell(all, -1, 0, "no");
        block.setCell(all, 0, 9, "no");
        QCOMPARE(block.cell(all, 9, 9), QString());
    }

    void changedRowsFollowInsertAndRemove()
    {
        Sheet sheet;
        fillSheetdataFixture(sheet, 5);
        SheetData &store = *sheet.store;
        store.setHistoryEnabled(true);
        store.setCell(2, 0, "x");
        store.setCell(3, 0, "y");
        store.setCell(3, 0, "y"); // unchanged text: no second entry
        QCOMPARE(store.changedRowList, QList<int>({2, 3}));
        sheetdataEdit(store, 2, 1, "h2");
        sheetdataEdit(store, 4, 1, "h4");

        QCOMPARE(store.changedRowList, QList<int>({2, 3, 4}));

        store.insertRow(2, {"new"});
        QCOMPARE(store.changedRowList, QList<int>({3, 4, 5, 2}));
        QCOMPARE(store.changedRows(), QList<int>({2, 3, 4, 5}));
        QCOMPARE(store.history().at(0).row, 3);
        QCOMPARE(store.history().last().row, 5);

        store.removeRow(3); // the row that held the entries of old row 2
        QCOMPARE(store.historyCount(), 2);
        QCOMPARE(store.history().at(0).row, 4);
        QCOMPARE(store.changedRows(), QList<int>({2, 3, 4}));
        QCOMPARE(store.cell(4, 1), QStringLiteral("h4"));
    }

    void historyStepsBackAndForward()
    {
        Sheet sheet;
        fillSheetdataFixture(sheet, 3);
        SheetData &store = *sheet.store;
        store.setCell(0, 0, "x");
        store.setHistoryEnabled(true);

        sheetdataEdit(store, 0, 0, "y");
        QCOMPARE(store.historyCount(), 2);
        QVERIFY(store.history().at(0).isOriginValue);
        QCOMPARE(store.history().at(1).text, QStringLiteral("y"));
        QCOMPARE(store.historyPosition, 1);

        QVERIFY(store.historyBack());
        QCOMPARE(store.cell(0, 0), QStringLiteral("x"));
        QCOMPARE(store.historyPosition, 0);
        QVERIFY(!store.historyBack());
        QVERIFY(store.historyForward());
        QCOMPARE(store.cell(0, 0), QStringLiteral("y"));
        QVERIFY(!store.historyForward());

        sheetdataEdit(store, 0, 0, "z");
        QCOMPARE(store.historyCount(), 3);
        store.setAllDataToOriginValues();
        QCOMPARE(store.cell(0, 0), QStringLiteral("x"));
        QCOMPARE(store.historyPosition, 0);
        store.setAllDataToLastValues();
        QCOMPARE(store.cell(0, 0), QStringLiteral("z"));
        QCOMPARE(store.historyPosition, 3);

        // After a step back a new edit drops the undone step: no step forward brings "z" back
        // over the new edit, and the new edit is undone first, then the older ones.
        QVERIFY(store.historyBack());
        QCOMPARE(store.cell(0, 0), QStringLiteral("y"));
        sheetdataEdit(store, 1, 0, "other");
        QCOMPARE(store.historyCount(), 4);
        QVERIFY(!store.historyForward());
        QCOMPARE(store.cell(0, 0), QStringLiteral("y"));
        QVERIFY(store.historyBack());
        QCOMPARE(store.cell(1, 0), QStringLiteral("r1"));
        QVERIFY(store.historyBack());
        QCOMPARE(store.cell(0, 0), QStringLiteral("x"));
        QVERIFY(!store.historyBack());
        // Undone all the way, then a new edit of a cell whose entries went: its old text is
        // recorded afresh, so that it can be undone.
        sheetdataEdit(store, 1, 0, "again");
        QCOMPARE(store.historyCount(), 3);
        QVERIFY(store.historyBack());
        QCOMPARE(store.cell(1, 0), QStringLiteral("r1"));
        QVERIFY(store.historyForward());
        QCOMPARE(store.cell(1, 0), QStringLiteral("again"));

        store.historyRowBack(0);
        store.historyRowForward(0);
        QCOMPARE(store.historyCount(), 3);

        store.setHistoryEnabled(false);
        store.addHistoryEntry(2, 0, "ignored");
        QCOMPARE(store.historyCount(), 3);
        QVERIFY(!store.historyBack());
        QVERIFY(!store.historyForward());
        QVERIFY(store.isCellChanged(1, 0));
    }

    // A step back takes back the last edit, whatever cell it was in, and leaves every other
    // cell as it was; steps forward bring the edits back in their order. Each row of `states`
    // is the sheet's second column after the edits, then after each step back.
    void stepBackTakesBackTheLastEdit_data()
    {
        QTest::addColumn<QStringList>("edits"); // "row:text" in column 1
        QTest::addColumn<QStringList>("states"); // column 1 of rows 0-2, "|"-joined
        QTest::newRow("A, B, then A again")
            << QStringList{"0:0X", "1:1Y", "0:0XZ"}
            << QStringList{"0XZ|1Y|", "0X|1Y|", "0X||", "||"};
        QTest::newRow("A, B, A, B")
            << QStringList{"0:a", "1:b", "0:aa", "1:bb"}
            << QStringList{"aa|bb|", "aa|b|", "a|b|", "a||", "||"};
        QTest::newRow("A, B, C, then B")
            << QStringList{"0:a", "1:b", "2:c", "1:bb"}
            << QStringList{"a|bb|c", "a|b|c", "a|b|", "a||", "||"};
    }

    void stepBackTakesBackTheLastEdit()
    {
        QFETCH(QStringList, edits);
        QFETCH(QStringList, states);
        Sheet sheet;
        fillSheetdataFixture(sheet, 3);
        SheetData &store = *sheet.store;
        store.setHistoryEnabled(true);
        for (const QString &edit : edits)
            sheetdataEdit(store, edit.section(':', 0, 0).toInt(), 1, edit.section(':', 1));
        const auto column = [&store] {
            return QStringList{store.cell(0, 1), store.cell(1, 1), store.cell(2, 1)}.join('|');
        };
        QCOMPARE(column(), states.first());
        for (int i = 1; i < states.size(); ++i) {
            QVERIFY(store.historyBack());
            QCOMPARE(column(), states.at(i));
        }
        QVERIFY(!store.historyBack());
        for (int i = states.size() - 2; i >= 0; --i) {
            QVERIFY(store.historyForward());
            QCOMPARE(column(), states.at(i));
        }
        QVERIFY(!store.historyForward());
    }

    // The sheet's texts against a plain undo model over random runs of edits, steps back and
    // forward, removed and inserted rows: a row that goes takes its edits out of both stacks,
    // an inserted row has none, a row cut and pasted back keeps them; every other edit is undone
    // and redone as if nothing happened.
    // The first run is the sequence that once brought an undone amount back.
    void historyFollowsAReferenceModel()
    {
        struct Edit
        {
            int id; // the row's identity, kept while rows move
            QString before;
            QString after;
        };
        QRandomGenerator random(20261215);
        int mismatches = 0;
        QString first;
        for (int run = 0; run < 3000; ++run) {
            Sheet sheet;
            fillSheetdataFixture(sheet, 4);
            SheetData &store = *sheet.store;
            store.setHistoryEnabled(true);
            QList<int> ids = {0, 1, 2, 3};
            QStringList texts = {QString(), QString(), QString(), QString()};
            int nextId = 4;
            int nextText = 0;
            QList<Edit> done;
            QList<Edit> undone;
            auto rowOf = [&ids](int id) { return ids.indexOf(id); };
            QStringList trace;
            const int steps = run == 0 ? 7 : 1 + int(random.bounded(30));
            for (int step = 0; step < steps && mismatches == 0; ++step) {
                // Run 0: Miete 1600 / Strom 80 typed, Strom 90, Miete 9999, two steps back,
                // Strom's row removed, Miete 1700, one step back.
                static const int scripted[] = {0, 0, 1, 1, 2, 0, 1};
                const int op = run == 0 ? scripted[step] : int(random.bounded(6));
                const int rows = ids.size();
                if (op == 0 && rows > 0) {
                    const int row = run == 0 ? (step == 0 ? 1 : 0)
                                             : int(random.bounded(rows));
                    const QString text = run == 0 ? QStringList{"90", "9999", "", "", "", "1700"}
                                                        .value(step)
                                                  : QString::number(++nextText);
                    if (text == store.cell(row, 1))
                        continue;
                    done.append({ids.at(row), store.cell(row, 1), text});
                    undone.clear();
                    sheetdataEdit(store, row, 1, text);
                    texts[row] = text;
                    trace << QStringLiteral("edit %1=%2").arg(row).arg(text);
                } else if (op == 1) {
                    const bool stepped = store.historyBack();
                    QCOMPARE(stepped, !done.isEmpty());
                    if (!done.isEmpty()) {
                        const Edit e = done.takeLast();
                        texts[rowOf(e.id)] = e.before;
                        undone.append(e);
                    }
                    trace << QStringLiteral("back");
                } else if (op == 2 && rows > 1) {
                    const int row = run == 0 ? 1 : int(random.bounded(rows));
                    const int id = ids.at(row);
                    auto drop = [id](QList<Edit> &list) {
                        list.erase(std::remove_if(list.begin(), list.end(),
                                                  [id](const Edit &e) { return e.id == id; }),
                                   list.end());
                    };
                    drop(done);
                    drop(undone);
                    store.removeRow(row);
                    ids.removeAt(row);
                    texts.removeAt(row);
                    trace << QStringLiteral("remove %1").arg(row);
                } else if (op == 3) {
                    const int row = int(random.bounded(rows + 1));
                    store.insertRow(row, {QStringLiteral("neu%1").arg(nextId), QString()});
                    ids.insert(row, nextId++);
                    texts.insert(row, QString());
                    trace << QStringLiteral("insert %1").arg(row);
                } else if (op == 4) {
                    const bool stepped = store.historyForward();
                    QCOMPARE(stepped, !undone.isEmpty());
                    if (!undone.isEmpty()) {
                        const Edit e = undone.takeLast();
                        texts[rowOf(e.id)] = e.after;
                        done.append(e);
                    }
                    trace << QStringLiteral("forward");
                } else if (op == 5 && rows > 1) {
                    // Cut and pasted back: the row comes back with its history.
                    const int row = int(random.bounded(rows));
                    const QStringList cells = store.row(row);
                    store.removeRow(row);
                    store.insertRow(row, cells);
                    trace << QStringLiteral("cut and paste back %1").arg(row);
                }
                QStringList sheetTexts;
                for (int r = 0; r < store.rowCount(); ++r)
                    sheetTexts << store.cell(r, 1);
                if (sheetTexts != texts) {
                    ++mismatches;
                    first = trace.join(QStringLiteral(", ")) + QStringLiteral(": ")
                            + sheetTexts.join('|') + QStringLiteral(" instead of ")
                            + texts.join('|');
                }
            }
        }
        QVERIFY2(mismatches == 0, qPrintable(first));
    }

    // 10,000 edits stepped all the way back and forward; then 10,000 entries that change nothing
    // are skipped by one step. The steps run on a thread with a small stack: a step that nests a
    // call per skipped entry overflows it.
    void historyOverTenThousandSteps()
    {
        Sheet sheet;
        fillSheetdataFixture(sheet, 100);
        SheetData &store = *sheet.store;
        store.setHistoryEnabled(true);
        const int edits = 10000;
        for (int i = 1; i <= edits; ++i)
            sheetdataEdit(store, i % 100, 1, QString::number(i));

        bool ok = true;
        int backSteps = 0;
        int forwardSteps = 0;
        QThread *thread = QThread::create([&] {
            while (store.historyBack())
                ++backSteps;
            for (int r = 0; r < 100 && ok; ++r)
                ok = store.cell(r, 1).isEmpty();
            while (store.historyForward())
                ++forwardSteps;
        });
        thread->setStackSize(256 * 1024);
        thread->start();
        QVERIFY(thread->wait(60000));
        delete thread;
        QVERIFY(ok);
        QCOMPARE(backSteps, edits);
        QCOMPARE(forwardSteps, edits);
        QCOMPARE(store.cell(0, 1), QString::number(edits));
        QCOMPARE(store.cell(99, 1), QString::number(edits - 1));

        // A long run of entries that the cells already show.
        for (int i = 0; i < edits; ++i)
            store.addHistoryEntry(5, 1, QString());
        store.historyPosition = store.historyCount() - 1;
        bool stepped = false;
        thread = QThread::create([&] { stepped = store.historyBack(); });
        thread->setStackSize(256 * 1024);
        thread->start();
        QVERIFY(thread->wait(60000));
        delete thread;
        QVERIFY(stepped);
        // Skipped back over the new run; the last real edit (10000, of row 0, entry 10000 + 99:
        // the 100 origin entries stand before the edits 1 to 100) is taken back to row 0's
        // text before it, and the position stands on the entry before that edit.
        QCOMPARE(store.historyPosition, 10000 + 99 - 1);
        QCOMPARE(store.historyRow(), 0);
        QCOMPARE(store.cell(0, 1), QStringLiteral("9900"));
    }

    void propertiesCountAndFollowRows()
    {
        Sheet sheet;
        fillSheetdataFixture(sheet, 5);
        SheetData &store = *sheet.store;
        store.addProperty("sel", QMetaType::Bool);
        store.addProperty("color", QMetaType::QColor);
        store.setProperty("sel", 1, true);
        store.setProperty("sel", 3, true);
        store.setProperty("sel", 3, true);
        QCOMPARE(store.propertyCount("sel", true), 2);
        QCOMPARE(store.propertyCount("sel", false), 3);
        store.setProperty("sel", 2, QColor(Qt::red)); // wrong kind
        store.setProperty("color", 2, true);          // wrong kind
        QCOMPARE(store.propertyCount("color", true), 0);
        store.setProperty("color", 2, QColor(Qt::red));
        store.setProperty("color", 9, QColor(Qt::red)); // outside
        QCOMPARE(store.propertyCount("color", true), 1);

        store.insertRow(2, {"new"});
        QCOMPARE(store.rowsWithProperty("sel", true), QList<int>({1, 4}));
        QCOMPARE(store.propertyCount("sel", true), 2);
        QCOMPARE(store.property("color", 3), QVariant(QColor(Qt::red)));
        QVERIFY(!store.isPropertySet("color", 2));
        store.removeRow(1);
        QCOMPARE(store.rowsWithProperty("sel", true), QList<int>({3}));
        QCOMPARE(store.propertyCount("sel", true), 1);
        QCOMPARE(store.rowsWithProperty("sel", false), QList<int>({0, 1, 2, 4}));

        store.appendRow({"last"});
        QCOMPARE(store.propertySize("sel"), 6);
        QCOMPARE(store.propertySize("color"), 6);

        store.setPropertyForAllRows("sel", true);
        QCOMPARE(store.propertyCount("sel", true), 6);
        store.setPropertyForAllRows("sel", false);
        QCOMPARE(store.propertyCount("sel", true), 0);

        QCOMPARE(store.property("sel", 99), QVariant(false));
        QCOMPARE(store.property("none", 0), QVariant());

        fillSheetdataFixture(sheet, 2);
        QVERIFY(!store.hasProperty("sel"));
        QVERIFY(!store.hasProperty("color"));
    }
};

VESK_TEST(TestSheetData)
#include "tst_sheetdata.moc"
