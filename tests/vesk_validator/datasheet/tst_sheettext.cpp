// DATA::sheetSaveText and sheetSaveLatin1: titles, the repeated title row, filled and cut rows,
// blank rows, a store view that shows the columns in another order, and the one-pass bytes.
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

        // Row 0 decides the columns: titles and short rows are filled up, longer rows cut.
        QTest::newRow("filled, cut and trimmed")
            << "A\tB\tC\n a \tb\n1\t2\t3\t4\n"
            << QStringList{" A ", "B"} << true << "A\tB\t\r\na\tb\t\r\n1\t2\t3";
        QTest::newRow("row equal to the titles left out")
            << "N\tV\nN\tV\nx\t1\n"
            << QStringList{"N", "V"} << true << "N\tV\r\nx\t1";
        // Compared before trimming.
        QTest::newRow("row like the trimmed titles kept")
            << "N\tV\nN\tV\nx\t1\n"
            << QStringList{" N", "V"} << true << "N\tV\r\nN\tV\r\nx\t1";
        QTest::newRow("blank rows kept") << "N\tV\n \t\t\nx\t1\n"
                                         << QStringList() << true << "\t\t\r\nx\t1\t";
        QTest::newRow("blank rows left out") << "N\tV\n \t\t\nx\t1\n"
                                             << QStringList() << false << "x\t1\t";
        // The bytes outgrow what the first rows let expect.
        const QString longCell(100000, QLatin1Char('x'));
        QTest::newRow("long row after short ones")
            << QString("N\n" + QString("a\n").repeated(40) + longCell + "\n") << QStringList{"N"}
            << true << QString("N\r\n" + QString("a\r\n").repeated(40) + longCell);
        QTest::newRow("tree levels trimmed")
            << "N\tV\nA\t1\n\tB\t2\n"
            << QStringList{"N", "V"} << true << "N\tV\r\nA\t1\r\nB\t2";
    }

    void savedText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, titles);
        QFETCH(bool, padRows);
        QFETCH(QString, saved);

        Sheet sheet;
        sheet.setText(text, text.contains(QLatin1String("\n\t")), QFont(), 30);
        QCOMPARE(sheetSaveText(sheet, titles, padRows), saved);
        QByteArray bytes;
        QVERIFY(sheetSaveLatin1(sheet, titles, padRows, &bytes));
        QCOMPARE(bytes, saved.toLatin1());
    }

    void emptySheetSavesNothing()
    {
        Sheet sheet;
        QCOMPARE(sheetSaveText(sheet, {"A"}, true), QString());
        QByteArray bytes("old");
        QVERIFY(sheetSaveLatin1(sheet, {"A"}, true, &bytes));
        QCOMPARE(bytes, QByteArray());
    }

    // A store that shows the columns in another order is saved as it shows them.
    void columnsInTheStoreViewOrder()
    {
        Sheet sheet;
        QString text = QStringLiteral("A\tB\na\tb\n");
        sheet.setText(text, false, QFont(), 0);
        sheet.store->setRowBlock(sheet.store->block, QList<int>(), QList<int>{1, 0});
        QCOMPARE(sheetSaveText(sheet, {}, true), QStringLiteral("b\ta"));
        QByteArray bytes;
        QVERIFY(sheetSaveLatin1(sheet, {}, true, &bytes));
        QCOMPARE(bytes, QByteArray("b\ta"));
    }

    // Above U+00FF the one-pass bytes give up; the text itself is whole.
    void latin1StopsAboveFf()
    {
        Sheet sheet;
        QString text = QString::fromUtf8("N\n\xc3\xa4\n1 \xe2\x82\xac\n");
        sheet.setText(text, false, QFont(), 0);
        QCOMPARE(sheetSaveText(sheet, {"N"}, true),
                 QString::fromUtf8("N\r\n\xc3\xa4\r\n1 \xe2\x82\xac"));
        QByteArray bytes;
        QVERIFY(!sheetSaveLatin1(sheet, {"N"}, true, &bytes));
    }
};

VESK_TEST(TestSheetText)
#include "tst_sheettext.moc"
