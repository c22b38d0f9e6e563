// Benchmark of the TARMED database builder: 100,000 catalogue rows of an export file into
// tarmed.db, beside a bare program that makes the same table and inserts the same values in one
// transaction. Prints "... = R (goal: at most 3)".
#include "benchmeasures.h"
#include "tarmeddatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>

namespace {

const int kRows = 100000;

// LEISTUNG-like rows: number, chapter, side, factors, type, points and validity.
QList<QStringList> benchTarmedRows()
{
    QList<QStringList> rows;
    // The running number splits into a two-digit and a four-digit part, so i = 12345 gives the
    // number 01.2345 in chapter 01.01. Up to 99999 the numbers stay distinct and keep their width,
    // ending at 09.9999.
    for (int i = 0; i < kRows; ++i)
        rows.append({QStringLiteral("%1.%2")
                         .arg(i / 10000, 2, 10, QLatin1Char('0'))
                         .arg(i % 10000, 4, 10, QLatin1Char('0')),
                     QStringLiteral("%1.01").arg(i / 10000, 2, 10, QLatin1Char('0')),
                     QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0.93"),
                     QStringLiteral("A"), QString::number(9.57 + i % 100), QStringLiteral("8.19"),
                     QStringLiteral("01.01.2018"), QStringLiteral("31.12.9999")});
    return rows;
}

// Names the ten fields in the order in which benchTarmedRows() fills them. The export file and the
// bare table both take their columns from it.
const char *const benchTarmedHeader
    = "LNR\tKNR\tSEITE\tF_AL\tF_TL\tBEHANDLUNGSART\tTP_AL\tTP_TL\tGUELTIG_VON\tGUELTIG_BIS";

// The bare program: the converted values, one prepared INSERT, one transaction.
void bareTarmedInserts(const QString &path, const QList<QStringList> &rows)
{
    // A second run on the same path would otherwise meet the LEISTUNG table of the first one and
    // add its rows to the old ones.
    QFile::remove(path);
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    QStringList defs;
    // The column type decides how SQLite stores the bound text: INTEGER turns "20180101" and FLOAT
    // turns "0.93" into a number, while CHAR(255) keeps text such as "01.2345" as it is.
    for (const QString &c : QString::fromLatin1(benchTarmedHeader).split(QLatin1Char('\t')))
        defs.append(c + QLatin1Char(' ')
                    + (c.startsWith(QLatin1String("GUELTIG")) ? "INTEGER"
                       : c.startsWith(QLatin1String("F_")) || c.startsWith(QLatin1String("TP_"))
                           ? "FLOAT"
                           : "CHAR(255)"));
    // Without the surrounding transaction SQLite would commit after each INSERT, and the measured
    // time would be mostly that of the commits.
    sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_exec(
        db,
        ("CREATE TABLE LEISTUNG ( " + defs.join(QStringLiteral(", ")) + " );").toUtf8().constData(),
        nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO LEISTUNG VALUES (?,?,?,?,?,?,?,?,?,?);", -1, &st, nullptr);
    for (const QStringList &row : rows) {
        for (int i = 0; i < row.size(); ++i) {
            // Fields 8 and 9 are the dates: "31.12.9999" is put together from year, month and day
            // as "99991231", which also sorts by date.
            const QByteArray v
                = (i >= 8 ? row.at(i).mid(6, 4) + row.at(i).mid(3, 2) + row.at(i).left(2)
                          : row.at(i))
                      .toUtf8();
            // SQLite counts parameters from 1. SQLITE_TRANSIENT makes it copy the bytes, which is
            // needed because v is gone before the statement is stepped.
            sqlite3_bind_text(st, i + 1, v.constData(), v.size(), SQLITE_TRANSIENT);
        }
        sqlite3_step(st);
        // A statement must be reset before it can be bound again; the old bindings remain, but
        // each row overwrites the ten of them.
        sqlite3_reset(st);
    }
    // The statement goes before the connection, since sqlite3_close() refuses to close while a
    // prepared statement is left.
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qSetMessagePattern(QStringLiteral("%{if-critical}%{message}%{endif}"));
    QTemporaryDir dir;
    const QString exports = dir.path() + QStringLiteral("/tarmed_mdb/");
    QDir().mkpath(exports);
    const QList<QStringList> rows = benchTarmedRows();
    {
        QByteArray text = QByteArray(benchTarmedHeader) + '\n';
        for (const QStringList &row : rows)
            text += row.join(QLatin1Char('\t')).toLatin1() + '\n';
        QFile file(exports + QStringLiteral("LEISTUNG.txt"));
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }
    // The other tables a build needs, one record each.
    const QList<QPair<const char *, QByteArray>> others{
        {"KAPITEL_TEXT.txt", "KNR\tSPRACHE\tBEZ_255\n00\tD\tGrundleistungen\n"},
        {"LEISTUNG_TEXT.txt", "LNR\tSPRACHE\tBEZ_255\n00.0010\tD\tKonsultation\n"},
        {"LEISTUNG_HIERARCHIE.txt", "LNR_MASTER\tLNR_SLAVE\n00.0010\t00.0020\n"},
        {"VERSION.txt", "VERSIONS_NR\tVERSIONS_NAMEN\n9\t1.09\n"}};
    for (const auto &other : others) {
        QFile file(exports + QLatin1String(other.first));
        file.open(QIODevice::WriteOnly);
        file.write(other.second);
    }
    bool ok = true;
    const double builder = TestSupport::bestMs(3, [&] {
        // Once a build has failed, ok stays false and further rounds skip the builder; main() then
        // returns 1 before the meaningless time is printed.
        ok = ok && buildTarmedDatabase(exports, exports + QStringLiteral("tarmed.db"), nullptr);
    });
    const double bare = TestSupport::bestMs(
        3, [&] { bareTarmedInserts(dir.path() + QStringLiteral("/bare.db"), rows); });
    QTextStream out(stdout);
    if (!ok) {
        out << "tarmed.db could not be built\n";
        return 1;
    }
    out << QStringLiteral("tarmed.db from 100000 export rows: %1 ms, bare inserts: %2 ms\n")
               .arg(builder, 0, 'f', 1)
               .arg(bare, 0, 'f', 1);
    // The goal is only printed: 600 ms against 300 ms reads 2.00, and a ratio above 3 still ends
    // with exit code 0.
    out << QStringLiteral("tarmed.db builder / bare inserts = %1 (goal: at most 3)\n")
               .arg(builder / bare, 0, 'f', 2);
    return 0;
}
