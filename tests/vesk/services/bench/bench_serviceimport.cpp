// Times importing a services file of 10,000 service lines (read, check every line, store in one
// transaction) beside a floor: the same file read and split, the same case look-ups and the same
// inserts made by a bare program through the sqlite3 C API.
#include "practicedatabase.h"
#include "psqlitedatabase.h"
#include "serviceexchange.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

namespace {

// The exit code depends on this count: main returns 0 only when the last import run stored exactly
// this many lines.
const int kLines = 10000;
// Used both for the patients that resetDatabase inserts and for the patient numbers in the file,
// so each line names an existing case; 500 lines fall on each.
const int kCases = 20;

double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

QByteArray servicesFile()
{
    QStringList lines = ServiceExchange::fileHeader(QDateTime(QDate(2026, 1, 5), QTime(8, 0)), QStringLiteral("1.070.08"),
                                                    {}, {});
    for (int n = 0; n < kLines; ++n) {
        // Dates repeat after 300 days, so they run from 5 January to 31 October 2026.
        const QString date = QDate(2026, 1, 5).addDays(n % 300).toString(QStringLiteral("yyyyMMdd"));
        const QString patient = QString::number(n % kCases + 1);
        const bool tarmed = n % 3 != 0;
        lines << QStringList{QString::number(n + 1), patient, QStringLiteral("1"), date, QStringLiteral("1"),
                             tarmed ? QStringLiteral("00.0010") : QStringLiteral("7680475050385"),
                             tarmed ? QStringLiteral("TarM") : QStringLiteral("Medi"), QStringLiteral("1"), QString(),
                             QString()}
                     .join(QLatin1Char('\t'));
    }
    return ServiceExchange::fileBytes(lines);
}

// Starts each run from a new file, so no run meets rows stored by the one before. Connections to
// the old file must be closed by then.
bool resetDatabase(const QString &file)
{
    QFile::remove(file);
    if (!createPracticeDatabase(file))
        return false;
    PSQLiteDatabase db(file);
    db.open();
    db.exec(QStringLiteral("BEGIN;"));
    for (int p = 1; p <= kCases; ++p)
        db.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name) VALUES (?,'1','Muster');"), {QString::number(p)});
    db.exec(QStringLiteral("COMMIT;"));
    db.close();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString practice = dir.filePath(QStringLiteral("praxis.db"));
    const QString path = dir.filePath(QStringLiteral("leistungen.txt"));
    {
        // The inner block closes the file, and so flushes it, before the timed runs read it.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(servicesFile()) < 0)
            return 1;
    }

    // Starts above any plausible time so that the first run replaces it; the fastest of three runs
    // counts, which dampens disturbance from the rest of the system.
    double best = 1e9;
    int stored = 0;
    for (int run = 0; run < 3; ++run) {
        if (!resetDatabase(practice)) {
            out << "practice database not made\n";
            return 1;
        }
        QElapsedTimer timer;
        timer.start();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QStringList lines = ServiceExchange::splitLines(QString::fromLatin1(f.readAll()));
        PSQLiteDatabase db(practice);
        db.open();
        // The checks belong to the timed work. Any complaint ends the program with 1 before a
        // result is printed.
        if (!ServiceExchange::fileShapeError(lines).isEmpty() || !ServiceExchange::checkFileLines(db, lines).isEmpty())
            return 1;
        const ServiceExchange::ImportResult result = ServiceExchange::storeFileLines(db, lines);
        db.close();
        best = qMin(best, ms(timer));
        stored = result.stored;
    }

