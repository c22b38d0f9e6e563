// Every reader of invoices and their positions, over one small practice: a valid invoice, a
// cancelled one, its re-issue and an open service. Each counts only what is valid.
#include "casechooser.h"
#include "casestore.h"
#include "dayclinicperiod.h"
#include "dayclinicservices.h"
#include "evaluations.h"
#include "invoicenumberreport.h"
#include "manyentrystore.h"
#include "practicedatabase.h"
#include "psqlitedatabase.h"
#include "reminders.h"
#include "serviceexchange.h"
#include "testregistry.h"
#include "testsupport.h"
#include "xmlbatchoptions.h"
#include "xmlcreation.h"

#include <QRegularExpression>
#include <QtTest>

#include <functional>

namespace {

// Patient 1, case 1:
// - invoice 1, valid: Monday 08.01.2024 00.0010 × 2 (35.68) and "Ganztags (+)" (95.00);
// - invoice 2, cancelled: Tuesday 09.01. 00.0010 × 2, "Ganztags (+)", and Wednesday 10.01.
//   "Ganztags (+)" (the day was not attended);
// - invoice 3, its re-issue: Tuesday 09.01. 00.0010 × 2 and "Ganztags (+)";
// - open: Thursday 11.01. 00.0010 × 1 (17.84).
// Patient 2, case 1: only invoice 4, cancelled with the mark stored as "1 ": 15.01. 00.0010.
bool fillPractice(PSQLiteDatabase &db)
{
    // Both patients get case number 1 (f_nr), so a position is tied to its patient only by k_nr. A
    // reader that selected by case alone would mix the two.
    const QString patient
        = QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,geb,austritt) VALUES "
                         "(?,1,?,?,'19600101','');");
    db.exec(patient, {1, QStringLiteral("Muster"), QStringLiteral("Anna")});
    db.exec(patient, {2, QStringLiteral("Weber"), QStringLiteral("Ida")});
    // The amounts are the sums of the positions below: 130.68 = 35.68 + 95.00 for invoices 1 and
    // 3, and 225.68 = 35.68 + 95.00 + 95.00 for invoice 2. Keep them in step when a position
    // changes.
    const QString invoice = QStringLiteral(
        "INSERT INTO r_vesk (nr,storno,gesamt_betrag,bezahlt_ok,bezahlt_betrag,mahnung,esr) "
        "VALUES (?,?,?,'','','','');");
    db.exec(invoice, {1, QString(), QStringLiteral("130.68")});
    db.exec(invoice, {2, QStringLiteral("1"), QStringLiteral("225.68")});
    db.exec(invoice, {3, QString(), QStringLiteral("130.68")});
    // The trailing blank matters: an exact text comparison with "1" would let this invoice pass as
    // valid, and patient 2 would then turn up as billed.
    db.exec(invoice, {4, QStringLiteral("1 "), QStringLiteral("17.84")});
    // Of the 21 columns, case, session, koerper and bezif are fixed in the text. The remaining 17
    // placeholders are filled by position, so a new column needs its value at the same place in
    // the list bound in the loop below.
    const QString billed = QStringLiteral(
        "INSERT INTO r_rechpos_1_vesk (r_nr,i,k_nr,k_f_nr,datum,pos_nr,anzahl,liste,total,preis,"
        "tpal,tptl,session,koerper,bezif,pos_text,is_al,is_tl,tpw,tpw_tl,mwst) "
        "VALUES (?,?,?,1,?,?,?,?,?,?,?,?,'1','','',?,?,?,?,?,?);");
    struct Position
    {
        int invoice, patient;
        const char *date, *code, *count;
    };
    const Position positions[]
        = {{1, 1, "20240108", "00.0010", "2"},      {1, 1, "20240108", "Ganztags (+)", "1"},
           {2, 1, "20240109", "00.0010", "2"},      {2, 1, "20240109", "Ganztags (+)", "1"},
           {2, 1, "20240110", "Ganztags (+)", "1"}, {3, 1, "20240109", "00.0010", "2"},
           {3, 1, "20240109", "Ganztags (+)", "1"}, {4, 2, "20240115", "00.0010", "1"}};
    // The counter runs on across all invoices, giving the eight rows the numbers 1 to 8 instead of
    // starting again with each invoice.
    int i = 0;
    for (const Position &p : positions) {
        // The code alone decides every other column: 00.0010 gets list TarM with its tax points,
        // while any other code gets list Talt with a price and empty point columns.
        const bool tarmed = QLatin1String(p.code) == QLatin1String("00.0010");
        // The total is for the whole row, not for one unit: 2 × 17.84 = 35.68. Only the quantities
        // 1 and 2 are provided for with 00.0010; another one would get the amount of a single
        // unit.
        const QString total
            = tarmed ? (QLatin1String(p.count) == QLatin1String("2") ? QStringLiteral("35.68")
                                                                     : QStringLiteral("17.84"))
                     : QStringLiteral("95.00");
        db.exec(billed,
                {p.invoice, ++i, p.patient, QLatin1String(p.date), QLatin1String(p.code),
                 QLatin1String(p.count), tarmed ? QStringLiteral("TarM") : QStringLiteral("Talt"),
                 total, tarmed ? QString() : total, tarmed ? QStringLiteral("10.42") : QString(),
                 tarmed ? QStringLiteral("8.19") : QString(),
                 tarmed ? QStringLiteral("Konsultation") : QStringLiteral("Tagespauschale"),
                 tarmed ? QStringLiteral("1") : QString(), tarmed ? QStringLiteral("1") : QString(),
                 tarmed ? QStringLiteral("0.89") : QString(), tarmed ? QStringLiteral("0.89") : QString(),
                 tarmed ? QStringLiteral("7.700") : QStringLiteral("0.00")});
        // Stopping at the first failure keeps its text in lastError(), which the test prints when
        // this function returns false.
        if (!db.lastError().isEmpty())
            return false;
    }
    // Open services are kept in a table of their own, without an invoice number. Readers of billed
    // positions must not pick this row up, while the notice and the services exchange have to
    // count it.
    db.exec(QStringLiteral(
        "INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,pos_nr,anzahl,liste,total,tpal,tptl,"
        "session,koerper,bezif,pos_text) VALUES (1,1,1,'20240111','00.0010','1','TarM','17.84',"
        "'10.42','8.19','1','','','Konsultation');"));
    return db.lastError().isEmpty();
}

