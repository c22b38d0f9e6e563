// Times the medicament tree of 20,000 rows and the rule check of 200 positions, each beside a
// floor: the same SQLite reads made by a bare program through the sqlite3 C API.
#include "medicamentlist.h"
#include "pdatatree.h"
#include "positioncheck.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "progressbar.h"
#include "psqlitedatabase.h"
#include "sampletariffbuilder.h"
#include "tariffschema.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

namespace {

// Builds the sample catalogues in a temporary folder, swaps their medicament table for generated
// rows, then times two application paths against plain SQLite reads of the same data. The program
// folder and the database name are set before the catalogues are built. Both sides of a comparison
// run three times and the smallest time counts, which drops runs slowed by other load. The results
// are printed as a table with two ratios. The exit code depends on the catalogue build and on the
// number of rows in the tree, not on the times.
const int kMedicaments = 20000;
const int kPositions = 200;

// Works from nanoseconds so that fractions survive: 1,500,000 ns gives 1.5. The timer keeps
// running after the call.
double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

// Empties and refills MEDIKAMENTE but does not create it, so the catalogue at this path must have
// been built before.
void makeMedicaments(const QString &path)
{
    PSQLiteDatabase db(path);
    db.open();
    db.exec(QStringLiteral("DELETE FROM MEDIKAMENTE;"));
    // One transaction holds all the inserts. Without it SQLite would commit each of the 20,000
    // rows on its own, and the preparation would take far longer.
    db.exec(QStringLiteral("BEGIN;"));
    for (int i = 0; i < kMedicaments; ++i) {
        // The values follow from i, so the table is the same on each start. Row 467 gets the name
        // "Medikament 467 Filmtabl 477 mg", the price 6.67, pharmacode 1000467, number 40000467
        // and group 09.03.10. The validity from 2020 to 9999 covers the dates queried below.
        db.exec(QStringLiteral("INSERT INTO MEDIKAMENTE (BEZ_D,SUBSTANZ,PREIS,PHARMACODE,SELBST,GENER,LIMITATION,"
                               "LIMIT_P,GRUPPE,SM_NR,DAT_VON,DAT_BIS,SORT_ID) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?);"),
                {QStringLiteral("Medikament %1 Filmtabl %2 mg").arg(i).arg(10 + i % 490),
                 QStringLiteral("Substanz %1").arg(i % 700), QString::number(2 + (i % 9000) / 100.0, 'f', 2),
                 QString::number(1000000 + i), QStringLiteral("10"), i % 3 ? QStringLiteral("O") : QStringLiteral("G"),
                 QString(), QString(), QStringLiteral("%1.%2.10").arg(1 + i % 9, 2, 10, QLatin1Char('0')).arg(1 + i % 5, 2, 10, QLatin1Char('0')),
                 QString::number(40000000 + i), QStringLiteral("20200101"), QStringLiteral("99991231"), QString::number(i)});
    }
    db.exec(QStringLiteral("COMMIT;"));
    db.close();
}

// Runs a statement with bound texts through the bare C API and reads every value as text.
int bareQuery(sqlite3 *db, const char *sql, const QList<QByteArray> &params)
{
    sqlite3_stmt *stmt = nullptr;
    // A statement that does not compile gives -1, which tells it apart from one that finds no rows
    // and gives 0.
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return -1;
    // SQLite counts parameters from 1, the list from 0. SQLITE_STATIC makes SQLite keep the
    // pointer instead of copying the bytes, so params must stay unchanged until the statement is
    // finalized.
    for (int i = 0; i < params.size(); ++i)
        sqlite3_bind_text(stmt, i + 1, params.at(i).constData(), params.at(i).size(), SQLITE_STATIC);
    int rows = 0;
    // Turning each value into a QString puts the cost of the text conversion into the floor as
    // well. A NULL column arrives as a null pointer, which fromUtf8 turns into a null string.
    QStringList sink;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            sink << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)));
    }
    sqlite3_finalize(stmt);
    return rows;
}

