// Row sorting: keys per sort type, ties, dates, re-sorting after the rows change, the current row.
#include "sortkeys.h"
#include "tabledata.h"
#include "tablemodel.h"
#include "testregistry.h"

#include <QtTest>

#include <memory>

using P5::TableData;
using P5::TableModel;

namespace {

// The first column of every view row, joined by "|".
QString shownColumn(TableModel &m, int col = 0)
{
    // Reads through the model and not the data, so the result is in view order. With col = 1 it
    // shows the data row numbers stored by rows(), which tell equal cells apart.
    QStringList out;
    for (int r = 0; r < m.visibleRowCount(); ++r)
        out << m.value(r, col);
    return out.join(QLatin1Char('|'));
}

// Builds one data row per cell and puts its index as text into column 1: {"x", "x"} becomes x/0
// and x/1. The caller owns the result, and the tests declare it before the model that reads it, so
// it is destroyed after the model.
std::unique_ptr<TableData> rows(const QStringList &cells)
{
    auto d = std::make_unique<TableData>();
    for (int i = 0; i < cells.size(); ++i)
        d->appendRow({cells.at(i), QString::number(i)});
    return d;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table, and the slot of
// the same name then runs once per newRow.
class TestTableSort : public QObject
{
    Q_OBJECT

private slots:
    void orders_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("ascending");
        QTest::addColumn<QString>("descending");

        // The cells are given in data order, the two expected strings in view order. Each
        // descending string is the exact reverse of the ascending one, ties included.
        QTest::newRow("umlauts fold")
            << 2 << QStringList({"Ärzte", "Apotheke", "arzt"})
            << "Apotheke|arzt|Ärzte" << "Ärzte|arzt|Apotheke";
        // Straße comes before Strasse although it stands later in the data, so ß is not keyed as
        // "ss". Keyed as a single s, "strase" and "strasse" part at the sixth letter, e before s.
        // Strasse and STRASSE tie and keep their data order.
        QTest::newRow("sharp s and case")
            << 2 << QStringList({"Strasse", "Straße", "STRASSE", "Muster", "öl", "Ol"})
            << "Muster|öl|Ol|Straße|Strasse|STRASSE" << "STRASSE|Strasse|Straße|Ol|öl|Muster";
        // The two unreadable texts share one lowest key and stay in data order. The bar at the end
        // of the ascending string is the empty cell, shown last.
        QTest::newRow("dates, empty last, invalid first")
            << 3 << QStringList({"20240215", "", "1.2.24", "31.01.2024", "2024-02-15", "32"})
            << "2024-02-15|32|31.01.2024|1.2.24|20240215|" << "|20240215|1.2.24|31.01.2024|32|2024-02-15";
        // The years run against the expected order: by full date 1950 would come first, by month
        // and day it is 01.01., 15.03., 20.05.
        QTest::newRow("birthdays by month and day")
            << 4 << QStringList({"20.05.1950", "15.03.1990", "01.01.2000"})
            << "01.01.2000|15.03.1990|20.05.1950" << "20.05.1950|15.03.1990|01.01.2000";
        // As text, "100" would come before "20" and "9"; the expected order holds only if the
        // cells are compared as numbers.
        QTest::newRow("whole numbers") << 5 << QStringList({"100", "9", "20"}) << "9|20|100" << "100|20|9";
        QTest::newRow("decimals")
            << 6 << QStringList({"10.5", "9,75", "100", "9.8"}) << "9,75|9.8|10.5|100" << "100|10.5|9.8|9,75";
        QTest::newRow("equal keys keep data order, reversed descending")
            << 2 << QStringList({"b", "a", "B", "a"}) << "a|a|b|B" << "B|b|a|a";
    }

    void orders()
    {
        QFETCH(int, type);
        QFETCH(QStringList, cells);
        QFETCH(QString, ascending);
        QFETCH(QString, descending);
        const auto d = rows(cells);
        TableModel m;
        m.setData(d.get());
        m.setColumnSortType(0, type);
        // Order 1 is ascending and 2 descending, the same codes that columnSortOrder() reports.
        m.sortByColumn(0, 1);
        QCOMPARE(shownColumn(m), ascending);
        QCOMPARE(m.columnSortOrder(0), 1);
        m.sortByColumn(0, 2);
        QCOMPARE(shownColumn(m), descending);
        QCOMPARE(d->rows().first().first(), cells.first()); // the data never moves
    }

    void tiesKeepDataRowOrder()
    {
        const auto d = rows({"x", "x", "x"});
        TableModel m;
        m.setData(d.get());
        m.setColumnSortType(0, 2);
        m.sortByColumn(0, 1);
        QCOMPARE(shownColumn(m, 1), QStringLiteral("0|1|2"));
        // Descending is the ascending order read backwards, so equal cells turn round too. A
        // stable descending sort would leave 0|1|2 here.
        m.sortByColumn(0, 2);
        QCOMPARE(shownColumn(m, 1), QStringLiteral("2|1|0"));
    }

    void textOrderIsThatOfThePaddedKeys()
    {
        // Blanks, tabs (below the blank), prefixes and texts longer than 200 characters.
        const QString longA = QString(200, QLatin1Char('x')) + QLatin1Char('b');
        // Differs from longA only in character 201. Compared in full, longB would come first; with
        // keys of 200 characters the two tie, and data order puts index 8 before 9.
        const QString longB = QString(200, QLatin1Char('x')) + QLatin1Char('a');
        const QStringList cells = {"arzt", "arzt ", "arzt\t", "arzte", "", " ", "\t", "Arzt",
                                   longA, longB, "ärzt", "b", "a b", "a\tb", "ab"};
        const auto d = rows(cells);
        // Builds the index on the data itself, without a model; sortIndex() then lists data row
        // numbers in ascending order. Padding makes "" equal to " ", and "arzt" equal to "arzt ",
        // while "arzt\t" sorts before both because its tab is below the padding blank.
        d->buildSortIndex(0, 2);
        // Tab before blank before letters; ä as a and case folded, equal keys in data order; the
        // two long texts agree in their first 200 characters.
        const QList<int> expected{6, 4, 5, 13, 12, 14, 2, 0, 1, 7, 10, 3, 11, 8, 9};
        QCOMPARE(d->sortIndex(0).toList(), expected);
    }

    void dateNormalisation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digits");
        QTest::newRow("dd.MM.yyyy") << "31.01.2024" << "20240131";
        QTest::newRow("short") << "1.2.24" << "20240201";
        QTest::newRow("three-digit year") << "5.6.024" << "20240605";
        QTest::newRow("eight digits") << "19991231" << "19991231";
        // Blank and unreadable texts get keys at the two ends of the digit range, which is what
        // puts empty cells last and invalid ones first when the dates are sorted ascending.
        QTest::newRow("blanks") << "  " << "99999999";
        QTest::newRow("hyphens") << "2024-02-15" << "00000000";
        // Eight characters are not enough to pass as a finished date: they must be digits as well.
        QTest::newRow("letters in eight") << "2024021x" << "00000000";
        QTest::newRow("one dot") << "1.2024" << "00000000";
    }

