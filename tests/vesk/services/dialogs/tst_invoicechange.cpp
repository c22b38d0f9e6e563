// The change mode of an issued invoice and the delegated therapist, driven through the service
// window on a real practice database; the sex and age rules and the coding-line amount.
#include "billingsettings.h"
#include "casechooser.h"
#include "casestate.h"
#include "dialogdriver.h"
#include "dialoglist.h"
#include "invoicemaking.h"
#include "lewindow.h"
#include "mainsettings.h"
#include "pbutton.h"
#include "pdatalist.h"
#include "plistedit.h"
#include "practiceglobals.h"
#include "psqlitedatabase.h"
#include "samplefolder.h"
#include "servicegrid.h"
#include "tarmedadding.h"
#include "testregistry.h"
#include "../core/servicefixture.h"

#include <QtTest>

namespace {

using namespace ServiceColumn;

// Reads through a connection of its own, so a check sees what is stored in the file and not what
// the window holds. The rows are copied out before the connection is closed.
QList<QStringList> query(SampleFolder &f, const QString &sql)
{
    PSQLiteDatabase db(f.file("praxis.db"));
    db.open();
    db.exec(sql);
    const QList<QStringList> rows = db.rows();
    db.close();
    return rows;
}

// Guard for the global billingValues: ten "0" entries while it lives, the former list again when
// it goes out of scope, also when a failing QVERIFY or QCOMPARE returns early from the test.
struct Values
{
    // The member initializer runs before the constructor body, so the copy is taken before the
    // list is emptied.
    QStringList saved = billingValues;
    Values()
    {
        billingValues = QStringList();
        for (int i = 0; i < 10; ++i)
            billingValues << QStringLiteral("0");
    }
    ~Values() { billingValues = saved; }
};

// Picks the line whose first column is the text and accepts the chooser.
DialogDriver::Step chooseLine(const QString &first, QStringList *seen = nullptr)
{
    // The text is captured by value, but seen is a bare pointer: the caller's list must still
    // exist when the step runs.
    return [first, seen](QWidget *w) {
        auto *d = qobject_cast<dialogList *>(w);
        QVERIFY(d);
        // -1 stands for "not found". The check after the loop then leaves just this step, without
        // selecting a line or pressing OK. If several lines carry the text, the last one wins.
        int row = -1;
        for (int r = 0; r < d->list->numRows(); ++r) {
            QStringList cells;
            for (int c = 0; c < 3; ++c)
                cells << d->list->cellText(r, c);
            // Recorded for each line, before the comparison, so the caller gets the whole list in
            // display order and not merely the chosen line.
            if (seen)
                *seen << cells.join('|');
            if (d->list->cellText(r, 0) == first)
                row = r;
        }
        QVERIFY(row >= 0);
        d->list->setCurrentLine(row);
        QTest::mouseClick(d->buttonOk, Qt::LeftButton);
    };
}

} // namespace

// Qt Test runs the private slots as test functions, and a slot ending in _data fills the table for
// the slot of the same name. As the Q_OBJECT class is declared in a .cpp, the .moc include at the
// end is needed.
class TestInvoiceChange : public QObject
{
    Q_OBJECT

private slots:

