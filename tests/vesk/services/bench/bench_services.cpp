// Times opening a patient case of 500 positions in the service window (read, price every row
// anew, save) and saving it once more, beside a floor: the same reads, lookups and writes made
// by a bare program through the sqlite3 C API. Then "Alles markieren" and "Rech. stellen" of 200
// and of 800 rows, and "Einfügen" of the services of a cancelled invoice of 200 and of 800 rows:
// four times the rows should cost about four times as much.
#include "billedservicesclip.h"
#include "billingsettings.h"
#include "casestate.h"
#include "invoicerun.h"
#include "listboxes.h"
#include "pbutton.h"
#include "lewindow.h"
#include "mainsettings.h"
#include "pdatalist.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "practiceschema.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "sampletariffbuilder.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

namespace {

// Sets up a throwaway practice in a temporary folder and runs its timed sections one after another
// on that one database. The open services of case 1/1 are shared state, so they are refilled with
// storePositions, or emptied by cancelledInvoiceClip before a paste, ahead of each new window.
// Every time printed is the smallest of two or three runs. The exit code depends on row counts
// checked after opening, marking, billing and pasting; the printed ratios do not change it.
const int kPositions = 500;

double ms(const QElapsedTimer &t)
{
    // Dividing nanoseconds by a double keeps the fraction: 1,500,000 ns give 1.5, where elapsed()
    // would give whole milliseconds.
    return t.nsecsElapsed() / 1e6;
}

// Prepares, binds, runs and finalizes one statement per call, so the floor pays for parsing the
// SQL each time. Gives the number of rows read, or -1 if the statement cannot be prepared.
int bareQuery(sqlite3 *db, const char *sql, const QList<QByteArray> &params)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return -1;
    // SQLite numbers parameters from 1, the list from 0. SQLITE_STATIC makes SQLite keep the
    // pointer without copying, which holds because params outlives the statement finalized below.
    for (int i = 0; i < params.size(); ++i)
        sqlite3_bind_text(stmt, i + 1, params.at(i).constData(), params.at(i).size(), SQLITE_STATIC);
    int rows = 0;
    QStringList sink;
    // An INSERT or DELETE does its work in the first step and returns no row, so the same loop
    // serves reads and writes.
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ++rows;
        // Every column is turned into a QString, so that the floor also carries the cost of
        // fetching the values.
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            sink << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)));
    }
    sqlite3_finalize(stmt);
    return rows;
}

// The case's positions: TARMED consultations with their supplements and medicaments.
QList<QStringList> positions(int count = kPositions)
{
    QList<QStringList> list;
    for (int i = 0; i < count; ++i) {
        // Five rows share a day: i = 0 to 4 fall on 20260105, i = 5 to 9 on 20260106. 500 rows
        // cover 100 days and end on 20260414.
        const QString date = QDate(2026, 1, 5).addDays(i / 5).toString(QStringLiteral("yyyyMMdd"));
        // The callers use fixed indexes: 0 running number from 1, 1 and 2 the case, 3 date, 4
        // quantity, 5 position number, 6 reference, 7 list.
        QStringList p{QString::number(i + 1), "1", "1", date, "1"};
        // Each day gets one consultation, two supplements that refer to it and two medicaments, so
        // 500 rows hold 300 TARMED rows and 200 medicaments.
        switch (i % 5) {
        case 0: p << "00.0010" << "" << "TarM"; break;
        case 1: p << "00.0020" << "00.0010" << "TarM"; break;
        case 2: p << "00.0030" << "00.0010" << "TarM"; break;
        case 3: p << "2321636" << "" << "Medi"; break;
        default: p << "47505046" << "" << "Medi"; break;
        }
        list << p;
    }
    return list;
}

