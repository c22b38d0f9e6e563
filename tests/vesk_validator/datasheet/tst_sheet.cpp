// DATA::Sheet: loading rows and sheet texts, levels and tree data, column identification,
// inserting and removing rows in flat and tree sheets.
#include "sheet.h"
#include "testregistry.h"

#include <QFontMetrics>
#include <QtTest>

using namespace DATA;

namespace {

// Takes each row whole through row(), so a comparison also sees the cells filled into short rows
// and the extra ones kept beyond the column count.
QList<QStringList> sheetRows(const Sheet &sheet)
{
    QList<QStringList> rows;
    for (int r = 0; r < sheet.rowCount(); ++r)
        rows.append(sheet.row(r));
    return rows;
}

// Lists per row the levels whose bit is set. A row without an entry in treeLines reads as an empty
// array and gives an empty list, just like a row without set bits, so sizes need a check of their
// own.
QList<QList<int>> sheetTreeBits(const Sheet &sheet)
{
    QList<QList<int>> result;
    for (int r = 0; r < sheet.rowCount(); ++r) {
        QList<int> bits;
        const QBitArray a = sheet.treeLines.value(r);
        for (int d = 0; d < a.size(); ++d) {
            if (a.testBit(d))
                bits.append(d);
        }
        result.append(bits);
    }
    return result;
}

// The tree text of the levels 0, 1, 2, 1, 0 with first cells A to E.
void loadSheetTree(Sheet &sheet)
{
    // Leading tabs give the level, the first tab after some text parts the cells: "\tB\tb" is
    // level 1 with the cells "\tB" and "b". The text needs a variable, as setText changes it in
    // place.
    QString text = QStringLiteral("T1\tT2\nA\ta\n\tB\tb\n\t\tC\tc\n\tD\td\nE\te\n");
    sheet.setText(text, true, QFont(), 10);
}

} // namespace

// QTest runs each private slot as a test, and the _data slot feeds its rows to the slot of the
// same name. Each test builds its own sheets, so no state passes from one to the next.
class TestSheet : public QObject
{
    Q_OBJECT

private slots:
    void setRowsFillsAndCuts()
    {
        Sheet sheet;
        // With -1 the title row sets the width, here 3: {"1"} is filled up with empty cells and
        // the fifth value "5" is cut off.
        sheet.setRows({{"A", "B", "C"}, {"1"}, {"2", "3", "4", "5"}}, -1, true);
        QCOMPARE(sheet.titles(), QStringList({"A", "B", "C"}));
        QCOMPARE(sheetRows(sheet), QList<QStringList>({{"1", "", ""}, {"2", "3", "4"}}));
        QCOMPARE(sheet.columnOfID("2"), 2);
        // Three entries for two rows: the list goes by columns.
        QCOMPARE(sheet.sortIndexes.size(), 3);

        // A given column count of 2 wins over the three titles.
        sheet.setRows({{"A", "B", "C"}, {"1"}, {"2", "3", "4", "5"}}, 2, true);
        QCOMPARE(sheetRows(sheet), QList<QStringList>({{"1", ""}, {"2", "3"}}));

        // Titles alone still leave one row of empty cells, so the sheet is not without rows.
        sheet.setRows({{"A", "B"}}, -1, true);
        QCOMPARE(sheetRows(sheet), QList<QStringList>({{"", ""}}));
        QCOMPARE(sheet.columnCount(), 2);
        // Reading outside the sheet, behind the last column or before the first row, gives an
        // empty text.
        QCOMPARE(sheet.cellText(0, 5), QString());
        QCOMPARE(sheet.cellText(-1, 0), QString());
    }

    void setTextParsesLinesCellsAndLevels_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withLevels");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QList<int>>("levels");

