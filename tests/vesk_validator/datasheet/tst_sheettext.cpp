// DATA::sheetSaveText and sheetSaveAnsi: titles, the repeated title row, filled and longer rows,
// cells kept as they stand, blank rows, tree levels, breaks inside cells, a store view that shows
// the columns in another order, and the one-pass bytes.
#include "sheet.h"
#include "sheettext.h"
#include "testregistry.h"

#include <QtTest>

using namespace DATA;

class TestSheetText : public QObject
{
    Q_OBJECT

private slots:
    void savedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<bool>("padRows");
        QTest::addColumn<QString>("saved");

        // Row 0 decides the columns: titles and short rows are filled up; a longer row keeps its
        // cells up to its last non-blank one.
        // Cells are written as they stand, blanks at their ends too.
        QTest::newRow("filled, longer kept, cells as they stand")
            << "A\tB\tC\n a \tb\n1\t2\t3\t4\t \n"
            << QStringList{" A ", "B"} << true << " A \tB\t\r\n a \tb\t\r\n1\t2\t3\t4";
        // A data row that equals the title line is a row of the file like any other.
        QTest::newRow("row equal to the titles kept")
            << "N\tV\nN\tV\nx\t1\n"
            << QStringList{"N", "V"} << true << "N\tV\r\nN\tV\r\nx\t1";
        QTest::newRow("one column, blank row kept")
            << "N\na\n\nb\n" << QStringList{"N"} << true << "N\r\na\r\n\r\nb";
        QTest::newRow("blank rows kept") << "N\tV\n \t\t\nx\t1\n"
                                         << QStringList() << true << " \t\t\r\nx\t1\t";
        QTest::newRow("blank rows left out") << "N\tV\n \t\t\nx\t1\n"
                                             << QStringList() << false << "x\t1\t";
        QTest::newRow("blank but for a cell beyond the first row's")
            << "N\tV\na\t1\n \t\t\tx\n"
            << QStringList() << false << "a\t1\r\n \t\t\tx";
        // The bytes outgrow what the first rows let expect.
        const QString longCell(100000, QLatin1Char('x'));
        QTest::newRow("long row after short ones")
            << QString("N\n" + QString("a\n").repeated(40) + longCell + "\n") << QStringList{"N"}
            << true << QString("N\r\n" + QString("a\r\n").repeated(40) + longCell);
        // The level tabs come before the first cell, which keeps its blanks.
        QTest::newRow("tree levels kept")
            << "N\tV\nA\t1\n\tB \t2\n\t\t C\t\nD\t4\n"
            << QStringList{"N", "V"} << true << "N\tV\r\nA\t1\r\n\tB \t2\r\n\t\t C\t\r\nD\t4";
    }

    void savedText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, titles);
        QFETCH(bool, padRows);
        QFETCH(QString, saved);

        const bool tree = text.contains(QLatin1String("\n\t"));
        Sheet sheet;
        sheet.setText(text, tree, QFont(), 30);
        QCOMPARE(sheetSaveText(sheet, titles, padRows, tree), saved);
        QByteArray bytes;
        QVERIFY(sheetSaveAnsi(sheet, titles, padRows, tree, &bytes));
        QCOMPARE(bytes, saved.toLatin1());
    }

    // A tab or line break inside a cell would split its row on loading: it is saved as a blank,
    // a CR LF pair as one.
    void breaksInsideCellsBecomeBlanks()
    {
        Sheet sheet;
        sheet.setRows({{"N", "V"}, {" a\r\nb\n", "1\t2"}, {"c\n\rd", "e\rf\t\tg"}}, -1, true);
        const QString saved = QStringLiteral("N\tV\r\n a b \t1 2\r\nc  d\te f  g");
        QCOMPARE(sheetSaveText(sheet, {"N", "V"}, true, false), saved);
        QByteArray bytes;
        QVERIFY(sheetSaveAnsi(sheet, {"N", "V"}, true, false, &bytes));
        QCOMPARE(bytes, saved.toLatin1());
    }

    // The title line of a CSV file comes back as row 0: only a sheet that says so leaves that row
    // out, and only while it still equals the titles.
    void titleLineRowLeftOutOnlyWhereItIsOne()
    {
        Sheet sheet;
        sheet.setTable({"N", "V"}, {{"N", "V"}, {"x", "1"}, {"N", "V"}});
        QCOMPARE(sheetSaveText(sheet, {"N", "V"}, true, false),
                 QStringLiteral("N\tV\r\nN\tV\r\nx\t1\r\nN\tV"));
        sheet.setTitleLineIsFirstRow(true);
        QCOMPARE(sheetSaveText(sheet, {"N", "V"}, true, false),
                 QStringLiteral("N\tV\r\nx\t1\r\nN\tV"));
        // A row inserted above it or removed before it does not make it data.
        QVERIFY(sheet.insertRows(0, {{"neu", "2"}}));
        QCOMPARE(sheetSaveText(sheet, {"N", "V"}, true, false),
                 QStringLiteral("N\tV\r\nneu\t2\r\nx\t1\r\nN\tV"));
        sheet.removeRow(0);
        QCOMPARE(sheetSaveText(sheet, {"N", "V"}, true, false),
                 QStringLiteral("N\tV\r\nx\t1\r\nN\tV"));
        sheet.setCellText(0, 0, QStringLiteral("edited"), false);
        QCOMPARE(sheetSaveText(sheet, {"N", "V"}, true, false),
                 QStringLiteral("N\tV\r\nedited\tV\r\nx\t1\r\nN\tV"));
        // Removed, it is forgotten: no other row takes its place.
        sheet.removeRow(0);
        QCOMPARE(sheet.titleLineRow(), -1);
    }

    // Rows the file leaves out (the CSV title line, blank rows) do not shift the formulas: their
    // row references are written as the saved file numbers its rows.
    void referencesNameTheSavedRows_data()
    {
        QTest::addColumn<bool>("titleLine");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QString>("saved");
        QTest::newRow("CSV title line")
            << true
            << QList<QStringList>{{"Posten", "Betrag"}, {"Miete", "1500"}, {"Strom", "80"},
                                  {"Total", "=SUMME(#(2,2):#(3,2))"}, {"Doppelt", "=#(3,2)*2"}}
            << "Posten\tBetrag\r\nMiete\t1500\r\nStrom\t80\r\nTotal\t=SUMME(#(1,2):#(2,2))"
               "\r\nDoppelt\t=#(2,2)*2";
        QTest::newRow("blank rows")
            << false
            << QList<QStringList>{{"Miete", "1500"}, {"", ""}, {"Strom", "80"}, {" ", ""},
                                  {"Total", "=#(1,2)+#(3,2)"}, {"Leer", "=#(2,2)"},
                                  {"Summe", "=SUMME(#(2,2):#(3,2))"}}
            << "Posten\tBetrag\r\nMiete\t1500\r\nStrom\t80\r\nTotal\t=#(1,2)+#(2,2)"
               "\r\nLeer\t=#(0,2)\r\nSumme\t=SUMME(#(2,2):#(2,2))";
    }
    void referencesNameTheSavedRows()
    {
        QFETCH(bool, titleLine);
        QFETCH(QList<QStringList>, rows);
        QFETCH(QString, saved);
        Sheet sheet;
        sheet.setTable({"Posten", "Betrag"}, rows);
        sheet.setTitleLineIsFirstRow(titleLine);
        QCOMPARE(sheetSaveText(sheet, {"Posten", "Betrag"}, false, false), saved);
        // The sheet itself keeps its own numbers.
        QCOMPARE(sheet.cellText(rows.size() - 1, 1), rows.last().at(1));
    }

    void emptySheetSavesNothing()
    {
        Sheet sheet;
        QCOMPARE(sheetSaveText(sheet, {"A"}, true, false), QString());
        QByteArray bytes("old");
        QVERIFY(sheetSaveAnsi(sheet, {"A"}, true, false, &bytes));
        QCOMPARE(bytes, QByteArray());
    }

    // A store that shows the columns in another order is saved as it shows them.
    void columnsInTheStoreViewOrder()
    {
        Sheet sheet;
        QString text = QStringLiteral("A\tB\na\tb\n");
        sheet.setText(text, false, QFont(), 0);
        sheet.store->setRowBlock(sheet.store->block, QList<int>(), QList<int>{1, 0});
        QCOMPARE(sheetSaveText(sheet, {}, true, false), QStringLiteral("b\ta"));
        QByteArray bytes;
        QVERIFY(sheetSaveAnsi(sheet, {}, true, false, &bytes));
        QCOMPARE(bytes, QByteArray("b\ta"));
    }

    // The code page's own characters above U+00FF are written in the one pass; at a character
    // the page lacks it gives up, and the text itself is whole.
    void ansiBytesStopAtACharacterThePageLacks()
    {
        Sheet sheet;
        QString text = QString::fromUtf8("N\n\xc3\xa4\n1 \xe2\x82\xac \xe2\x80\x93 \xe2\x80\x99\n");
        sheet.setText(text, false, QFont(), 0);
        QByteArray bytes;
        QVERIFY(sheetSaveAnsi(sheet, {"N"}, true, false, &bytes));
        QCOMPARE(bytes, QByteArray("N\r\n\xe4\r\n1 \x80 \x96 \x92"));

        text = QString::fromUtf8("N\n\xc3\xa4\n1 \xe2\x82\xac \xce\xa9\n");
        sheet.setText(text, false, QFont(), 0);
        QCOMPARE(sheetSaveText(sheet, {"N"}, true, false),
                 QString::fromUtf8("N\r\n\xc3\xa4\r\n1 \xe2\x82\xac \xce\xa9"));
        QVERIFY(!sheetSaveAnsi(sheet, {"N"}, true, false, &bytes));
    }
};

VESK_TEST(TestSheetText)
#include "tst_sheettext.moc"
