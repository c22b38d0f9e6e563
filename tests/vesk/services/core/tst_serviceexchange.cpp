// The services exchange file and clipboard text, the archive of invoiced positions and the group
// changes, on real practice databases.
#include "basetext.h"
#include "casedeletions.h"
#include "recorddeletions.h"
#include "casestore.h"
#include "delegatedtherapist.h"
#include "groupchange.h"
#include "psqlitedatabase.h"
#include "samplefolder.h"
#include "serviceexchange.h"
#include "servicegrid.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

namespace {

using namespace ServiceColumn;

const QStringList caseColumns = {"nr", "f_nr", "name", "vorname"};
const QStringList serviceColumns = {"i", "k_nr", "k_f_nr", "r_nr", "datum", "anzahl", "pos_nr", "pos_text", "liste",
                                    "session", "koerper", "bezif"};

bool prepare(SampleFolder &f)
{
    return f.insertPractice("patienten_1_vesk", caseColumns,
                            {{"1", "1", "Muster", "Anna"}, {"2", "1", "Müller", "Jürg"}, {"2", "2", "Müller", "Jürg"}})
           && f.insertPractice("therapeuten_1_vesk", {"nr", "ean", "zsr", "name", "vorname"},
                               {{"1", "7601000000001", "A123456", "Gräub", "Zoë"}});
}

QList<QStringList> query(SampleFolder &f, const QString &sql)
{
    PSQLiteDatabase db(f.file("praxis.db"));
    db.open();
    db.exec(sql);
    const QList<QStringList> rows = db.rows();
    db.close();
    return rows;
}

QByteArray exportBytes(SampleFolder &f, const QString &patient = QString(), const QString &caseNr = QString())
{
    PSQLiteDatabase db(f.file("praxis.db"));
    db.open();
    const QStringList lines = ServiceExchange::fileHeader(QDateTime(QDate(2024, 3, 1), QTime(8, 5, 9)), "1.070.08",
                                                          ServiceExchange::readParty(db, "1"),
                                                          ServiceExchange::readParty(db, "9"))
                              + ServiceExchange::openServiceLines(db, patient, caseNr);
    db.close();
    return ServiceExchange::fileBytes(lines);
}

ServiceExchange::ImportResult importBytes(SampleFolder &f, const QByteArray &bytes, QStringList *errors = nullptr)
{
    const QStringList lines = ServiceExchange::splitLines(QString::fromLatin1(bytes));
    PSQLiteDatabase db(f.file("praxis.db"));
    db.open();
    ServiceExchange::ImportResult result;
    const QStringList found = ServiceExchange::checkFileLines(db, lines);
    if (errors)
        *errors = found;
    const ServiceExchange::FileMark mark = ServiceExchange::fileMark(bytes, lines);
    if (ServiceExchange::fileShapeError(lines).isEmpty() && found.isEmpty())
        result = ServiceExchange::storeFileLines(db, lines, &mark);
    db.close();
    return result;
}

const QByteArray header = "Datum/Zeit yyyyMMddhhmmss\t20240301080509\tVESK Version\t1.070.08\r\n"
                          "Rechnungssteller: \t7601000000001\tA123456\tGr\xe4ub\tZo\xeb\r\n"
                          "Leistungserbringer: \t\t\t\t\r\n"
                          "i\tk_nr\tk_f_nr\tdatum\tanzahl\tpos_nr\tliste\tsession\tkoerper\tbezif\r\n";

QStringList gridRow(const QString &invoice, const QString &number, const QString &text = "Konsultation")
{
    QStringList r;
    for (int i = 0; i < Count; ++i)
        r << QString();
    r[Invoice] = invoice;
    r[Date] = "01.03.2024";
    r[Quantity] = "1";
    r[Number] = number;
    r[Text] = text;
    r[Total] = "17.08";
    r[List] = "TarM";
    r[Session] = "1";
    return r;
}

// A write of the case's open rows in C++ source: a literal statement that inserts into, updates
// or deletes from rechpos_1_vesk, or a use of the insert built for it.
const QRegularExpression &openRowWrite()
{
    static const QRegularExpression re(
        QStringLiteral("(\\b(INSERT\\s+INTO|UPDATE|DELETE\\s+FROM)\\s+rechpos_1_vesk\\b)|\\bpositionInsertSql\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The top-level functions of C++ source, each as its header (the text before its body's brace)
// and its body; braces in literals and comments do not count, a namespace's braces are no body.
QList<QPair<QString, QString>> functionBodies(const QString &source)
{
    QList<QPair<QString, QString>> bodies;
    QList<bool> stack; // true: a namespace's brace
    int bodyStart = -1, lastBoundary = 0;
    const int n = source.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = source.at(i);
        const QChar next = i + 1 < n ? source.at(i + 1) : QChar();
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            while (i < n && source.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int end = source.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            for (++i; i < n && source.at(i) != c; ++i) {
                if (source.at(i) == QLatin1Char('\\'))
                    ++i;
            }
        } else if (c == QLatin1Char('{')) {
            const QString before = source.mid(lastBoundary, i - lastBoundary);
            const bool inFunction = stack.contains(false);
            const bool isNamespace = !inFunction
                                     && QRegularExpression(QStringLiteral("\\bnamespace\\b[\\w\\s]*$"))
                                            .match(before)
                                            .hasMatch();
            if (!inFunction && !isNamespace) {
                bodyStart = i;
                bodies.append({before.simplified(), QString()});
            }
            stack.append(isNamespace);
            lastBoundary = i + 1;
        } else if (c == QLatin1Char('}')) {
            if (!stack.isEmpty())
                stack.removeLast();
            if (bodyStart >= 0 && !stack.contains(false)) {
                bodies.last().second = source.mid(bodyStart, i - bodyStart + 1);
                bodyStart = -1;
            }
            lastBoundary = i + 1;
        } else if (c == QLatin1Char(';') && !stack.contains(false)) {
            lastBoundary = i + 1;
        }
    }
    return bodies;
}

// The functions of source that write the case's open rows without comparing, in their own
// write, the rows their caller loaded (caseRowsAsExpected), by header.
QStringList uncheckedOpenRowWriters(const QString &source)
{
    QStringList found;
    // Literals next to each other ("UPDATE " "rechpos_1_vesk", or joined by +) read as one.
    static const QRegularExpression joint(
        QStringLiteral("\"[\\s+)]*(?:(?:QStringLiteral|QLatin1String)\\s*\\(\\s*)?\""));
    for (const auto &f : functionBodies(source)) {
        QString body = f.second;
        body.remove(joint);
        if (openRowWrite().match(body).hasMatch()
            && !f.second.contains(QRegularExpression(QStringLiteral("\\bcaseRowsAsExpected\\s*\\("))))
            found << f.first;
    }
    return found;
}

} // namespace

class TestServiceExchange : public QObject
{
    Q_OBJECT

private slots:
    // Written, read back into an emptied table and written again: the same bytes, CR LF and
    // Latin-1 included; the lines are ordered by patient, case and number.
    void fileRoundTrip()
    {
        SampleFolder f;
        QVERIFY(prepare(f));
        QVERIFY(f.insertPractice("rechpos_1_vesk", serviceColumns,
                                 {{"2", "2", "1", "", "20240302", "2", "00.0020", "x", "TarM", "1", "L", "00.0010"},
                                  {"1", "2", "1", "", "20240301", "1", "00.0010", "x", "TarM", "2", "", ""},
                                  {"1", "1", "1", "", "20240305", "1.5", "7680475050385", "x", "Medi", "1", "n", ""}}));
        const QByteArray written = exportBytes(f);
        QCOMPARE(written, header
                              + "1\t1\t1\t20240305\t1.5\t7680475050385\tMedi\t1\tn\t\r\n"
                                "1\t2\t1\t20240301\t1\t00.0010\tTarM\t2\t\t\r\n"
                                "2\t2\t1\t20240302\t2\t00.0020\tTarM\t1\tL\t00.0010\r\n");
        QCOMPARE(exportBytes(f, "2", "1").count('\n'), 6);
        QVERIFY(f.exec("praxis.db", "DELETE FROM rechpos_1_vesk;"));
        const ServiceExchange::ImportResult result = importBytes(f, written);
        QVERIFY2(result.ok, qPrintable(result.detail));
        QCOMPARE(result.stored, 3);
        QCOMPARE(exportBytes(f), written);
        // The file is known now: by its stamp and digest, with the date, case and rows of its
        // first import; a file with other bytes and stamp is not.
        const QStringList lines = ServiceExchange::splitLines(QString::fromLatin1(written));
        PSQLiteDatabase db(f.file("praxis.db"));
        QVERIFY(db.open());
        const ServiceExchange::EarlierImport earlier
            = ServiceExchange::earlierImport(db, ServiceExchange::fileMark(written, lines));
        QVERIFY(earlier.found && !earlier.exported);
        QCOMPARE(earlier.rows, 3);
        QCOMPARE(earlier.at.left(8), QDate::currentDate().toString("yyyyMMdd"));
        const QString question = ServiceExchange::earlierImportQuestion(earlier);
        QVERIFY2(question.startsWith("Diese Datei wurde bereits am " + QDate::currentDate().toString("dd.MM.yyyy")),
                 qPrintable(question));
        QVERIFY2(question.contains("eingelesen (alle Patienten, 3 Leistungen)"), qPrintable(question));
        QByteArray other = written;
        other.replace("20240301080509", "20240301080510");
        QVERIFY(!ServiceExchange::earlierImport(db, ServiceExchange::fileMark(other, ServiceExchange::splitLines(QString::fromLatin1(other)))).found);
        // A second export of the same open services, under a new stamp: every line is stored
        // already, none is added, each is named.
        const ServiceExchange::ImportResult again = importBytes(f, other + "2\t2\t1\t20240302\t2\t00.0020\tTarM\t1\tL\t00.0010\r\n");
        QVERIFY(again.ok);
        QCOMPARE(again.stored, 1);
        QCOMPARE(again.alreadyStored.size(), 3);
        QCOMPARE(again.alreadyStored.first(), QString("Patient 1/1, 05.03.2024, Medi 7680475050385, Anzahl 1.5"));
        QVERIFY(ServiceExchange::alreadyStoredText(again.alreadyStored).contains("ACHTUNG: 3 Leistungen der Datei sind bereits gespeichert"));
        QCOMPARE(exportBytes(f).count('\n'), 8);
        // The same stamp with a changed line, or the same bytes, is the same file.
        QByteArray edited = written;
        edited.replace("\tn\t", "\tL\t");
        QVERIFY(ServiceExchange::earlierImport(db, ServiceExchange::fileMark(edited, ServiceExchange::splitLines(QString::fromLatin1(edited)))).found);
        QVERIFY(ServiceExchange::recordFile(db, ServiceExchange::fileMark(other, {}), "2", "1", 1, QDateTime(QDate(2024, 3, 2), QTime(9, 15)), true));
        const ServiceExchange::EarlierImport exported = ServiceExchange::earlierImport(db, ServiceExchange::fileMark(other, {}));
        QVERIFY(exported.found && exported.exported);
        QCOMPARE(ServiceExchange::earlierImportQuestion(exported),
                 QString("Diese Datei wurde am 02.03.2024 um 09:15 aus dieser Datenbank exportiert (Fall 2/1, 1 Leistung)."
                         "\nIhre Leistungen sind hier womöglich noch gespeichert.\n\nSollen die Leistungen trotzdem "
                         "hinzugefügt werden?"));
        db.close();
    }

    // Services of the file invoiced here since it was read are stored still: a later export of
    // the same services (open at the source, new stamp) lists them and adds nothing. Those of a
    // cancelled invoice were taken from the file all the same: listed, not added again (the user
    // enters them by hand where they are to be billed anew).
    void billedServicesAreStored()
    {
        for (const bool cancelled : {false, true}) {
            SampleFolder f;
            QVERIFY(prepare(f));
            const QByteArray lines = "1\t1\t1\t20240301\t1\t00.0010\tTarM\t1\t\t\r\n"
                                     "2\t1\t1\t20240301\t1\t00.0020\tTarM\t1\t\t00.0010\r\n";
            const ServiceExchange::ImportResult first = importBytes(f, header + lines);
            QVERIFY2(first.ok, qPrintable(first.detail));
            QCOMPARE(first.stored, 2);
            // Invoice 7 bills them: the rows move to the invoice's archive.
            QVERIFY(f.exec("praxis.db",
                           "INSERT INTO r_rechpos_1_vesk (i,k_nr,k_f_nr,r_nr,datum,anzahl,pos_nr,"
                           "liste,session,koerper,bezif) SELECT i,k_nr,k_f_nr,'7',datum,anzahl,"
                           "pos_nr,liste,session,koerper,bezif FROM rechpos_1_vesk;"));
            QVERIFY(f.exec("praxis.db", "DELETE FROM rechpos_1_vesk;"));
            QVERIFY(f.insertPractice("r_vesk", {"nr", "storno"},
                                     {{"7", cancelled ? "1" : "0"}}));
            QByteArray later = header;
            later.replace("20240301080509", "20240308090000");
            const ServiceExchange::ImportResult again = importBytes(f, later + lines);
            QVERIFY2(again.ok, qPrintable(again.detail));
            QCOMPARE(again.stored, 0);
            QCOMPARE(again.alreadyStored.size(), 2);
        }
    }

    // A service read from a file and corrected or deleted here since is taken: the source's next
    // export of its still open services (a new stamp) lists it and bills nothing again.
    void correctedServicesAreTaken()
    {
        SampleFolder f;
        QVERIFY(prepare(f));
        const QByteArray lines = "1\t1\t1\t20240301\t1\t00.0010\tTarM\t1\t\t\r\n"
                                 "2\t1\t1\t20240301\t2\t00.0020\tTarM\t1\t\t00.0010\r\n";
        const ServiceExchange::ImportResult first = importBytes(f, header + lines);
        QVERIFY2(first.ok, qPrintable(first.detail));
        QCOMPARE(first.stored, 2);
        QVERIFY(f.exec("praxis.db", "UPDATE rechpos_1_vesk SET anzahl = '3' WHERE pos_nr = '00.0020';"));
        QVERIFY(f.exec("praxis.db", "DELETE FROM rechpos_1_vesk WHERE pos_nr = '00.0010';"));
        QByteArray later = header;
        later.replace("20240301080509", "20240308090000");
        const ServiceExchange::ImportResult again
            = importBytes(f, later + lines + "3\t1\t1\t20240302\t1\t00.0010\tTarM\t1\t\t\r\n");
        QVERIFY2(again.ok, qPrintable(again.detail));
        QCOMPARE(again.stored, 1);
        QCOMPARE(again.alreadyStored.size(), 2);
        QCOMPARE(query(f, "SELECT datum,anzahl,pos_nr FROM rechpos_1_vesk ORDER BY datum, pos_nr;"),
                 (QList<QStringList>{{"20240301", "3", "00.0020"}, {"20240302", "1", "00.0010"}}));
    }

    // A device may write the patient and case numbers with leading zeros and the count with
    // decimals: the same service read again in either form is stored once.
    void numbersReadAsNumbers_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("again");
        QTest::newRow("05/01 twice") << QByteArray("1\t05\t01\t20240301\t1\t00.0010\tTarM\t1\t\t\r\n")
                                     << QByteArray("1\t05\t01\t20240301\t1\t00.0010\tTarM\t1\t\t\r\n");
        QTest::newRow("05/01, then 5/1") << QByteArray("1\t05\t01\t20240301\t1\t00.0010\tTarM\t1\t\t\r\n")
                                         << QByteArray("1\t5\t1\t20240301\t1\t00.0010\tTarM\t1\t\t\r\n");
        QTest::newRow("5/1, then 005/001 and 1.00") << QByteArray("1\t5\t1\t20240301\t1\t00.0010\tTarM\t1\t\t\r\n")
                                                    << QByteArray("1\t005\t001\t20240301\t1.00\t00.0010\tTarM\t1\t\t\r\n");
    }
    void numbersReadAsNumbers()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, again);
        SampleFolder f;
        QVERIFY(prepare(f));
        QVERIFY(f.insertPractice("patienten_1_vesk", {"nr", "f_nr", "name", "zahl_gesetz", "sprache"},
                                 {{"5", "1", "Keller", "0", "D"}}));
        const ServiceExchange::ImportResult one = importBytes(f, header + first);
        QVERIFY2(one.ok, qPrintable(one.error + one.detail));
        QCOMPARE(one.stored, 1);
        QByteArray later = header;
        later.replace("20240301080509", "20240308090000");
        const ServiceExchange::ImportResult two = importBytes(f, later + again);
        QVERIFY2(two.ok, qPrintable(two.error + two.detail));
        QCOMPARE(two.stored, 0);
        QCOMPARE(two.alreadyStored.size(), 1);
        QVERIFY2(two.alreadyStored.first().startsWith("Patient 5/1, 01.03.2024, TarM 00.0010, Anzahl 1"),
                 qPrintable(two.alreadyStored.first()));
        PSQLiteDatabase db(f.file("praxis.db"));
        QVERIFY(db.open());
        db.exec("SELECT k_nr, k_f_nr, anzahl FROM rechpos_1_vesk;");
        QCOMPARE(db.rows(), (QList<QStringList>{{"5", "1", "1"}}));
        db.close();
    }

    // A services file in UTF-8 with a damaged line, or a NUL byte, is refused whole, the line
    // named.
    void damagedBytesRefused()
    {
        SampleFolder f;
        QVERIFY(prepare(f));
        const QByteArray utf8Header = QString::fromLatin1(header).toUtf8();
        const QByteArray good = "1\t1\t1\t20240301\t1\t00.0010\tTarM\t1\t\t\r\n";
        const QList<QByteArray> files{
            utf8Header + good + "1\t1\t1\t20240301\t1\t00.0010\tTarM\t1\tL\t\xe4\r\n",
            utf8Header + good + QByteArray("1\t1\t1\t20240301\t1\t00.0010\tTarM\t1\t\0\t\r\n", 36)};
        for (const QByteArray &bytes : files) {
            const QStringList lines = ServiceExchange::splitLines(ServiceExchange::fileText(bytes));
            QCOMPARE(lines.value(1),
                     QString::fromUtf8("Rechnungssteller: \t7601000000001\tA123456\tGräub\tZoë"));
            PSQLiteDatabase db(f.file("praxis.db"));
            db.open();
            const QStringList errors = ServiceExchange::checkFileLines(db, lines);
            db.close();
            QVERIFY2(errors.value(0).startsWith("5. Zeile: enthält "),
                     qPrintable(errors.join('|')));
        }
    }

    void damagedFileRefused_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("errors");
        const QByteArray good = "1\t1\t1\t20240301\t1\t00.0010\tTarM\t1\t\t\r\n";
        QTest::newRow("headers cut") << QByteArray(header.left(header.indexOf("Leistungserbringer"))) + good
                                     << QStringList();
        QTest::newRow("date") << header + good + "7\t1\t1\t20240231\t1\t00.0010\tTarM\t1\t\t\r\n"
                              << QStringList{"5. Zeile: Datum unkorrekt"};
        QTest::newRow("count, list, body")
            << header + "7\t1\t1\t20240301\t1.5\t00.0010\tTarX\t1\tX\t\r\n"
            << QStringList{"4. Zeile: Anzahl unkorrekt", "4. Zeile: Listentyp unkorrekt",
                           "4. Zeile: Bei Körper darf nur nichts oder 'L' oder 'R' oder 'n' eingetragen sein"};
        QTest::newRow("reference on Medi, no number")
            << header + "7\t1\t1\t20240301\t1\t\tMedi\t1\t\t00.0010\r\n"
            << QStringList{"4. Zeile: Positionsnummer fehlt", "4. Zeile: Bezugsziffer bei dieser Liste nicht notwendig"};
        QTest::newRow("unknown case") << header + good + "7\t1\t9\t20240301\t1\t00.0010\tTarM\t1\t\t\r\n"
                                      << QStringList{"5. Zeile: Patient mit dieser Nummer/Fallnummer gibt es nicht"};
        QTest::newRow("fields missing") << header + "7\t1\t1\t20240301\t1\t00.0010\tTarM\r\n"
                                        << QStringList{"4. Zeile: Es fehlen Felder (10 erwartet, 7 gefunden)"};
        QTest::newRow("empty patient") << header + "7\t\t1\t20240301\t1\t00.0010\tTarM\t1\t\t\r\n"
                                       << QStringList{"4. Zeile: Pat.Nr leer",
                                                      "4. Zeile: Patient mit dieser Nummer/Fallnummer gibt es nicht"};
    }
    void damagedFileRefused()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, errors);
        SampleFolder f;
        QVERIFY(prepare(f));
        const QStringList lines = ServiceExchange::splitLines(QString::fromLatin1(file));
        QStringList found;
        const ServiceExchange::ImportResult result = importBytes(f, file, &found);
        if (errors.isEmpty())
            QVERIFY(!ServiceExchange::fileShapeError(lines).isEmpty());
        else
            QCOMPARE(found, errors);
        QVERIFY(!result.ok);
        QVERIFY(query(f, "SELECT i FROM rechpos_1_vesk;").isEmpty());
        const QString report = ServiceExchange::rejectReport(found, "/tmp/a<b>", QString::fromLatin1(file));
        QVERIFY(report.startsWith("<hr><b>Die Leistungen wurden nicht importiert</b>"));
        QVERIFY(report.contains("/tmp/a&lt;b&gt;"));
    }

    // A line the database refuses: none of the file's services stay.
    void failingInsertStoresNothing()
    {
        SampleFolder f;
        QVERIFY(prepare(f));
        QVERIFY(f.exec("praxis.db", "CREATE TRIGGER refuse BEFORE INSERT ON rechpos_1_vesk WHEN NEW.pos_nr = 'FAIL' "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        const QByteArray file = header + "1\t1\t1\t20240301\t1\t00.0010\tTarM\t0\t\t\r\n"
                                         "2\t1\t1\t20240301\t1\tFAIL\tTarM\t1\t\t\r\n";
        const ServiceExchange::ImportResult result = importBytes(f, file);
        QVERIFY(!result.ok);
        QVERIFY(result.detail.contains("refused"));
        QVERIFY(query(f, "SELECT i FROM rechpos_1_vesk;").isEmpty());
        QVERIFY(f.exec("praxis.db", "DROP TRIGGER refuse;"));
        QVERIFY(importBytes(f, file).ok);
        // A session below 1 is stored as 1.
        QCOMPARE(query(f, "SELECT session FROM rechpos_1_vesk WHERE pos_nr = '00.0010';"), (QList<QStringList>{{"1"}}));
    }

    // A read that fails is no empty list of services nor a blank biller: the export is refused
    // with the database's reason.
    void failedReadIsNoEmptyExport()
    {
        SampleFolder f;
        QVERIFY(prepare(f));
        QVERIFY(f.exec("praxis.db", "ALTER TABLE rechpos_1_vesk RENAME TO rechpos_weg;"));
        QVERIFY(f.exec("praxis.db", "ALTER TABLE therapeuten_1_vesk RENAME TO therapeuten_weg;"));
        PSQLiteDatabase db(f.file("praxis.db"));
        QVERIFY(db.open());
        QString error;
        QVERIFY(ServiceExchange::openServiceLines(db, "1", "1", &error).isEmpty());
        QVERIFY2(error.startsWith("Die Leistungen konnten nicht gelesen werden: "), qPrintable(error));
        error.clear();
        ServiceExchange::readParty(db, "1", &error);
        QVERIFY2(error.startsWith("Die Therapeuten konnten nicht gelesen werden: "), qPrintable(error));
    }

    // Lines of other cases than the window's were left out: no "erfolgreich", and each is named.
    void importOfOtherCasesNamesThem()
    {
        QCOMPARE(ServiceExchange::importDoneText(3, {}), QStringLiteral("Die Leistungen wurden erfolgreich hinzugefügt!"));
        const QString text = ServiceExchange::importDoneText(2, {"4\t7\t2\t20240301\t1\t00.0010"});
        QVERIFY2(!text.contains(QStringLiteral("erfolgreich")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("2 hinzugefügt")) && text.contains(QStringLiteral("1 übersprungen"))
                     && text.contains(QStringLiteral("anderer Fall: 4\t7\t2")),
                 qPrintable(text));
    }

    // A services file names its patients by number alone: who they are here, and a number no
    // patient has here, each case once.
    void filePatientsAsStoredHere()
    {
        SampleFolder f;
        QVERIFY(prepare(f));
        PSQLiteDatabase db(f.file("praxis.db"));
        QVERIFY(db.open());
        const QStringList lines = ServiceExchange::splitLines(QString::fromLatin1(
            header + "1\t2\t1\t20240301\t1\t00.0010\tTarM\t1\t\t\r\n"
                     "2\t05\t1\t20240301\t1\t00.0010\tTarM\t1\t\t\r\n"
                     "3\t2\t1\t20240302\t1\t00.0010\tTarM\t1\t\t\r\n"));
        QString error;
        QCOMPARE(ServiceExchange::filePatients(db, lines, &error),
                 (QStringList{"Pat.-Nr 2, Fall 1: hier Müller Jürg", "Pat.-Nr 05, Fall 1: hier kein Patient"}));
        QCOMPARE(error, QString());
        db.close();
    }

    void caseFilter()
    {
        const QStringList lines = ServiceExchange::splitLines(QString::fromLatin1(
            header + "1\t1\t1\t20240301\t1\tA\tTarM\t1\t\t\r\n\r\n2\t2\t1\t20240301\t1\tB\tTarM\t1\t\t\r\n"));
        QCOMPARE(lines.size(), 6);
        const QStringList kept = ServiceExchange::keepCase(lines, "2", "1");
        QCOMPARE(kept.size(), 5);
        QVERIFY(kept.last().contains("\tB\t"));
    }

    void clipboardChecks_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("digits") << "1\t\t20240301\t1\t00.0010\tTarM\t1\t\t" << QStringList();
        QTest::newRow("points") << "1\t#\t01.03.2024\t1\t00.0010\tTarM\t\tR\t00.0020" << QStringList();
        QTest::newRow("slashes") << "1\t\t01/03/2024\t1\t00.0010\tTarM\tx\t\t" << QStringList();
        QTest::newRow("hyphens") << "1\t\t2024-03-01\t1\t00.0010\tTarM\t1\t\t"
                                 << QStringList{"1. Zeile: Datum unkorrekt"};
        QTest::newRow("31 February") << "1\t\t31.02.2024\t1\t00.0010\tTarM\t1\t\t"
                                     << QStringList{"1. Zeile: Datum unkorrekt"};
        QTest::newRow("half a pack") << "1\t\t01.03.2024\t1,5\t7680475050385\tMedi\t1\t\t" << QStringList();
        QTest::newRow("half a TARMED position") << "1\t\t01.03.2024\t1.5\t00.0010\tTarM\t1\t\t"
                                                << QStringList{"1. Zeile: Anzahl unkorrekt"};
        QTest::newRow("count as exponent") << "1\t\t01.03.2024\t1e3\t7680475050385\tMedi\t1\t\t"
                                           << QStringList{"1. Zeile: Anzahl unkorrekt"};
        QTest::newRow("count 0, NPL") << "1\tx\t01.03.2024\t0\t00.0010\tTarM\t1\t\t"
                                      << QStringList{"1. Zeile: Bei NPL darf nur nichts oder '#' eingetragen sein",
                                                     "1. Zeile: Anzahl unkorrekt"};
    }
    void clipboardChecks()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, errors);
        QCOMPARE(ServiceExchange::checkClipboardLines({ServiceExchange::clipboardHeader(), line}), errors);
        QCOMPARE(dateToStored("01/03/2024"), QString("20240301"));
        QCOMPARE(ServiceExchange::sessionOrOne("0"), QString("1"));
    }

    void clipboardTextOfRows()
    {
        QStringList r = gridRow("", "00.0010");
        r[Therapist] = "2";
        r[Npl] = "#";
        QCOMPARE(ServiceExchange::clipboardText({r}),
                 ServiceExchange::clipboardHeader() + "\r\n2\t#\t01.03.2024\t1\t00.0010\tTarM\t1\t\t\r\n");
        QCOMPARE(ServiceExchange::splitLines(ServiceExchange::clipboardText({})).size(), 1);
    }

    // A grid row written as a clipboard or a services file line and read back gives the row's
    // exchanged cells; a file line carries no therapist and NPL, a short line leaves the rest
    // empty, and a session below 1 reads as 1.
    void gridRowsOfLines()
    {
        QStringList r = gridRow("", "00.0010");
        r[Therapist] = "2";
        r[Npl] = "#";
        r[Session] = "3";
        r[Body] = "L";
        r[Reference] = "00.0020";
        const QList<int> exchanged{Date, Quantity, Number, List, Session, Body, Reference};
        const QStringList clip = ServiceExchange::splitLines(ServiceExchange::clipboardText({r}));
        const QStringList fromClip = ServiceExchange::gridRowOfLine(
            ServiceExchange::splitFields(clip.at(1)), ServiceExchange::LineForm::Clipboard);
        const QStringList fromFile = ServiceExchange::gridRowOfLine(
            ServiceExchange::splitFields(ServiceExchange::gridServiceLine(r, "1", "1")),
            ServiceExchange::LineForm::File);
        QCOMPARE(fromClip.size(), int(Count));
        QCOMPARE(fromFile.size(), int(Count));
        for (int dc = 0; dc < Count; ++dc) {
            const bool both = exchanged.contains(dc);
            QCOMPARE(fromClip.at(dc), both || dc == Therapist || dc == Npl ? r.at(dc) : QString());
            QCOMPARE(fromFile.at(dc), both ? r.at(dc) : QString());
        }
        const QStringList shortLine
            = ServiceExchange::gridRowOfLine({"1", "", "20240301", "2", "00.0010", "TarM", "0"},
                                             ServiceExchange::LineForm::Clipboard);
        QCOMPARE(shortLine.at(Date), QString("01.03.2024"));
        QCOMPARE(shortLine.at(Session), QString("1"));
        QCOMPARE(shortLine.at(Reference), QString());
    }

    void sessionLimitOfSelection()
    {
        QList<QStringList> rows;
        for (const auto &ds : QList<QPair<QString, QString>>{
                 {"01.03.2024", "1"}, {"01.03.2024", "2"}, {"01.03.2024", "1"}, {"02.03.2024", "4"}}) {
            QStringList r = gridRow("", "x");
            r[Date] = ds.first;
            r[Session] = ds.second;
            rows << r;
        }
        QCOMPARE(GroupChange::sessionLimit(rows, {0, 2}), 3);
        QCOMPARE(GroupChange::sessionLimit(rows, {0, 3}), 5);
    }

    // A refused UPDATE leaves every row unsaved; a working one reports the rows written.
    void groupWrite()
    {
        SampleFolder f;
        QVERIFY(prepare(f));
        QVERIFY(f.insertPractice("rechpos_1_vesk", serviceColumns,
                                 {{"1", "1", "1", "", "20240301", "1", "00.0010", "a", "TarM", "1", "", ""},
                                  {"2", "1", "1", "", "20240301", "1", "00.0020", "b", "TarM", "1", "", ""}}));
        QVERIFY(f.exec("praxis.db", "CREATE TRIGGER refuse BEFORE UPDATE ON rechpos_1_vesk WHEN NEW.session + 0 = 9 "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        PSQLiteDatabase db(f.file("praxis.db"));
        QVERIFY(db.open());
        const QStringList loaded = storedCaseRows(db, "1", "1");
        const CaseDeletions::Stamp loadedAt = RecordDeletions::stamp(db);
        const CaseSaveResult refused = GroupChange::write(
            db, GroupChange::Field::Session, "1", "1", {{0, "1", "2"}, {1, "2", "9"}}, loaded, loadedAt);
        QVERIFY(!refused.ok);
        QVERIFY(refused.insertedRows.isEmpty());
        QVERIFY(refused.detail.contains("refused"));
        const CaseSaveResult written = GroupChange::write(
            db, GroupChange::Field::Npl, "1", "1", {{4, "1", "#"}, {7, "2", "#"}}, loaded, loadedAt);
        QVERIFY(written.ok);
        QCOMPARE(written.insertedRows, (QList<int>{4, 7}));
        QCOMPARE(written.storedRows, storedCaseRows(db, "1", "1"));
        db.close();
        QCOMPARE(query(f, "SELECT session,pflicht FROM rechpos_1_vesk ORDER BY i;"),
                 (QList<QStringList>{{"1", "#"}, {"1", "#"}}));
    }

    // The scan below, on the shapes a writer takes.
    void scanFindsUncheckedWriters_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("unchecked update")
            << "namespace A {\nbool set(PSQLiteDatabase &db) {\n db.exec(QStringLiteral(\"UPDATE \"\n"
               " \"rechpos_1_vesk SET x = ?\"), {1});\n return true; }\n}"
            << QStringList{"bool set(PSQLiteDatabase &db)"};
        QTest::newRow("checked delete")
            << "CaseSaveResult del(PSQLiteDatabase &db, const QStringList &e) {\n CaseSaveResult r;\n"
               " if (!caseRowsAsExpected(db, p, c, e, &r)) return r;\n db.exec(\"DELETE FROM rechpos_1_vesk WHERE i = ?;\");"
               " return r; }"
            << QStringList();
        QTest::newRow("built insert in a lambda")
            << "void add() { auto f = [&] { db.exec(positionInsertSql(t), v); }; f(); }"
            << QStringList{"void add()"};
        QTest::newRow("a brace in a literal, a comment")
            << "void a() { QString s = \"{\"; }\n// UPDATE rechpos_1_vesk SET x = 1;\nvoid b() { read(\"SELECT * FROM rechpos_1_vesk\"); }"
            << QStringList();
        QTest::newRow("the other table")
            << "void b() { db.exec(\"INSERT INTO r_rechpos_1_vesk (i) VALUES (1);\"); }" << QStringList();
    }

    void scanFindsUncheckedWriters()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, found);
        QCOMPARE(uncheckedOpenRowWriters(source), found);
    }

    // Every write of a case's open rows in the service window's folders goes through a store that
    // compares the rows its caller loaded inside its own write transaction; the window itself
    // writes none. The writers named here write for callers that hold the transaction and the
    // check themselves, or only add rows under new keys.
    void openRowWritersCompareWhatWasLoaded()
    {
        const QMap<QString, QStringList> elsewhereChecked = {
            // Into the caller's transaction (an invoice made anew, a row given back), checked there.
            {"vesk/services/core/casestore.cpp",
             {"bool insertCasePositions(", "bool releaseTarmedPrices("}},
            // A services file adds rows under new keys only (never over a stored row); a window
            // open on the case notices them at its next write. A file's change of a service its
            // source gave before is taken into that open service, in the import's transaction.
            {"vesk/services/core/serviceexchange.cpp", {"ImportResult storeFileLines(", "QString takeSourceChange("}},
            // The days a file, an undo, a row taken off an invoice or the many-patient entry touch,
            // priced and written in the caller's transaction.
            {"vesk/services/core/daypricing.cpp", {"*"}},
            // Rows taken off an invoice under change, in the invoice run's transaction.
            {"vesk/services/core/invoicechange.cpp", {"*"}},
            // The many-patient entry compares its own loaded rows.
            {"vesk/services/core/manyentrystore.cpp", {"*"}},
        };
        const QString root = TestSupport::sourceDir() + QLatin1Char('/');
        QStringList found;
        int scanned = 0;
        for (const char *folder : {"vesk/services/core", "vesk/services/widgets", "vesk/services/dialogs"}) {
            QDirIterator it(root + QLatin1String(folder), {QStringLiteral("*.cpp")}, QDir::Files);
            while (it.hasNext()) {
                const QString path = it.next();
                const QString name = path.mid(root.size());
                ++scanned;
                const QStringList allowed = elsewhereChecked.value(name);
                if (allowed.contains("*"))
                    continue;
                for (const QString &header : uncheckedOpenRowWriters(QString::fromUtf8(TestSupport::readFile(path)))) {
                    bool listed = false;
                    for (const QString &a : allowed)
                        listed = listed || header.contains(a);
                    if (!listed)
                        found << name + QStringLiteral(": ") + header;
                }
            }
        }
        QVERIFY(scanned > 20);
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("open services written without comparing what was loaded:\n")
                                             + found.join(QLatin1Char('\n'))));
    }

    // Every writer of a case's open rows compares the rows its window loaded, and the record of
    // deleted cases, inside its own write transaction: after a change elsewhere or a deletion of
    // the case it writes nothing and says so; over the rows as loaded it writes and hands back
    // the rows it left.
    void writersCompareLoadedRowsInTheirTransaction_data()
    {
        QTest::addColumn<QString>("writer");
        for (const char *w : {"session", "body", "npl", "delete", "therapist", "paste", "save"})
            QTest::newRow(w) << QString(w);
    }

    void writersCompareLoadedRowsInTheirTransaction()
    {
        QFETCH(QString, writer);
        SampleFolder f;
        QVERIFY(prepare(f));
        QVERIFY(f.insertPractice("rechpos_1_vesk", serviceColumns,
                                 {{"1", "1", "1", "", "20240301", "1", "00.0010", "a", "TarM", "1", "", ""},
                                  {"2", "1", "1", "", "20240301", "1", "00.0020", "b", "TarM", "1", "", ""}}));
        const auto run = [&](const QStringList &expected, const CaseDeletions::Stamp &loadedAt) {
            PSQLiteDatabase db(f.file("praxis.db"));
            db.open();
            QStringList row;
            for (int dc = 0; dc < ServiceColumn::Count; ++dc)
                row << QString();
            row[ServiceColumn::RunningNr] = "2";
            row[ServiceColumn::Date] = "01.03.2024";
            row[ServiceColumn::Quantity] = "1";
            row[ServiceColumn::Number] = "00.0020";
            row[ServiceColumn::List] = "TarM";
            row[ServiceColumn::Session] = "1";
            CaseSaveResult r;
            if (writer == "session" || writer == "body" || writer == "npl") {
                const auto field = writer == "session" ? GroupChange::Field::Session
                                   : writer == "body"  ? GroupChange::Field::Body
                                                       : GroupChange::Field::Npl;
                r = GroupChange::write(db, field, "1", "1", {{1, "2", "2"}}, expected, loadedAt);
            } else if (writer == "delete") {
                r = GroupChange::deleteStored(db, row, "1", "1", expected, loadedAt);
            } else if (writer == "paste") {
                const QStringList lines = {ServiceExchange::clipboardHeader(),
                                           "\t\t02.03.2024\t1\t00.0030\tTarM\t1\t\t"};
                r = ServiceExchange::storeClipboardLines(db, lines, "1", "1", expected, loadedAt, nullptr);
            } else if (writer == "therapist") {
                db.close();
                return writeDelegatedTherapists(f.file("praxis.db"), "1", "1", {{"2", "5"}}, expected,
                                                loadedAt);
            } else {
                db.close();
                row[ServiceColumn::Text] = "b";
                return saveCasePositions(f.file("praxis.db"), "1", "1", {row}, false, &expected, {},
                                         &loadedAt);
            }
            db.close();
            return r;
        };
        PSQLiteDatabase db(f.file("praxis.db"));
        QVERIFY(db.open());
        const CaseDeletions::Stamp loadedAt = RecordDeletions::stamp(db);
        const QStringList loaded = storedCaseRows(db, "1", "1");
        db.close();
        QVERIFY(f.exec("praxis.db", "UPDATE rechpos_1_vesk SET pos_text = 'elsewhere' WHERE i = '1';"));
        const QList<QStringList> before = query(f, "SELECT * FROM rechpos_1_vesk ORDER BY i;");
        const CaseSaveResult refused = run(loaded, loadedAt);
        QVERIFY(!refused.ok);
        QVERIFY(refused.changedUnderneath);
        QVERIFY(refused.error.contains("an anderer Stelle geändert"));
        QCOMPARE(query(f, "SELECT * FROM rechpos_1_vesk ORDER BY i;"), before);

        QVERIFY(db.open());
        const QStringList now = storedCaseRows(db, "1", "1");
        // The case deleted at another workstation and its number given again: nothing written,
        // whatever rows it holds.
        const CaseDeletions::Stamp beforeDeletion = RecordDeletions::stamp(db);
        QVERIFY(CaseDeletions::recordIn(db, "1", "1"));
        const CaseDeletions::Stamp afterDeletion = RecordDeletions::stamp(db);
        db.close();
        const CaseSaveResult deleted = run(now, beforeDeletion);
        QVERIFY(!deleted.ok);
        QVERIFY(deleted.caseDeleted);
        QVERIFY(deleted.error.contains("(Pat.-Nr 1, Fall-Nr 1) wurde gelöscht"));
        QCOMPARE(query(f, "SELECT * FROM rechpos_1_vesk ORDER BY i;"), before);

        const CaseSaveResult written = run(now, afterDeletion);
        QVERIFY2(written.ok, qPrintable(written.detail));
        QVERIFY(query(f, "SELECT * FROM rechpos_1_vesk ORDER BY i;") != before);
        QVERIFY(db.open());
        QCOMPARE(written.storedRows, storedCaseRows(db, "1", "1"));
        db.close();
    }
};

VESK_TEST(TestServiceExchange)
#include "tst_serviceexchange.moc"
