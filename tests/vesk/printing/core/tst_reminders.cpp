// Reminders: the invoice data rebuilt from the archive of a stored invoice, and the reminder as
// the writer draws it, read back with poppler.
#include "invoiceamounts.h"
#include "invoicefixture.h"
#include "mainsettings.h"
#include "messagesink.h"
#include "pdfreadback.h"
#include "reminders.h"
#include "reminderstate.h"
#include "translation.h"

#include "testregistry.h"

#include <QtTest>

// Stores invoices through the writer, alters their archived rows with SQL and checks what a
// reminder made from them asks, shows or refuses. The reminder comes either from
// Reminders::buildRequest followed by writeInvoiceDocuments, or from makeReminders, whose PDFs and
// messages are caught by swapped-in sinks. An invoice has to be stored before its rows can be
// altered, and the rows altered before the request is built, since the request holds what the
// archive said at that moment. The sinks, slipLayout, bankAccount and tarmedListSettings outlive a
// slot, so the slots that swap them put the old values back.
class TestReminders : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot first and then runs displayNames once for each row, fetching the
    // columns by the names given here.
    void displayNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // The row names count the whole joined text with its blanks: 10 + 1 + 8 + 1 + 10 = 30
        // here, and 8 + 1 + 8 + 1 + 9 = 27 in the next row. The limit for shortening the first
        // name therefore lies somewhere above 27 and at or below 30; these rows do not pin it
        // further.
        QTest::newRow("30 characters: initial") << "Dr. med. X" << "Annalena" << "Zimmermann"
                                               << "Dr. med. X A. Zimmermann";
        QTest::newRow("27 characters: in full") << "Dr. med." << "Annalena" << "Zimmerman"
                                               << "Dr. med. Annalena Zimmerman";
        // The last three rows guard the separators: an empty title or first name must leave
        // neither a leading nor a doubled blank.
        QTest::newRow("first name only") << "" << "Eva" << "Arzt" << "Eva Arzt";
        QTest::newRow("title only") << "Dr." << "" << "Arzt" << "Dr. Arzt";
        QTest::newRow("name only") << "" << "" << "Arzt" << "Arzt";
    }
    void displayNames()
    {
        QFETCH(QString, title);
        QFETCH(QString, first);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(Reminders::displayName(title, first, name), expected);
    }

    // The reminder's slip pays the invoice's own payee, as its archive keeps it, not its biller;
    // without a payee row the biller is the payee.
    void reminderSlipNamesTheArchivedPayee()
    {
        InvoiceFixture f;
        QVERIFY(f.isValid());
        const InvoiceWriteResult stored = writeInvoiceDocuments(f.request(QStringLiteral("21")), f.settings());
        QVERIFY2(stored.ok, qPrintable(stored.error + stored.detail));
        PSQLiteDatabase *db = f.db();
        // Built once before any payee row exists, to fix the fallback: the payee fields
        // (arztEZ...) then repeat the biller's (arzt...). The street must not be empty, or the
        // comparison of the two would hold for two missing values as well.
        InvoiceWriteRequest r = Reminders::buildRequest(db, QStringLiteral("21"), 1, QStringLiteral("D"), false);
        const QString billerStreet = r.invoiceData.value(QStringLiteral("arztStrasse"));
        QVERIFY(!billerStreet.isEmpty());
        QCOMPARE(r.invoiceData.value(QStringLiteral("arztEZStrasse")), billerStreet);
        QCOMPARE(r.invoiceData.value(QStringLiteral("arztEZName")), r.invoiceData.value(QStringLiteral("arztName")));
        // The text in tel2P tells the roles of the rows in this table apart: this one is the
        // payee, while reminderOfAStoredInvoice counts the provider rows by another text. First
        // name and title are blank, so the payee's name is expected to be the name column alone.
        db->exec(QStringLiteral("INSERT INTO r_therapeuten_1_vesk (r_nr,nr,name,vorname,titel,strasse,plz,ort,tel2P) "
                                "VALUES (21,3,'Praxisgemeinschaft Markt','','','Postgasse 9','3011','Bern',"
                                "'Zahlungsempfaenger');"));
        QCOMPARE(db->lastError(), QString());
        // The request is a copy of the archive as it was when built, so it has to be built again
        // to pick up the inserted row.
        r = Reminders::buildRequest(db, QStringLiteral("21"), 1, QStringLiteral("D"), false);
        QCOMPARE(r.invoiceData.value(QStringLiteral("arztEZName")), QStringLiteral("Praxisgemeinschaft Markt"));
        QCOMPARE(r.invoiceData.value(QStringLiteral("arztEZStrasse")), QStringLiteral("Postgasse 9"));
        // The biller stays the biller.
        QCOMPARE(r.invoiceData.value(QStringLiteral("arztStrasse")), billerStreet);
    }

    void reminderOfAStoredInvoice()
    {
        InvoiceFixture f;
        QVERIFY(f.isValid());
        // The reminder is titled "3. Mahnung" in the checks below although these invoice titles
        // are set, so a title taken from this list would be noticed.
        invoiceTitles = QStringList{"Arztrechnung", "Rückforderungsbeleg", "Arztrechnung",
                                    "Arztrechnung", "M", "M"};
        // The biller is also the provider: the writer stores no provider row.
        const InvoiceWriteResult stored = writeInvoiceDocuments(f.request(QStringLiteral("21")), f.settings());
        QVERIFY2(stored.ok, qPrintable(stored.error + stored.detail));
        // A precondition for the provider checks further down: with a provider row in the archive,
        // eanLeist, zsrLeist and arztLeistName would no longer prove the fallback to the biller.
        QCOMPARE(f.rowCount(QStringLiteral("r_therapeuten_1_vesk"), QStringLiteral("tel2P = 'Leistungserbringer'")), 0);
        PSQLiteDatabase *db = f.db();
        // Paid so far: 2.00 on account and 5.00 booked in the payments list.
        db->exec(QStringLiteral("UPDATE r_vesk SET anz_betrag = '2', anz_datum = '01.12.2026', "
                                "bezahlt_betrag = '5.00', bezahlt_datum = '20261215' WHERE nr = 21;"));
        // The later session is inserted first on purpose. Reading the rows in the order of
        // insertion would give 00.0020 as the first position, whereas the request is expected to
        // start with 00.0010 of 2 November.
        db->exec(QStringLiteral("INSERT INTO r_rechpos_1_vesk (r_nr,k_nr,k_f_nr,datum,session,pos_nr,anzahl,"
                                "pos_text,preis,tpal,tptl,tpw,liste,total) VALUES "
                                "(21,1,1,'20261105',1,'00.0020','1','Konsultation, jede weitere 5 Min.','',"
                                "'10.42','8.19','0.89','TarM','16.56'),"
                                "(21,1,1,'20261102',1,'00.0010','1','Konsultation, erste 5 Min.','',"
                                "'10.42','8.19','0.89','TarM','16.56');"));
        QCOMPARE(db->lastError(), QString());
        // Options are one text: records separated by a line of £££, each with a name, a kind and a
        // value separated by tabs. This one holds a remark and a set flag for the second copy. The
        // text is bound as a parameter, so its tabs and line breaks reach the table unchanged.
        db->exec(QStringLiteral("INSERT INTO r_opt_vesk (nr,opt) VALUES (21, ?);"),
                 {QStringLiteral("bemerkung\tT\tBitte bald bezahlen\n£££\nkopie 2\tcI\t1")});

        const InvoiceWriteRequest r = Reminders::buildRequest(db, QStringLiteral("21"), 3,
                                                              QStringLiteral("D"), false);
        const QMap<QString, QString> &m = r.invoiceData;
        QCOMPARE(m.value(QStringLiteral("titelErsteRechMi")), QStringLiteral("3. Mahnung"));
        QCOMPARE(m.value(QStringLiteral("titelZweiteRechMi")), QStringLiteral("3. Mahnung"));
        // Both payments count: 2 on account plus 5.00 from the payments list make 7.00. The two
        // amounts are stored with different numbers of decimals, and the sum always shows two.
        QCOMPARE(m.value(QStringLiteral("anzahlung")), QStringLiteral("7.00"));
        // The two payment dates are stored in different forms, 01.12.2026 and 20261215. The
        // request gives the later one, turned into the printed form.
        QCOMPARE(m.value(QStringLiteral("dateAnzahlung")), QStringLiteral("15.12.2026"));
        QCOMPARE(m.value(QStringLiteral("patName")), QStringLiteral("Muster"));
        QCOMPARE(m.value(QStringLiteral("patGeboren")), QStringLiteral("02.03.1965"));
        QCOMPARE(m.value(QStringLiteral("bemerkZeileZwei")), QStringLiteral("Bitte bald bezahlen"));
        // Tiers garant: the second copy flag stays off whatever the options say.
        QCOMPARE(m.value(QStringLiteral("kopie_2")), QStringLiteral("Nein"));
        // No provider row: the biller's numbers, not empty ones.
        QCOMPARE(m.value(QStringLiteral("eanLeist")), QStringLiteral("7601000000001"));
        QCOMPARE(m.value(QStringLiteral("zsrLeist")), QStringLiteral("Z123456"));
        QCOMPARE(m.value(QStringLiteral("arztLeistName")), QStringLiteral("Eva Arzt"));
        QCOMPARE(m.value(QStringLiteral("NIF_IV")), QStringLiteral("N99"));
        // Treatment begin and end are taken from the two inserted positions, 20261102 and
        // 20261105, and not from the order in which they were stored.
        QCOMPARE(r.positions.size(), 2);
        QCOMPARE(r.positions.first().pos_nr, QStringLiteral("00.0010"));
        QCOMPARE(m.value(QStringLiteral("behBeginn")), QStringLiteral("02.11.2026"));
        QCOMPARE(m.value(QStringLiteral("behEnde")), QStringLiteral("05.11.2026"));
        // Tiers garant without stored addressees (as the generator makes them): the patient.
        QCOMPARE(r.addresseeLines1, (QStringList{"Anna Muster", "Bernstrasse 1", "3000 Bern"}));
        // The two address blocks differ on purpose: the addressee has the first name in full, the
        // payer only its initial. Code that fills one block from the other would break one of
        // these checks.
        QCOMPARE(r.payerLines, (QStringList{"A. Muster", "Bernstrasse 1", "3000 Bern"}));
        // noStore is what keeps the archive as it is when the request is drawn: the count of
        // r_pdf_vesk below has to stay at the one row the invoice itself made.
        QVERIFY(r.reminder && r.noStore);

        const InvoiceWriteResult drawn = writeInvoiceDocuments(r, f.settings());
        QVERIFY2(drawn.ok, qPrintable(drawn.error));
        const PdfReadBack::Pdf pdf(drawn.documents.viewer);
        QVERIFY(pdf.isValid());
        // Only the first page is read here; the payment slip is on the last page and is checked
        // separately further down.
        const QString text = pdf.text(0);
        QVERIFY2(text.contains(QStringLiteral("Mahnung")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("7.00")));
        QVERIFY(text.contains(QStringLiteral("7601000000001")));
        QVERIFY(text.contains(QStringLiteral("Z123456")));
        QVERIFY(text.contains(QStringLiteral("00.0010")));
        QVERIFY(text.contains(QStringLiteral("Bitte bald bezahlen")));
        QVERIFY(drawn.documents.viewerCaption.contains(QStringLiteral("3. Mahnung Rechnung-Nr. 21")));
        // Nothing stored by the reminder.
        QCOMPARE(f.rowCount(QStringLiteral("r_pdf_vesk")), 1);

        // The reminder's slip pays the invoice: after the bank's customer number changed it
        // still carries the reference the invoice was sent with.
        InvoiceWriterSettings changed = f.settings();
        changed.customerIdentification = QStringLiteral("987654");
        // The same request r is drawn again with other settings. It was built before the change,
        // so the reference of the stored invoice can only come from the request; a reference made
        // anew from the settings would carry 987654.
        const InvoiceWriteResult again = writeInvoiceDocuments(r, changed);
        QVERIFY2(again.ok, qPrintable(again.error));
        QCOMPARE(again.documents.reference, stored.documents.reference);
        // In the coding line the reference stands between ">" and "+". Searching with both marks
        // makes sure that the whole reference matches and not a part of a longer number.
        QVERIFY(again.documents.esr.contains(QLatin1Char('>') + stored.documents.reference
                                             + QLatin1Char('+')));
        // After a change of bank the slip still pays to the participant the reference was made
        // for, and prints it as the account: a payment with it finds the invoice.
        changed.esrParticipant = QStringLiteral("01-99999-2");
        // The account number and the participant are changed together, since the slip prints the
        // one and codes the other. Changing only one would leave the old value in the settings and
        // could hide a mix-up.
        changed.accountNumber = QStringLiteral("01-99999-2");
        const InvoiceWriteResult moved = writeInvoiceDocuments(r, changed);
        QVERIFY2(moved.ok, qPrintable(moved.error));
        // The participant is kept in its coded form of nine digits: 01-1234-1 becomes 01, then
        // 1234 filled up to six digits as 001234, then the check digit 1, which gives 010012341.
        QCOMPARE(r.storedParticipant, QStringLiteral("010012341"));
        QVERIFY2(moved.documents.esr.endsWith(QStringLiteral("+ 010012341>")),
                 qPrintable(moved.documents.esr));
        QVERIFY(moved.documents.codingLine01.endsWith(QStringLiteral("+ 010012341>")));
        const PdfReadBack::Pdf movedPdf(moved.documents.viewer);
        // The slip is the last page of the viewer document. The printed form with dashes is
        // searched here, while the checks above looked at the coded form.
        const QString slipText = movedPdf.text(movedPdf.pages() - 1);
        QVERIFY2(slipText.contains(QStringLiteral("01-1234-1")), qPrintable(slipText));
        QVERIFY(!slipText.contains(QStringLiteral("01-99999-2")));
        // A new invoice is not made with a customer number holding a letter.
        changed.customerIdentification = QStringLiteral("98765A");
        // This request is a new invoice and would be stored if it were accepted. The unchanged row
        // count below therefore shows that the refusal comes before anything is written to
        // r_pdf_vesk.
        const InvoiceWriteResult refused
            = writeInvoiceDocuments(f.request(QStringLiteral("22")), changed);
        QVERIFY(!refused.ok);
        QVERIFY(refused.error.contains(QStringLiteral("Ziffern")));
        QCOMPARE(f.rowCount(QStringLiteral("r_pdf_vesk")), 1);
        // Nor with a participant number whose check digit is wrong; the reminder of an invoice
        // sent under its own former number still pays to that one.
        changed.customerIdentification = QStringLiteral("987654");
        // Differs from the number accepted above, 01-99999-2, only in its last digit, so nothing
        // but the check digit can be the cause of the refusal.
        changed.esrParticipant = QStringLiteral("01-99999-0");
        const InvoiceWriteResult mistyped
            = writeInvoiceDocuments(f.request(QStringLiteral("22")), changed);
        QVERIFY(!mistyped.ok);
        QVERIFY2(mistyped.error.contains(QStringLiteral("Prüfziffer")), qPrintable(mistyped.error));
        QCOMPARE(f.rowCount(QStringLiteral("r_pdf_vesk")), 1);
        // The request brings its stored participant along, so the mistyped one in the settings is
        // not used for it and must not block it.
        QVERIFY(writeInvoiceDocuments(r, changed).ok);
    }

    // The reminder goes to the party the invoice went to, with the invoice's own address
    // blocks: a guardian's invoice never names the insurer, neither as addressee nor as payer.
    // The options are stored as the dialog stores them: item numbers of its lists.
    void reminderGoesToTheInvoicesAddressee_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QStringList>("addressee");
        QTest::addColumn<QStringList>("copy");
        QTest::addColumn<QStringList>("payer");
        // The addressee block starts with the salutation and has the first name in full; the payer
        // block drops the salutation and shortens the first name. The box number is stored as a
        // bare 12 in gar_postf and gets the word "Postfach" when the block is built.
        const QStringList guardian{"Herr", "Hans Vormund", "Postfach 12", "Amtsweg 3", "3008 Bern"};
        const QStringList guardianPayer{"H. Vormund", "Postfach 12", "Amtsweg 3", "3008 Bern"};
        const QStringList insurer{"Krankenkasse Muster", "Kassenweg 5", "3001 Bern"};
        // As the expected blocks show, item 2 stands for the guardian and item 0 for the insurer
        // in all three lists, and item 3 of the payer list for no payer at all.
        QTest::newRow("guardian")
            << "adressat 1\tcI\t2\n£££\nadressat 2\tcI\t2\n£££\nzahlender\tcI\t2"
            << guardian << guardian << guardianPayer;
        // There is an options row here, but it holds only a remark. The defaults are what is
        // tested: without stored choices a patient with a guardian gives the guardian in all three
        // places.
        QTest::newRow("guardian, no stored options")
            << "bemerkung\tT\tx" << guardian << guardian << guardianPayer;
        QTest::newRow("insurer, copy to guardian")
            << "adressat 1\tcI\t0\n£££\nadressat 2\tcI\t2\n£££\nzahlender\tcI\t0"
            << insurer << guardian << insurer;
        // "adressat 2" is left out here while "adressat 1" is given, so a single missing choice
        // also falls back to the guardian. No payer means an empty list, not a list with an empty
        // line.
        QTest::newRow("no payer") << "adressat 1\tcI\t2\n£££\nzahlender\tcI\t3" << guardian
                                  << guardian << QStringList();
    }
    void reminderGoesToTheInvoicesAddressee()
    {
        QFETCH(QString, options);
        QFETCH(QStringList, addressee);
        QFETCH(QStringList, copy);
        QFETCH(QStringList, payer);
        InvoiceFixture f;
        QVERIFY(f.isValid());
        const InvoiceWriteResult stored
            = writeInvoiceDocuments(f.request(QStringLiteral("22")), f.settings());
        QVERIFY2(stored.ok, qPrintable(stored.error + stored.detail));
        PSQLiteDatabase *db = f.db();
        // The guardian is written into the invoice's own copy of the patient, selected by r_nr,
        // after the invoice was stored. gar_personJN = '1' is set along with the name and address
        // to mark that the patient has one.
        db->exec(QStringLiteral(
            "UPDATE r_patienten_1_vesk SET gar_personJN = '1', gar_anrede = 'Herr', "
            "gar_vorname = 'Hans', gar_name = 'Vormund', gar_postf = '12', "
            "gar_strasse = 'Amtsweg 3', gar_plz = '3008', gar_ort = 'Bern' WHERE r_nr = 22;"));
        QCOMPARE(db->lastError(), QString());
        db->exec(QStringLiteral("INSERT INTO r_opt_vesk (nr,opt) VALUES (22, ?);"), {options});
        const InvoiceWriteRequest r = Reminders::buildRequest(db, QStringLiteral("22"), 1,
                                                              QStringLiteral("D"), false);
        QCOMPARE(r.addresseeLines1, addressee);
        QCOMPARE(r.addresseeLines2, copy);
        QCOMPARE(r.payerLines, payer);
    }

    // An invoice paid in full (or more) gets no reminder (no slip of 0.00 reported as made); one
    // with a rest open still does, for the rest. The paid amount is the one saved, whatever the
    // list shows.
    void noReminderForPaidInvoice()
    {
        InvoiceFixture f;
        QVERIFY(f.isValid());
        const InvoiceWriteResult stored
            = writeInvoiceDocuments(f.request(QStringLiteral("24")), f.settings());
        QVERIFY2(stored.ok, qPrintable(stored.error + stored.detail));
        PSQLiteDatabase *db = f.db();
        // The row agrees with itself: (10.42 + 8.19) × 0.89 = 16.5629, stored as 16.56. The
        // amounts expected below do not come from this total but from what the invoice's slip
        // asked.
        db->exec(QStringLiteral("INSERT INTO r_rechpos_1_vesk (r_nr,k_nr,k_f_nr,datum,session,"
                                "pos_nr,anzahl,pos_text,preis,tpal,tptl,tpw,liste,total) VALUES "
                                "(24,1,1,'20261102',1,'00.0010','1','Konsultation, erste 5 Min.',"
                                "'','10.42','8.19','0.89','TarM','16.56');"));
        QCOMPARE(db->lastError(), QString());
        // What the invoice's slip asked.
        db->exec(QStringLiteral("SELECT esr FROM r_vesk WHERE nr = 24;"));
        // The amount is read back from the coding line of the stored invoice, in Rappen, so the
        // test does not depend on the fixture's prices. If the row or its coding line were
        // missing, the check for more than 0 would stop here instead of letting the cases below
        // run on a total of nothing.
        const qint64 asked = Platform::codingLineRappen(db->rows().value(0).value(0));
        QVERIFY(asked > 0);
        // Both texts have two decimals, the form in which paid amounts are stored: 5440 Rappen
        // would give "54.40", and "64.40" for the overpaid case.
        const QString total = QString::number(double(asked) / 100.0, 'f', 2);
        const QString more = QString::number(total.toDouble() + 10.0, 'f', 2);
        // A paid amount with a thousands mark is read as the payments list reads it.
        for (const QString &paid : {total, more, QStringLiteral("1'000.00"), QStringLiteral("1.00")}) {
            // Each round overwrites the paid amount of the one before, so the four cases are
            // independent of each other. The third one, 1'000.00, is refused only if the thousands
            // mark is understood: read as 1 it would leave a rest open and a reminder would be
            // drawn.
            db->exec(QStringLiteral("UPDATE r_vesk SET bezahlt_betrag = ?, bezahlt_datum = "
                                    "'20261201' WHERE nr = 24;"),
                     {paid});
            QCOMPARE(db->lastError(), QString());
            const InvoiceWriteRequest r = Reminders::buildRequest(db, QStringLiteral("24"), 1,
                                                                  QStringLiteral("D"), false);
            // buildRequest does not refuse a paid invoice; it still fills in the payment date. The
            // refusal comes from the writer, which is why drawn.ok is what the next check looks
            // at.
            QCOMPARE(r.invoiceData.value(QStringLiteral("dateAnzahlung")),
                     QStringLiteral("01.12.2026"));
            const InvoiceWriteResult drawn = writeInvoiceDocuments(r, f.settings());
            QCOMPARE(drawn.ok, paid == QLatin1String("1.00"));
            if (drawn.ok)
                QCOMPARE(drawn.documents.dueText,
                         QString::number(total.toDouble() - 1.0, 'f', 2));
            else
                QVERIFY2(drawn.error.contains(QStringLiteral("nichts mehr offen")),
                         qPrintable(drawn.error));
        }
    }

    // The paper reminder asks what the XML reminders (4.0 and 4.40) ask of the same stored
    // invoice: its slip's amount less the payments, to 5 Rappen, and none when that is nothing.
    void paperAndXmlAskTheSameDue_data()
    {
        QTest::addColumn<qint64>("left"); // Rappen of the invoice's due not paid
        QTest::addColumn<QString>("due"); // "" for no reminder
        // The rest is rounded to the nearest 5 Rappen before it is judged: 2 becomes 0 and gives
        // no reminder, 3 becomes 5 and gives one for 0.05. In the part-paid row 1237 goes down to
        // 1235, that is 12.35.
        QTest::newRow("paid exactly") << qint64(0) << QString();
        QTest::newRow("two Rappen left") << qint64(2) << QString();
        QTest::newRow("three Rappen left") << qint64(3) << QStringLiteral("0.05");
        QTest::newRow("five Rappen left") << qint64(5) << QStringLiteral("0.05");
        QTest::newRow("part paid") << qint64(1237) << QStringLiteral("12.35");
        // A negative rest means more was paid than asked, here by 10.00. It has to end like a rest
        // of nothing and not as a reminder for a negative amount.
        QTest::newRow("overpaid") << qint64(-1000) << QString();
    }
    void paperAndXmlAskTheSameDue()
    {
        QFETCH(qint64, left);
        QFETCH(QString, due);
        InvoiceFixture f;
        QVERIFY(f.isValid());
        const InvoiceWriteResult stored
            = writeInvoiceDocuments(f.request(QStringLiteral("24")), f.settings());
        QVERIFY2(stored.ok, qPrintable(stored.error + stored.detail));
        PSQLiteDatabase *db = f.db();
        db->exec(QStringLiteral("INSERT INTO r_rechpos_1_vesk (r_nr,k_nr,k_f_nr,datum,session,"
                                "pos_nr,anzahl,pos_text,preis,tpal,tptl,tpw,liste,total) VALUES "
                                "(24,1,1,'20261102',1,'00.0010','1','Konsultation, erste 5 Min.',"
                                "'','10.42','8.19','0.89','TarM','16.56');"));
        QCOMPARE(db->lastError(), QString());
        // Read before the payment is booked. The update below touches only the paid amount and its
        // date, so these three columns are still right when the XML rule uses them further down.
        db->exec(QStringLiteral("SELECT esr, anz_betrag, gesamt_betrag FROM r_vesk WHERE nr = 24;"));
        const QStringList row = db->rows().value(0);
        const qint64 asked = Platform::codingLineRappen(row.value(0));
        QVERIFY(asked > 0);
        // The payment is worked out from the rest wanted: whatever the slip asked, asked - left is
        // paid. With -1000 the payment is 10.00 above the amount asked.
        const QString paid = QString::number(double(asked - left) / 100.0, 'f', 2);
        db->exec(QStringLiteral("UPDATE r_vesk SET bezahlt_betrag = ?, bezahlt_datum = '20261201' "
                                "WHERE nr = 24;"),
                 {paid});
        QCOMPARE(db->lastError(), QString());

        // Paper.
        const InvoiceWriteRequest r = Reminders::buildRequest(db, QStringLiteral("24"), 1,
                                                              QStringLiteral("D"), false);
        const InvoiceWriteResult drawn = writeInvoiceDocuments(r, f.settings());
        // The paper way has two gates, the refusal read from the stored row and the writer's own
        // check. A reminder counts as made only when both let it through, as both are needed
        // before one is shown to the user.
        const QString refused = Reminders::refusal(db, QStringLiteral("24"));
        QCOMPARE(refused.isEmpty() && drawn.ok, !due.isEmpty());
        if (!due.isEmpty()) {
            // The coding line must ask the same as the printed amount: "01" followed by the due in
            // Rappen filled up to ten digits, so 12.35 gives 010000001235. Formatting the product
            // without decimals rounds it, so a value like 1234.9999 from the multiplication still
            // gives 1235.
            QCOMPARE(drawn.documents.dueText, due);
            QVERIFY(drawn.documents.codingLine01.startsWith(
                QStringLiteral("01") + QString::number(due.toDouble() * 100.0, 'f', 0).rightJustified(10, QLatin1Char('0'))));
        }

        // XML 4.0 and 4.40: the rule both read the stored row with.
        const Platform::ReminderState state = Platform::reminderStateOf(QString(), QString(), paid, row.value(2));
        const Platform::ReminderAmounts amounts = Platform::storedReminderAmounts(row.value(1), row.value(0), state);
        // The XML way has two gates as well: the state of the invoice must not refuse it, and the
        // due must not be nothing. The amounts are in Rappen and are compared with the paper's
        // text only after the division by 100.
        const bool xmlMade = Platform::reminderRefusal(QStringLiteral("24"), state).isEmpty()
                             && Platform::anythingDue(amounts.due);
        QCOMPARE(xmlMade, !due.isEmpty());
        if (xmlMade)
            QCOMPARE(QString::number(double(amounts.due) / 100.0, 'f', 2), due);
    }

    // A reminder speaks the language its invoice was written in, not that of the catalogue lists
    // chosen meanwhile.
    void reminderSpeaksTheInvoicesLanguage()
    {
        InvoiceFixture f;
        QVERIFY(f.isValid());
        TranslationEntry birth;
        // The list holds the French word first and the Italian one second; the German word is the
        // key of the entry. All three differ, so the text of a reminder shows which language was
        // used.
        birth.setFromList({QStringLiteral("Date de naissance"), QStringLiteral("Data di nascita")});
        billDictionary.insert(QStringLiteral("Geburtsdatum"), birth);
        InvoiceWriteRequest french = f.request(QStringLiteral("21"));
        french.language = QStringLiteral("F");
        QVERIFY(writeInvoiceDocuments(french, f.settings()).ok);
        QVERIFY(writeInvoiceDocuments(f.request(QStringLiteral("22")), f.settings()).ok);
        QCOMPARE(Reminders::invoiceLanguage(f.db(), QStringLiteral("21")), QStringLiteral("F"));
        QCOMPARE(Reminders::invoiceLanguage(f.db(), QStringLiteral("22")), QStringLiteral("D"));
        // Invoice 99 was not stored: without anything to read the language from, German is the
        // answer.
        QCOMPARE(Reminders::invoiceLanguage(f.db(), QStringLiteral("99")), QStringLiteral("D"));
        for (const char *nr : {"21", "22"}) {
            f.db()->exec(QStringLiteral("INSERT INTO r_rechpos_1_vesk (r_nr,k_nr,k_f_nr,datum,session,"
                                        "pos_nr,anzahl,pos_text,preis,tpal,tptl,tpw,liste,total) "
                                        "VALUES (?,1,1,'20261102',1,'00.0010','1','Konsultation',"
                                        "'','10.42','8.19','0.89','TarM','16.56');"),
                         {QString::fromLatin1(nr)});
            QCOMPARE(f.db()->lastError(), QString());
        }

        const QString savedFolder = tarmedListSettings.languageFolder;
        // The sink adds the first page of each reminder to this list through a reference, so the
        // order of the texts is the order of the calls below: 21, 22, 21, 22.
        QStringList texts;
        const InvoiceViewerSink previousViewer = setInvoiceViewerSink(
            [&texts](const QByteArray &pdf, const QString &) { texts << PdfReadBack::Pdf(pdf).text(0); });
        // The first reminder raised the level to 1: the second is made from a list showing it.
        QString shownLevel;
        // Neither list folder is French, so the French text of invoice 21 can come only from the
        // invoice. The Italian round does the same for invoice 22, which has to stay German.
        for (const QString &lists : {QStringLiteral("deutsch/"), QStringLiteral("italiano/")}) {
            tarmedListSettings.languageFolder = lists;
            QVERIFY(makeReminders(QStringLiteral("21"), 1, shownLevel));
            QVERIFY(makeReminders(QStringLiteral("22"), 1, shownLevel));
            // Without this the second round would be refused, since makeReminders compares the
            // level shown in the list with the stored one. Reminder 1 is then made again from a
            // list that shows 1, which is allowed.
            shownLevel = QStringLiteral("1");
        }
        setInvoiceViewerSink(previousViewer);
        tarmedListSettings.languageFolder = savedFolder;
        billDictionary.remove(QStringLiteral("Geburtsdatum"));
        QCOMPARE(texts.size(), 4);
        // Even places hold invoice 21 and odd ones invoice 22, one pair for each list folder.
        for (int i = 0; i < 4; i += 2) {
            QVERIFY2(texts.at(i).contains(QStringLiteral("Date de naissance")), qPrintable(texts.at(i)));
            QVERIFY2(texts.at(i + 1).contains(QStringLiteral("Geburtsdatum")), qPrintable(texts.at(i + 1)));
        }
    }

    // A cancelled invoice, one saved as paid and one not stored get no reminder: the user reads
    // why, naming the invoice, and nothing is shown.
    void noReminderForCancelledOrPaid()
    {
        InvoiceFixture f;
        QVERIFY(f.isValid());
        const InvoiceWriteResult stored
            = writeInvoiceDocuments(f.request(QStringLiteral("25")), f.settings());
        QVERIFY2(stored.ok, qPrintable(stored.error + stored.detail));
        PSQLiteDatabase *db = f.db();
        db->exec(QStringLiteral("INSERT INTO r_rechpos_1_vesk (r_nr,k_nr,k_f_nr,datum,session,"
                                "pos_nr,anzahl,pos_text,preis,tpal,tptl,tpw,liste,total) VALUES "
                                "(25,1,1,'20261102',1,'00.0010','1','Konsultation, erste 5 Min.',"
                                "'','10.42','8.19','0.89','TarM','16.56');"));
        QCOMPARE(db->lastError(), QString());
        // The invoice can be reminded before the cases start, so each refusal below is caused by
        // the statement of its case and not by the way the invoice was stored.
        QCOMPARE(Reminders::refusal(db, QStringLiteral("25")), QString());
        // The order matters, because the cases work on the same row one after the other. Each
        // statement takes back what the one before it set (storno, then bezahlt_ok, then the
        // negative amount), so that only one reason applies at a time; the deletion has to be
        // last. The quotation marks around the amount are expected as &quot; because the notice
        // text is HTML.
        const QList<QPair<QString, QString>> cases
            = {{QStringLiteral("UPDATE r_vesk SET storno = '1' WHERE nr = 25;"),
                QStringLiteral("Rechnung Nr. 25 ist storniert")},
               {QStringLiteral("UPDATE r_vesk SET storno = '', bezahlt_ok = '1' WHERE nr = 25;"),
                QStringLiteral("Rechnung Nr. 25 ist als bezahlt gespeichert")},
               // A paid amount typed by hand: negative, or no number.
               {QStringLiteral("UPDATE r_vesk SET bezahlt_ok = '', bezahlt_betrag = '-10.00' "
                               "WHERE nr = 25;"),
                QStringLiteral("Rechnung Nr 25 ist der bezahlte Betrag negativ")},
               {QStringLiteral("UPDATE r_vesk SET bezahlt_betrag = '1.000,00' WHERE nr = 25;"),
                QStringLiteral("Rechnung Nr 25 ist der bezahlte Betrag &quot;1.000,00&quot; keine Zahl")},
               {QStringLiteral("DELETE FROM r_vesk WHERE nr = 25;"),
                QStringLiteral("Rechnung Nr. 25 ist nicht gespeichert")}};
        for (const auto &c : cases) {
            db->exec(c.first);
            QCOMPARE(db->lastError(), QString());
            QList<Messages::Notice> notices;
            int shown = 0;
            const Messages::Sink previousSink
                = Messages::setSink([&notices](const Messages::Notice &n) { notices << n; });
            const InvoiceViewerSink previousViewer = setInvoiceViewerSink(
                [&shown](const QByteArray &, const QString &) { ++shown; });
            // The result is kept and both sinks are put back before anything is checked. A failing
            // QVERIFY or QCOMPARE leaves the slot at once, and the sinks would then still point to
            // notices and shown, which are gone by that time.
            const bool ok = makeReminders(QStringLiteral("25"), 1, QString());
            Messages::setSink(previousSink);
            setInvoiceViewerSink(previousViewer);
            QVERIFY(!ok);
            QCOMPARE(shown, 0);
            // Exactly one notice: the user reads the reason once, without a second general message
            // after it.
            QCOMPARE(notices.size(), 1);
            QVERIFY2(notices.first().text.contains(c.second), qPrintable(notices.first().text));
        }
    }

    // The paper reminder the menu makes pays the invoice after a change of bank: its slip
    // carries the reference and participant the invoice was sent with, not the new ones.
    void menuReminderKeepsTheInvoicesReference()
    {
        InvoiceFixture f;
        QVERIFY(f.isValid());
        const InvoiceWriteResult stored
            = writeInvoiceDocuments(f.request(QStringLiteral("26")), f.settings());
        QVERIFY2(stored.ok, qPrintable(stored.error + stored.detail));
        f.db()->exec(QStringLiteral("INSERT INTO r_rechpos_1_vesk (r_nr,k_nr,k_f_nr,datum,session,"
                                    "pos_nr,anzahl,pos_text,preis,tpal,tptl,tpw,liste,total) VALUES "
                                    "(26,1,1,'20261102',1,'00.0010','1','Konsultation',"
                                    "'','10.42','8.19','0.89','TarM','16.56');"));
        QCOMPARE(f.db()->lastError(), QString());
        // makeReminders takes no writer settings, so a change of bank can be played only through
        // these global values. They are copied whole and put back right after the call.
        const SlipLayout savedSlip = slipLayout;
        const BankAccount savedBank = bankAccount;
        // The coded form of the account number set below: 01-162-8 becomes 01, 000162 and 8.
        // Keeping the two consistent makes the new bank a valid choice that the slip could have
        // used.
        slipLayout.esrParticipant = QStringLiteral("010001628");
        slipLayout.trustCentre = QStringLiteral("04");
        bankAccount.accountNumber = QStringLiteral("01-162-8");
        bankAccount.customerNumber = QStringLiteral("654321");
        QByteArray shownPdf;
        const Messages::Sink previousSink = Messages::setSink([](const Messages::Notice &) {});
        const InvoiceViewerSink previousViewer = setInvoiceViewerSink(
            [&shownPdf](const QByteArray &pdf, const QString &) { shownPdf = pdf; });
        const bool ok = makeReminders(QStringLiteral("26"), 1, QString());
        Messages::setSink(previousSink);
        setInvoiceViewerSink(previousViewer);
        slipLayout = savedSlip;
        bankAccount = savedBank;
        // Checked only after the sinks and the bank data are back in place, so a failure here does
        // not carry the changed bank over to other tests.
        QVERIFY(ok);
        const PdfReadBack::Pdf pdf(shownPdf);
        QVERIFY(pdf.isValid());
        const QString slipText = pdf.text(pdf.pages() - 1);
        QVERIFY2(slipText.contains(QStringLiteral("01-1234-1")), qPrintable(slipText));
        QVERIFY2(!slipText.contains(QStringLiteral("01-162-8")), qPrintable(slipText));
        // The extracted text can have blanks within the coding line, for instance after the "+".
        // With all of them removed, the reference and the participant can be searched as one
        // piece, which also shows that they stand together on the same line.
        QString digits = slipText;
        digits.remove(QLatin1Char(' '));
        QVERIFY2(digits.contains(stored.documents.reference + QStringLiteral("+010012341>")), qPrintable(slipText));
        QVERIFY(!digits.contains(QStringLiteral("010001628>")));
    }

    // A reminder the writer refuses (more paid than owed) is not shown silently: the user reads
    // the writer's reason and the call reports failure.
    void refusedReminderIsReported()
    {
        InvoiceFixture f;
        QVERIFY(f.isValid());
        const InvoiceWriteResult stored
            = writeInvoiceDocuments(f.request(QStringLiteral("23")), f.settings());
        QVERIFY2(stored.ok, qPrintable(stored.error + stored.detail));
        QList<Messages::Notice> notices;
        int shown = 0;
        const Messages::Sink previousSink
            = Messages::setSink([&notices](const Messages::Notice &n) { notices << n; });
        const InvoiceViewerSink previousViewer
            = setInvoiceViewerSink([&shown](const QByteArray &, const QString &) { ++shown; });
        // Far more than the invoice asks, so nothing is left open. The amount is a positive,
        // readable number, so the reasons for hand-typed amounts tested in
        // noReminderForCancelledOrPaid do not apply.
        f.db()->exec(QStringLiteral("UPDATE r_vesk SET bezahlt_betrag = '100000.00' WHERE nr = 23;"));
        QCOMPARE(f.db()->lastError(), QString());
        // No level is shown and none has been stored, so the comparison of levels lets this call
        // through and the payment is what stops it. The level read at the end has its zeros
        // removed, so an empty level and a stored 0 both count as not raised.
        const bool ok = makeReminders(QStringLiteral("23"), 1, QString());
        Messages::setSink(previousSink);
        setInvoiceViewerSink(previousViewer);
        QVERIFY(!ok);
        QCOMPARE(shown, 0);
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().text.contains(
                     QStringLiteral("Mahnung zur Rechnung Nr. 23 konnte nicht erstellt werden")),
                 qPrintable(notices.first().text));
        // The writer's own reason follows.
        QVERIFY2(notices.first().text.count(QStringLiteral("<br>")) >= 1,
                 qPrintable(notices.first().text));
        // A reminder not made raises no level.
        QCOMPARE(f.db()->firstRow(QStringLiteral("SELECT COALESCE(TRIM(mahnung),'') FROM r_vesk "
                                                 "WHERE nr = 23;"))
                     .value(0)
                     .replace(QLatin1Char('0'), QString()),
                 QString());
    }

    // The reminder reads the level in its own write transaction: a level stored otherwise than
    // the list showed it (a reminder made elsewhere since raised it) refuses the reminder, naming
    // the invoice and both levels; a reminder made raises the stored level to its number, so
    // that a second list showing the old level cannot issue it again.
    void reminderReadsAndRaisesTheLevel()
    {
        InvoiceFixture f;
        QVERIFY(f.isValid());
        const InvoiceWriteResult stored
            = writeInvoiceDocuments(f.request(QStringLiteral("27")), f.settings());
        QVERIFY2(stored.ok, qPrintable(stored.error + stored.detail));
        PSQLiteDatabase *db = f.db();
        db->exec(QStringLiteral("INSERT INTO r_rechpos_1_vesk (r_nr,k_nr,k_f_nr,datum,session,"
                                "pos_nr,anzahl,pos_text,preis,tpal,tptl,tpw,liste,total) VALUES "
                                "(27,1,1,'20261102',1,'00.0010','1','Konsultation',"
                                "'','10.42','8.19','0.89','TarM','16.56');"));
        QCOMPARE(db->lastError(), QString());
        // Reads the stored level anew on each call. NULL and blanks come back as an empty text, so
        // a level never set can be compared with "".
        auto level = [db] {
            return db->firstRow(QStringLiteral("SELECT COALESCE(TRIM(mahnung),'') FROM r_vesk "
                                               "WHERE nr = 27;"))
                .value(0);
        };
        struct Step
        {
            // number is the reminder asked for and shown is the level the list displayed.
            // storedAfter is the level expected after the step; where the reminder is refused it
            // is also the level found stored, as a refusal changes nothing.
            int number;
            QString shown;
            bool made;
            QString storedAfter;
        };
        // Two lists showed no level; the first makes reminder 1, the second is refused. Then
        // the level typed in the list (2) and saved is reminded as shown.
        const QList<Step> steps = {{1, QString(), true, QStringLiteral("1")},
                                   {1, QString(), false, QStringLiteral("1")},
                                   {1, QStringLiteral("0"), false, QStringLiteral("1")},
                                   {2, QStringLiteral("2"), false, QStringLiteral("1")},
                                   {1, QStringLiteral("1"), true, QStringLiteral("1")}};
        // The steps share one invoice, so each starts from the level the one before left. Step 1
        // raises it from nothing to 1; steps 2 to 4 are refused because "", "0" and "2" do not
        // match the stored 1; step 5 shows 1 and is made, and the level stays at 1.
        for (const Step &step : steps) {
            QList<Messages::Notice> notices;
            int shown = 0;
            const Messages::Sink previousSink
                = Messages::setSink([&notices](const Messages::Notice &n) { notices << n; });
            const InvoiceViewerSink previousViewer = setInvoiceViewerSink(
                [&shown](const QByteArray &, const QString &) { ++shown; });
            const bool ok = makeReminders(QStringLiteral("27"), step.number, step.shown);
            Messages::setSink(previousSink);
            setInvoiceViewerSink(previousViewer);
            // Names the failing step in the test output, as all steps run in the same loop.
            const QString what = QStringLiteral("reminder %1, list showed \"%2\"")
                                     .arg(step.number)
                                     .arg(step.shown);
            QVERIFY2(ok == step.made, qPrintable(what));
            QCOMPARE(shown, step.made ? 1 : 0);
            QCOMPARE(level(), step.storedAfter);
            if (!step.made) {
                QCOMPARE(notices.size(), 1);
                // A shown level of "0" means no level and is reported as an empty one. The stored
                // level comes first in the message, the one from the list second.
                const QString expected
                    = QStringLiteral("Mahnstufe der Rechnung Nr. 27 wurde geändert")
                      + QStringLiteral(", seit die Liste angezeigt wurde (gespeichert: &quot;%1&quot;, "
                                       "in der Liste: &quot;%2&quot;)")
                            .arg(step.storedAfter,
                                 step.shown == QLatin1String("0") ? QString() : step.shown);
                QVERIFY2(notices.first().text.contains(expected), qPrintable(notices.first().text));
            }
        }
        // Here 2 is both stored and shown, unlike in step 4, where the list showed 2 but 1 was
        // stored. The reminder is made, and the level stays at its number 2 instead of being
        // counted up to 3.
        db->exec(QStringLiteral("UPDATE r_vesk SET mahnung = '2' WHERE nr = 27;"));
        const Messages::Sink previousSink = Messages::setSink([](const Messages::Notice &) {});
        const InvoiceViewerSink previousViewer
            = setInvoiceViewerSink([](const QByteArray &, const QString &) {});
        QVERIFY(makeReminders(QStringLiteral("27"), 2, QStringLiteral("2")));
        Messages::setSink(previousSink);
        setInvoiceViewerSink(previousViewer);
        QCOMPARE(level(), QStringLiteral("2"));
    }
};

// The test class is defined in a source file, so the moc output included after this line is
// needed: it holds the meta-object through which Qt Test finds the private slots and their data
// slots.
VESK_TEST(TestReminders)
#include "tst_reminders.moc"
