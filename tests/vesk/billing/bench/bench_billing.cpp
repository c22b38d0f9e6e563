// Benchmark of the invoice run's database work.
// 1. Numbering: the next number from the start number 1 over 50,000 stored invoices with their
//    first gap near the end (InvoiceNumbering::next), beside a bare program that reads the sorted
//    numbers with the SQLite C API and walks them to the first gap.
// 2. Making one invoice of 20 positions (makeInvoice: options, documents, invoice row, archive
//    copies, positions, open services, one transaction), beside its floor: the drawing of the
//    documents alone plus the same rows written with the SQLite C API in one transaction.
#include "benchmeasures.h"
#include "invoicedraft.h"
#include "invoicemaking.h"
#include "invoicenumbering.h"
#include "practicedatabase.h"
#include "practiceschema.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "servicegrid.h"
#include "sqlitebinary.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

namespace {

// Times the invoice code against hand-written SQLite code for the same database work and prints
// the ratios. main() first compares InvoiceNumbering::next with bareNumbering() on a table filled
// with numbers, then compares makeInvoice with the drawing of the documents plus bareMaking(). The
// second comparison depends on order: the documents made by makeInvoice are handed to
// bareMaking(), so both sides store the same content.
void execRaw(sqlite3 *db, const char *sql)
{
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Walks the stored numbers in ascending order and returns the first free one from 1 up. With 1, 2,
// 4 the step from 2 to 4 gives 3; an unbroken 1, 2, 3 gives 4. Opening and closing the connection
// are part of the measured time.
qint64 bareNumbering(const QString &file)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT CAST(nr AS INTEGER) FROM r_pdf_vesk WHERE CAST(nr AS INTEGER) >= ? ORDER BY 1;",
                       -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, 1);
    qint64 prev = 1;
    qint64 number = 0;
    bool first = true;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const qint64 v = sqlite3_column_int64(st, 0);
        // prev starts at 1 as if that number were stored, so the first row needs its own test: if
        // the smallest number is 5, the start number 1 is free, while the gap test below would
        // give 2.
        if (first && v > prev) {
            number = prev;
            break;
        }
        first = false;
        // Duplicates differ by 0 and neighbours by 1, so both pass. In the benchmark's data 49989
        // is followed by 49991, which gives 49990.
        if (v - prev > 1) {
            number = prev + 1;
            break;
        }
        prev = v;
    }
    // 0 means that the loop found no gap. It cannot be mistaken for a result, as the numbers set
    // in the loop are at least 1.
    if (number == 0)
        number = prev + 1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return number;
}

// Builds one row of the service grid. Every column is first filled with an empty string, so that
// the assignments by column index below have an entry to replace. i only makes the text of each
// position different.
QStringList gridRow(int i)
{
    QStringList r;
    for (int c = 0; c < ServiceColumn::Count; ++c)
        r << QString();
    r[ServiceColumn::Date] = QStringLiteral("02.11.2026");
    r[ServiceColumn::Quantity] = QStringLiteral("1");
    r[ServiceColumn::Number] = QStringLiteral("00.0010");
    r[ServiceColumn::Text] = QStringLiteral("Konsultation, erste 5 Min. (Grundkonsultation) %1").arg(i);
    r[ServiceColumn::TpAl] = QStringLiteral("10.42");
    r[ServiceColumn::TpTl] = QStringLiteral("8.19");
    r[ServiceColumn::TpwAl] = QStringLiteral("0.89");
    r[ServiceColumn::TpwTl] = QStringLiteral("0.89");
    // Matches the other columns for quantity 1: 10.42 x 0.89 + 8.19 x 0.89 = 16.5629, rounded to
    // 16.56.
    r[ServiceColumn::Total] = QStringLiteral("16.56");
    r[ServiceColumn::List] = QStringLiteral("TarM");
    r[ServiceColumn::Session] = QStringLiteral("1");
    return r;
}

