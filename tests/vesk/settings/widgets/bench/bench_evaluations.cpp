// Benchmark of the diagnoses statistics and the birthday reminder over 20,000 patients, each
// beside its floor: the same query stepped through the SQLite C API with every value read as
// text. Prints "... = R (goal: at most 3)" for each of the two.
#include "benchmeasures.h"
#include "birthdayreminder.h"
#include "evaluations.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "psqlitedatabase.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

namespace {

// Fills a temporary practice database with generated patients and invoices, then times the
// program's own evaluations against plain SQLite queries on the same file. The program folder and
// the connection settings are set before the file is made, because the birthday reminder is given
// no path and has to find the database through them. Each program time is divided by the time of
// its floor query. The goal is only printed: a ratio above 3 still ends with exit code 0.
const int kPatients = 20000;

// Two invoices of 2012 per patient with three positions each; diagnosis texts drawn from a small
// set, birth dates spread over a century.
bool fillPractice(const QString &file)
{
    if (!createPracticeDatabase(file))
        return false;
    PSQLiteDatabase db(file);
    if (!db.open())
        return false;
    const QStringList codes
        = {QStringLiteral("J45"), QStringLiteral("J45, M54.5"), QStringLiteral("I10;E11"),
           QStringLiteral("K"),   QStringLiteral("F32 F41"),    QStringLiteral("M54.5")};
    // One transaction around the 180,000 inserts (20,000 patients, 40,000 invoices, 120,000
    // positions); otherwise SQLite would commit each insert on its own, and filling would take far
    // longer.
    db.exec(QStringLiteral("BEGIN;"));
    int invoice = 0;
    for (int p = 1; p <= kPatients; ++p) {
        // Days stay within 1 to 28, so the date exists in each month. Patient 1 gets 19160202:
        // year 1915 + 1, month 1 + 1, day 1 + 1.
        const QString birth = QStringLiteral("%1%2%3")
                                  .arg(1915 + p % 100)
                                  .arg(1 + p % 12, 2, 10, QLatin1Char('0'))
                                  .arg(1 + p % 28, 2, 10, QLatin1Char('0'));
        // Every tenth patient has left, so the birthday query has 18,000 of the 20,000 to read.
        db.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr, geb, name, vorname, austritt) "
                               "VALUES (?, ?, ?, 'Anna', ?);"),
                {p, birth, QStringLiteral("Name %1").arg(p),
                 p % 10 == 0 ? QStringLiteral("20200101") : QString()});
        for (int i = 0; i < 2; ++i) {
            ++invoice;
            // The two invoices of a patient take neighbouring codes, which always differ: patient
            // 1 gets "J45, M54.5" and "I10;E11". Grouping by code and patient therefore gives two
            // groups per patient.
            db.exec(QStringLiteral("INSERT INTO r_patienten_1_vesk (r_nr, nr, diag_code, name, "
                                   "vorname, geb) VALUES (?, ?, ?, ?, 'Anna', ?);"),
                    {invoice, p, codes.at((p + i) % codes.size()), QStringLiteral("Name %1").arg(p),
                     birth});
            for (int k = 0; k < 3; ++k)
                db.exec(QStringLiteral("INSERT INTO r_rechpos_1_vesk (r_nr, k_nr, k_f_nr, datum) "
                                       "VALUES (?, ?, 1, ?);"),
                        {invoice, p, QStringLiteral("2012%1").arg(101 + k * 100 + i * 400)});
        }
    }
    db.exec(QStringLiteral("COMMIT;"));
    db.close();
    return true;
}

// The floor: the statement stepped to its end with every column read as text.
int floorRows(const QString &file, const char *sql, const char *parameter)
{
    sqlite3 *handle = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &handle, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr);
    // SQLITE_STATIC makes SQLite keep the pointer without copying, so the parameter must stay
    // valid until the statement is finalized; the caller passes a string literal.
    if (parameter)
        sqlite3_bind_text(statement, 1, parameter, -1, SQLITE_STATIC);
    int rows = 0;
    size_t bytes = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            // The text is fetched before its length, so that the byte count belongs to the text
            // form of the value.
            sqlite3_column_text(statement, c);
            bytes += size_t(sqlite3_column_bytes(statement, c));
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    // The parity of the byte count goes into the result so that the lengths read are used. The
    // result can thus be one above the row count and is no exact number of rows.
    return rows + int(bytes % 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    setProgramFolder(dir.path() + QStringLiteral("/"));
    connectionSettings = ConnectionSettings();
    const QString file = programFolder() + connectionSettings.databaseFile;
    if (!fillPractice(file)) {
        out << "the practice database could not be made\n";
        return 1;
    }

    int statisticsRows = 0;
    const double statistics = TestSupport::bestMs(5, [&] {
        // Opening and closing are timed too, as floorRows also opens its own connection in each
        // run. The list is built after closing, from the rows already fetched.
        PSQLiteDatabase db(file);
        db.open();
        const QList<QStringList> query = DiagnosisStatistics::queryRows(db, QStringLiteral("2012"));
        db.close();
        statisticsRows
            = DiagnosisStatistics::build(query, QStringLiteral("2012"), QStringLiteral(",;"))
                  .size();
    });
    // The join yields 120,000 rows, three per invoice, which the grouping reduces to 40,000.
    const double statisticsFloor = TestSupport::bestMs(5, [&] {
        floorRows(file,
                  "SELECT r.diag_code,COUNT(r.diag_code),COUNT(r.nr),CASE WHEN r.name!='' THEN "
                  "r.name ELSE r.gname END,r.vorname AS ng,r.nr,r.geb FROM r_patienten_1_vesk r, "
                  "r_rechpos_1_vesk p WHERE r.r_nr = p.r_nr AND SUBSTR(p.datum,1,4)=? GROUP BY "
                  "r.diag_code,r.nr ORDER BY r.nr;",
                  "2012");
    });
    out << "diagnoses statistics of " << kPatients << " patients (" << statisticsRows
        << " list rows): " << QString::number(statistics, 'f', 1) << " ms, SQLite floor "
        << QString::number(statisticsFloor, 'f', 1) << " ms\n";
    out << "diagnoses statistics / SQLite floor = "
        << QString::number(statistics / statisticsFloor, 'f', 2) << " (goal: at most 3)\n";

    // A fixed day keeps the number of reminded patients the same whenever the benchmark runs. The
    // generated June birthdays near it fall on the 2nd and the 6th, both within the 7 days.
    const QDate today(2025, 6, 1);
    int birthdayRows = 0;
    const double birthdays
        = TestSupport::bestMs(5, [&] { birthdayRows = BirthdayReminder::load(today, 7).size(); });
    const QByteArray birthdaySql = QByteArrayLiteral(
        "SELECT geb,name,gname,vorname FROM patienten_1_vesk WHERE austritt = '' OR austritt IS "
        "NULL ORDER BY geb;");
    const double birthdayFloor
        = TestSupport::bestMs(5, [&] { floorRows(file, birthdaySql.constData(), nullptr); });
    out << "birthday list of " << kPatients << " patients (" << birthdayRows
        << " reminded): " << QString::number(birthdays, 'f', 1) << " ms, SQLite floor "
        << QString::number(birthdayFloor, 'f', 1) << " ms\n";
    out << "birthday list / SQLite floor = " << QString::number(birthdays / birthdayFloor, 'f', 2)
        << " (goal: at most 3)\n";
    out.flush();
    return 0;
}
