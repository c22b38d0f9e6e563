// The check of an invoice's data: a complete invoice passes; each missing mandatory item fails
// with its line; a patient named "Fehler" passes; the next invoice number and the age warning.
#include "invoicecheck.h"
#include "mainsettings.h"
#include "practiceglobals.h"
#include "samplefolder.h"
#include "testregistry.h"
#include "validationreport.h"

#include <QtTest>

using Values = QMap<QString, QString>;
// Runs the invoice check against a small practice database and compares its result and its German
// report text with what is expected. Each test starts from one complete patient case and
// therapist, lays a few changes over them with setUp, and calls validateInvoiceData with a fixed
// day. The tests of stored invoices add archive rows under an invoice number and pass that number
// to the check. Tests with a _data slot run once per row of it; the declaration below lets a
// Values map travel in such a row.
Q_DECLARE_METATYPE(Values)

namespace {

// These must match the report's markup to the character. The tests count errors by the piece
// "FEHLER</b>" at the end of the error prefix, which a warning does not contain.
const QString errorPrefix = QStringLiteral("<b><font color=#FF0000>&gt;&gt;&gt;</font> FEHLER</b>: ");
const QString warningPrefix = QStringLiteral("<b><font color=#FF6600>&gt;&gt;&gt;</font> Warnung</b>: ");
// A fixed day keeps ages and date comparisons the same whenever the tests run.
const QDate today(2025, 12, 13);

Values therapist()
{
    return {{"nr", "1"}, {"name", "Muster"}, {"vorname", "Hans"}, {"plz", "8001"}, {"ort", "Zürich"},
            {"ean", "7601000000001"}, {"zsr", "A123456"}, {"nif", "1234567"}, {"kanton", "ZH"}};
}

// The complete case: with no changes the check finds no error in it. The canton is in small
// letters on purpose, as the report is expected to show ZH.
Values patient()
{
    return {{"nr", "10"}, {"f_nr", "1"}, {"name", "Meier"}, {"vorname", "Anna"}, {"geb", "19800101"},
            {"geschlecht", "1"}, {"strasse", "Bahnhofstrasse 1"}, {"plz", "8000"}, {"ort", "Zürich"},
            {"diag_code", "J06"}, {"zahl_ean", "7601003900001"},
            {"zahl_firma_bez", "Beispiel Krankenversicherung Nord AG"}, {"zahl_strasse", "Bahnhofstrasse 10"},
            {"zahl_plz", "8001"}, {"zahl_ort", "Zürich"}, {"gesetz_kanton", "zh"}, {"erb_spital", "0"},
            {"gesetz_ahv", "756.1234.5678.97"}, {"gesetz_ivg", "123"}};
}

bool insertValues(SampleFolder &f, const QString &table, const Values &values)
{
    // QMap gives keys and values in the same key order, so each value lands under its own column.
    return f.insertPractice(table, values.keys(), {values.values()});
}

// A practice with one therapist, one patient case and the layout files of a real installation.
bool setUp(SampleFolder &f, const Values &patientChanges = {}, const Values &therapistChanges = {})
{
    // A change replaces the value of a key already there and adds a key that is not, such as
    // gar_name. An empty text blanks a column; it does not remove it.
    Values p = patient();
    for (auto it = patientChanges.begin(); it != patientChanges.end(); ++it)
        p[it.key()] = it.value();
    Values t = therapist();
    for (auto it = therapistChanges.begin(); it != therapistChanges.end(); ++it)
        t[it.key()] = it.value();
    // The chain stops at the first step that fails and returns false, so callers wrap it in
    // QVERIFY. The third line of pmargins is the ESR participant number, which the tests below
    // read back.
    return f.isValid() && insertValues(f, "patienten_1_vesk", p) && insertValues(f, "therapeuten_1_vesk", t)
           && f.write("pmargins", "15.0\n10.0\n010001628\n11.5\n202.0\n278.5\nTrustX\n2.54")
           && f.write("rtitle", "Arztrechnung\nRückforderungsbeleg\nArztrechnung\nArztrechnung\nM\nM")
           && f.write("pkonto", "");
}

// The order is fixed: patient number, case number, tiers payant or garant, law, reason for
// treatment, and whether a guardian is chosen as addressee.
const QStringList tiersPayant = {"10", "1", "TP", "KVG", "Krankheit", "Nein"};

} // namespace