// The rows makeInvoice writes, through the bare C API in one transaction: the options, the
// r_pdf_vesk row (one INSERT, four UPDATEs), the invoice row, the three archive copies, 20
// archived positions, the open services replaced (none left).
void bareMaking(sqlite3 *db, const InvoiceDocuments &docs, int positions)
{
    // One transaction around all statements means one commit. Without it SQLite would commit each
    // statement by itself, and the floor would be far too high to compare with.
    execRaw(db, "BEGIN;");
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO r_opt_vesk (nr,opt,pat_nr,pat_fallnr) VALUES ('1',?,'1','1');", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, "auswahl\tcI\t0", -1, SQLITE_STATIC);
    sqlite3_step(st);
    sqlite3_finalize(st);
    // The list keeps the five encoded texts alive until their statements are finalized. The binds
    // below rely on that: with SQLITE_STATIC, SQLite makes no copy. The encoding itself counts
    // towards the measured time.
    const QList<QByteArray> encoded = {sqliteEncodeBinary(docs.original).toUtf8(), sqliteEncodeBinary(docs.copy).toUtf8(),
                                       sqliteEncodeBinary(docs.slip).toUtf8(), sqliteEncodeBinary(docs.originalEsr).toUtf8(),
                                       sqliteEncodeBinary(docs.copyEsr).toUtf8()};
    sqlite3_prepare_v2(db, "INSERT INTO r_pdf_vesk (nr,seiten,orig_len,orig_pdf) VALUES ('1','1',?,?);", -1, &st, nullptr);
    sqlite3_bind_int(st, 1, docs.original.size());
    sqlite3_bind_text(st, 2, encoded[0].constData(), encoded[0].size(), SQLITE_STATIC);
    sqlite3_step(st);
    sqlite3_finalize(st);
    // The order must follow the list above: statement i stores encoded[i + 1], so the copy, the
    // slip and the two ESR documents go to their own columns. Entry 0, the original, went in with
    // the INSERT.
    const char *updates[] = {"UPDATE r_pdf_vesk SET kopie_len = ?, kopie_pdf = ? WHERE nr = '1';",
                             "UPDATE r_pdf_vesk SET ez_len = ?, ez_pdf = ? WHERE nr = '1';",
                             "UPDATE r_pdf_vesk SET orig_esr_len = ?, orig_esr_pdf = ? WHERE nr = '1';",
                             "UPDATE r_pdf_vesk SET kopie_esr_len = ?, kopie_esr_pdf = ? WHERE nr = '1';"};
    for (int i = 0; i < 4; ++i) {
        sqlite3_prepare_v2(db, updates[i], -1, &st, nullptr);
        sqlite3_bind_int(st, 1, encoded[i + 1].size());
        sqlite3_bind_text(st, 2, encoded[i + 1].constData(), encoded[i + 1].size(), SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_finalize(st);
    }
    // The total 331.20 is 20 x 16.56, fixed in the text, so it fits only the 20 positions that
    // main() passes.
    execRaw(db, "INSERT INTO r_vesk (nr,esr,datum_uhr,pat_nr,pat_fallnr,gesamt_betrag) VALUES "
                "('1','0100000331205>000000000000000000000000000+ 010012341>','02.11.2026 10:00:00.1','1','1','331.20');");
    execRaw(db, "INSERT INTO r_patienten_1_vesk (r_nr,nr,f_nr,name) SELECT '1',nr,f_nr,name FROM patienten_1_vesk WHERE nr='1';");
    execRaw(db, "INSERT INTO r_therapeuten_1_vesk (r_nr,nr,name) SELECT '1',nr,name FROM therapeuten_1_vesk WHERE nr='1';");
    execRaw(db, "INSERT INTO r_zahler_1_vesk (r_nr,nr,firma_bez) SELECT '1',nr,firma_bez FROM zahler_2_vesk WHERE nr='33000';");
    // The column names come from tableColumnList() but the values are written out by hand, so both
    // must agree in number and order. SQLite rejects the statement if the table gains a column
    // without a value here.
    const QByteArray insert = (QStringLiteral("INSERT INTO r_rechpos_1_vesk (") + tableColumnList(QStringLiteral("rechpos_1_vesk"))
                               + QStringLiteral(") VALUES (?1,'1','1','1','','','20261102','1','00.0010',?2,'','10.42','8.19',"
                                                "'0.89','0.89','16.56','TarM','1','','0.00','','','','','','','','','','','','','','','');"))
                                  .toUtf8();
    sqlite3_prepare_v2(db, insert.constData(), -1, &st, nullptr);
    for (int i = 0; i < positions; ++i) {
        const QByteArray text = gridRow(i).at(ServiceColumn::Text).toUtf8();
        sqlite3_bind_int(st, 1, i + 1);
        // text lives for one pass of the loop only, so SQLite is told to take its own copy.
        sqlite3_bind_text(st, 2, text.constData(), text.size(), SQLITE_TRANSIENT);
        sqlite3_step(st);
        // A statement that has been stepped must be reset before new values can be bound. This
        // lets one prepared statement serve all positions.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    execRaw(db, "DELETE FROM rechpos_1_vesk WHERE k_nr = '1' AND k_f_nr = '1';");
    execRaw(db, "COMMIT;");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    setProgramFolder(dir.path());
    const QString file = dir.path() + QStringLiteral("/praxis.db");
    createPracticeDatabase(file);

    // 1. Numbering.
    {
        PSQLiteDatabase db(file);
        db.open();
        // One transaction for all inserts; a commit for each row would make the preparation very
        // slow.
        db.exec(QStringLiteral("BEGIN;"));
        for (int n = 1; n <= 50000; ++n) {
            // Leaving out 49990 stores 49,999 rows with the first gap near the end, so a search
            // has to pass almost all of them. Both numbers printed below should read 49990.
            if (n != 49990)
                db.exec(QStringLiteral("INSERT INTO r_pdf_vesk (nr,seiten) VALUES (?,'1');"), QVariantList{n});
        }
        db.exec(QStringLiteral("COMMIT;"));
        QString number;
        const double ours = TestSupport::bestMs(
            5, [&] { number = InvoiceNumbering::next(&db, QStringLiteral("1")).number; });
        qint64 bare = 0;
        // bareNumbering() opens a connection of its own and sees only committed rows, so the
        // COMMIT above has to come first.
        const double floor = TestSupport::bestMs(5, [&] { bare = bareNumbering(file); });
        db.close();
        out << "numbering over 50,000 stored invoices (number " << number << ", bare " << bare
            << "): " << QString::number(ours, 'f', 2) << " ms\n"
            << "bare program (SQLite C API, walking the sorted numbers): " << QString::number(floor, 'f', 2) << " ms\n"
            << "numbering / bare program = " << QString::number(ours / floor, 'f', 2) << " (goal: at most 3)\n";
        // Puts out the first result before the second measurement starts, so it can be read even
        // if that one takes long or breaks off.
        out.flush();
    }

    // 2. Making one invoice of 20 positions.
    PSQLiteDatabase db(file);
    db.open();
    // Removes the rows of the numbering part, so that number 1 is free again and the invoice is
    // not written into a table of 50,000.
    db.exec(QStringLiteral("DELETE FROM r_pdf_vesk;"));
    db.exec(QStringLiteral("INSERT INTO therapeuten_1_vesk (nr,ean,zsr,name,vorname) VALUES (1,'7601000000001','Z123456','Beispiel','Hans');"));
    db.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,geb,zahl_nr) VALUES (1,1,'Muster','Anna','19650302',33000);"));
    db.exec(QStringLiteral("INSERT INTO zahler_2_vesk (nr,ean,firma_bez) VALUES (33000,'7601003900001','Kasse');"));
    const int positions = 20;
    QList<QStringList> rows;
    for (int i = 0; i < positions; ++i) {
        QStringList r = gridRow(i);
        r[ServiceColumn::Invoice] = QStringLiteral("1");
        rows << r;
    }
    InvoiceDraft draft;
    draft.patientNr = draft.caseNr = draft.number = QStringLiteral("1");
    draft.gridRows = rows;
    // billed holds row indexes, here 0 to 19, so every grid row goes on the invoice.
    for (int i = 0; i < positions; ++i)
        draft.billed << i;
    draft.choices.adressat1 = draft.choices.adressat2 = draft.choices.zahlender = QStringLiteral("Patient");
    draft.choices.rechnungArt = QStringLiteral("Zwischenrechnung");
    InvoiceMakeRequest req;
    req.db = &db;
    req.patientNr = req.caseNr = req.number = QStringLiteral("1");
    req.optionText = QStringLiteral("auswahl\tcI\t0");
    // Prepared once, outside the timed lambda, so its cost is not part of the making time.
    req.write = prepareInvoice(&db, draft);
    req.settings.esrParticipant = QStringLiteral("010012341");
    req.gridRows = rows;
    // Each run makes the invoice with the same number 1, so the rows of one run must not be left
    // for the next. The therapist, patient and payer tables stay filled, because the archive rows
    // in bareMaking() are selected from them.
    const auto clear = [&db] {
        for (const char *t : {"r_opt_vesk", "r_pdf_vesk", "r_vesk", "r_patienten_1_vesk", "r_therapeuten_1_vesk",
                              "r_zahler_1_vesk", "r_rechpos_1_vesk", "rechpos_1_vesk"})
            db.exec(QStringLiteral("DELETE FROM ") + QLatin1String(t) + QLatin1Char(';'));
    };
    InvoiceMakeResult made;
    // made is overwritten by each run and keeps the result of the last one, which the bare program
    // and the exit code use later.
    const double making = TestSupport::bestMs(
        7, [&] { made = makeInvoice(req); }, clear);
    // Changed on a copy, so the request used for making keeps its own setting.
    InvoiceWriteRequest drawOnly = req.write;
    drawOnly.noStore = true;
    const double drawing
        = TestSupport::bestMs(7, [&] { writeInvoiceDocuments(drawOnly, req.settings); });
    // Closed before the raw connection opens, so no second connection to the file can hold locks
    // while the bare program is timed.
    db.close();

    sqlite3 *raw = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &raw);
    const double floor = TestSupport::bestMs(
        7, [&] { bareMaking(raw, made.documents, positions); },
        [&] {
            // The same tables as in clear, emptied through the raw connection because db is closed
            // by now. The two lists have to be kept in step.
            for (const char *t :
                 {"r_opt_vesk", "r_pdf_vesk", "r_vesk", "r_patienten_1_vesk",
                  "r_therapeuten_1_vesk", "r_zahler_1_vesk", "r_rechpos_1_vesk", "rechpos_1_vesk"})
                execRaw(raw, QByteArray(QByteArray("DELETE FROM ") + t + ';').constData());
        });
    sqlite3_close(raw);
    // The floor is what making cannot do without: drawing the documents and writing the rows.
    // (Making less the drawing measured apart is no measure: the drawing inside making reuses
    // fonts and pages the separate run lays out anew, and the difference can come out negative.)
    out << "making an invoice of " << positions << " positions" << (made.ok ? "" : " (FAILED)") << ": "
        << QString::number(making, 'f', 2) << " ms; drawing the documents alone "
        << QString::number(drawing, 'f', 2) << " ms\n"
        << "bare program (the same rows, SQLite C API, one transaction): " << QString::number(floor, 'f', 2) << " ms\n"
        << "making / (drawing + bare program) = " << QString::number(making / (drawing + floor), 'f', 2)
        << " (goal: at most 3)\n";
    // The exit code tells only whether the last invoice was made. A ratio above the goal is
    // printed but does not make the program fail.
    return made.ok ? 0 : 1;
}
