// Fills a PDataList from a query of 100,000 patient rows and sorts it by a text, a number and a
// date column; prints the times beside the time the sqlite3 program needs for the same query.
#include "pdatalist.h"
#include "psqlitedatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

const int kRows = 100000;
// The order of the columns has to match the titles and the sort settings given to the list in
// main().
const char *const kQuery =
    "SELECT nr,name,vorname,strasse,plz,ort,geburtsdatum,saldo FROM patienten;";

void makeDatabase(const QString &path)
{
    PSQLiteDatabase db(path);
    db.open();
    db.exec(QStringLiteral("CREATE TABLE patienten (nr INT4, name CHAR(35), vorname CHAR(35), "
                           "strasse CHAR(35), plz CHAR(10), ort CHAR(35), geburtsdatum CHAR(8), "
                           "saldo CHAR(12));"));
    // One transaction around all inserts; otherwise SQLite would commit each of the 100,000 rows
    // on its own, which is far slower.
    db.exec(QStringLiteral("BEGIN;"));
    const QStringList names = {"Muster", "Meier", "Müller", "Keller", "Weber",
                               "Schmid", "Huber",  "Frei",   "Graf",   "Brunner"};
    // A fixed seed gives the same rows in every run, so times can be compared. The unsigned
    // arithmetic below wraps at 32 bits by definition.
    quint32 seed = 12345;
    for (int i = 0; i < kRows; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Yields balances from 0.00 to 4999.99.
        const QString saldo = QString::number((seed >> 8) % 500000 / 100.0, 'f', 2);
        // Year 1930 to 2009, month 1 to 12, and a day of at most 28, so the date exists in every
        // month. It is stored as yyyyMMdd.
        const QString birthday = QStringLiteral("%1%2%3")
                                     .arg(1930 + (seed >> 4) % 80)
                                     .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                     .arg(1 + (seed >> 12) % 28, 2, 10, QLatin1Char('0'));
        // Ten names with 977 suffixes give at most 9,770 different values, so the sort by name
        // meets many equal entries.
        db.exec(QStringLiteral("INSERT INTO patienten VALUES (?,?,?,?,?,?,?,?);"),
                QVariantList{QString::number(i + 1), QString(names.at(int(seed >> 16) % names.size()) + QString::number(i % 977)),
                 QStringLiteral("Vorname%1").arg(i % 313), QStringLiteral("Bahnhofstrasse %1").arg(i % 200),
                 QString::number(1000 + i % 8999), QStringLiteral("Ort%1").arg(i % 500), birthday, saldo});
    }
    db.exec(QStringLiteral("COMMIT;"));
    db.close();
}

double ms(const QElapsedTimer &t)
{
    // elapsed() would give whole milliseconds only; nanoseconds divided by 1e6 keep the fraction.
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to happen before QApplication is created, which picks the platform then. A value already
    // set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    QElapsedTimer timer;
    timer.start();
    makeDatabase(path);
    out << "database with " << kRows << " patient rows made in " << qRound(ms(timer)) << " ms\n";

    // The sqlite3 program printing the same query (output read and dropped).
    double cliMs = -1;
    const QString cli = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (!cli.isEmpty()) {
        // The best of three runs counts, which dampens disturbances by other processes. Each run
        // includes starting the program.
        double best = 1e9;
        for (int run = 0; run < 3; ++run) {
            QProcess p;
            timer.restart();
            p.start(cli, {path, QString::fromLatin1(kQuery)});
            p.waitForFinished(60000);
            p.readAllStandardOutput();
            best = qMin(best, ms(timer));
        }
        cliMs = best;
    }

    PDataList list;
    list.setColumnTitles({"Nr", "Name", "Vorname", "Strasse", "PLZ", "Ort", "Geburtsdatum", "Saldo"});
    list.setColSortNumber(0);
    list.setColSortBirthday(6);
    list.setColSortNumber(7);
    list.resize(1000, 700);
    list.show();
    app.processEvents();

    double fillBest = 1e9, queryBest = 1e9;
    for (int run = 0; run < 3; ++run) {
        // Emptying the list and handling the events this causes happen before the clock restarts,
        // so they are not part of the fill time.
        list.removeAllLines();
        app.processEvents();
        timer.restart();
        // Opening and closing are timed too, since the sqlite3 program also has to open the file.
        PSQLiteDatabase db(path);
        db.open();
        db.exec(QString::fromLatin1(kQuery));
        const QList<QStringList> rows = db.rows();
        db.close();
        const double query = ms(timer);
        list.addLinesWithComboTexts({}, {}, rows);
        // Handles the events the fill has queued before the time is taken, so that work counts as
        // well.
        app.processEvents();
        // The two minima are kept separately and may come from different runs.
        fillBest = qMin(fillBest, ms(timer));
        queryBest = qMin(queryBest, query);
    }
    // Times for an incomplete list would mean nothing, so the program ends with 1 before printing
    // the table.
    if (list.numRows() != kRows) {
        out << "filled " << list.numRows() << " rows instead of " << kRows << "\n";
        return 1;
    }

    struct Sort {
        const char *what;
        int tableCol;
    };
    // These are table columns, two higher than the list columns set above: Name 1 becomes 3,
    // Geburtsdatum 6 becomes 8 and Saldo 7 becomes 9.
    const Sort sorts[] = {{"sort by name (text)", 3}, {"sort by saldo (number)", 9},
                          {"sort by birthday (date)", 8}};
    out << "\n";
    out << qSetFieldWidth(40) << Qt::left << "operation" << qSetFieldWidth(12) << Qt::right << "ms"
        << qSetFieldWidth(0) << "\n";
    auto line = [&out](const QString &what, double value) {
        // A field width stays in force in QTextStream until changed; setting it to 0 keeps the
        // line break from being padded.
        out << qSetFieldWidth(40) << Qt::left << what << qSetFieldWidth(12) << Qt::right
            << QString::number(value, 'f', 1) << qSetFieldWidth(0) << "\n";
    };
    if (cliMs >= 0)
        line(QStringLiteral("sqlite3 program, same query"), cliMs);
    else
        out << "sqlite3 program not found\n";
    line(QStringLiteral("PDataList fill (query + rows)"), fillBest);
    line(QStringLiteral("  of which the query"), queryBest);
    // Each sort is timed once and starts from the order the previous one left.
    for (const Sort &s : sorts) {
        timer.restart();
        list.sortColumn(s.tableCol, true, true);
        app.processEvents();
        line(QString::fromLatin1(s.what), ms(timer));
    }
    // A fill of 300 ms against 150 ms prints 2.00. The ratio is only reported; missing the goal
    // does not change the exit code.
    if (cliMs > 0)
        out << "\nfill / sqlite3 = " << QString::number(fillBest / cliMs, 'f', 2) << " (goal: at most 2)\n";
    out.flush();
    return 0;
}
