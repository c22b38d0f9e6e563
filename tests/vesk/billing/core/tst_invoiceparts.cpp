// The parts of an invoice: address blocks, therapist names, grid selection and the data record.
#include "billingfixture.h"
#include "invoiceaddresses.h"
#include "invoicegrid.h"
#include "invoicerecord.h"
#include "invoicetherapists.h"
#include "programfolder.h"
#include "servicegrid.h"

#include "testregistry.h"
#include "testsupport.h"

#include <QtTest>

// Checks the pieces an invoice is put together from: address lines for recipient and payer,
// therapist names and roles, the choice of service rows, the data record and its timestamp. The
// tests that need a database each make their own BillingFixture, alter its rows by SQL and compare
// what the function under test reads back; name formatting and row selection work on plain strings
// alone. A slot ending in _data fills the table from which Qt Test runs the slot of the same name
// once per row. The record test joins the pieces, passing resolved therapists and a fixed time
// into the record builder.
class TestInvoiceParts : public QObject
{
    Q_OBJECT

private slots:
    void addressBlocks_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<bool>("postBoxOn");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("payer");
        // The address has the salutation line and the full first name; the payer form drops the
        // salutation and cuts "Hans" to "H.".
        QTest::newRow("patient") << "Patient" << true << "Herr|Dr. Hans Meier|Weg 1|8000 Zürich"
                                 << "Dr. H. Meier|Weg 1|8000 Zürich";
        // The post box is stored as the bare "12"; the setting puts "Postfach" before it. The
        // insurer's payer lines leave out both post box and street.
        QTest::newRow("insurer, three name lines") << "Versicherung" << true
            << "Kasse|Abt. Leistungen|Region Ost|Postfach 12|Kassenweg 5|3001 Bern" << "Kasse|Abt. Leistungen|Region Ost|3001 Bern";
        QTest::newRow("post box setting off") << "Versicherung" << false
            << "Kasse|Abt. Leistungen|Region Ost|12|Kassenweg 5|3001 Bern" << "Kasse|Abt. Leistungen|Region Ost|3001 Bern";
        // The guardian's post box already has its wording, so "Case postale 7" stays as stored
        // even with the setting on. Unlike the insurer's, it also stays in the payer lines.
        QTest::newRow("guardian institution") << "Vormund" << true << "Heim Sonne|Case postale 7|4000 Basel"
                                              << "Heim Sonne|Case postale 7|4000 Basel";
        QTest::newRow("nobody") << "Kein" << true << "" << "";
    }
    void addressBlocks()
    {
        QFETCH(QString, who);
        QFETCH(bool, postBoxOn);
        QFETCH(QString, address);
        QFETCH(QString, payer);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.exec("UPDATE patienten_1_vesk SET anrede='Herr', titel='Dr.', vorname='Hans', name='Meier', "
                       "postf='', strasse='Weg 1', plz='8000', ort='Zürich', gar_personJN='0', gar_bez='Heim Sonne', "
                       "gar_postf='Case postale 7', gar_plz='4000', gar_ort='Basel', zahl_ean='7601003900001';"));
        // Two insurers share the EAN: the case's number decides.
        QVERIFY(f.exec("INSERT INTO zahler_2_vesk (nr,ean,firma_bez) VALUES (33001,'7601003900001','Falsche Kasse');"));
        // Only 33000 gets these names, so a lookup by the shared EAN that hit 33001 would show up
        // as "Falsche Kasse". Street and place are not set here: they come from the fixture.
        QVERIFY(f.exec("UPDATE zahler_2_vesk SET firma_bez='Kasse', firma_abt='Abt. Leistungen', firma_div='Region Ost', "
                       "postf='12' WHERE nr = 33000;"));
        const InvoiceAddressSource s = InvoiceAddressSource::read(f.db(), "1", "1", postBoxOn);
        QCOMPARE(s.addressLines(who).join('|'), address);
        QCOMPARE(s.payerLines(who).join('|'), payer);
    }

    // A patient without a first name (a firm) is named without a stray initial on the slip.
    void payerWithoutFirstName()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(
            f.exec("UPDATE patienten_1_vesk SET anrede='', titel='', vorname='', name='Firma AG', "
                   "postf='', strasse='Weg 1', plz='8000', ort='Zürich';"));
        const InvoiceAddressSource s = InvoiceAddressSource::read(f.db(), "1", "1", true);
        // With title and first name both empty the name line is the bare "Firma AG", without a
        // leading blank, and the empty post box adds no line.
        QCOMPARE(s.payerLines("Patient").join('|'), QString("Firma AG|Weg 1|8000 Zürich"));
    }

    void therapistNames_data()
    {
        QTest::addColumn<QString>("titel");
        QTest::addColumn<QString>("vorname");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("shown");
        // The full form has 34 characters, over the limit of 29, so the first name is cut to one
        // initial: "H.", not "H.-P.".
        QTest::newRow("too long") << "Dr. med." << "Hans-Peter" << "Brunner-Keller" << 29 << "Dr. med. H. Brunner-Keller";
        QTest::newRow("first name") << "" << "Anna" << "Brunner" << 27 << "Anna Brunner";
        // A first name of one blank counts as none. The result has 36 characters against a limit
        // of 27: a surname is never truncated to fit, so callers can get more than the limit.
        QTest::newRow("title only, no limit") << "Dr." << " " << "Brunner-Keller-Sommerhalder-Wyss" << 27
                                              << "Dr. Brunner-Keller-Sommerhalder-Wyss";
        // This row and the next use the same name of 28 characters on either side of the limit: 27
        // shortens it, 29 leaves it whole.
        QTest::newRow("28 characters, limit 27") << "Dr." << "Hans" << "Muster-Beispielmann" << 27 << "Dr. H. Muster-Beispielmann";
        QTest::newRow("28 characters, limit 29") << "Dr." << "Hans" << "Muster-Beispielmann" << 29 << "Dr. Hans Muster-Beispielmann";
    }
    void therapistNames()
    {
        QFETCH(QString, titel);
        QFETCH(QString, vorname);
        QFETCH(QString, name);
        QFETCH(int, limit);
        QFETCH(QString, shown);
        QCOMPARE(therapistDisplayName(titel, vorname, name, limit), shown);
    }

    // A configured biller without a row falls back to therapist 1 when making an invoice, not in
    // the preview; unset roles copy the biller.
    void therapistFallBack()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        // WriteOnly truncates the file, so these two keys are all the settings there are and the
        // other roles count as unset.
        QFile ini(veskIniPath());
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Therapeut]\nchefNr=9\nchefNrLeCopy=1\n");
        // Closing writes out the buffered text; resolve() could otherwise read an incomplete file.
        ini.close();
        const QMap<QString, QString> making = InvoiceTherapists::resolve(f.db(), true);
        QCOMPARE(making.value("chef"), QStringLiteral("1"));
        // The unset role copies the biller after the fall-back, hence 1 and not the configured 9.
        QCOMPARE(making.value("chefLeist"), QStringLiteral("1"));
        QCOMPARE(making.value("arztLeistName"), QStringLiteral("Dr. med. Hans Beispiel"));
        QCOMPARE(making.value("arztEZName"), QStringLiteral("Dr. med. Hans Beispiel"));
        const QMap<QString, QString> preview = InvoiceTherapists::resolve(f.db(), false);
        QCOMPARE(preview.value("chef"), QStringLiteral("9"));
        QCOMPARE(preview.value("arztName"), QString());
        // This role has its own entry in the ini, so it keeps therapist 1 while the biller stays
        // at the unknown 9.
        QCOMPARE(preview.value("chefLeistCopy"), QStringLiteral("1"));
        QCOMPARE(preview.value("arztLeistCopyName"), QStringLiteral("Dr. med. Hans Beispiel"));
    }

    void selection()
    {
        QList<QStringList> rows;
        // Builds a full-width row, since cells are addressed by column index; the tariff list is
        // filled so that only mark, date and total decide.
        const auto row = [](const QString &mark, const QString &date, const QString &total) {
            QStringList r;
            for (int i = 0; i < ServiceColumn::Count; ++i)
                r << QString();
            r[ServiceColumn::Invoice] = mark;
            r[ServiceColumn::Date] = date;
            r[ServiceColumn::Total] = total;
            r[ServiceColumn::List] = QStringLiteral("Talt");
            return r;
        };
        // By index: 0 and 4 are free and billable, 1 carries a V, 2 has no total, 3 already
        // belongs to invoice 7.
        rows << row("", "01.03.2024", "10.00") << row("V", "15.02.2024", "5.00") << row("", "31.03.2024", "")
             << row("7", "10.03.2024", "3.00") << row("", "20.03.2024", "1.00");
        // The period spans the V row and the row without a total too, and goes by calendar: as
        // text, "01.03.2024" would come before "15.02.2024".
        const InvoiceGrid::Period p = InvoiceGrid::period(rows, false);
        QCOMPARE(p.from, QStringLiteral("15.02.2024"));
        QCOMPARE(p.to, QStringLiteral("31.03.2024"));
        const InvoiceGrid::Methods m = InvoiceGrid::selectionMethods(1, false, true);
        QCOMPARE(m.items, (QStringList{"Markierte Position", "Zeitperiode", "Mit V gesetzte Pos."}));
        // An index into items: "Zeitperiode" is preselected although the marked row is offered
        // first.
        QCOMPARE(m.initial, 1);
        QCOMPARE(InvoiceGrid::selectionMethods(3, true, true).items, QStringList{"Alle Positionen"});

        QList<int> marked = InvoiceGrid::markedList(rows, {0, 2, 3}, false);
        // Row 2 drops out for its missing total; row 3 stays, although it bears an invoice number.
        QCOMPARE(marked, (QList<int>{0, 3}));
        // A row without a tariff list bills nothing: it is never taken.
        QStringList noList = rows.at(0);
        noList[ServiceColumn::List].clear();
        QVERIFY(!InvoiceGrid::isComplete(noList));
        QList<QStringList> byPeriod = rows;
        // marked is overwritten with the rows taken. Row 0 lies on the first day and counts, row 1
        // is too early, row 2 has no total, and row 3 keeps its 7, which leaves 0 and 4.
        InvoiceGrid::applySelection(byPeriod, marked, "Zeitperiode", "20240301", "20240331", "9", false, false);
        QCOMPARE(marked, (QList<int>{0, 4}));
        QCOMPARE(byPeriod.at(1).at(ServiceColumn::Invoice), QString()); // its V is cleared
        QCOMPARE(byPeriod.at(4).at(ServiceColumn::Invoice), QStringLiteral("9"));
        QCOMPARE(byPeriod.at(3).at(ServiceColumn::Invoice), QStringLiteral("7"));

        QList<QStringList> byV = rows;
        InvoiceGrid::applySelection(byV, marked, "Mit V gesetzte Pos.", "", "", "V", false, true);
        QCOMPARE(marked, QList<int>{1});
        QCOMPARE(byV, rows); // the preview leaves its V
        // Two days apart, but across New Year: the calendar year counts, not the distance.
        QVERIFY(!InvoiceGrid::sameYear({row("", "31.12.2014", "1"), row("", "02.01.2015", "1")}, {0, 1}));
    }

    void record()
    {
        // The stamp is the local time's: the practice's zone, whatever the machine runs in.
        const TestSupport::TimeZoneForTest zurich("Europe/Zurich");
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.exec("UPDATE patienten_1_vesk SET aufg_titel='Dr. med.', aufg_vorname='Anna', aufg_name='Brunner', "
                       "gesetz_datum='20240115', zahl_gesetz='5';"));
        InvoiceRecordInput in;
        in.patientNr = in.caseNr = QStringLiteral("1");
        in.number = QStringLiteral("7");
        in.time.dateTime = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
        in.time.text = QStringLiteral("01.01.2024 00:00:00.0");
        in.therapists = InvoiceTherapists::resolve(f.db(), true);
        in.choices.fallDatum = QStringLiteral("20240115");
        const QMap<QString, QString> m = buildInvoiceRecord(f.db(), in);
        // Pins the number of fields: adding or removing one in the record means changing this
        // count.
        QCOMPARE(m.size(), 94);
        QCOMPARE(m.value("patGeboren"), QStringLiteral("02.03.1965"));
        QCOMPARE(m.value("patSex"), QStringLiteral("F"));
        // The referring doctor's first name is always an initial here, though "Dr. med. Anna
        // Brunner" has just 21 characters.
        QCOMPARE(m.value("patAuftragName"), QStringLiteral("Dr. med. A. Brunner"));
        QCOMPARE(m.value("patGesetzTyp"), QString());
        QCOMPARE(m.value("fallDatum"), QStringLiteral("15.01.2024"));
        QCOMPARE(m.value("reTyp"), QStringLiteral("101"));
        QCOMPARE(m.value("arztName"), QStringLiteral("Dr. med. Hans Beispiel"));
        QCOMPARE(m.value("chefEZ"), QStringLiteral("1"));
        // Europe/Zurich is one hour ahead of UTC in winter.
        QCOMPARE(m.value("timeStamp"), QString::number(QDateTime(QDate(2023, 12, 31), QTime(23, 0), Qt::UTC).toSecsSinceEpoch()));
        // A gender never recorded (a person list imported without salutation) is not guessed.
        for (const char *code : {"", "0"}) {
            QVERIFY(f.exec(QStringLiteral("UPDATE patienten_1_vesk SET geschlecht='%1';").arg(QLatin1String(code))));
            QCOMPARE(buildInvoiceRecord(f.db(), in).value("patSex"), QStringLiteral("?"));
        }
    }

    // A stored invoice with the same timestamp moves the new one on by a second.
    void uniqueTimestamp()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        const QDateTime fixed(QDate(2026, 11, 2), QTime(10, 0, 0, 42));
        QVERIFY(f.exec("INSERT INTO r_vesk (nr,datum_uhr) VALUES (1,'02.11.2026 10:00:00.42');"));
        QVERIFY(f.exec("INSERT INTO r_vesk (nr,datum_uhr) VALUES (2,'02.11.2026 10:00:01.42');"));
        // The clock is passed in, so the result is repeatable. The requested 01.11. lies before
        // the clock's day and gives way to 02.11.; seconds 00 and 01 are taken, so the search goes
        // on to 02.
        const InvoiceTime t = InvoiceTime::fix(f.db(), QStringLiteral("01.11.2026"), [&] { return fixed; });
        QCOMPARE(t.text, QStringLiteral("02.11.2026 10:00:02.42"));
        // A date after the clock's day is kept and gets the clock's time of day; nothing is stored
        // for it, so no second is added.
        const InvoiceTime later = InvoiceTime::fix(f.db(), QStringLiteral("15.01.2027"), [&] { return fixed; });
        QCOMPARE(later.text, QStringLiteral("15.01.2027 10:00:00.42"));
    }
};

VESK_TEST(TestInvoiceParts)
#include "tst_invoiceparts.moc"
