// Times saving 500 rows of the many-patient grid and exporting 10,000 patients to the patient
// text file, beside a floor: the same statements run by a bare program through the sqlite3 C API.
#include "manyentrystore.h"
#include "patientfile.h"
#include "practicedatabase.h"
#include "practiceschema.h"
#include "psqlitedatabase.h"
#include "sampletariffbuilder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

namespace {

// Must not exceed kPatients: the grid asks for patients 1 to kRows, and main() inserts 1 to
// kPatients, so every row finds its patient.
const int kRows = 500;
const int kPatients = 10000;

// Keeps the fraction of a millisecond: 1,500,000 ns gives 1.5.
double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

// Runs one statement with text parameters; the rows read as texts. -1 on error.
int bare(sqlite3 *db, const char *sql, const QList<QByteArray> &params, QList<QStringList> *rows = nullptr)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return -1;
    // SQLite counts parameters from 1, the list from 0. SQLITE_STATIC makes SQLite read the bytes
    // in place without a copy, which holds because params outlives the statement finalized below.
    for (int i = 0; i < params.size(); ++i)
        sqlite3_bind_text(stmt, i + 1, params.at(i).constData(), params.at(i).size(), SQLITE_STATIC);
    int count = 0;
    int rc;
    // Steps through to the end even when the caller wants no rows, so the floor includes the cost
    // of reading them. An INSERT reaches SQLITE_DONE on the first step and gives count 0.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        ++count;
        QStringList row;
        // A NULL column comes back as a null pointer, which fromUtf8 turns into an empty string.
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)));
        if (rows)
            rows->append(row);
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? count : -1;
}

// Each row belongs to a different patient, all with the same date, position and count, so after
// clearServices() no two rows meet in the same case.
QList<ManyEntry::EntryRow> gridRows()
{
    QList<ManyEntry::EntryRow> rows;
    for (int i = 1; i <= kRows; ++i) {
        ManyEntry::EntryRow e;
        e.line = i;
        e.patientNr = QString::number(i);
        e.caseNr = QStringLiteral("1");
        e.name = QStringLiteral("Name");
        e.firstName = QStringLiteral("Vorname");
        e.date = QStringLiteral("20240115");
        e.position = QStringLiteral("00.0010");
        e.count = QStringLiteral("1");
        rows << e;
    }
    return rows;
}

// What saving a row asks of the two databases, without the program's classes.
double bareSave(const QString &practice, const QString &catalogueFile)
{
    sqlite3 *db = nullptr;
    sqlite3 *cat = nullptr;
    sqlite3_open(practice.toUtf8().constData(), &db);
    sqlite3_open(catalogueFile.toUtf8().constData(), &cat);
    // Started after both files are open, so the floor holds only the statements and the building
    // of the rows.
    QElapsedTimer t;
    t.start();
    // One transaction around all rows; without it each INSERT would commit by itself and the floor
    // would mostly measure commits.
    bare(db, "BEGIN;", {});
    for (const ManyEntry::EntryRow &e : gridRows()) {
        const QByteArray nr = e.patientNr.toUtf8();
        bare(db, "SELECT nr,f_nr,zahl_gesetz FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;", {nr, "1"});
        bare(db, "SELECT k_nr FROM rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ? AND datum = ? AND pos_nr = ? "
                 "AND liste = 'TarM' AND session = '1' AND koerper = '' AND bezif = '';",
             {nr, "1", "20240115", "00.0010"});
        // The dates are bound as yyyymmdd texts, whose text order is also their date order, so the
        // validity range needs no conversion.
        bare(cat, "SELECT LEISTUNG_TYP FROM LEISTUNG WHERE LNR = ? AND LEISTUNG_TYP != 'M' AND GUELTIG_VON <= ? "
                  "AND GUELTIG_BIS >= ?;",
             {"00.0010", "20240115", "20240115"});
        QList<QStringList> text;
        bare(cat, "SELECT BEZ_255 FROM LEISTUNG_TEXT WHERE LNR = ? AND SPRACHE = ? AND GUELTIG_VON <= ? AND GUELTIG_BIS >= ?;",
             {"00.0010", "D", "20240115", "20240115"}, &text);
        QList<QStringList> max;
        // MAX over no rows still yields one row holding NULL. It is read as an empty text,
        // toLongLong() makes it 0, and the first service of a case gets i = 1; a highest i of 4
        // would give 5.
        bare(db, "SELECT MAX(i) FROM rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ?;", {nr, "1"}, &max);
        const QByteArray i = QByteArray::number(max.value(0).value(0).toLongLong() + 1);
        bare(db, "INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,liste,session,koerper,bezif,pos_text,"
                 "pos_text2) VALUES (?,?,?,?,?,?,'TarM','1','','',?,'');",
             {i, nr, "1", "20240115", "1", "00.0010", text.value(0).value(0).toUtf8()});
    }
    // The commit belongs to the measured time, since it is what writes the rows to the file.
    bare(db, "COMMIT;", {});
    const double result = ms(t);
    sqlite3_close(cat);
    sqlite3_close(db);
    return result;
}