    void dateNormalisation()
    {
        QFETCH(QString, text);
        QFETCH(QString, digits);
        QCOMPARE(P5::SortKeys::normalizedDate(text, 2026), digits);
    }

    void noSortTypeDoesNothing()
    {
        const auto d = rows({"b", "a"});
        TableModel m;
        m.setData(d.get());
        // Column 0 has no sort type yet, so the call must leave no trace: no sort column, no
        // order, and the rows as they stand in the data.
        m.sortByColumn(0, 1);
        QCOMPARE(m.sortColumn(), -1);
        QCOMPARE(m.columnSortOrder(0), 0);
        QCOMPARE(shownColumn(m), QStringLiteral("b|a"));

        const auto one = rows({"z"});
        TableModel single;
        single.setData(one.get());
        single.setColumnSortType(0, 2);
        single.sortByColumn(0, 2);
        QCOMPARE(one->sortIndexCount(), 0); // one row is never indexed
        QCOMPARE(shownColumn(single), QStringLiteral("z"));
    }

    void refillWithSameRowCountIsSortedAgain()
    {
        const auto d = rows({"c", "a", "b"});
        TableModel m;
        m.setData(d.get());
        m.setColumnSortType(0, 2);
        m.sortByColumn(0, 1);
        QCOMPARE(shownColumn(m), QStringLiteral("a|b|c"));

        // The transfer lists refill the same data and sort again.
        d->clearRows();
        for (const QString t : {"y", "z", "x"})
            d->appendRow({t, QString()});
        m.sortByColumn(0, 1);
        QCOMPARE(shownColumn(m), QStringLiteral("x|y|z"));

        // Rows set wholesale are shown sorted even before the next explicit sort.
        d->setRows({{"q", ""}, {"p", ""}, {"r", ""}});
        QCOMPARE(shownColumn(m), QStringLiteral("p|q|r"));
        // Takes a view row: row 0 is "p", which is data row 1. Taken as a data row it would remove
        // "q".
        m.removeRow(0);
        QCOMPARE(shownColumn(m), QStringLiteral("q|r"));
        // Goes to the data behind the model's back, and yet the new row is read in its sorted
        // place, without another sortByColumn().
        d->appendRow({"a", ""});
        QCOMPARE(shownColumn(m), QStringLiteral("a|q|r"));
    }