// Each slot creates its own SampleFolder, so the rows and files one test writes do not reach the
// next. The connection settings and the slip layout are global, though.
class TestInvoiceCheck : public QObject
{
    Q_OBJECT

private slots:
    void completeInvoicePasses()
    {
        SampleFolder f;
        QVERIFY(setUp(f));
        QString report;
        // The empty third argument asks for a new invoice rather than a stored one, and false asks
        // for the full form of the report.
        QVERIFY(validateInvoiceData(tiersPayant, report, "", false, today));
        QVERIFY(!report.contains("FEHLER"));
        QVERIFY(report.contains("Frau <b>Anna Meier</b>, geboren 01.01.1980, Bahnhofstrasse 1, 8000 Zürich<br>"));
        QVERIFY(report.contains("<br><hr><b> Die Rechnungsnummer ist: 1</b><br><br>"));
        QVERIFY(report.contains("Rechnungssteller:    EAN 7601000000001, ZSR A123456, NIF 1234567, Hans Muster, 8001 Zürich<br>"));
        QVERIFY(report.contains("Der Kanton der Leistungserbringung ist <b>ZH</b>.<br>"));
        QVERIFY(report.contains("Ihre ESR-Teilnehmer-Nr ist: 010001628<br>"));
        // The defaults of vesk.ini: insurer for tiers payant, patient for tiers garant.
        QVERIFY(report.contains("Beim TP Rechnungsoriginal wird die Versicherung als Adressat eingesetzt.<br>"));
        QVERIFY(report.contains("Beim TG Rechnungsoriginal wird der Patient als Adressat eingesetzt.<br>"));

        // The brief form keeps only what the check must always say.
        QString brief;
        QVERIFY(validateInvoiceData(tiersPayant, brief, "", true, today));
        // The whole text is compared, so a line added to the brief form fails here even if it is
        // no error.
        QCOMPARE(brief, QString(" <br> <br><br><hr><b> Validation vom Patienten mit Nr 10 und Fall-Nr 1 </b><br><br>"
                                "<b>Tiers <u>payant</u> Rechnung</b><br>"
                                "Frau <b>Anna Meier</b>, geboren 01.01.1980, Bahnhofstrasse 1, 8000 Zürich<br>"));
        // The layout values were reloaded from the files.
        QCOMPARE(slipLayout.esrParticipant, QString("010001628"));
    }