    double floor = 1e9;
    for (int run = 0; run < 3; ++run) {
        resetDatabase(practice);
        QElapsedTimer timer;
        timer.start();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QList<QByteArray> lines = f.readAll().split('\n');
        sqlite3 *db = nullptr;
        sqlite3_open(practice.toUtf8().constData(), &db);
        sqlite3_stmt *exists = nullptr;
        sqlite3_stmt *max = nullptr;
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db, "SELECT nr,f_nr FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;", -1, &exists, nullptr);
        sqlite3_prepare_v2(db, "SELECT MAX(CAST(i AS INTEGER)) FROM rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ?;", -1,
                           &max, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,liste,session,koerper,bezif) "
                               "VALUES (?,?,?,?,?,?,?,?,?,?);", -1, &insert, nullptr);
        QHash<QByteArray, int> highest;
        sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
        // The start index must match the number of lines that fileHeader puts before the first
        // service line.
        for (int n = 4; n < lines.size(); ++n) {
            QByteArray line = lines.at(n);
            // Splitting at the line feed leaves a carriage return, which would otherwise end up in
            // the last column.
            if (line.endsWith('\r'))
                line.chop(1);
            if (line.isEmpty())
                continue;
            const QList<QByteArray> fields = line.split('\t');
            // The tab keeps pairs apart: 1 and 12 would otherwise give the same key as 11 and 2.
            const QByteArray key = fields.at(1) + '\t' + fields.at(2);
            auto it = highest.find(key);
            // Both look-ups run once per case, 20 times in all. Their rows are read and dropped;
            // numbering starts from 0 whatever the maximum was.
            if (it == highest.end()) {
                for (sqlite3_stmt *s : {exists, max}) {
                    sqlite3_reset(s);
                    sqlite3_bind_text(s, 1, fields.at(1).constData(), fields.at(1).size(), SQLITE_TRANSIENT);
                    sqlite3_bind_text(s, 2, fields.at(2).constData(), fields.at(2).size(), SQLITE_TRANSIENT);
                    while (sqlite3_step(s) == SQLITE_ROW) {
                    }
                }
                it = highest.insert(key, 0);
            }
            // Counts per case: patient 1 gets 1 at the first service line and 2 at the 21st.
            const QByteArray i = QByteArray::number(++it.value());
            // A statement that has been stepped must be reset before sqlite3 accepts new bindings.
            sqlite3_reset(insert);
            sqlite3_bind_text(insert, 1, i.constData(), i.size(), SQLITE_TRANSIENT);
            // Field 0, the running number, is left out because i takes its place; field 1 goes to
            // parameter 2 and field 9 to parameter 10. value() returns a temporary, so sqlite3
            // must copy the bytes before the step.
            for (int c = 1; c < 10; ++c)
                sqlite3_bind_text(insert, c + 1, fields.value(c).constData(), fields.value(c).size(), SQLITE_TRANSIENT);
            sqlite3_step(insert);
        }
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        // sqlite3_close refuses to close a connection that still has unfinalized statements.
        for (sqlite3_stmt *s : {exists, max, insert})
            sqlite3_finalize(s);
        sqlite3_close(db);
        floor = qMin(floor, ms(timer));
    }

    auto line = [&out](const QString &what, double value) {
        // The stream keeps a field width until it is changed, so it goes back to 0 before the line
        // break, which would otherwise be padded too.
        out << qSetFieldWidth(56) << Qt::left << what << qSetFieldWidth(12) << Qt::right
            << QString::number(value, 'f', 1) << qSetFieldWidth(0) << "\n";
    };
    out << qSetFieldWidth(56) << Qt::left << "operation" << qSetFieldWidth(12) << Qt::right << "ms"
        << qSetFieldWidth(0) << "\n";
    line(QStringLiteral("services file: import %1 service lines").arg(stored), best);
    line(QStringLiteral("  floor: the same reads and inserts, bare sqlite3"), floor);
    // For example, 90 ms against a floor of 45 ms prints 2.00. The goal is only printed and does
    // not affect the exit code.
    out << "\nservices file import / floor = " << QString::number(best / floor, 'f', 2) << " (goal: at most 3)\n";
    out.flush();
    return stored == kLines ? 0 : 1;
}