    // Editing a cell through the model, unlike adding or replacing rows, leaves the order alone
    // until the next sortByColumn(), so the row does not jump away while it is being edited.
    void editedCellIsSortedAtTheNextSort()
    {
        const auto d = rows({"b", "a", "c"});
        TableModel m;
        m.setData(d.get());
        m.setColumnSortType(0, 2);
        m.sortByColumn(0, 1);
        m.setValue(0, 0, QStringLiteral("z")); // view row 0 is data row 1 ("a")
        QCOMPARE(d->value(1, 0), QStringLiteral("z"));
        QCOMPARE(shownColumn(m), QStringLiteral("z|b|c")); // stays in place while edited
        m.sortByColumn(0, 1);
        QCOMPARE(shownColumn(m), QStringLiteral("b|c|z"));
    }

    void currentRowStaysOnItsRecord()
    {
        QStringList cells;
        // 7 and 10 share no factor, so i * 7 % 10 takes each value from 0 to 9 once and gives ten
        // different letters out of order.
        for (int i = 0; i < 10; ++i)
            cells << QString(QChar('a' + (i * 7) % 10)); // a h e b i f c j g d
        const auto d = rows(cells);
        TableModel m;
        m.setData(d.get());
        m.setColumnSortType(0, 2);
        m.setColumnSortType(1, 5);

        int current = 0; // data order: "a"
        // The pointer is read and written: it goes in as the view row before the sort and comes
        // back as the view row of the same record after it. "a" is row 0 ascending and row 9
        // descending.
        m.sortByColumn(0, 1, &current);
        QCOMPARE(m.value(current, 0), QStringLiteral("a"));
        QCOMPARE(current, 0);
        m.sortByColumn(0, 2, &current);
        QCOMPARE(current, 9);
        m.sortByColumn(0, 1, &current);
        QCOMPARE(current, 0);

        current = 3; // "d"
        m.sortByColumn(1, 2, &current); // by row number, descending: "d" is data row 9
        QCOMPARE(m.value(current, 0), QStringLiteral("d"));
        QCOMPARE(current, 0);
        m.sortByColumn(0, 2, &current);
        QCOMPARE(m.value(current, 0), QStringLiteral("d"));

        // No current row stays none; -1 must not be looked up as a record.
        int none = -1;
        m.sortByColumn(0, 1, &none);
        QCOMPARE(none, -1);
    }

    void modelRowOperationsActOnTheShownRecord()
    {
        const auto d = rows({"c", "a", "b"});
        TableModel m;
        m.setData(d.get());
        m.setColumnSortType(0, 2);
        m.sortByColumn(0, 1);
        // View row 0 is "a", held in data row 1, and the "1" in the buffer proves that the row was
        // mapped. The cut of view row 2 takes "c", which is data row 0, in the same way.
        m.copyRowToBuffer(0);
        QCOMPARE(TableData::rowBuffer(), QStringList({"a", "1"}));
        m.cutRow(2); // "c"
        QCOMPARE(shownColumn(m), QStringLiteral("a|b"));
        QCOMPARE(d->rowCount(), 2);
    }

    void rowsByDate()
    {
        TableData d;
        for (const QString t : {"", "15.02.2024", "x", "1.1.24", "15.02.2024"})
            d.appendRow({t, QString::number(d.rowCount())});
        // Unlike sortByColumn(), this moves the rows in the data itself, so the result is read
        // without a model. "x" comes first, the blank last, and the two equal dates keep their
        // order 1, 4.
        d.sortRowsByDate(0);
        QStringList order;
        for (int r = 0; r < d.rowCount(); ++r)
            order << d.value(r, 1);
        QCOMPARE(order.join(QLatin1Char(',')), QStringLiteral("2,3,1,4,0"));
    }
};

VESK_TEST(TestTableSort)
#include "tst_tablesort.moc"