double bareExport(const QString &practice)
{
    sqlite3 *db = nullptr;
    sqlite3_open(practice.toUtf8().constData(), &db);
    QElapsedTimer t;
    t.start();
    QList<QStringList> rows;
    // The temporary byte array behind constData() lives until the end of this full expression, so
    // the pointer stays valid throughout the call.
    bare(db, ("SELECT " + tableColumnList(QStringLiteral("patienten_1_vesk")) + " FROM patienten_1_vesk ORDER BY nr;")
                 .toUtf8()
                 .constData(),
         {}, &rows);
    QString text;
    for (const QStringList &row : rows)
        text += row.join(QLatin1Char('\t')) + QLatin1Char('\n');
    const QByteArray bytes = text.toLatin1();
    const double result = ms(t);
    sqlite3_close(db);
    return bytes.isEmpty() ? -1 : result;
}

// Called before each timed save, so that the program and the bare statements both start from an
// empty service table. It uses a connection of its own and closes it before the timing starts.
void clearServices(const QString &practice)
{
    PSQLiteDatabase db(practice);
    db.open();
    db.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;"));
    db.close();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    // The slash is added here because the file names below are appended directly.
    const QString folder = dir.path() + QLatin1Char('/');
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
        PSQLiteDatabase db(practice);
        db.open();
        // Groups the 10,000 inserts into one commit; this preparation is not timed.
        db.exec(QStringLiteral("BEGIN;"));
        for (int i = 1; i <= kPatients; ++i)
            db.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,anrede,name,vorname,geb,strasse,plz,ort,telP,"
                                   "zahl_gesetz,zahl_firma_bez) VALUES (?,1,'Frau','Muster','Anna','19700101',"
                                   "'Gasse 1','8001','Zürich','044 123 45 67','0','Krankenkasse');"),
                    QVariantList{i});
        db.exec(QStringLiteral("COMMIT;"));
        db.close();
    }

    // Larger than any expected run, so the first qMin takes the measured time.
    double best = 1e9;
    double floor = 1e9;
    int saved = 0;
    // The fastest of three runs counts, as it is the one least disturbed by other load: 12.0, 10.5
    // and 11.2 ms give 10.5.
    for (int run = 0; run < 3; ++run) {
        clearServices(practice);
        QElapsedTimer t;
        // Here the timer also covers opening and closing the database.
        t.start();
        PSQLiteDatabase db(practice);
        db.open();
        const ManyEntry::SaveResult r = ManyEntry::saveRows(db, folder, gridRows());
        db.close();
        best = qMin(best, ms(t));
        saved = r.insertCount;
        // Removes the rows just saved, so the bare run inserts the same rows into an empty table
        // again.
        clearServices(practice);
        floor = qMin(floor, bareSave(practice, folder + QStringLiteral("tariffs/tarmed_KVG.db")));
    }
    out << "saving the many-patient grid: " << saved << " rows, " << QString::number(best, 'f', 1)
        << " ms; bare SQLite " << QString::number(floor, 'f', 1) << " ms\n"
        << "saving the many-patient grid / floor = " << QString::number(best / floor, 'f', 2) << " (goal: at most 3)\n";
    // qFatal below ends the program at once; without the flush the buffered result of the save
    // could be lost.
    out.flush();

    // Both minimums start over; otherwise a faster save time would stand as the export's result.
    best = 1e9;
    floor = 1e9;
    qint64 size = 0;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        PSQLiteDatabase db(practice);
        db.open();
        const bool written = PatientFile::exportToFile(db, folder + QStringLiteral("export.txt"));
        db.close();
        if (!written)
            qFatal("export not written");
        best = qMin(best, ms(t));
        // Read after the time is taken, so the file lookup does not count.
        size = QFileInfo(folder + QStringLiteral("export.txt")).size();
        floor = qMin(floor, bareExport(practice));
    }
    out << "exporting the patients: " << kPatients << " patients, " << size << " bytes, "
        << QString::number(best, 'f', 1) << " ms; bare SQLite " << QString::number(floor, 'f', 1) << " ms\n"
        << "exporting the patients / floor = " << QString::number(best / floor, 'f', 2) << " (goal: at most 3)\n";
    // The ratios are only printed: a missed goal does not change the exit code.
    return 0;
}