// Builds the same list at each call, so the rule check and its floor work on equal positions.
QList<ServicePosition> positions()
{
    const QStringList tarmed = {"00.0010", "00.0020", "00.0030", "00.0015", "00.0060", "00.0070", "39.5060", "39.0010"};
    const QStringList medi = {"40000012", "1000467", "7680400000126"};
    QList<ServicePosition> list;
    for (int i = 0; i < kPositions; ++i) {
        ServicePosition p;
        // Eight positions share a day: i = 0 to 7 fall on 04.01.2021, and i = 199 falls on
        // 28.01.2021, 24 days later.
        p.datum = QDate(2021, 1, 4).addDays(i / 8).toString(QStringLiteral("dd.MM.yyyy"));
        p.anzahl = QStringLiteral("1");
        p.session = 1;
        // One position in four is a medicament, 50 of the 200. They take the three numbers in
        // turn: i = 3 gets the first, i = 7 the second, i = 11 the third.
        if (i % 4 == 3) {
            p.liste = QStringLiteral("Medi");
            p.pos_nr = medi.at(i % medi.size());
        } else {
            p.liste = QStringLiteral("TarM");
            p.pos_nr = tarmed.at(i % tarmed.size());
            // Codes other than these four refer to 00.0010. Each group of eight begins with that
            // code, so the reference has its target on the same day.
            if (p.pos_nr != QLatin1String("00.0010") && p.pos_nr != QLatin1String("00.0060")
                && p.pos_nr != QLatin1String("39.5060") && p.pos_nr != QLatin1String("39.0010"))
                p.bezif = QStringLiteral("00.0010");
        }
        list.append(p);
    }
    return list;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QApplication, which picks the platform plugin while it is constructed. A
    // platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);

    QTemporaryDir dir;
    // The closing slash matters because file names are appended to this folder directly.
    const QString folder = dir.path() + QLatin1Char('/');
    setProgramFolder(folder);
    connectionSettings.databaseFile = QStringLiteral("praxis.db");
    SampleTariffBuilder builder;
    if (!builder.build(QStringLiteral(VESK_SOURCE_DIR "/data/tariffs-sample"), folder)) {
        out << "sample catalogues not built: " << builder.errorText() << "\n";
        return 1;
    }
    const QString tariffs = folder + QStringLiteral("tariffs/tariffs.db");
    makeMedicaments(tariffs);

    // The medicament tree: the window's load (query and tree with its progress window).
    double treeBest = 1e9;
    int loaded = 0;
    // Each run fills a new tree. The columns and the progress window are set up before the timer
    // starts, so their cost stays out of the figure.
    for (int run = 0; run < 3; ++run) {
        PDataTree tree;
        tree.setColumnTitles({"Medikamente:  Name", "Substanz", "Preis", "SwissMedic-Nr", "G", "-20%", "Limit", "Pharmacode"});
        tree.setColSortNumber(2);
        tree.setColSortText(0);
        progressBar progress;
        progress.show();
        QElapsedTimer timer;
        timer.start();
        const MedicamentLoad load = loadMedicaments(QStringLiteral("Alle Medikamente"), QStringLiteral("2023  Jan"),
                                                    QString(), QString(), QDate(2025, 1, 1));
        tree.loadDataQuickProgress(load.rows, 8, &progress, -1);
        treeBest = qMin(treeBest, ms(timer));
        loaded = tree.topLevelItemCount();
    }
    // Floor: the same statements in a bare program.
    double treeFloor = 1e9;
    {
        // Opening the database and fetching the query texts happen before the timer starts; what
        // is timed is the reads.
        sqlite3 *db = nullptr;
        sqlite3_open(tariffs.toUtf8().constData(), &db);
        const QList<MedicamentQuery> queries = medicamentQueries(QStringLiteral("Alle Medikamente"),
                                                                 QStringLiteral("20230101"), true);
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer timer;
            timer.start();
            bareQuery(db, "SELECT MIN(DAT_VON) FROM MEDIKAMENTE;", {});
            bareQuery(db, "SELECT MAX(DAT_BIS) FROM MEDIKAMENTE;", {});
            bareQuery(db, "SELECT SORT_ID FROM Medikamente LIMIT 3;", {});
            for (const MedicamentQuery &q : queries) {
                QList<QByteArray> params;
                for (const QVariant &v : q.params)
                    params << v.toString().toUtf8();
                bareQuery(db, q.sql.toUtf8().constData(), params);
            }
            treeFloor = qMin(treeFloor, ms(timer));
        }
        sqlite3_close(db);
    }

    // The rule check of 200 positions, databases opened by the check itself.
    double checkBest = 1e9;
    int entries = 0;
    for (int run = 0; run < 3; ++run) {
        // The list is ready before the timer starts, so building it does not count towards the
        // check.
        QList<ServicePosition> list = positions();
        QElapsedTimer timer;
        timer.start();
        entries = validatePositions(list, QStringLiteral("D"), QStringLiteral("w"), QStringLiteral("01.01.1980"),
                                    nullptr, nullptr, false).size();
        checkBest = qMin(checkBest, ms(timer));
    }
    double checkFloor = 1e9;
    {
        const QByteArray kvg = (folder + QStringLiteral("tariffs/tarmed_KVG.db")).toUtf8();
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer timer;
            // Starts before both databases are opened, because the check it is compared with opens
            // its databases itself.
            timer.start();
            sqlite3 *tarmed = nullptr;
            sqlite3 *medi = nullptr;
            sqlite3_open(kvg.constData(), &tarmed);
            sqlite3_open(tariffs.toUtf8().constData(), &medi);
            for (const ServicePosition &p : positions()) {
                // The validity columns hold dates as yyyyMMdd, where text order equals date order:
                // 04.01.2021 becomes 20210104.
                const QByteArray date = QDate::fromString(p.datum, QStringLiteral("dd.MM.yyyy")).toString(QStringLiteral("yyyyMMdd")).toUtf8();
                const QByteArray n = p.pos_nr.toUtf8();
                if (p.liste == QLatin1String("TarM")) {
                    bareQuery(tarmed, "SELECT LEISTUNG_TYP,SEITE,SEX,TP_AL,TP_TL,F_AL,F_TL FROM LEISTUNG WHERE LNR = ? AND "
                                      "LEISTUNG_TYP != 'M' AND GUELTIG_VON <= ? AND GUELTIG_BIS >= ?;", {n, date, date});
                    bareQuery(tarmed, "SELECT VON_ALTER,BIS_ALTER,VON_TOLERANZ,BIS_TOLERANZ,ZR_EINHEIT FROM LEISTUNG_ALTER "
                                      "WHERE LNR = ? AND GUELTIG_VON <= ? AND GUELTIG_BIS >= ?;", {n, date, date});
                    if (!p.bezif.isEmpty())
                        bareQuery(tarmed, "SELECT DISTINCT LNR_MASTER FROM LEISTUNG_HIERARCHIE WHERE LNR_SLAVE = ? AND "
                                          "GUELTIG_VON <= ? AND GUELTIG_BIS >= ?;", {n, date, date});
                } else {
                    bareQuery(medi, "SELECT MAX(DAT_BIS) FROM MEDIKAMENTE;", {});
                    // Seven characters are looked up as a pharmacode, eight as SM_NR. From a
                    // longer number the eight characters after the first four are taken:
                    // 7680400000126 gives 40000012, which is generated row 12.
                    if (n.size() == 7) {
                        bareQuery(medi, "SELECT PHARMACODE,BEZ_D,PREIS,SM_NR FROM MEDIKAMENTE WHERE PHARMACODE = ? "
                                        "AND DAT_VON <= ? AND DAT_BIS >= ?;", {n, date, date});
                    } else {
                        bareQuery(medi, "SELECT PHARMACODE,BEZ_D,PREIS,SM_NR FROM MEDIKAMENTE WHERE SM_NR = ? AND "
                                        "DAT_VON <= ? AND DAT_BIS >= ?;", {n.size() == 8 ? n : n.mid(4, 8), date, date});
                    }
                }
            }
            sqlite3_close(tarmed);
            sqlite3_close(medi);
            checkFloor = qMin(checkFloor, ms(timer));
        }
    }

    // Width and alignment stay set on the stream until changed, so the width goes back to 0 before
    // the line end; otherwise the newline would be padded too.
    auto line = [&out](const QString &what, double value) {
        out << qSetFieldWidth(52) << Qt::left << what << qSetFieldWidth(12) << Qt::right
            << QString::number(value, 'f', 1) << qSetFieldWidth(0) << "\n";
    };
    out << qSetFieldWidth(52) << Qt::left << "operation" << qSetFieldWidth(12) << Qt::right << "ms"
        << qSetFieldWidth(0) << "\n";
    line(QStringLiteral("medicament tree, %1 rows").arg(loaded), treeBest);
    line(QStringLiteral("  floor: the same reads, bare sqlite3"), treeFloor);
    line(QStringLiteral("rule check, %1 positions (%2 entries)").arg(kPositions).arg(entries), checkBest);
    line(QStringLiteral("  floor: the same reads, bare sqlite3"), checkFloor);
    out << "\nmedicament tree / floor = " << QString::number(treeBest / treeFloor, 'f', 2) << " (goal: at most 3)\n";
    out << "rule check / floor = " << QString::number(checkBest / checkFloor, 'f', 2) << " (goal: none set, for information)\n";
    out.flush();
    // A tree with fewer or more rows than were inserted fails the program, since its time would
    // not stand for the full load. The printed goal does not change the exit code.
    return loaded == kMedicaments ? 0 : 1;
}
