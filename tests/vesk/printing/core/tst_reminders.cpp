// Reminders: the invoice data rebuilt from the archive of a stored invoice, and the reminder as
// the writer draws it, read back with poppler.
#include "invoicefixture.h"
#include "mainsettings.h"
#include "pdfreadback.h"
#include "reminders.h"

#include "testregistry.h"

#include <QtTest>

class TestReminders : public QObject
{
    Q_OBJECT

private slots:
    void displayNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("30 characters: initial") << "Dr. med. X" << "Annalena" << "Zimmermann"
                                               << "Dr. med. X A. Zimmermann";
        QTest::newRow("27 characters: in full") << "Dr. med." << "Annalena" << "Zimmerman"
                                               << "Dr. med. Annalena Zimmerman";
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

    void reminderOfAStoredInvoice()
    {
        InvoiceFixture f;
        QVERIFY(f.isValid());
        invoiceTitles = QStringList{"Arztrechnung", "Rückforderungsbeleg", "Arztrechnung",
                                    "Arztrechnung", "M", "M"};
        // The biller is also the provider: the writer stores no provider row.
        const InvoiceWriteResult stored = writeInvoiceDocuments(f.request(QStringLiteral("21")), f.settings());
        QVERIFY2(stored.ok, qPrintable(stored.error + stored.detail));
        QCOMPARE(f.rowCount(QStringLiteral("r_therapeuten_1_vesk"), QStringLiteral("tel2P = 'Leistungserbringer'")), 0);
        PSQLiteDatabase *db = f.db();
        db->exec(QStringLiteral("UPDATE r_vesk SET anz_betrag = '2', anz_datum = '01.12.2026' WHERE nr = 21;"));
        db->exec(QStringLiteral("INSERT INTO r_rechpos_1_vesk (r_nr,k_nr,k_f_nr,datum,session,pos_nr,anzahl,"
                                "pos_text,preis,tpal,tptl,tpw,liste,total) VALUES "
                                "(21,1,1,'20261105',1,'00.0020','1','Konsultation, jede weitere 5 Min.','',"
                                "'10.42','8.19','0.89','TarM','16.56'),"
                                "(21,1,1,'20261102',1,'00.0010','1','Konsultation, erste 5 Min.','',"
                                "'10.42','8.19','0.89','TarM','16.56');"));
        QCOMPARE(db->lastError(), QString());
        db->exec(QStringLiteral("INSERT INTO r_opt_vesk (nr,opt) VALUES (21, ?);"),
                 {QStringLiteral("bemerkung\t0\tBitte bald bezahlen\n£££\nkopie 2\t0\tJa")});

        const InvoiceWriteRequest r = Reminders::buildRequest(db, QStringLiteral("21"), 3,
                                                              QStringLiteral("5.00"),
                                                              QStringLiteral("15.12.2026"),
                                                              QStringLiteral("D"), false);
        const QMap<QString, QString> &m = r.invoiceData;
        QCOMPARE(m.value(QStringLiteral("titelErsteRechMi")), QStringLiteral("3. Mahnung"));
        QCOMPARE(m.value(QStringLiteral("titelZweiteRechMi")), QStringLiteral("3. Mahnung"));
        QCOMPARE(m.value(QStringLiteral("anzahlung")), QStringLiteral("7.00"));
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
        QCOMPARE(r.positions.size(), 2);
        QCOMPARE(r.positions.first().pos_nr, QStringLiteral("00.0010"));
        QCOMPARE(m.value(QStringLiteral("behBeginn")), QStringLiteral("02.11.2026"));
        QCOMPARE(m.value(QStringLiteral("behEnde")), QStringLiteral("05.11.2026"));
        QCOMPARE(r.addresseeLines1.first(), QStringLiteral("Krankenkasse Muster"));
        QVERIFY(r.reminder && r.noStore);

        const InvoiceWriteResult drawn = writeInvoiceDocuments(r, f.settings());
        QVERIFY2(drawn.ok, qPrintable(drawn.error));
        const PdfReadBack::Pdf pdf(drawn.documents.viewer);
        QVERIFY(pdf.isValid());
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
    }
};

VESK_TEST(TestReminders)
#include "tst_reminders.moc"