// Keeps the order of the list, so the expected strings also check the order in which a reader
// returns its invoices. An empty list gives an empty string.
QString numbers(const QList<int> &list)
{
    QStringList out;
    for (int n : list)
        out << QString::number(n);
    return out.join(QLatin1Char(','));
}

// What a reader makes of the fixture, as one line.
using Reader = std::function<QString(PSQLiteDatabase &db, const QString &file)>;

// Maps each reader's name to a function that boils its result down to one comparable line. The
// names are the keys used in the "reader" column of the test data, so both places have to change
// together.
QHash<QString, Reader> readers()
{
    QHash<QString, Reader> r;
    // Columns 2, 3 and 7 hold the list, the quantity and the amount. value() gives an empty string
    // for a column that is not there, so a shortened row fails the comparison instead of stopping
    // the program.
    r.insert(QStringLiteral("evaluation"), [](PSQLiteDatabase &db, const QString &) {
        QStringList out;
        for (const QStringList &row : BilledServices::rows(db))
            out << row.value(2) + QLatin1Char(' ') + row.value(3) + QLatin1Char(' ') + row.value(7);
        return out.join(QStringLiteral("; "));
    });
    // Asks for the message at every count from 1 to 9, because the message depends on the count it
    // is asked for. The one count that answers, 5 here, is what the reader has added up.
    r.insert(QStringLiteral("notice"), [](PSQLiteDatabase &db, const QString &) {
        QStringList out;
        for (int n = 1; n <= 9; ++n)
            out << reportingMessages(db, QStringLiteral("1"), QStringLiteral("1"),
                                     {QString::number(n), QStringLiteral("00.0010")});
        return out.join(QLatin1Char(' '));
    });
    // 8 January 2024 is a Monday. The flags in billedDays are matched by index with the weekdays
    // of the period, and the first row of patient 1 gives the result. Without such a row the empty
    // string fails the comparison.
    r.insert(QStringLiteral("day clinic"), [](PSQLiteDatabase &db, const QString &) {
        const DayClinic::Period p = DayClinic::Period::of(QDate(2024, 1, 8));
        for (const DayClinic::GridRow &g : DayClinic::loadRows(&db, p)) {
            if (g.patient != QLatin1String("1"))
                continue;
            QStringList days;
            for (int w = 0; w < g.billedDays.size(); ++w) {
                if (g.billedDays.at(w))
                    days << p.weekdays.at(w).toString(QStringLiteral("dd.MM."));
            }
            return QStringLiteral("billed %1, Arzt %2")
                .arg(days.join(QLatin1Char(',')), g.doctor ? "ja" : "nein");
        }
        return QString();
    });
    // The date is searched for in the whole page, but table rows are counted only from the heading
    // of the billed services on.
    r.insert(QStringLiteral("many-patient overview"), [](PSQLiteDatabase &db, const QString &) {
        const QString html
            = ManyEntry::caseOverviewHtml(db, QStringLiteral("1"), QStringLiteral("1"));
        const QString billed = html.mid(html.indexOf(QLatin1String("in Rechnung gestellte")));
        const QRegularExpression last(QStringLiteral("zuletzt verrechneten Leistung: ([0-9.]+)"));
        return QStringLiteral("last %1, billed rows %2")
            .arg(last.match(html).captured(1))
            .arg(billed.count(QStringLiteral("<tr><td>")));
    });
    // Only the first column, the patient number, is kept from each case, since both patients have
    // the case number 1.
    r.insert(QStringLiteral("many-patient cases"), [](PSQLiteDatabase &db, const QString &) {
        QStringList recent, unbilled;
        for (const QStringList &c : ManyEntry::recentCases(db))
            recent << c.value(0);
        for (const QStringList &c : ManyEntry::unbilledCases(db))
            unbilled << c.value(0);
        return QStringLiteral("recent %1, never billed %2")
            .arg(recent.join(QLatin1Char(',')), unbilled.join(QLatin1Char(',')));
    });
    r.insert(QStringLiteral("case chooser"), [](PSQLiteDatabase &db, const QString &) {
        QStringList out;
        for (const char *n : {"1", "2", "3", "4"}) {
            bool read = false;
            out << QLatin1String(n) + QLatin1Char(':')
                       + closedInvoiceReason(db, QLatin1String(n), &read);
        }
        return out.join(QLatin1Char(' '));
    });
    // Adds up the counts for case 1 of each patient. These are rows, not quantities: patient 1 has
    // 5 stored rows, whose quantities would come to 7.
    r.insert(QStringLiteral("services exchange"), [](PSQLiteDatabase &db, const QString &) {
        QStringList out;
        for (const char *patient : {"1", "2"}) {
            int stored = 0;
            for (int n : ServiceExchange::storedServiceCounts(db, QLatin1String(patient),
                                                              QStringLiteral("1")))
                stored += n;
            out << QString::number(stored);
        }
        return out.join(QLatin1Char('/'));
    });
    // An invoice may be refused for other reasons too, so only a refusal that mentions the
    // cancellation counts.
    r.insert(QStringLiteral("reminder"), [](PSQLiteDatabase &db, const QString &) {
        QStringList out;
        for (const QString &n :
             {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}) {
            const QString why = Reminders::refusal(&db, n);
            if (why.contains(QLatin1String("storniert")))
                out.append(n);
        }
        // The explicit QString fixes the return type of the lambda. With Qt's string builder
        // switched on, the bare sum would have another type that refers to temporaries.
        return QString(QStringLiteral("refused as cancelled ") + out.join(QLatin1Char(',')));
    });
    r.insert(QStringLiteral("XML 4.0 batch"), [](PSQLiteDatabase &db, const QString &) {
        const XmlBatchOptions::Selection s = XmlBatchOptions::select(&db, QStringLiteral("1-4"));
        return QStringLiteral("written %1, cancelled %2")
            .arg(numbers(s.numbers), s.cancelled.join(QLatin1Char(',')));
    });
    r.insert(QStringLiteral("invoice numbers"), [](PSQLiteDatabase &db, const QString &) {
        const InvoiceNumberReport::Report report = InvoiceNumberReport::build(
            &db, QStringLiteral("20240101"), QStringLiteral("20241231"));
        return QStringLiteral("listed %1, cancelled %2")
            .arg(numbers(report.listed), numbers(report.cancelled));
    });
    // This reader is given the path and not the open database. All folders are derived from that
    // path, so whatever is written stays in the temporary folder of the test.
    r.insert(QStringLiteral("XML 4.40 creation"), [](PSQLiteDatabase &, const QString &file) {
        Z5::CreationContext context;
        context.targetName = QStringLiteral("Datei");
        context.databaseFile = file;
        const QString folder = QFileInfo(file).absolutePath();
        context.baseFolder = folder;
        context.createdFolder = folder + QStringLiteral("/created");
        context.transmittedFolder = folder + QStringLiteral("/transmitted");
        context.archiveFolder = folder + QStringLiteral("/archive");
        context.settingsFile = folder + QStringLiteral("/missing.ini");
        Z5::XmlCreation creation(context);
        QStringList messages;
        // Has to be set before run(), so that the messages land in the list. Joined with "|", a
        // second message would show up in the comparison.
        creation.showMessage
            = [&messages](const QString &, const QString &text, int) { messages << text; };
        Z5::DialogValues dialog;
        // Both numbers are cancelled invoices, so nothing is left to create and the message is the
        // whole result.
        dialog.numbers = QStringLiteral("2,4");
        creation.run(dialog);
        return messages.join(QLatin1Char('|'));
    });
    // Runs the statement printed in the help page itself, so the documented example is tested
    // against the same practice. It is found by its heading; renaming that heading in the page
    // means changing it here.
    r.insert(QStringLiteral("SQL course example"), [](PSQLiteDatabase &db, const QString &) {
        const QString html = QString::fromUtf8(TestSupport::readFile(
            TestSupport::sourceDir() + QStringLiteral("/data/programfolder/sql_help.html")));
        const int at = html.indexOf(QLatin1String("Verrechnete Leistungen eines Jahres"));
        // Takes the first <pre> block after the heading; 5 is the length of the tag, so the
        // statement starts right behind it.
        const int start = html.indexOf(QLatin1String("<pre>"), at) + 5;
        QString sql = html.mid(start, html.indexOf(QLatin1String("</pre>"), start) - start);
        db.exec(sql);
        QStringList out;
        for (const QStringList &row : db.rows()) {
            QStringList values = row;
            if (!values.isEmpty()) // the amount, however the database writes the sum
                values.last() = QString::number(values.last().toDouble(), 'f', 2);
            out << values.join(QLatin1Char(' '));
        }
        // A failed statement returns its error text, which then appears in the failed comparison.
        return db.lastError().isEmpty() ? out.join(QStringLiteral("; ")) : db.lastError();
    });
    return r;
}

} // namespace