    // The chooser offers the invoices neither cancelled nor paid; the chosen one's positions
    // come into the grid in date order exactly as they were billed (total, VAT rate, no
    // tax-point value of today's table), while the stored invoice and the open services stay as
    // they are; "Zurück" returns to the open services.
    void changeModeLoadsInvoice()
    {
        // Locals are destroyed in reverse order: the window goes first, then the billing values
        // are restored, and the sample folder goes last. Keep this order when adding objects that
        // use the database.
        SampleFolder f;
        Values v;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        // The period covers 15.03.2010, the date of one invoice position below. The empty TpwAl
        // cell expected there thus shows that the value was not looked up again, although one
        // exists for that day.
        QVERIFY(f.insertPractice("tpw_kvg_vesk", {"wert", "datum_von", "datum_bis", "nr"},
                                 {{"0.95", "20050101", "20191231", "2"}}));
        // Row 1 has no invoice number and row 2 carries 555. Both are on the same day, so the
        // number decides which of them is left after "Zurück".
        QVERIFY(f.insertPractice("rechpos_1_vesk", {"i", "k_nr", "k_f_nr", "r_nr", "datum", "anzahl", "pos_nr", "liste", "session"},
                                 {{"1", "1", "1", "", "20261102", "1", "00.0010", "TarM", "1"},
                                  {"2", "1", "1", "555", "20261102", "1", "00.0020", "TarM", "1"}}));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        const QString ownCaption = w.windowTitle();

        // No invoice yet: the notice, nothing changes.
        f.notices.clear();
        QTest::mouseClick(w.changeButton(), Qt::LeftButton);
        QVERIFY(!f.notices.isEmpty());
        QCOMPARE(f.notices.last().text, QString(" Keine alte Rechnung zum Ändern bei diesem Patienten vorhanden! "));
        QVERIFY(!w.isChangeMode());

        // One invoice for each case: 101 is cancelled, 102 has 10.00 paid, 103 has "0" paid and
        // 104 has an empty paid amount. Both "0" and empty count as unpaid, so 103 and 104 must be
        // offered.
        QVERIFY(f.insertPractice("r_vesk", {"nr", "pat_nr", "pat_fallnr", "storno", "bezahlt_ok", "bezahlt_betrag", "datum_uhr", "esr"},
                                 {{"101", "1", "1", "1", "", "", "01.03.2026 10:00", "0100000123453>"},
                                  {"102", "1", "1", "", "", "10.00", "02.03.2026 10:00", "0100000123453>"},
                                  {"103", "1", "1", "", "", "0", "03.03.2026 10:00", "0100000123453>000000000000000000000000017+ 010001628>"},
                                  {"104", "1", "1", "", "", "", "04.03.2026 10:00", "-1200>"}}));
        const QStringList cols = {"i", "k_nr", "k_f_nr", "r_nr", "datum", "anzahl", "pos_nr", "pos_text", "liste", "session", "mwst", "total"};
        // The later date is inserted first, so plain insertion order would put 2026 on top of the
        // grid. The totals are stored text and must come back unchanged as 16.56.
        QVERIFY(f.insertPractice("r_rechpos_1_vesk", cols,
                                 {{"2", "1", "1", "103", "20261102", "1", "00.0010", "Konsultation", "TarM", "0", "8.0", "16.56"},
                                  {"1", "1", "1", "103", "20100315", "1", "00.0010", "Konsultation", "TarM", "1", "8.0", "16.56"}}));
        // Both snapshots are taken before change mode starts and sorted by i, so they can be
        // compared row by row afterwards.
        const QList<QStringList> invoiceBefore = query(f, "SELECT * FROM r_rechpos_1_vesk ORDER BY i;");
        const QList<QStringList> openBefore = query(f, "SELECT * FROM rechpos_1_vesk ORDER BY i;");

        QStringList offered;
        // The step must be queued before the click, because the chooser is opened and answered
        // within it. pending() being 0 afterwards proves that the chooser really appeared.
        DialogDriver driver({chooseLine("103", &offered)});
        QTest::mouseClick(w.changeButton(), Qt::LeftButton);
        QCOMPARE(driver.pending(), 0);
        // The time is dropped from the date, and the amount comes from the coding line:
        // 0100000123453 gives 123.45, while the line beginning with a minus gives an empty amount.
        QCOMPARE(offered, QStringList({"103|03.03.2026|123.45", "104|04.03.2026|"}));
        QVERIFY(w.isChangeMode());
        QCOMPARE(w.changeInvoiceNr(), QString("103"));
        QCOMPARE(w.changeButton()->text(), QString("Zurück"));
        QCOMPARE(w.invoiceButton()->text(), QString("Rech. neu stellen"));
        QCOMPARE(w.windowTitle(), ownCaption + " Rechnung-Nr. 103");
        PDataList *grid = w.gridWidget();
        QCOMPARE(grid->numRows(), 2);
        QCOMPARE(grid->cellText(0, Date), QString("15.03.2010"));
        QCOMPARE(grid->cellText(0, TpwAl), QString());
        QCOMPARE(grid->cellText(1, TpwAl), QString());
        QCOMPARE(grid->cellText(0, Invoice), QString("103"));
        // Grid row 1 is the position of 2026, stored with session "0"; it is expected to show
        // session 1.
        QCOMPARE(grid->cellText(1, Session), QString("1"));
        for (int r = 0; r < 2; ++r) {
            QCOMPARE(grid->cellText(r, SaveMark), QString("1"));
            QCOMPARE(grid->cellText(r, Vat), QString("8.0"));
            QCOMPARE(grid->cellText(r, Total), QString("16.56"));
        }
        // Saving in change mode writes nothing: the invoice is made anew from the grid.
        w.saveAllRows();
        QCOMPARE(query(f, "SELECT * FROM r_rechpos_1_vesk ORDER BY i;"), invoiceBefore);
        const QList<QStringList> openAfter = query(f, "SELECT * FROM rechpos_1_vesk ORDER BY i;");
        // value(r) yields an empty list beyond the end, so a surplus row fails the comparison
        // instead of reading out of range. The size check that follows catches missing rows.
        for (int r = 0; r < openAfter.size(); ++r)
            QCOMPARE(openAfter.value(r).join('|'), openBefore.value(r).join('|'));
        QCOMPARE(openAfter.size(), openBefore.size());

        // "Zurück": normal mode with the case's open services; the open rows carrying an
        // invoice number are removed.
        QTest::mouseClick(w.changeButton(), Qt::LeftButton);
        QVERIFY(!w.isChangeMode());
        QVERIFY(w.changeInvoiceNr().isEmpty());
        QCOMPARE(w.changeButton()->text(), QString("Rech. ändern"));
        QCOMPARE(w.invoiceButton()->text(), QString("Rech. stellen"));
        QCOMPARE(w.windowTitle(), ownCaption);
        QCOMPARE(grid->numRows(), 1);
        QCOMPARE(grid->cellText(0, Number), QString("00.0010"));
        QCOMPARE(query(f, "SELECT pos_nr FROM rechpos_1_vesk;"), QList<QStringList>({{"00.0010"}}));
        QCOMPARE(query(f, "SELECT * FROM r_rechpos_1_vesk ORDER BY i;"), invoiceBefore);
        // Outside change mode the optional is empty, which differs from an invoice that has no
        // positions, as 104 shows below.
        QVERIFY(!w.changeInvoiceRows().has_value());

        // The main window's road: the number handed in, no chooser.
        w.billDefChange("104");
        // Invoice 104 has no stored positions. Change mode is entered all the same, with an empty
        // grid.
        QVERIFY(w.isChangeMode());
        QCOMPARE(grid->numRows(), 0);
        // The invoice's archive as the window read it: "Rech. neu stellen" makes the invoice anew
        // only while it is still stored so.
        QVERIFY(w.changeInvoiceRows().has_value());
        {
            PSQLiteDatabase db(f.file("praxis.db"));
            QVERIFY(db.open());
            // The has_value() check above must come first, since dereferencing an empty optional
            // is undefined.
            QCOMPARE(*w.changeInvoiceRows(), storedInvoiceRows(db, "104"));
            db.close();
        }
    }