        const QString lf = QStringLiteral("T1\tT2\nA\n\tB\n\t\tC\n\tD\n");
        // The leading tabs stay in the first cell and are counted as its level as well.
        QTest::newRow("levels")
            << lf << true << QList<QStringList>{{"A", ""}, {"\tB", ""}, {"\t\tC", ""}, {"\tD", ""}}
            << QList<int>{0, 1, 2, 1};
        // Here every tab parts two cells, so "\t\tC" has three cells under two titles; setText
        // keeps the extra one where setRows above cut it. No levels are stored.
        QTest::newRow("no levels: tabs are empty cells")
            << lf << false << QList<QStringList>{{"A", ""}, {"", "B"}, {"", "", "C"}, {"", "D"}}
            << QList<int>{};
        // "\n\r" counts as two line ends with an empty line between them, and empty lines make no
        // rows. "D" has no tab and gets its second cell filled in.
        QTest::newRow("mixed line ends, empty lines")
            << QStringLiteral("T1\tT2\r\nA\ta\n\rB\tb\n\n\nC\tc\rD\r\n\r\n") << false
            << QList<QStringList>{{"A", "a"}, {"B", "b"}, {"C", "c"}, {"D", ""}} << QList<int>{};
        QTest::newRow("title line only")
            << QStringLiteral("T1\tT2") << false << QList<QStringList>{{"", ""}} << QList<int>{};
    }

    void setTextParsesLinesCellsAndLevels()
    {
        QFETCH(QString, text);
        QFETCH(bool, withLevels);
        QFETCH(QList<QStringList>, rows);
        QFETCH(QList<int>, levels);
        Sheet sheet;
        sheet.setText(text, withLevels, QFont(), 10);
        QCOMPARE(sheet.titles(), QStringList({"T1", "T2"}));
        QCOMPARE(sheetRows(sheet), rows);
        QCOMPARE(sheet.rowLevels(), levels);
        QVERIFY(!text.contains(QLatin1Char('\n'))); // line ends unified in place
    }

    void setTextTreeDataAndWidth()
    {
        Sheet sheet;
        QString text = QStringLiteral("T1\tT2\nA\n\tB\n\t\tCCCC\n\tD\n");
        const QFont font;
        const int width = sheet.setText(text, true, font, 10);
        QCOMPARE(sheet.maxLevel(), 2);
        // Only direct children count: A has B and D, while CCCC belongs to B alone.
        QCOMPARE(sheet.childCounts, QList<int>({2, 1, 0, 0}));
        // Bit d is set when a row of level d still follows before any row of a lower level. B has
        // bit 1 for D and bit 2 for its child CCCC; D is last and has none.
        QCOMPARE(sheetTreeBits(sheet), QList<QList<int>>({{1}, {1, 2}, {1}, {}}));
        // The widest first cell is CCCC at level 2, which takes 2 + 1 indents of 10; its leading
        // tabs are not measured as text.
        QCOMPARE(width, QFontMetrics(font).horizontalAdvance("CCCC") + 10 * 3 + 12);

        QString blank = QStringLiteral(" \r\n\t\n");
        // A text of nothing but blanks returns 0 and leaves the four rows loaded before in place.
        QCOMPARE(sheet.setText(blank, true, font, 10), 0);
        QCOMPARE(sheet.rowCount(), 4);
    }

    // A sheet text as a user may hand it in: levels that jump, a later line longer than the first
    // ones, control characters. Every row keeps at least the column count and its extra cells,
    // and the tree data covers every row and level.
    void hostileSheetTextStaysConsistent()
    {
        Sheet sheet;
        QString text
            = QStringLiteral("Only\ntop\n\t\t\tdeep\tx\tx\tx\n\n\0\t\x01\n\t\t\t\t\t\n\tone\n");
        sheet.setText(text, true, QFont(), 8);
        // The empty line is dropped, but the line of five tabs stays as a row of level 5. Levels
        // are taken as they come, so 0 may be followed by 3.
        QCOMPARE(sheet.rowLevels(), QList<int>({0, 3, 0, 5, 1}));
        QCOMPARE(sheet.maxLevel(), 5);
        QCOMPARE(sheet.columnCount(), 1);
        QCOMPARE(sheet.row(1), QStringList({"\t\t\tdeep", "x", "x", "x"}));
        QCOMPARE(sheet.cellText(1, 3), QStringLiteral("x"));
        // The null character does not end the text: it is the first cell of its row, and the tab
        // behind it parts the cells.
        QCOMPARE(sheet.cellText(2, 1), QStringLiteral("\x01"));
        QCOMPARE(sheet.cellText(0, 3), QString());
        QCOMPARE(sheet.cellText(4, 99), QString());
        QCOMPARE(sheet.childCounts.size(), 5);
        QCOMPARE(sheet.treeLines.size(), 5);
        for (int r = 0; r < sheet.rowCount(); ++r) {
            QVERIFY(sheet.row(r).size() >= sheet.columnCount());
            // Six bits, one for each level from 0 to the highest, 5, whatever the row's own level
            // is.
            QCOMPARE(sheet.treeLines.value(r).size(), 6);
        }
        sheet.removeRow(0);
        // A row number outside the sheet is ignored; the lists below show only the first removal.
        sheet.removeRow(99);
        QCOMPARE(sheet.rowLevels(), QList<int>({3, 0, 5, 1}));
        // A child lies exactly one level deeper: the row of level 0 counts the one of level 1, not
        // the one of level 5 between them.
        QCOMPARE(sheet.childCounts, QList<int>({0, 1, 0, 0}));
    }

    void columnIdentification()
    {
        Sheet sheet;
        sheet.setRows({{"a", "b"}, {"1", "2"}}, -1, true);
        // QTest must know the message before the call that writes it, and the text must match to
        // the character; the test fails if it does not come.
        QTest::ignoreMessage(QtDebugMsg, "setColumnID(1, 0) nicht ausgeführt! FEHLER: "
                                         "Identifizierungstext bereits für andere Spalte "
                                         "0vergeben!");
        sheet.setColumnID(1, "0");
        // The refused text stays with column 0, whose ID is its own number until another is set.
        QCOMPARE(sheet.columnOfID("0"), 0);
        sheet.setColumnID(1, "price");
        QCOMPARE(sheet.columnOfID("price"), 1);
        QCOMPARE(sheet.cellTextByID(0, "price"), QStringLiteral("2"));
        // "1" is free again since the column became "price", so this call is accepted without a
        // message.
        sheet.setColumnID(1, "1");
        QCOMPARE(sheet.columnOfID("none"), -1);
    }

    void setCellTextMakesLineBreaksBlanks()
    {
        Sheet sheet;
        sheet.setRows({{"a", "b"}, {"", ""}}, -1, true);
        // With true, a leading tab in column 0 is kept, as it carries the level; the line break
        // becomes a blank.
        sheet.setCellText(0, 0, "\tx\ny", true);
        QCOMPARE(sheet.cellText(0, 0), QStringLiteral("\tx y"));
        // A tab is a blank too, so words do not run together.
        sheet.setCellText(0, 0, "\tx\ny", false);
        QCOMPARE(sheet.cellText(0, 0), QStringLiteral(" x y"));
        // In other columns tabs carry no level, so even with true they become blanks. "\r\n" gives
        // one blank, not two.
        sheet.setCellText(0, 1, "\tx\r\ny\rz", true);
        QCOMPARE(sheet.cellText(0, 1), QStringLiteral(" x y z"));
        sheet.setCellText(0, 1, "Muster\tHans", true);
        QCOMPARE(sheet.cellText(0, 1), QStringLiteral("Muster Hans"));
        sheet.setCellText(0, 1, "Hauptstrasse 1\n3000 Bern", true);
        QCOMPARE(sheet.cellText(0, 1), QStringLiteral("Hauptstrasse 1 3000 Bern"));
        // Both writes lie outside the sheet, by column and by row, and are dropped without marking
        // a row as changed. Row 0 is listed once despite its many edits.
        sheet.setCellText(0, 2, "out", false);
        sheet.setCellText(5, 0, "out", false);
        QCOMPARE(sheet.changedRows(), QList<int>({0}));
    }

    void treeInsertsGoBehindTheSubtree()
    {
        Sheet sheet;
        loadSheetTree(sheet);
        int newRow = -1;
        // B at row 1 has the subtree row 2, so the new row lands at 3. It takes B's level, and the
        // tab for it is put before the text.
        sheet.insertRow(1, {"after B", "x"}, true, false, &newRow);
        QCOMPARE(newRow, 3);
        QCOMPARE(sheet.rowLevels(), QList<int>({0, 1, 2, 1, 1, 0}));
        QCOMPARE(sheet.cellText(3, 0), QStringLiteral("\tafter B"));
        QCOMPARE(sheet.childCounts, QList<int>({3, 1, 0, 0, 0, 0}));

        Sheet before;
        loadSheetTree(before);
        // Inserting before a row needs no step over its subtree: the new row takes B's place and B
        // moves down together with C.
        before.insertRow(1, {"before B"}, true, true, &newRow);
        QCOMPARE(newRow, 1);
        QCOMPARE(before.rowLevels(), QList<int>({0, 1, 1, 2, 1, 0}));

        Sheet child;
        loadSheetTree(child);
        // The child goes directly below its parent, ahead of C. Blanks, tabs and line ends around
        // the text are trimmed first, then two tabs are added for level 2.
        child.insertChildRow(1, 1, {" kid\t\n "});
        QCOMPARE(child.rowLevels(), QList<int>({0, 1, 2, 2, 1, 0}));
        QCOMPARE(child.cellText(2, 0), QStringLiteral("\t\tkid"));
        QCOMPARE(child.childCounts, QList<int>({2, 2, 0, 0, 0, 0}));

        child.insertRow(5, {"end"}, true, false, &newRow);
        QCOMPARE(newRow, 6);
        Sheet empty;
        // In a sheet without rows the position 3 is brought down to 0.
        empty.insertRow(3, {"first"}, false, false, &newRow);
        QCOMPARE(newRow, 0);
        QCOMPARE(empty.rowCount(), 1);
    }

    // The view moves its bookmarks and sort lists from the row that the sheet reports, which in
    // a tree lies behind the subtree: every bookmark still names the row it was set on.
    void treeInsertKeepsBookmarksOnTheirRows()
    {
        Sheet sheet;
        loadSheetTree(sheet);
        QMap<int, QString> bookmarks{{1, "B"}, {2, "C"}, {3, "D"}, {4, "E"}};
        QList<int> sortList{4, 3, 2, 1, 0};
        int newRow = -1;
        sheet.insertRow(1, {"new"}, true, false, &newRow);
        // Shifting must start at the reported row 3, not at 2: C stays at 2, while D and E move to
        // 4 and 5.
        shiftRowKeysForInsert(bookmarks, newRow);
        shiftRowNumbersForInsert(sortList, newRow);
        for (auto it = bookmarks.cbegin(); it != bookmarks.cend(); ++it)
            QCOMPARE(sheet.cellText(it.key(), 0).trimmed(), it.value());
        // The numbers from 3 up grow by one and keep their order; the new row itself is not added
        // to the list.
        QCOMPARE(sortList, QList<int>({5, 4, 2, 1, 0}));

        sheet.removeRow(2);
        // The bookmark of the removed row C goes, and those behind it move up by one.
        shiftRowKeysForRemove(bookmarks, 2);
        QCOMPARE(bookmarks, (QMap<int, QString>{{1, "B"}, {3, "D"}, {4, "E"}}));
        for (auto it = bookmarks.cbegin(); it != bookmarks.cend(); ++it)
            QCOMPARE(sheet.cellText(it.key(), 0).trimmed(), it.value());
    }

    void removeRowDropsItsHistoryAndLevel()
    {
        Sheet sheet;
        loadSheetTree(sheet);
        SheetData &store = *sheet.store;
        // History must be on before entries are added, or they are ignored.
        store.setHistoryEnabled(true);
        store.addHistoryEntry(2, 1, "old");
        store.addHistoryEntry(3, 1, "old");
        sheet.removeRow(2);
        QCOMPARE(store.historyCount(), 1);
        // The entry of the removed row is gone, and the one of row 3 has followed its row to 2.
        QCOMPARE(store.history().at(0).row, 2);
        QCOMPARE(sheet.rowLevels(), QList<int>({0, 1, 1, 0}));
        QCOMPARE(sheet.childCounts, QList<int>({2, 0, 0, 0}));
    }
};

VESK_TEST(TestSheet)
#include "tst_sheet.moc"