// Empties the whole table, not just case 1/1, and writes count rows without any price. Callers run
// it before starting their timer, so the refill is not measured.
void storePositions(const QString &file, int count = kPositions)
{
    PSQLiteDatabase db(file);
    db.open();
    db.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;"));
    // One transaction around all inserts spares a commit per row.
    db.exec(QStringLiteral("BEGIN;"));
    for (const QStringList &p : positions(count))
        db.exec(QStringLiteral("INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,bezif,liste,pos_text) "
                               "VALUES (?,?,?,?,?,?,?,?,'x');"),
                {p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]});
    db.exec(QStringLiteral("COMMIT;"));
    db.close();
}

// The positions of positions(count) billed on invoice 900, which is cancelled: the clipboard text
// "Kopieren aus Rechnung" gives of it. The open services are emptied.
QString cancelledInvoiceClip(const QString &file, int count)
{
    PSQLiteDatabase db(file);
    db.open();
    // Invoices left by an earlier run or by the billing section go too, so that number 900 exists
    // once and the clipboard text holds exactly count rows.
    db.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;"));
    db.exec(QStringLiteral("DELETE FROM r_rechpos_1_vesk;"));
    db.exec(QStringLiteral("DELETE FROM r_vesk;"));
    db.exec(QStringLiteral("DELETE FROM r_patienten_1_vesk;"));
    db.exec(QStringLiteral("BEGIN;"));
    db.exec(QStringLiteral("INSERT INTO r_vesk (nr,pat_nr,pat_fallnr,gesamt_betrag,storno) VALUES (900,1,1,'1.00','1');"));
    db.exec(QStringLiteral("INSERT INTO r_patienten_1_vesk (r_nr,nr,f_nr,name,zahl_gesetz) VALUES (900,1,1,'Muster','0');"));
    for (const QStringList &p : positions(count)) {
        const bool tarmed = p[7] == QLatin1String("TarM");
        // TARMED rows carry tax points and no price, medicaments a price and no tax points; the
        // unused fields are bound as null strings. For a TARMED row (10.42 + 8.19) * 0.89 = 16.56,
        // and with 8.1 % on top 17.90.
        db.exec(QStringLiteral("INSERT INTO r_rechpos_1_vesk (r_nr,i,k_nr,k_f_nr,datum,anzahl,pos_nr,bezif,liste,pos_text,"
                               "preis,tpal,tptl,tpw,tpw_tl,total,mwst,session) VALUES (900,?,?,?,?,?,?,?,?,'x',?,?,?,?,?,?,"
                               "?,1);"),
                {p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], tarmed ? QString() : QStringLiteral("2.35"),
                 tarmed ? QStringLiteral("10.42") : QString(), tarmed ? QStringLiteral("8.19") : QString(),
                 QStringLiteral("0.89"), tarmed ? QStringLiteral("0.89") : QString(),
                 tarmed ? QStringLiteral("17.90") : QStringLiteral("4.82"),
                 tarmed ? QStringLiteral("8.100") : QStringLiteral("2.600")});
    }
    db.exec(QStringLiteral("COMMIT;"));
    const QString clip = BilledServicesClip::text(&db, QStringLiteral("900"));
    db.close();
    return clip;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before QApplication is constructed, which loads the platform plugin;
    // "offscreen" needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);

    QTemporaryDir dir;
    // The trailing slash matters, because file names are appended to the folder by plain
    // concatenation.
    const QString folder = dir.path() + QLatin1Char('/');
    setProgramFolder(folder);
    connectionSettings.databaseFile = QStringLiteral("praxis.db");
    SampleTariffBuilder builder;
    if (!builder.build(QStringLiteral(VESK_SOURCE_DIR "/data/tariffs-sample"), folder)) {
        out << "sample catalogues not built: " << builder.errorText() << "\n";
        return 1;
    }
    const QString practice = folder + QStringLiteral("praxis.db");
    if (!createPracticeDatabase(practice)) {
        out << "practice database not made\n";
        return 1;
    }
    {
        // The tax-point value is valid from 20200101 to 99999999 and so covers every date
        // positions() makes. The block closes this connection before a window opens the database.
        PSQLiteDatabase db(practice);
        db.open();
        db.exec(QStringLiteral("INSERT INTO tpw_kvg_vesk (wert,datum_von,datum_bis,nr) VALUES ('0.89','20200101','99999999','1');"));
        db.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,zahl_gesetz) VALUES (1,1,'Muster','Anna','0');"));
        db.close();
    }
    MainSettings::readBillingValues();

    // The window: opening the case (read, price, save) and one more save.
    double best = 1e9;
    int shown = 0;
    for (int run = 0; run < 3; ++run) {
        storePositions(practice);
        QElapsedTimer timer;
        timer.start();
        // The window is constructed inside the timed span, since opening the case is part of the
        // measurement. It is destroyed after the time is taken, so its teardown does not count.
        LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
        w.saveAllRows();
        best = qMin(best, ms(timer));
        shown = w.gridWidget() ? w.gridWidget()->numRows() : 0;
    }

    // Floor: the same statements in a bare program, each database opened once.
    double floor = 1e9;
    const QByteArray kvg = (folder + QStringLiteral("tariffs/tarmed_KVG.db")).toUtf8();
    const QByteArray tariffs = (folder + QStringLiteral("tariffs/tariffs.db")).toUtf8();
    // The column names come from the schema but the placeholders are typed out, so they have to be
    // changed together with the table, as does the value loop of the saves below.
    const QByteArray insert = (QStringLiteral("INSERT INTO rechpos_1_vesk (") + tableColumnList(QStringLiteral("rechpos_1_vesk"))
                               + QStringLiteral(") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);"))
                                  .toUtf8();
    for (int run = 0; run < 3; ++run) {
        storePositions(practice);
        QElapsedTimer timer;
        // Opening the three database files is part of the floor's time, and so is closing them.
        timer.start();
        sqlite3 *db = nullptr;
        sqlite3 *tarmed = nullptr;
        sqlite3 *medi = nullptr;
        sqlite3_open(practice.toUtf8().constData(), &db);
        sqlite3_open(kvg.constData(), &tarmed);
        sqlite3_open(tariffs.constData(), &medi);
        bareQuery(db, "SELECT vorname,name,gname,zahl_nr,zahl_gesetz,sprache FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;", {"1", "1"});
        const QByteArray select = QByteArray("SELECT ") + tableColumnList(QStringLiteral("rechpos_1_vesk")).toUtf8()
                                  + QByteArray(" FROM rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ?;");
        bareQuery(db, select.constData(), {"1", "1"});
        // Nothing is cached between rows: a consultation or medicament takes 3 lookups, a
        // supplement 4. That is 17 per day of five rows, or 1700 for 500 positions.
        for (const QStringList &p : positions()) {
            const QByteArray date = p[3].toUtf8();
            const QByteArray n = p[5].toUtf8();
            bareQuery(db, "SELECT wert,datum_von,datum_bis FROM tpw_kvg_vesk ORDER BY nr;", {});
            if (p[7] == QLatin1String("TarM")) {
                bareQuery(tarmed, "SELECT LEISTUNG_TYP,SEITE,SEX,TP_AL,TP_TL,F_AL,F_TL FROM LEISTUNG WHERE LNR = ? AND "
                                  "LEISTUNG_TYP != 'M' AND GUELTIG_VON <= ? AND GUELTIG_BIS >= ?;", {n, date, date});
                bareQuery(tarmed, "SELECT BEZ_255 FROM LEISTUNG_TEXT WHERE LNR = ? AND SPRACHE = 'D' AND GUELTIG_VON <= ? "
                                  "AND GUELTIG_BIS >= ?;", {n, date, date});
                if (!p[6].isEmpty())
                    bareQuery(tarmed, "SELECT TP_AL,TP_TL,F_AL,F_TL FROM LEISTUNG WHERE LNR = ? AND GUELTIG_VON <= ? AND "
                                      "GUELTIG_BIS >= ?;", {p[6].toUtf8(), date, date});
            } else {
                // Both lookups run for each medicament, whatever the first one finds.
                bareQuery(medi, "SELECT BEZ_D,PREIS FROM MEDIKAMENTE WHERE SM_NR = ? AND DAT_VON <= ? AND DAT_BIS >= ?;",
                          {n, date, date});
                bareQuery(medi, "SELECT BEZ_D,PREIS FROM MEDIKAMENTE WHERE PHARMACODE = ? AND DAT_VON <= ? AND DAT_BIS >= ?;",
                          {n, date, date});
            }
        }
        // Two saves, each one transaction.
        for (int save = 0; save < 2; ++save) {
            sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
            bareQuery(db, "DELETE FROM rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ?;", {"1", "1"});
            for (const QStringList &p : positions()) {
                QList<QByteArray> values{p[0].toUtf8(), "1", "1"};
                // Three fixed values and c from 3 to 34 make 35. Column 6 gets the date and column
                // 8 the position number; the rest is filler text.
                for (int c = 3; c < 35; ++c)
                    values << (c == 6 ? p[3].toUtf8() : c == 8 ? p[5].toUtf8() : QByteArray("x"));
                bareQuery(db, insert.constData(), values);
            }
            sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        }
        sqlite3_close(db);
        sqlite3_close(tarmed);
        sqlite3_close(medi);
        floor = qMin(floor, ms(timer));
    }

    // Field widths stay set on a QTextStream, so the width goes back to 0 before the newline,
    // which would otherwise be padded.
    auto line = [&out](const QString &what, double value) {
        out << qSetFieldWidth(56) << Qt::left << what << qSetFieldWidth(12) << Qt::right
            << QString::number(value, 'f', 1) << qSetFieldWidth(0) << "\n";
    };
    out << qSetFieldWidth(56) << Qt::left << "operation" << qSetFieldWidth(12) << Qt::right << "ms"
        << qSetFieldWidth(0) << "\n";
    line(QStringLiteral("service window: open a case of %1 positions, save").arg(shown), best);
    line(QStringLiteral("  floor: the same reads, lookups and writes, bare sqlite3"), floor);
    out << "\nservice window open and save / floor = " << QString::number(best / floor, 'f', 2)
        << " (goal: at most 3)\n";

    // "Alles markieren": four times the rows should cost about four times as much.
    double marked[2] = {1e9, 1e9};
    const int counts[2] = {200, 800};
    bool allMarked = true;
    for (int k = 0; k < 2; ++k) {
        storePositions(practice, counts[k]);
        LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
        // One window serves all three runs; clearing the selection first makes each run start with
        // nothing marked.
        for (int run = 0; run < 3; ++run) {
            w.gridWidget()->clearSelection();
            QElapsedTimer timer;
            timer.start();
            // Called by name through the meta-object and in the same thread, so it has finished
            // when the time is read. Were the name not found, the selection would stay empty and
            // the check below would fail.
            QMetaObject::invokeMethod(&w, "selectAll");
            marked[k] = qMin(marked[k], ms(timer));
        }
        allMarked = allMarked && w.gridWidget()->selectionModel()->selectedRows().size() == counts[k];
    }
    line(QStringLiteral("service window: \"Alles markieren\", %1 rows").arg(counts[0]), marked[0]);
    line(QStringLiteral("service window: \"Alles markieren\", %1 rows").arg(counts[1]), marked[1]);
    // Linear work gives about 4 here and quadratic work about 16, so 6 leaves room for noise. The
    // lower bound of 0.001 prevents a division by zero.
    out << "\"Alles markieren\" four times the rows / the rows = "
        << QString::number(marked[1] / qMax(marked[0], 0.001), 'f', 2) << " (goal: at most 6)\n";
    out.flush();

    // "Rech. stellen" of every row: the checks, the invoice with its documents and the rows
    // leaving the grid. The options are taken as offered and every question goes on.
    InvoiceRun::setDialogRunner([](dialogInput *) { return true; });
    QStringList questions;
    // Answers every question with 0 and keeps its text, which is printed if rows stay in the grid.
    // The lambda holds a reference to questions, so it is removed again after the section.
    ListBoxes::setAsker([&questions](const ListBoxes::Box &b) {
        questions << b.text;
        return 0;
    });
    double billed[2] = {1e9, 1e9};
    bool allBilled = true;
    for (int k = 0; k < 2; ++k) {
        for (int run = 0; run < 2; ++run) {
            // Billing takes the rows out of the grid, so each run needs a fresh filling and a new
            // window.
            storePositions(practice, counts[k]);
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            QMetaObject::invokeMethod(&w, "selectAll");
            QElapsedTimer timer;
            timer.start();
            // click() calls the connected slots directly, so the billing work they do falls within
            // the timed span.
            w.invoiceButton()->click();
            billed[k] = qMin(billed[k], ms(timer));
            allBilled = allBilled && w.gridWidget()->numRows() == 0;
        }
    }
    InvoiceRun::setDialogRunner({});
    ListBoxes::setAsker({});
    line(QStringLiteral("service window: \"Rech. stellen\", %1 rows").arg(counts[0]), billed[0]);
    line(QStringLiteral("service window: \"Rech. stellen\", %1 rows").arg(counts[1]), billed[1]);
    if (!allBilled)
        out << "\"Rech. stellen\" left rows in the grid; questions asked:\n"
            << questions.join(QLatin1Char('\n')).left(2000) << "\n";
    out << "\"Rech. stellen\" four times the rows / the rows = "
        << QString::number(billed[1] / qMax(billed[0], 0.001), 'f', 2) << " (goal: at most 6)\n";
    out.flush();

    // "Einfügen" of the services of a cancelled invoice (copied with "Kopieren aus Rechnung"):
    // each row kept at the values it was billed with, the supplements of its day priced, the
    // rows shown and stored. Four times the rows should cost about four times as much.
    const int pasteCounts[2] = {200, 800};
    double pasted[2] = {1e9, 1e9};
    bool allPasted = true;
    ListBoxes::setAsker([](const ListBoxes::Box &) { return 0; });
    for (int k = 0; k < 2; ++k) {
        for (int run = 0; run < 2; ++run) {
            // Building the clipboard text also empties the open services. The window therefore
            // starts without rows, and the counts checked below are those of the paste alone.
            QApplication::clipboard()->setText(cancelledInvoiceClip(practice, pasteCounts[k]));
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            QElapsedTimer timer;
            timer.start();
            w.addLEfromClipboard();
            pasted[k] = qMin(pasted[k], ms(timer));
            // A connection of its own reads the table, so the check covers what was stored and not
            // only what the grid shows.
            PSQLiteDatabase db(practice);
            db.open();
            allPasted = allPasted && w.gridWidget()->numRows() == pasteCounts[k]
                        && db.firstRow(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk;")).value(0)
                               == QString::number(pasteCounts[k]);
            db.close();
        }
    }
    ListBoxes::setAsker({});
    line(QStringLiteral("service window: \"Einfügen\" of an invoice, %1 rows").arg(pasteCounts[0]), pasted[0]);
    line(QStringLiteral("service window: \"Einfügen\" of an invoice, %1 rows").arg(pasteCounts[1]), pasted[1]);
    if (!allPasted)
        out << QStringLiteral("\"Einfügen\" did not store every row\n");
    out << QStringLiteral("\"Einfügen\" of an invoice four times the rows / the rows = ")
        << QString::number(pasted[1] / qMax(pasted[0], 0.001), 'f', 2) << " (goal: at most 6)\n";
    out.flush();
    // && binds tighter than ?:, so 0 is returned only if all four checks hold.
    return shown == kPositions && allMarked && allBilled && allPasted ? 0 : 1;
}
