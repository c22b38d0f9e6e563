// DATA::Sheet::sortColumn: the order of every sort kind, equal keys in row order, invalid and
// empty dates, and the one-row and all-equal cases.
#include "sheet.h"
#include "testregistry.h"

#include <QDate>
#include <QtTest>

using namespace DATA;

namespace {

// Builds small one-column sheets, sorts column 0 by a given sort kind and compares the resulting
// row index with an order written by hand. The table-driven cases go through sortedCells, which
// turns the index back into cell texts; the other slots compare row numbers directly, since equal
// cells can only be told apart that way. Messages logged during a sort are gathered in this list
// by a handler that is installed just around the call, so the list has to be cleared before a sort
// whose messages are checked.
QStringList sortMessages;

void sortCollectMessages(QtMsgType, const QMessageLogContext &, const QString &text)
{
    sortMessages.append(text);
}

// The cells of column 0 in sorted order.
QStringList sortedCells(const QStringList &cells, int kind)
{
    Sheet sheet;
    QList<QStringList> rows{{"T"}};
    for (const QString &c : cells)
        rows.append({c});
    sheet.setRows(rows, -1, true);
    sheet.sortColumn(0, kind);
    QStringList result;
    // The index holds data row numbers from 0, the title "T" not counted. A single data row gets
    // an empty index, so a case needs at least two cells.
    const QList<int> *index = sheet.sortIndexList(0);
    for (int r : *index)
        result.append(
            sheet.cellText(r, 0)
            + (cells.count(sheet.cellText(r, 0)) > 1 ? QStringLiteral("#%1").arg(r) : QString()));
    return result;
}

} // namespace

class TestSheetSort : public QObject
{
    Q_OBJECT

private slots:
    void order_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QStringList>("sorted");