    // Setting and removing the delegated therapist of marked rows writes it to the stored rows.
    void delegatedTherapist()
    {
        SampleFolder f;
        Values v;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        QVERIFY(f.insertPractice("therapeuten_1_vesk", {"nr", "name", "vorname"}, {{"5", "Zeller", "Urs"}, {"3", "Amsel", "Eva"}}));
        QVERIFY(f.insertPractice("rechpos_1_vesk", {"i", "k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "liste", "session"},
                                 {{"1", "1", "1", "20261102", "1", "00.0010", "TarM", "1"},
                                  {"2", "1", "1", "20261102", "1", "00.0020", "TarM", "1"},
                                  {"3", "1", "1", "20261103", "1", "00.0010", "TarM", "1"}}));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        PDataList *grid = w.gridWidget();
        QCOMPARE(grid->numRows(), 3);

        f.notices.clear();
        grid->clearSelection();
        // No dialog step is queued here: without a marked row the call must end with the notice
        // and not open the chooser.
        w.setDelegTh();
        QVERIFY(!f.notices.isEmpty());
        QCOMPARE(f.notices.last().text, QString("Sie haben keine Position markiert!"));

        // The row between the two stays unmarked as a control; its th_nr must still be empty after
        // the change.
        grid->selectRow(0);
        grid->selectRow(2);
        QStringList lines;
        DialogDriver driver({chooseLine("5", &lines)});
        w.setDelegTh();
        QCOMPARE(driver.pending(), 0);
        // Therapist 3 was inserted second but is listed first, so the chooser does not follow
        // insertion order.
        QCOMPARE(lines.value(0), QString("3||"));
        QVERIFY(!grid->isColHidden(Therapist));
        QCOMPARE(query(f, "SELECT i,th_nr FROM rechpos_1_vesk ORDER BY i;"),
                 QList<QStringList>({{"1", "5"}, {"2", ""}, {"3", "5"}}));
        QCOMPARE(grid->cellText(0, SaveMark), QString("1"));

        // Removing from rows of which only some carry a therapist changes only those.
        grid->clearSelection();
        // Row 1 has no therapist and row 2 has 5. Row 0 also has 5 but is not marked, so it must
        // keep it.
        grid->selectRow(1);
        grid->selectRow(2);
        w.removeDelegTh();
        QCOMPARE(query(f, "SELECT i,th_nr FROM rechpos_1_vesk ORDER BY i;"),
                 QList<QStringList>({{"1", "5"}, {"2", ""}, {"3", ""}}));
        QCOMPARE(grid->cellText(2, Therapist), QString());
    }

    void codingLineAmount_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("amount");
        // The digit before the ">" does not belong to the amount: 0100000000505 ends in 50 and
        // then 5, which gives 50 Rappen, written with a leading zero as 0.50.
        QTest::newRow("fifty Rappen") << "0100000000505>000000000000000000000000017+ 010012341>" << "0.50";
        QTest::newRow("hundreds") << "0100000123453>" << "123.45";
        // Lines that don't have the expected form give an empty text, not "0.00", so an unknown
        // amount can be told from zero.
        QTest::newRow("short line") << "0100123>" << "";
        QTest::newRow("negative") << "-100000123453>" << "";
        QTest::newRow("no amount block") << "042>000000000000000000000000017+ 010012341>" << "";
        QTest::newRow("empty") << "" << "";
    }
    void codingLineAmount()
    {
        QFETCH(QString, line);
        QFETCH(QString, amount);
        QCOMPARE(esrCodingLineAmount(line), amount);
    }