    void missingItemFails_data()
    {
        // The columns must stand in the order in which the row helper below streams its values,
        // and missingItemFails fetches them by these names.
        QTest::addColumn<Values>("patientChanges");
        QTest::addColumn<Values>("therapistChanges");
        QTest::addColumn<QStringList>("caseData");
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("line");

        const QStringList tp = tiersPayant;
        const QStringList tg = {"10", "1", "TG", "KVG", "Krankheit", "Nein"};
        // Takes the changes to the patient, those to the therapist, the case data, the content of
        // vesk.ini and the one error line expected.
        auto row = [](const char *name, const Values &p, const Values &t, const QStringList &c,
                      const QByteArray &ini, const QString &line) {
            QTest::newRow(name) << p << t << c << ini << line;
        };
        // A filled gname does not make up for an empty name.
        row("name", {{"name", ""}, {"gname", "X"}}, {}, tp, "", "Name des Patienten fehlt!<br>");
        // A single letter counts as missing, as it does for the biller's name further down.
        row("first name", {{"vorname", "A"}}, {}, tp, "", "Vorname des Patienten fehlt!<br>");
        row("birth date", {{"geb", ""}}, {}, tp, "", "Geburtsdatum des Patienten fehlt!<br>");
        // Month 13 makes this no date, and the report repeats the stored text instead of calling
        // it missing.
        row("wrong birth date", {{"geb", "19801345"}}, {}, tp, "", "Geburtsdatum des Patienten ist nicht korrekt: 19801345<br>");
        row("sex", {{"geschlecht", "0"}}, {}, tp, "", "Geschlecht des Patienten fehlt!<br>");
        row("postcode", {{"plz", ""}}, {}, tp, "", "PLZ der Patientin fehlt!<br>");
        // A lone blank counts as no place.
        row("place", {{"ort", " "}, {"geschlecht", "2"}}, {}, tp, "", "Ort des Patienten fehlt!<br>");
        row("diagnosis", {{"diag_code", ""}}, {}, tp, "", "Bei der Diagnose sollte ein Code oder Freitext eingetragen sein!<br>");
        // The code J06 is still there, yet it does not help once the catalogue is set to free
        // text.
        row("free text diagnosis", {{"diag_katalog", "Freitext"}}, {}, tp, "",
            "Bei der Diagnose ist Freitext ausgewählt, jedoch ist kein Text eingetragen!<br>");
        // Twelve digits, one short of the thirteen in the complete case.
        row("insurer EAN", {{"zahl_ean", "760100390000"}}, {}, tp, "", "Die EAN des Versicheres fehlt oder ist nicht korrekt!<br>");
        row("insurer name", {{"zahl_firma_bez", ""}}, {}, tp, "", "Der Name des Versicheres fehlt!<br>");
        row("insurer postcode", {{"zahl_plz", ""}}, {}, tp, "", "PLZ des Versicheres fehlt!<br>");
        row("insurer place", {{"zahl_ort", ""}}, {}, tp, "", "Ort des Versicheres fehlt!<br>");
        // Both the canton of the case and that of the therapist are blanked, so that none is left
        // to use.
        row("canton empty", {{"gesetz_kanton", ""}}, {{"kanton", ""}}, tp, "", "der Kanton der Leistungserbringung fehlt!<br>");
        // The text is put in capitals before it is judged, which is why the message shows ZÜRICH.
        // The same step lets "zh" pass as ZH.
        row("canton written out", {{"gesetz_kanton", "Zürich"}}, {}, tp, "",
            "der Kanton der Leistungserbringung ist nicht korrekt: ZÜRICH ist falsch!<br>");
        // "JA" asks for a guardian as addressee while the patient's row names none.
        row("guardian chosen, none there", {}, {}, {"10", "1", "TG", "KVG", "Krankheit", "JA"}, "",
            "Die Patientin hat keinen Vormund, obwohl für die Rechnungsstellung ein Vormund als Adressat gewählt wurde.<br>");
        // Name, first name and place are given, so the postcode is the one item lacking. The case
        // data say "Nein": a guardian on record is checked even when not chosen as addressee.
        row("guardian postcode", {{"gar_name", "Vogt"}, {"gar_personJN", "1"}, {"gar_vorname", "Eva"}, {"gar_ort", "Bern"}},
            {}, tg, "", "PLZ des Vormunds fehlt!<br>");
        // Blanks and a dot alone do not count as a ZSR number.
        row("biller ZSR", {}, {{"zsr", " . "}}, tp, "", "ZSR des Rechnungssteller fehlt!<br>");
        row("biller EAN", {}, {{"ean", ""}}, tp, "", "EAN des Rechnungssteller fehlt!<br>");
        row("biller name", {}, {{"name", "M"}}, tp, "", "Name des Rechnungssteller fehlt!<br>");
        // This row and the next turn the default addressee round, 0 standing for the insurer and 1
        // for the patient. Either swap is an error, not a mere remark.
        row("TG original to insurer", {}, {}, tg, "[Rechnung]\r\nTG_Orig=0\r\n",
            "beim TG Rechnungsoriginal wird die Versicherung als Adressat eingesetzt.<br>");
        row("TP original to patient", {}, {}, tp, "[Rechnung]\r\nTP_Orig=1\r\n",
            "beim TP Rechnungsoriginal wird der Patient als Adressat eingesetzt.<br>");
        // The base patient has no accident date, so naming an accident as the reason is enough to
        // fail.
        row("accident date", {}, {}, {"10", "1", "TP", "UVG", "Unfall", "Nein"}, "",
            "Als Behandlungsgrund ist Unfall eingetragen, aber das Unfalldatum fehlt!<br>");
        // The AHV number becomes mandatory through the law IVG. The three IVG rows cover a missing
        // number, one that is too short, and a therapist without NIF.
        row("IV without AHV number", {{"gesetz_ahv", ""}}, {}, {"10", "1", "TP", "IVG", "Krankheit", "Nein"}, "",
            "Als Gesetz ist IVG eingetragen, aber die AHV-Nummer fehlt.<br>");
        row("IV with wrong AHV number", {{"gesetz_ahv", "756.1234"}}, {}, {"10", "1", "TP", "IVG", "Krankheit", "Nein"}, "",
            "Die AHV-Nummer ist falsch: 756.1234<br>");
        row("IV without NIF", {}, {{"nif", ""}}, {"10", "1", "TP", "IVG", "Krankheit", "Nein"}, "",
            "Als Gesetz ist IVG eingetragen, aber die NIF-Nummer fehlt.<br>");
    }