        const QString muller = QString::fromUtf8("M\xc3\xbcller");
        // The literal is split because a hex escape takes in all hex digits that follow it, and e
        // is one.
        const QString strasse = QString::fromUtf8("Stra\xc3\x9f"
                                                  "e");
        QTest::newRow("text: numbers by value")
            << int(SortText) << QStringList{"Zimmer 10", "Zimmer 9", "zimmer 100"}
            << QStringList{"Zimmer 9", "Zimmer 10", "zimmer 100"};
        // The ü counts as u, not as ue: rows 0 and 1 tie and keep their order, and Mueller goes
        // first because e sorts before l.
        QTest::newRow("text: umlauts folded, equal keys keep row order")
            << int(SortText) << QStringList{muller, "Muller", "Mueller"}
            << QStringList{"Mueller", muller, "Muller"};
        QTest::newRow("text: sharp s") << int(SortText) << QStringList{"strat", strasse, "strar"}
                                       << QStringList{"strar", strasse, "strat"};
        // 9 and 10 are padded with zeros to a fixed width and so compare by value; 007 stays as it
        // is, and its 7 meets a padding zero in third place.
        QTest::newRow("text: leading zero is text")
            << int(SortText) << QStringList{"007", "10", "", "9"}
            << QStringList{"", "9", "10", "007"};
        QTest::newRow("text: punctuation is a blank")
            << int(SortText) << QStringList{"a-b", "a c", "a b", "a(b)"}
            << QStringList{"a-b", "a b", "a(b)", "a c"};
        QTest::newRow("text: shorter first")
            << int(SortText) << QStringList{"ab", "a", "a!x"} << QStringList{"a", "a!x", "ab"};
        // Tags do not count, so zeta sorts under z, and the line break separates words like a
        // blank: "beta alpha" comes before "beta gamma".
        QTest::newRow("rich text")
            << int(SortRichText) << QStringList{"<b>zeta</b>", "beta<br>alpha", "beta gamma"}
            << QStringList{"beta<br>alpha", "beta gamma", "<b>zeta</b>"};
        QTest::newRow("integer") << int(SortInteger) << QStringList{"100", "10", "9", " 5"}
                                 << QStringList{" 5", "9", "10", "100"};
        QTest::newRow("decimal: 12,50 = 12.5, row order")
            << int(SortDecimal) << QStringList{"12.5", "3", "12,50", "0,99", "1", "12,25"}
            << QStringList{"0,99", "1", "3", "12,25", "12.5", "12,50"};
        QTest::newRow("decimal: thousands marks and whole francs")
            << int(SortDecimal) << QStringList{"1'000", "1001", "12.-", "999.--", "12.50"}
            << QStringList{"12.-", "12.50", "999.--", "1'000", "1001"};
        // Cells that are no number come before even the lowest number.
        QTest::newRow("decimal: signs, blanks and texts")
            << int(SortDecimal) << QStringList{"-1.2", " 3", "-20", "abc", "-1.50", "", "0.5"}
            << QStringList{"abc", "", "-20", "-1.50", "-1.2", "0.5", " 3"};
        QTest::newRow("dates: empty last, invalid first")
            << int(SortDate)
            << QStringList{"", "01.01.2024", "31.12.2023", "32-13-2024", "20230615"}
            << QStringList{"32-13-2024", "20230615", "31.12.2023", "01.01.2024", ""};
        QTest::newRow("dates: short forms")
            << int(SortDate) << QStringList{"02.02.2024", "1.2.24", "31.1.24"}
            << QStringList{"31.1.24", "1.2.24", "02.02.2024"};
        // The year does not count: the two of 10 March tie and stay in row order, 1995 before
        // 1970.
        QTest::newRow("birthdays")
            << int(SortBirthday) << QStringList{"15.03.1980", "10.03.1995", "10.03.1970"}
            << QStringList{"10.03.1995", "10.03.1970", "15.03.1980"};
        QTest::newRow("unknown kind sorts as text")
            << 42 << QStringList{"b", "A"} << QStringList{"A", "b"};
    }

    void order()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, cells);
        QFETCH(QStringList, sorted);
        sortMessages.clear();
        // The old handler goes back before any check, because a failing QCOMPARE leaves the
        // function at once and would keep the collector installed.
        const QtMessageHandler old = qInstallMessageHandler(sortCollectMessages);
        const QStringList got = sortedCells(cells, kind);
        qInstallMessageHandler(old);
        QStringList expected;
        for (const QString &c : sorted)
            expected.append(c);
        // Equal cells are told apart by their rows: strip the row marks for the comparison.
        QStringList plain;
        // The cut is made at the first '#', so no cell of a case may contain one.
        for (QString g : got)
            plain.append(g.section(QLatin1Char('#'), 0, 0));
        QCOMPARE(plain, expected);
        if (QTest::currentDataTag() == QLatin1String("dates: empty last, invalid first"))
            QCOMPARE(sortMessages, QStringList({"Ungültiges Datum: 32-13-2024 kann nicht sortiert "
                                                "werden !!!!!!!"}));
    }

    void equalDatesKeepRowOrder()
    {
        Sheet sheet;
        QList<QStringList> rows{{"T"}};
        for (int i = 0; i < 12; ++i)
            rows.append({i % 2 ? QStringLiteral("1.2.2024") : QStringLiteral("01.01.2024")});
        sheet.setRows(rows, -1, true);
        sheet.sortColumn(0, SortDate);
        QCOMPARE(*sheet.sortIndexList(0), QList<int>({0, 2, 4, 6, 8, 10, 1, 3, 5, 7, 9, 11}));
        // As text, "1 2 2024" pads its 1 to forty digits and so sorts before "01 01 2024".
        sheet.sortColumn(0, SortText);
        QCOMPARE(*sheet.sortIndexList(0), QList<int>({1, 3, 5, 7, 9, 11, 0, 2, 4, 6, 8, 10}));
    }

    void allEqualAndSingleRow()
    {
        Sheet sheet;
        // None of these cells is a date, yet no message is expected: where all cells are equal
        // apart from blanks at their ends, the index is just the row order and nothing is
        // reported.
        sheet.setRows({{"T"}, {"x.y"}, {" x.y "}, {"x.y"}}, -1, true);
        sortMessages.clear();
        const QtMessageHandler old = qInstallMessageHandler(sortCollectMessages);
        sheet.sortColumn(0, SortDate);
        qInstallMessageHandler(old);
        QCOMPARE(*sheet.sortIndexList(0), QList<int>({0, 1, 2}));
        QVERIFY(sheet.hasSortIndex(0));
        QVERIFY(sortMessages.isEmpty());

        // With one row there is nothing to order: no index is kept, but sortIndexList must still
        // return a list that can be dereferenced.
        Sheet one;
        one.setRows({{"T"}, {"x"}}, -1, true);
        one.sortColumn(0, SortText);
        QVERIFY(!one.hasSortIndex(0));
        QVERIFY(one.sortIndexList(0)->isEmpty());
    }
};

VESK_TEST(TestSheetSort)
#include "tst_sheetsort.moc"
