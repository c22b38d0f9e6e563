// Times the replacing import of an insurer file of 10,000 lines (header check, splitting, the
// kept rows, one statement per line, one transaction) beside a floor: a bare program that
// inserts the same fields with one prepared statement through the sqlite3 C API in one
// transaction. Prints "... = R (goal: at most 3)".
#include "masterfiles.h"
#include "practicedatabase.h"
#include "practiceschema.h"
#include "psqlitedatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

namespace {

const int kInsurers = 10000;
// The fastest of these runs counts on either side, since other load on the machine can only add
// time.
const int kRuns = 5;

// Builds the header and one line per insurer, with 29 tab-separated fields each. Blank fields are
// written out as empty strings, because leaving one out would move the values after it into the
// wrong columns. The running number is padded to five digits, so i = 42 gives 7601003900042 and
// the values stay distinct and equally long.
QString insurerFile()
{
    QString text = MasterFiles::header(MasterFiles::Kind::Insurers) + QLatin1Char('\n');
    for (int i = 1; i <= kInsurers; ++i) {
        QStringList fields;
        fields << QString::number(30000 + i)
               << QStringLiteral("76010039%1").arg(i, 5, 10, QLatin1Char('0')) << QString()
               << QString::number(i % 6) << QString()
               << QStringLiteral("Krankenversicherung Nummer %1 AG").arg(i)
               << QStringLiteral("Leistungen") << QString() << QString()
               << QStringLiteral("Postfach") << QStringLiteral("Hauptstrasse %1").arg(i % 200)
               << QStringLiteral("%1").arg(1000 + i % 8000) << QStringLiteral("Zürich")
               << QStringLiteral("CH") << QStringLiteral("ZH") << QStringLiteral("044 123 45 67")
               << QString() << QString() << QStringLiteral("044 123 45 68") << QString()
               << QStringLiteral("info@kasse.ch") << QString() << QString() << QString()
               << QString() << QString() << QStringLiteral("20200101") << QString()
               << QStringLiteral("1");
        text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

// Each run starts from a new database, so no rows of an earlier run have to be compared or
// replaced. Creating, opening and closing it lie outside the measured time.
double importOnce(const QString &path, const QString &text)
{
    QFile::remove(path);
    createPracticeDatabase(path);
    PSQLiteDatabase db(path);
    db.open();
    QElapsedTimer t;
    t.start();
    const MasterFiles::Result r = MasterFiles::importText(db, MasterFiles::Kind::Insurers,
                                                          MasterFiles::Mode::Replace, text);
    const double ms = t.nsecsElapsed() / 1e6;
    db.close();
    // A rejected or partial import would be fast and make the ratio look good, so the program
    // aborts instead of reporting it.
    if (!r.committed || r.added != kInsurers)
        qFatal("the import did not go through");
    return ms;
}

// The timed part covers preparing the statement, the inserts and the commit. Fields are bound by
// position, so a row must hold them in the order tableColumnList() gives the columns.
double floorOnce(const QString &path, const QList<QList<QByteArray>> &rows)
{
    QFile::remove(path);
    createPracticeDatabase(path);
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    const QStringList columns
        = tableColumnList(QStringLiteral("zahler_2_vesk")).split(QLatin1Char(','));
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    const QByteArray sql
        = (QStringLiteral("INSERT INTO zahler_2_vesk (") + columns.join(QLatin1Char(','))
           + QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QStringLiteral(");"))
              .toUtf8();
    QElapsedTimer t;
    t.start();
    // One transaction around all rows, as in the import; otherwise SQLite would commit after each
    // insert and the floor would measure mostly disk syncs.
    sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), sql.size(), &stmt, nullptr);
    for (const QList<QByteArray> &row : rows) {
        // Parameters count from 1 in SQLite, hence c + 1. SQLITE_STATIC makes it use the bytes
        // without copying, which holds because `rows` outlives the statement.
        for (int c = 0; c < row.size(); ++c)
            sqlite3_bind_text(stmt, c + 1, row.at(c).constData(), row.at(c).size(), SQLITE_STATIC);
        if (sqlite3_step(stmt) != SQLITE_DONE)
            qFatal("the floor insert failed");
        // Makes the statement ready for the next row. The old bindings remain, but a full row
        // overwrites them all.
        sqlite3_reset(stmt);
    }
    // Has to come before sqlite3_close(), which refuses to close a connection with open
    // statements.
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    const double ms = t.nsecsElapsed() / 1e6;
    sqlite3_close(db);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("praxis.db"));
    const QString text = insurerFile();
    // The floor gets the fields already split and encoded: it measures the database work alone.
    QList<QList<QByteArray>> rows;
    // The first line is the header and is dropped. Empty lines are skipped here, but the split
    // into fields below keeps empty ones, so the positions still match the columns.
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1);
    for (const QString &line : lines) {
        QList<QByteArray> fields;
        for (const QString &f : line.split(QLatin1Char('\t')))
            fields << f.toUtf8();
        rows << fields;
    }
    double best = 1e12;
    double floor = 1e12;
    // Import and floor take turns on the same path, each deleting the other's file first, so slow
    // phases of the machine tend to affect both.
    for (int run = 0; run < kRuns; ++run) {
        best = qMin(best, importOnce(path, text));
        floor = qMin(floor, floorOnce(path, rows));
    }
    // The ratio compares the two best times: 300 ms against 120 ms would print 2.50. The goal is
    // only printed; the exit code does not depend on it.
    QTextStream(stdout) << "importing 10,000 insurers: " << QString::number(best, 'f', 1)
                        << " ms, floor " << QString::number(floor, 'f', 1) << " ms\n"
                        << "insurer import / SQLite floor = "
                        << QString::number(best / floor, 'f', 2) << " (goal: at most 3)\n";
    return 0;
}