    void missingItemFails()
    {
        QFETCH(Values, patientChanges);
        QFETCH(Values, therapistChanges);
        QFETCH(QStringList, caseData);
        QFETCH(QByteArray, ini);
        QFETCH(QString, line);
        SampleFolder f;
        QVERIFY(setUp(f, patientChanges, therapistChanges));
        // Rows with an empty ini text write an empty vesk.ini, so the defaults apply.
        QVERIFY(f.write("vesk.ini", ini));
        // Both forms of the report must refuse the invoice and show the line, so the brief form
        // may not drop an error.
        for (bool brief : {false, true}) {
            QString report;
            QVERIFY(!validateInvoiceData(caseData, report, "", brief, today));
            QVERIFY2(report.contains(errorPrefix + line), qPrintable(report));
            // Exactly one error proves that the missing item does not set off a second message.
            QCOMPARE(report.count("FEHLER</b>"), 1);
        }
    }

    void errorsNotWordsDecide()
    {
        SampleFolder f;
        QVERIFY(setUp(f, {{"name", "Fehler"}, {"vorname", "Felix"}}));
        // The report handed in already holds the word, and the patient bears it as a name. The
        // check must still pass, so its result cannot come from searching the text.
        QString report = QStringLiteral("Fehler der vorigen Prüfung: ");
        QVERIFY(validateInvoiceData(tiersPayant, report, "", false, today));
        QVERIFY(report.contains("<b>Felix Fehler</b>"));

        // A wrong ESR participant number is an error in both forms.
        QVERIFY(f.write("pmargins", "15.0\n10.0\n01000162\n11.5\n202.0\n278.5\nTrustX\n2.54"));
        QString brief;
        QVERIFY(!validateInvoiceData(tiersPayant, brief, "", true, today));
        QVERIFY(brief.contains("Ihre ESR-Teilnehmer-Nr ist falsch: 01000162<br>" + errorPrefix
                               + "Die ESR-Teilnehmer-Nr <u>muss</u> neun Ziffern lang sein!<br>"));
    }

    void dischargedCaseHasNoPatientSection()
    {
        SampleFolder f;
        // Both name fields are blank, which would fail an open case. With a discharge date the
        // patient section is left out and the check passes.
        QVERIFY(setUp(f, {{"austritt", "20240101"}, {"name", ""}, {"gname", ""}}));
        QString report;
        QVERIFY(validateInvoiceData(tiersPayant, report, "", false, today));
        QVERIFY(!report.contains("Validation vom Patienten"));
    }

