// Hostile tree texts and definition tables: very deep rows among many rows, widths beyond the
// int range, price columns with thousands of decimals.
#include "columndefs.h"
#include "testregistry.h"
#include "view.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace DATA;

// Not a speed check (the benchmarks measure speed): the code before these limits took minutes
// or did not end; the fixed code takes a fraction of a second even on a loaded machine.
constexpr qint64 kSheetHangLimitMs = 20000;

class TestSheetLimits : public QObject
{
    Q_OBJECT

private slots:
    // One row 100,000 levels deep among 100,000 rows, and a chain of rows each one level
    // deeper: loading stays linear, and the deep row paints.
    void deepTreesLoadInLinearTime()
    {
        QString text = QStringLiteral("A\n") + QString(100000, QLatin1Char('\t'))
                       + QStringLiteral("deep\n") + QStringLiteral("r\n").repeated(100000);
        Sheet sheet;
        QElapsedTimer timer;
        timer.start();
        sheet.setText(text, true, QFont(), 10);
        QVERIFY2(timer.elapsed() < kSheetHangLimitMs, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(sheet.rowCount(), 100001);
        QCOMPARE(sheet.childCounts.value(0), 0);

        View view;
        view.setSheet(&sheet);
        view.setLevelIndent(10);
        view.columnWidths = {200};
        SplitView pane;
        pane.rect = QRect(0, 0, 300, 200);
        QImage image(300, 200, QImage::Format_RGB32);
        QPainter painter(&image);
        timer.restart();
        view.paint(&painter, &pane, 16, 1, -1, -1);
        QVERIFY2(timer.elapsed() < kSheetHangLimitMs, qPrintable(QString::number(timer.elapsed())));

        // Levels 0, 1, ..., 2999, then 20,000 rows at level 1: each counted once, by row 0.
        QString chain = QStringLiteral("A\n");
        for (int l = 0; l < 3000; ++l)
            chain += QString(l, QLatin1Char('\t')) + QStringLiteral("c\n");
        chain += QStringLiteral("\tx\n").repeated(20000);
        timer.restart();
        sheet.setText(chain, true, QFont(), 10);
        QVERIFY2(timer.elapsed() < kSheetHangLimitMs, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(sheet.childCounts.value(0), 20001);
        QCOMPARE(sheet.childCounts.value(1), 1);
        QCOMPARE(sheet.childCounts.value(2999), 0);
        // The line at depth 1 runs on below the deep rows to the rows of level 1.
        QVERIFY(sheet.treeLines.value(2000).testBit(1));
    }

    // The width column 0 needs does not overflow for a deep row and a wide indent.
    void treeWidthDoesNotOverflow()
    {
        QString text
            = QStringLiteral("A\n") + QString(100000, QLatin1Char('\t')) + QStringLiteral("x\n");
        Sheet sheet;
        const int width = sheet.setText(text, true, QFont(), 30000);
        QVERIFY2(width > 30000, qPrintable(QString::number(width)));
        QCOMPARE(treeIndentWidth(30000, 100000), treeIndentWidth(INT_MAX, INT_MAX));
        QVERIFY(treeIndentWidth(30000, 100000) > 0);
    }

    // Decimals from a definition table are padded up to ten; long values are grouped in
    // linear time.
    void priceDecimalsAreBounded()
    {
        ColumnDefs *defs
            = parseColumnDefs(QStringLiteral("fieldtyp\tdblength\nprice\t(5,20000)\n"));
        QVERIFY(defs);
        QCOMPARE(priceDisplayText(QStringLiteral("1"), defs->definition(0).decimals,
                                  QStringLiteral("'")),
                 QStringLiteral("1.0000000000"));
        QCOMPARE(priceDisplayText(QStringLiteral("-1234567.5"), 2, QStringLiteral("'")),
                 QStringLiteral("-1'234'567.50"));
        delete defs;
        const QString digits(300000, QLatin1Char('9'));
        QElapsedTimer timer;
        timer.start();
        const QString grouped = priceDisplayText(digits, 2, QStringLiteral("'"));
        QVERIFY2(timer.elapsed() < kSheetHangLimitMs, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(grouped.size(), 300000 + 99999 + 3);
        QVERIFY(grouped.startsWith(QLatin1String("999'999'")));
    }
};

VESK_TEST(TestSheetLimits)
#include "tst_sheetlimits.moc"