    void ageRule_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("fromTolerance");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("birth");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("message");
        const QString reference = "20261102";
        Q_UNUSED(reference)
        const QString head = "Die Position 00.0001 darf nicht bei dem Alter ";
        // On 02.11.2026 this patient has completed six years and a month. That is already over "<=
        // 6", so the upper limit is not a plain comparison with completed years.
        QTest::newRow("six years and a month, man") << 0 << 6 << 0 << 26 << "20201002" << "2"
                                                    << head + "des Patienten eingesetzt werden. Alter muss <= 6 Jahr/e sein.";
        // The sixth birthday is 03.11.2026, one day after the service, so the rule is met and the
        // message is empty.
        QTest::newRow("six years less a day fits") << 0 << 6 << 0 << 26 << "20201103" << "2" << "";
        // The sixteenth birthday is 01.01.2027, 60 days after the service and thus outside the 30
        // days. The message names the tolerance only when it isn't 0.
        QTest::newRow("fifteen, tolerance 30") << 16 << 999 << 30 << 26 << "20110101" << "1"
                                               << head + "der Patientin eingesetzt werden. Alter muss >= 16 Jahr/e (- 30 Tage) und <= 999 Jahr/e sein.";
        // Sixteen on 20.11.2026, 18 days after the service, so the tolerance of 30 days covers it.
        QTest::newRow("turns 16 within 30 days") << 16 << 999 << 30 << 26 << "20101120" << "1" << "";
        // 99999 as upper limit leaves the "<=" part out of the message, whereas 999 is printed. An
        // empty sex takes the female wording.
        QTest::newRow("no upper limit") << 16 << 99999 << 0 << 26 << "20110101" << ""
                                        << head + "der Patientin eingesetzt werden. Alter muss >= 16 Jahr/e sein.";
        // Unit 21 counts in days, 26 in years. From 01.10. to 02.11.2026 are 32 days, more than
        // 28. A lower limit of 0 is not mentioned.
        QTest::newRow("days") << 0 << 28 << 0 << 21 << "20261001" << "2"
                              << head + "des Patienten eingesetzt werden. Alter muss <= 28 Tag/e sein.";
        // Without a birth date the age can't be checked, and the rule then reports the position
        // instead of letting it pass.
        QTest::newRow("no birth date") << 16 << 999 << 0 << 26 << "" << "2"
                                       << head + "des Patienten eingesetzt werden. Alter muss >= 16 Jahr/e und <= 999 Jahr/e sein.";
    }
    // The rule is applied at the service date.
    void ageRule()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, fromTolerance);
        QFETCH(int, unit);
        QFETCH(QString, birth);
        QFETCH(QString, sex);
        QFETCH(QString, message);
        TarmedAgeRule rule;
        rule.found = true;
        rule.fromAge = from;
        rule.toAge = to;
        rule.fromTolerance = fromTolerance;
        rule.unit = unit;
        // The service date is fixed, so the ages in the table don't shift with the day the test is
        // run.
        QCOMPARE(tarmedAgeMessage("00.0001", rule, birth, sex, QDate(2026, 11, 2)), message);
    }

    // The second argument is the sex the position demands, the third that of the patient, and they
    // are coded differently: "1" is female in both, but male is "0" in the rule and "2" for the
    // patient.
    void sexRule()
    {
        QCOMPARE(tarmedSexMessage("1", "1", "2"), QString("Die Position 1 kann nur bei einer weiblichen Person abgerechnet werden."));
        QCOMPARE(tarmedSexMessage("1", "0", "1"), QString("Die Position 1 kann nur bei einer männlichen Person abgerechnet werden."));
        // With the patient's sex unknown the message carries a further sentence; only its
        // beginning is compared.
        QVERIFY(tarmedSexMessage("1", "0", "").startsWith("Die Position 1 kann nur bei einer männlichen Person abgerechnet werden. Es kann nicht"));
        QCOMPARE(tarmedSexMessage("1", "1", "1"), QString());
        // A position without a sex rule gives no message, even if the patient's sex is unknown.
        QCOMPARE(tarmedSexMessage("1", "", ""), QString());
    }
};

VESK_TEST(TestInvoiceChange)
#include "tst_invoicechange.moc"