    void nextInvoiceNumber_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("used");
        QTest::addColumn<QString>("number");
        // Without a start number and without used numbers, counting begins at 1.
        QTest::newRow("none used") << QByteArray() << QStringList() << "1";
        // The first free number from the start upwards is taken: 100 and 101 are used, so 102
        // follows, although 103 is used as well. The 5 lies below the start and plays no part.
        QTest::newRow("gap") << QByteArray("[Rechnung]\r\nNummer=100\r\n") << QStringList({"5", "100", "101", "103"}) << "102";
        QTest::newRow("start free") << QByteArray("[Rechnung]\r\nNummer=100\r\n") << QStringList({"101", "102"}) << "100";
        QTest::newRow("no gap") << QByteArray("[Rechnung]\r\nNummer=100\r\n") << QStringList({"100", "101"}) << "102";
        // With "auto" the highest used number plus one is taken, here 57 + 1 = 58. The comparison
        // is by number; as text, "9" would come out highest.
        QTest::newRow("auto") << QByteArray("[Rechnung]\r\nNummer=auto\r\n") << QStringList({"5", "57", "9"}) << "58";
        // A start the invoicing refuses gives no number, and the check says why.
        QTest::newRow("refused start")
            << QByteArray("[Rechnung]\r\nNummer=0\r\n") << QStringList({"1"}) << "";
    }
    void nextInvoiceNumber()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, used);
        QFETCH(QString, number);
        SampleFolder f;
        QVERIFY(setUp(f));
        QVERIFY(f.write("vesk.ini", ini));
        // Each used number becomes a row of one column; with none used the list stays empty.
        QList<QStringList> rows;
        for (const QString &n : used)
            rows.append({n});
        QVERIFY(f.insertPractice("r_pdf_vesk", {"nr"}, rows));
        QString report;
        const bool passed = validateInvoiceData(tiersPayant, report, "", false, today);
        QVERIFY2(report.contains("<b> Die Rechnungsnummer ist: " + number + "</b>"), qPrintable(report));
        // A missing number must fail the check, and the line after this one ties the message about
        // the start to the same case.
        QCOMPARE(passed, !number.isEmpty());
        QCOMPARE(report.contains("Die Startnummer der Rechnungen \"0\" ist ungültig"),
                 number.isEmpty());
        QString stored;
        // A number passed in is shown as it is, whatever the start and the used numbers say. No
        // archive rows are stored for it, so the result is not looked at.
        validateInvoiceData(tiersPayant, stored, "4711", false, today);
        QVERIFY(stored.contains("<b> Die Rechnungsnummer ist: 4711</b>"));
    }

    void ageWarning_data()
    {
        QTest::addColumn<QString>("birth");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("warning");
        const QString tail = QStringLiteral(" alt und hat keinen Vormund eingetragen.<br>");
        // Today is 13.12.2025. Born on 14.12.2009 the patient turns 16 tomorrow and is still 15,
        // which gives the warning; born a day earlier she is 16 today and gets none.
        QTest::newRow("15 years 364 days") << "20091214" << today << "Die Patientin ist 15 Jahre" + tail;
        QTest::newRow("16th birthday") << "20091213" << today << QString();
        // Newborns are counted in days, and the wording changes between "0 Tage", "1 Tag" and "1
        // Jahr".
        QTest::newRow("born today") << "20251213" << today << "Die Patientin ist 0 Tage" + tail;
        QTest::newRow("born yesterday") << "20251212" << today << "Die Patientin ist 1 Tag" + tail;
        QTest::newRow("one year") << "20241213" << today << "Die Patientin ist 1 Jahr" + tail;
        // In a year without 29 February the birthday counts on the 28th: the patient is 14 on
        // 27.02.2023 and 15 a day later.
        QTest::newRow("29 February, day before") << "20080229" << QDate(2023, 2, 27) << "Die Patientin ist 14 Jahre" + tail;
        QTest::newRow("29 February, on the 28th") << "20080229" << QDate(2023, 2, 28) << "Die Patientin ist 15 Jahre" + tail;
    }
    void ageWarning()
    {
        QFETCH(QString, birth);
        QFETCH(QDate, day);
        QFETCH(QString, warning);
        SampleFolder f;
        QVERIFY(setUp(f, {{"geb", birth}}));
        QString report;
        // The check passes with the warning in place, and the brief form still shows it.
        QVERIFY(validateInvoiceData(tiersPayant, report, "", true, day));
        if (warning.isEmpty())
            QVERIFY(!report.contains("Warnung"));
        else
            QVERIFY2(report.contains(warningPrefix + warning), qPrintable(report));
    }

    void birthInTheFuture()
    {
        SampleFolder f;
        // This date is 19 days after the fixed day. A birth in the future is an error and fails
        // the check, unlike a low age.
        QVERIFY(setUp(f, {{"geb", "20260101"}}));
        QString report;
        QVERIFY(!validateInvoiceData(tiersPayant, report, "", true, today));
        QVERIFY(report.contains(errorPrefix + "das Geburtsdatum 01.01.2026 ist höher als das Datum von Heute: 13.12.2025<br>"));
    }

    void storedInvoiceUsesTheArchive()
    {
        SampleFolder f;
        QVERIFY(setUp(f));
        Values archived = patient();
        archived.insert("r_nr", "4711");
        // The master data still hold a first name. An error about it can therefore come from the
        // archive row alone.
        archived.insert("vorname", "");
        QVERIFY(insertValues(f, "r_patienten_1_vesk", archived));
        Values therapistRow = therapist();
        therapistRow.remove("nif");
        // The archive keeps the therapist's NIF where the master data keep the VAT number.
        therapistRow.insert("mwst_nr", "11.111.11");
        therapistRow.insert("r_nr", "4711");
        QVERIFY(insertValues(f, "r_therapeuten_1_vesk", therapistRow));
        QString report;
        QVERIFY(!validateInvoiceData(tiersPayant, report, "4711", false, today));
        QVERIFY(report.contains(errorPrefix + "Vorname des Patienten fehlt!<br>"));
        // The dots of 11.111.11 are taken out, which leaves the seven digits 1111111.
        QVERIFY2(report.contains("NIF 1111111,"), qPrintable(report));
        // An archive of an older version holds the VAT number there: no NIF.
        f.practiceRows(QStringLiteral("UPDATE r_therapeuten_1_vesk SET mwst_nr = 'CHE-123.456.789 MWST';"));
        // Still refused because of the blank first name; what matters here is that the NIF stays
        // empty.
        QVERIFY(!validateInvoiceData(tiersPayant, report, "4711", false, today));
        QVERIFY2(report.contains("NIF ,"), qPrintable(report));
    }

    // A stored invoice's therapists are tested in the roles its archive gives them, not by who
    // holds the roles today (therapist 3 for all of them since).
    void storedInvoiceTakesTheArchivedRoles()
    {
        SampleFolder f;
        QVERIFY(setUp(f));
        // The practice has no therapist 3, so a check that went by today's roles could not show
        // the numbers expected below.
        QVERIFY(f.write("vesk.ini", "[Therapeut]\r\nchefNr=3\r\nchefNrLe=3\r\nchefNrEZ=3\r\n"));
        Values archived = patient();
        archived.insert("r_nr", "4711");
        QVERIFY(insertValues(f, "r_patienten_1_vesk", archived));
        // Therapist 2 is archived twice, as provider and as its copy. The copy must not appear as
        // a second provider, hence the count of one below.
        const struct { const char *nr, *ean, *role; } rows[] = {{"1", "7601000000001", "Rechnungssteller"},
                                                              {"2", "7601000000018", "Leistungserbringer"},
                                                              {"2", "7601000000018", "LeistungserbringerCopy"}};
        for (const auto &row : rows) {
            Values t = therapist();
            t.remove("nif");
            t["nr"] = row.nr;
            t["ean"] = row.ean;
            t.insert("mwst_nr", "11.111.11");
            t.insert("r_nr", "4711");
            // In the archive the column tel2P carries the role of the row.
            t.insert("tel2P", row.role);
            QVERIFY(insertValues(f, "r_therapeuten_1_vesk", t));
        }
        QString report;
        validateInvoiceData(tiersPayant, report, "4711", false, today);
        QVERIFY2(report.contains("Rechnungssteller:   EAN 7601000000001"), qPrintable(report));
        QCOMPARE(report.count("Leistungserbringer: EAN 7601000000018"), 1);
        // No archived row names a payee, so the biller takes that role as well.
        QVERIFY(report.contains("Zahlungsempfänger:  EAN 7601000000001"));
    }

    // The copy of a therapist delegated on a stored invoice's services holds no role of it: the
    // check of an invoice whose biller is all its roles reads alike with and without it.
    void storedInvoiceDelegatedCopyTakesNoRole()
    {
        SampleFolder f;
        QVERIFY(setUp(f));
        Values archived = patient();
        archived.insert("r_nr", "4711");
        QVERIFY(insertValues(f, "r_patienten_1_vesk", archived));
        // Stores one therapist row for invoice 4711 with the given role and reports whether the
        // insert worked.
        const auto archive = [&f](const char *nr, const char *ean, const char *role) {
            Values t = therapist();
            t.remove("nif");
            t["nr"] = nr;
            t["ean"] = ean;
            t.insert("mwst_nr", "11.111.11");
            t.insert("r_nr", "4711");
            t.insert("tel2P", role);
            return insertValues(f, "r_therapeuten_1_vesk", t);
        };
        QVERIFY(archive("1", "7601000000001", "Rechnungssteller"));
        // The first report is taken before the delegated row exists, the second after it, and the
        // two must be equal to the character.
        QString alone;
        validateInvoiceData(tiersPayant, alone, "4711", false, today);
        QVERIFY(archive("3", "7601000000025", "Delegierter"));
        QString withDelegated;
        validateInvoiceData(tiersPayant, withDelegated, "4711", false, today);
        QCOMPARE(withDelegated, alone);
        QVERIFY(!withDelegated.contains("7601000000025"));
    }

    void severalTherapists()
    {
        SampleFolder f;
        QVERIFY(setUp(f));
        // Therapist 2 differs from the first in number, canton and the blank ZSR, so the error can
        // be traced to the role this therapist holds.
        Values second = therapist();
        second["nr"] = "2";
        second["zsr"] = "";
        second["kanton"] = "BE";
        QVERIFY(insertValues(f, "therapeuten_1_vesk", second));
        // No payee is set, and the report shows the biller's ZSR for that role. The provider's
        // blank ZSR is thus the one error.
        QVERIFY(f.write("vesk.ini", "[Therapeut]\r\nchefNr=1\r\nchefNrLe=2\r\n"));
        QString report;
        QVERIFY(!validateInvoiceData(tiersPayant, report, "", false, today));
        QVERIFY(report.contains("Rechnungssteller:   EAN "));
        QVERIFY(report.contains("Leistungserbringer: EAN 7601000000001, ZSR , NIF"));
        QVERIFY(report.contains("Zahlungsempfänger:  EAN 7601000000001, ZSR A123456"));
        QVERIFY(report.contains(errorPrefix + "ZSR des Leistungserbringer fehlt!<br>"));
        QCOMPARE(report.count("FEHLER</b>"), 1);
    }

    void caseDataOfTheServiceWindow()
    {
        SampleFolder f;
        // These columns are turned into words: gesetz_typ 1 gives TP, zahl_gesetz 2 gives IVG,
        // gesetz_grund 1 gives Unfall, and a filled gar_name gives JA.
        QVERIFY(setUp(f, {{"gesetz_typ", "1"}, {"zahl_gesetz", "2"}, {"gesetz_grund", "1"}, {"gar_name", "Vogt"}}));
        const CaseValidationData data = caseValidationData("10", "1");
        QVERIFY(data.found);
        QCOMPARE(data.birthDate, QString("19800101"));
        QCOMPARE(data.sex, QString("1"));
        QCOMPARE(data.invoiceCaseData, QStringList({"10", "1", "TP", "IVG", "Unfall", "JA"}));
        // Case 9 does not exist, yet the entry about the guardian must still read "Nein".
        // QStringList::value returns an empty text for an index out of range, so a shorter list
        // fails the comparison instead of crashing.
        QCOMPARE(caseValidationData("10", "9").invoiceCaseData.value(5), QString("Nein"));
    }

    void noConnection()
    {
        SampleFolder f;
        QVERIFY(setUp(f));
        // The driver is changed after setUp, which needs a working connection to store its rows.
        connectionSettings.driver = "QIBASE";
        QString report;
        QVERIFY(!validateInvoiceData(tiersPayant, report, "", false, today));
        // The whole report is this one sentence, so no part of the check may write to it when the
        // connection fails. The user is told through a notice as well.
        QCOMPARE(report, QString("FEHLER: Datenbankverbindung konnte nicht hergestellt werden."));
        QVERIFY(!f.notices.isEmpty());
        QCOMPARE(f.notices.last().text, QString(" Datenbankverbindung nicht hergestellt! "));
    }
};

// The class stands in a .cpp file with Q_OBJECT, so its moc output has to be included after it or
// the build does not link.
VESK_TEST(TestInvoiceCheck)
#include "tst_invoicecheck.moc"
