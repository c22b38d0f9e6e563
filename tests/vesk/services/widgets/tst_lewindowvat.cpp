// Opening a case in the service window keeps the VAT rate of a position the catalogue does not
// price (an own drug, a code no longer in the catalogue): its total carries that VAT.
#include "../core/servicefixture.h"
#include "lewindow.h"
#include "pdatalist.h"
#include "samplefolder.h"
#include "servicegrid.h"
#include "tarmedchoice.h"
#include "testregistry.h"

#include <QtTest>

// A case with two stored positions is opened in the service window, and number, total and VAT rate
// are then compared twice: as the grid shows them and as the table holds them. The rows go into
// the database before the window is built, since the test opens the window on the stored case. The
// second comparison catches a window that displays the right values but has changed the stored
// ones on opening.
class TestLEwindowVat : public QObject
{
    Q_OBJECT

private slots:
    void unpricedPositionKeepsItsRate()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        const QStringList columns
            = {"i",       "k_nr",  "k_f_nr", "datum", "anzahl", "pos_nr", "pos_text", "liste",
               "session", "th_nr", "preis",  "tpal",  "tpw",    "total",  "mwst"};
        // Both totals include VAT: 2 x 2.35 = 4.70, plus 2.5 % is 4.8175, stored as 4.82. A lost
        // rate would therefore show up in the total too.
        QVERIFY(
            f.insertPractice("rechpos_1_vesk", columns,
                             {{"1", "1", "1", "20261102", "2", "1234567", "Eigenes Medikament",
                               "Medi", "1", "7", "2.35", "", "1.00", "4.82", "2.5"},
                              {"2", "1", "1", "20231215", "1", "99.9999", "Nicht mehr im Katalog",
                               "TarM", "1", "7", "", "10.42", "0.89", "10.00", "7.7"}}));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QStringList shown;
        for (int r = 0; r < w.gridWidget()->numRows(); ++r)
            shown << w.gridWidget()->cellText(r, ServiceColumn::Number) + QLatin1Char('=')
                         + w.gridWidget()->cellText(r, ServiceColumn::Total) + QLatin1Char('@')
                         + w.gridWidget()->cellText(r, ServiceColumn::Vat);
        // Sorting makes the comparison independent of the row order in the grid; "1234567" comes
        // before "99.9999" as text.
        shown.sort();
        QCOMPARE(shown, QStringList({"1234567=4.82@2.5", "99.9999=10.00@7.7"}));
        QStringList stored;
        for (const QStringList &r :
             f.practiceRows("SELECT pos_nr, total, mwst FROM rechpos_1_vesk ORDER BY pos_nr;"))
            stored << r.join(QLatin1Char('|'));
        QCOMPARE(stored, QStringList({"1234567|4.82|2.5", "99.9999|10.00|7.7"}));
    }
};

VESK_TEST(TestLEwindowVat)
#include "tst_lewindowvat.moc"