// Qt Test runs the test once per data row, and each run builds its own database, so no reader sees
// what another one has left behind.
class InvoiceReadersTest : public QObject
{
    Q_OBJECT

private slots:
    void everyReaderCountsWhatIsValid_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("expected");
        // Monday and Tuesday billed (95.00 each), Wednesday only on the cancelled invoice; 4 ×
        // 00.0010 billed (71.36).
        QTest::newRow("evaluation") << "evaluation"
                                    << "Talt 2 190.00; TarM 4 71.36";
        // 2 valid, 2 re-issued, 1 open: 5, by quantity.
        QTest::newRow("notice")
            << "notice"
            << "Die Tarmed-Position '00.0010' wurde insgesamt 5 Mal verrechnet!";
        // Wednesday is missing because only the cancelled invoice 2 bills it, and Thursday because
        // its service is still open.
        QTest::newRow("day clinic") << "day clinic"
                                    << "billed 08.01.,09.01., Arzt ja";
        // The last valid date is Tuesday, as 10.01. stands only on invoice 2. The 4 rows are two
        // positions each from invoices 1 and 3.
        QTest::newRow("many-patient overview") << "many-patient overview"
                                               << "last 09.01.2024, billed rows 4";
        // Patient 2 counts as never billed although an invoice exists, because that invoice is
        // cancelled.
        QTest::newRow("many-patient cases") << "many-patient cases"
                                            << "recent 1, never billed 2";
        QTest::newRow("case chooser") << "case chooser"
                                      << "1: 2:storniert 3: 4:storniert";
        // Patient 1: the open service and the 4 positions of invoices 1 and 3; patient 2: none.
        QTest::newRow("services exchange") << "services exchange"
                                           << "5/0";
        QTest::newRow("reminder") << "reminder"
                                  << "refused as cancelled 2,4";
        QTest::newRow("XML 4.0 batch") << "XML 4.0 batch"
                                       << "written 1,3, cancelled 2,4";
        QTest::newRow("invoice numbers") << "invoice numbers"
                                         << "listed 1,3, cancelled 2,4";
        QTest::newRow("XML 4.40 creation") << "XML 4.40 creation"
                                           << "<info>Nur stornierte Rechnungen ausgewählt, die "
                                              "nicht als XML-Dateien erstellt werden. ";
        // liste, quantity, positions, amount.
        QTest::newRow("SQL course example") << "SQL course example"
                                            << "Talt 2 2 190.00; TarM 4 2 71.36";
    }
    void everyReaderCountsWhatIsValid()
    {
        QFETCH(QString, reader);
        QFETCH(QString, expected);
        // Declared before the database, so it is destroyed after it and the file is no longer in
        // use when the folder goes.
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("praxis.db"));
        QVERIFY(createPracticeDatabase(file));
        PSQLiteDatabase db(file);
        QVERIFY(db.open());
        QVERIFY2(fillPractice(db), qPrintable(db.lastError()));
        const QHash<QString, Reader> all = readers();
        // Without this check a misspelt name would yield an empty std::function, and calling that
        // throws.
        QVERIFY(all.contains(reader));
        const QString observed = all.value(reader)(db, file);
        // Closed before the comparison, because a failing QCOMPARE leaves the function at once.
        db.close();
        QCOMPARE(observed, expected);
    }
};

VESK_TEST(InvoiceReadersTest)
#include "tst_invoicereaders.moc"
