// Benchmark of the invoice generator's database work: 1,000 open cases of 10 services each are
// listed again (reload) and all invoiced in one creation run, without the drawing and storing of
// the documents (a writer that stores only the invoice's number row), beside a bare program that
// runs the same reads and writes through the SQLite C API, one transaction per invoice as the run
// commits them (all or nothing per invoice); a second figure shows the run without waiting for
// the disk at each commit.
// A second part invoices 100 of the cases over an archive of 10,000 stored invoices, once with the
// indexes a practice file is made with and once without them (a file of an older version before
// its upgrade), beside the same 100 invoices over an empty archive: the cost per invoice should
// not grow with the archive.
// A third part invoices the same 100 cases over the stored archive as the program does it: every
// service priced again from the tariff database built from the sample catalogues, and the real
// invoice writer drawing and storing the documents. Beside it a bare program makes the same reads
// and writes through the SQLite C API (tariff look-ups on a connection of their own, the invoice's
// rows in one transaction per invoice as the run commits them); the drawing of the documents,
// timed on its own, is left out of the comparison.
#include "benchmeasures.h"
#include "generatorfixture.h"
#include "generatorrun.h"
#include "opencases.h"
#include "practiceschema.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "sampletariffbuilder.h"
#include "sqlitebinary.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <sqlite3.h>

namespace {

const int cases = 1000;
const int perCase = 10;

void execRaw(sqlite3 *db, const char *sql)
{
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Runs a prepared statement with text parameters and steps through its rows.
int run(sqlite3 *db, const char *sql, const QList<QByteArray> &params)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    for (int i = 0; i < params.size(); ++i)
        sqlite3_bind_text(st, i + 1, params.at(i).constData(), params.at(i).size(), SQLITE_TRANSIENT);
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            sqlite3_column_text(st, c);
        ++rows;
    }
    sqlite3_finalize(st);
    return rows;
}

// The same reads and writes as the reload and the run, bare.
void bare(const QString &file)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    run(db, OpenCases::openServicesQuery(true).toUtf8().constData(), {});
    run(db, "SELECT name,vorname,ean,zsr FROM therapeuten_1_vesk;", {});
    const QByteArray positionColumns = tableColumnList(QStringLiteral("rechpos_1_vesk")).toUtf8();
    for (int p = 1; p <= cases; ++p) {
        const QByteArray nr = QByteArray::number(p);
        execRaw(db, "BEGIN;");
        run(db, "SELECT 1 FROM r_pdf_vesk WHERE CAST(nr AS INTEGER) = ? LIMIT 1;", {nr});
        run(db,
            QByteArray("SELECT rowid," + positionColumns
                       + " FROM rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ? AND datum >= ? AND "
                         "datum <= ?;")
                .constData(),
            {nr, "1", "20260101", "20261231"});
        run(db, "SELECT * FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;", {nr, "1"});
        run(db, "SELECT * FROM zahler_2_vesk WHERE ean = ?;", {"7601003900001"});
        run(db, "SELECT * FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;", {nr, "1"});
        run(db, "SELECT * FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;", {nr, "1"});
        for (int t = 0; t < 5; ++t)
            run(db, "SELECT * FROM therapeuten_1_vesk WHERE nr = ?;", {"1"});
        run(db, "SELECT datum_uhr FROM r_vesk WHERE datum_uhr = ?;", {"01.01.2026 10:00:00.1"});
        run(db, "SELECT MAX(CAST(i AS INTEGER)) FROM r_rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ?;", {nr, "1"});
        run(db, "INSERT INTO r_pdf_vesk (nr) VALUES (?);", {nr});
        for (int s = 1; s <= perCase; ++s)
            run(db,
                "INSERT INTO r_rechpos_1_vesk "
                "(i,k_nr,k_f_nr,r_nr,pflicht,datum,anzahl,pos_nr,pos_text,preis,"
                "tpal,tptl,tpw,tpw_tl,total,liste,session,koerper,bezif,is_al,is_tl,art,typ,mwst,"
                "th_nr,id_nr,"
                "pos_text2,datumEnde,aus_ean,ant_ean,aus_rol,ant_rol,es_al,es_tl,val) VALUES "
                "(?,?,1,?,'','20260301','1','2321636','Dafalgan','12.50','12.50','','1.00','','12."
                "50','Medi',"
                "'1','','','1.00','1.00','','','0.000','','','','','','','','','','','');",
                {QByteArray::number(s), nr, nr});
        run(db, "DELETE FROM rechpos_1_vesk WHERE k_nr = ?;", {nr});
        // Each invoice is committed on its own, as the run commits it.
        execRaw(db, "COMMIT;");
    }
    sqlite3_close(db);
}

const int archived = 10000;
const int archiveRun = 100;

// Stores archived invoices 1 to 10,000 of the fixture's patients as an invoice run leaves them:
// the documents (a few kilobytes of text each), the invoice row, its options, the patient copy
// and ten archived positions, in one transaction.
void fillArchive(const QString &file)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    execRaw(db, "BEGIN;");
    const QByteArray document(4000, 'J');
    for (int n = 1; n <= archived; ++n) {
        const QByteArray nr = QByteArray::number(n);
        const QByteArray patient = QByteArray::number(n % cases + 1);
        run(db,
            "INSERT INTO r_pdf_vesk (nr,seiten,orig_len,orig_pdf,kopie_len,kopie_pdf) VALUES "
            "(?,'1','4000',?,'4000',?);",
            {nr, document, document});
        run(db,
            "INSERT INTO r_vesk (nr,esr,storno,datum_uhr,art,pat_nr,pat_fallnr,gesamt_betrag) "
            "VALUES (?,'',' ',?,'KVG',?,1,'125.00');",
            {nr, "01.02.2025 10:00:00." + nr, patient});
        run(db, "INSERT INTO r_opt_vesk (nr,opt,pat_nr,pat_fallnr) VALUES (?,'',?,1);",
            {nr, patient});
        run(db,
            "INSERT INTO r_patienten_1_vesk (r_nr,nr,f_nr,name,vorname) VALUES "
            "(?,?,1,'Muster','Anna');",
            {nr, patient});
        for (int s = 1; s <= perCase; ++s)
            run(db,
                "INSERT INTO r_rechpos_1_vesk "
                "(i,k_nr,k_f_nr,r_nr,datum,anzahl,pos_nr,pos_text,total,liste) "
                "VALUES (?,?,1,?,'20250201','1','2321636','Dafalgan','12.50','Medi');",
                {QByteArray::number(s + n * perCase), patient, nr});
    }
    execRaw(db, "COMMIT;");
    sqlite3_close(db);
}

// Removes the indexes createIndexSqls gives, leaving the tables as an older version made them.
void dropIndexes(const QString &file)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    for (const QString &table : practiceTableNames()) {
        for (const QString &sql : createIndexSqls(table)) {
            const QString name = sql.section(QLatin1Char(' '), 5, 5);
            execRaw(db, ("DROP INDEX IF EXISTS " + name + ';').toUtf8().constData());
        }
    }
    sqlite3_close(db);
}

// Runs a prepared statement with its values bound as texts, once.
void step(sqlite3_stmt *st, const QList<QByteArray> &params)
{
    sqlite3_reset(st);
    for (int i = 0; i < params.size(); ++i)
        sqlite3_bind_text(st, i + 1, params.at(i).constData(), params.at(i).size(),
                          SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            sqlite3_column_text(st, c);
    }
}

QByteArray marks(int n)
{
    QByteArray m;
    for (int i = 0; i < n; ++i)
        m += i ? ",?" : "?";
    return m;
}

// The reads and writes of invoicing patients 1 to count over the archive, bare: the services
// read and each priced again in the tariff database, the parties and the invoice's time stamp
// looked up, the documents (already encoded) and the invoice row stored, the patient, therapist
// and payer copied, the services archived with all their columns and removed from the open ones.
void bareArchiveRun(const QString &file, const QString &tariffs,
                    const QList<QList<QByteArray>> &documents, int count)
{
    sqlite3 *db = nullptr;
    sqlite3 *tdb = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    sqlite3_open(QFile::encodeName(tariffs).constData(), &tdb);
    QList<sqlite3_stmt *> all;
    const auto prepare = [&all](sqlite3 *on, const QByteArray &sql) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(on, sql.constData(), -1, &st, nullptr);
        all << st;
        return st;
    };
    const QByteArray positionColumns = tableColumnList(QStringLiteral("rechpos_1_vesk")).toUtf8();
    const QByteArray patientColumns = tableColumnList(QStringLiteral("patienten_1_vesk")).toUtf8();
    QStringList therapist
        = tableColumnList(QStringLiteral("therapeuten_1_vesk")).split(QLatin1Char(','));
    therapist.removeAt(3);
    const QByteArray therapistColumns = therapist.join(QLatin1Char(',')).toUtf8();
    const QByteArray payerColumns = tableColumnList(QStringLiteral("zahler_1_vesk")).toUtf8();
    const int invoiceColumns
        = tableColumnList(QStringLiteral("r_vesk")).split(QLatin1Char(',')).size();
    sqlite3_stmt *used
        = prepare(db, "SELECT 1 FROM r_pdf_vesk WHERE CAST(nr AS INTEGER) = ? LIMIT 1;");
    sqlite3_stmt *services
        = prepare(db, "SELECT rowid," + positionColumns
                          + " FROM rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ? AND datum >= ? "
                            "AND datum <= ?;");
    sqlite3_stmt *latest = prepare(tdb, "SELECT MAX(DAT_BIS) FROM MEDIKAMENTE;");
    sqlite3_stmt *medicament
        = prepare(tdb, "SELECT BEZ_D,PREIS FROM MEDIKAMENTE WHERE PHARMACODE = ? AND "
                       "GRUPPE != 'Eigene' AND DAT_VON <= ? AND DAT_BIS >= ?;");
    sqlite3_stmt *patient
        = prepare(db, "SELECT * FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;");
    sqlite3_stmt *payer = prepare(db, "SELECT * FROM zahler_2_vesk WHERE ean = ?;");
    sqlite3_stmt *stamp = prepare(db, "SELECT datum_uhr FROM r_vesk WHERE datum_uhr = ?;");
    sqlite3_stmt *therapistRow = prepare(db, "SELECT * FROM therapeuten_1_vesk WHERE nr = ?;");
    sqlite3_stmt *pdf
        = prepare(db, "INSERT INTO r_pdf_vesk (nr,seiten,orig_len,orig_pdf) VALUES (?,'1',?,?);");
    QList<sqlite3_stmt *> pdfUpdates;
    for (const char *columns : {"kopie", "ez", "orig_esr", "kopie_esr"}) {
        pdfUpdates << prepare(db, QByteArray("UPDATE r_pdf_vesk SET ") + columns
                                      + "_len = ? WHERE nr = ?;")
                   << prepare(db, QByteArray("UPDATE r_pdf_vesk SET ") + columns
                                      + "_pdf = ? WHERE nr = ?;");
    }
    sqlite3_stmt *invoice
        = prepare(db, "INSERT INTO r_vesk VALUES (" + marks(invoiceColumns) + ");");
    sqlite3_stmt *copyPatient
        = prepare(db, "INSERT INTO r_patienten_1_vesk (r_nr," + patientColumns + ") SELECT ?,"
                          + patientColumns + " FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;");
    sqlite3_stmt *copyTherapist
        = prepare(db, "INSERT INTO r_therapeuten_1_vesk (r_nr," + therapistColumns + ") SELECT ?,"
                          + therapistColumns + " FROM therapeuten_1_vesk WHERE nr = ?;");
    sqlite3_stmt *copyPayer
        = prepare(db, "INSERT INTO r_zahler_1_vesk (r_nr," + payerColumns + ") SELECT ?,"
                          + payerColumns + " FROM zahler_2_vesk WHERE nr = ?;");
    sqlite3_stmt *highest = prepare(
        db, "SELECT MAX(CAST(i AS INTEGER)) FROM r_rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ?;");
    sqlite3_stmt *archive = prepare(db, "INSERT INTO r_rechpos_1_vesk (" + positionColumns
                                            + ") VALUES (" + marks(35) + ");");
    sqlite3_stmt *remove = prepare(db, "DELETE FROM rechpos_1_vesk WHERE rowid = ?;");
    for (int p = 1; p <= count; ++p) {
        const QByteArray nr = QByteArray::number(p);
        const QByteArray number = QByteArray::number(archived + p);
        execRaw(db, "BEGIN;");
        step(used, {number});
        // The services with all their columns, kept for the archive rows.
        sqlite3_reset(services);
        const QList<QByteArray> keys = {nr, "1", "20260101", "20261231"};
        for (int i = 0; i < keys.size(); ++i)
            sqlite3_bind_text(services, i + 1, keys.at(i).constData(), keys.at(i).size(),
                              SQLITE_TRANSIENT);
        QList<QList<QByteArray>> rows;
        while (sqlite3_step(services) == SQLITE_ROW) {
            QList<QByteArray> row;
            for (int c = 0; c < sqlite3_column_count(services); ++c)
                row << QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(services, c)));
            rows << row;
        }
        for (const QList<QByteArray> &row : rows) {
            step(latest, {});
            step(medicament, {row.value(9), "20260301", "20260301"});
        }
        step(patient, {nr, "1"});
        step(payer, {"7601003900001"});
        step(stamp, {"01.03.2026 10:00:00.1"});
        for (int t = 0; t < 5; ++t)
            step(therapistRow, {"1"});
        step(patient, {nr, "1"});
        step(patient, {nr, "1"});
        step(therapistRow, {"1"});
        const QList<QByteArray> &docs = documents.at(p - 1);
        execRaw(db, "SAVEPOINT invoice;");
        step(pdf, {number, QByteArray::number(docs.at(0).size()), docs.at(0)});
        for (int d = 1; d < 5; ++d) {
            step(pdfUpdates.at(2 * d - 2), {QByteArray::number(docs.at(d).size()), number});
            step(pdfUpdates.at(2 * d - 1), {docs.at(d), number});
        }
        QList<QByteArray> values{number, "0100000125005>000000000000000000000000000+ 010012341>"};
        while (values.size() < invoiceColumns)
            values << "0";
        step(invoice, values);
        step(copyPatient, {number, nr, "1"});
        step(copyTherapist, {number, "1"});
        step(copyPayer, {number, "33000"});
        execRaw(db, "RELEASE SAVEPOINT invoice;");
        step(highest, {nr, "1"});
        int i = 0;
        for (const QList<QByteArray> &row : rows) {
            QList<QByteArray> archived = row.mid(1);
            archived[0] = QByteArray::number(++i);
            archived[3] = number;
            step(archive, archived);
        }
        for (const QList<QByteArray> &row : rows)
            step(remove, {row.value(0)});
        execRaw(db, "COMMIT;");
    }
    for (sqlite3_stmt *st : all)
        sqlite3_finalize(st);
    sqlite3_close(tdb);
    sqlite3_close(db);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    GeneratorFixture fixture(cases, perCase);
    if (!fixture.isValid()) {
        out << "fixture failed\n";
        return 1;
    }
    const QString file = fixture.file();
    fixture.db()->close();
    const QString pristine = file + QStringLiteral(".pristine");
    QFile::remove(pristine);
    QFile::copy(file, pristine);
    const auto reset = [&] {
        QFile::remove(file);
        QFile::copy(pristine, file);
    };

    GeneratorSettings settings = GeneratorSettings::read();
    GeneratorRun::Hooks hooks;
    hooks.writer = [](const InvoiceWriteRequest &w, const InvoiceWriterSettings &) {
        InvoiceWriteResult r;
        w.database->exec(QStringLiteral("INSERT INTO r_pdf_vesk (nr) VALUES (?);"),
                         {w.invoiceData.value(QStringLiteral("ReNr"))});
        r.ok = w.database->lastError().isEmpty();
        return r;
    };
    int created = 0, listed = 0;
    int limit = cases;
    bool durable = true;
    const auto generator = [&] {
        PSQLiteDatabase db(file);
        db.open();
        if (!durable)
            db.exec(QStringLiteral("PRAGMA synchronous=OFF;"));
        QList<QStringList> rows;
        OpenCases::load(&db, &rows, nullptr);
        listed = rows.size();
        QList<GeneratorCase> chosen;
        for (const QStringList &row : rows) {
            if (chosen.size() < limit)
                chosen << GeneratorCaseStore::loaded(&db, row);
        }
        created = GeneratorRun::run(&db, chosen, settings, hooks).created.size();
        db.close();
    };
    const double ours = TestSupport::bestMs(2, generator, reset);
    // The same run without waiting for the disk at each invoice's commit: what the thousand
    // durable commits cost.
    durable = false;
    const double undurable = TestSupport::bestMs(1, generator, reset);
    durable = true;
    const double floor = TestSupport::bestMs(
        2, [&] { bare(file); }, reset);
    const int fullCreated = created;

    // The same 100 invoices over an empty archive, over the stored one with its indexes and
    // over the stored one without them.
    limit = archiveRun;
    const double emptyArchive = TestSupport::bestMs(2, generator, reset);
    const bool emptyRun = created == archiveRun;
    reset();
    fillArchive(file);
    const QString archivePristine = file + QStringLiteral(".archive");
    QFile::remove(archivePristine);
    QFile::copy(file, archivePristine);
    const auto resetArchive = [&] {
        QFile::remove(file);
        QFile::copy(archivePristine, file);
    };
    const double indexedArchive = TestSupport::bestMs(2, generator, resetArchive);
    const bool indexedRun = created == archiveRun;
    const double unindexedArchive = TestSupport::bestMs(1, generator, [&] {
        resetArchive();
        dropIndexes(file);
    });
    const bool unindexedRun = created == archiveRun;

    // The same 100 invoices over the stored archive as the program makes them: the services
    // priced again from the tariff database, the documents drawn and stored by the writer.
    SampleTariffBuilder tariffs;
    if (!tariffs.build(QStringLiteral(VESK_SOURCE_DIR "/data/tariffs-sample"), programFolder())) {
        out << "sample catalogues not built: " << tariffs.errorText() << "\n";
        return 1;
    }
    settings.writer.esrParticipant = QStringLiteral("010012341");
    settings.writer.slipType = QStringLiteral("04");
    settings.writer.customerIdentification = QStringLiteral("123456");
    QList<InvoiceWriteRequest> requests;
    QList<QList<QByteArray>> documents;
    hooks.writer = [&](const InvoiceWriteRequest &w, const InvoiceWriterSettings &writerSettings) {
        const InvoiceWriteResult r = writeInvoiceDocuments(w, writerSettings);
        requests << w;
        const InvoiceDocuments &d = r.documents;
        documents << QList<QByteArray>{
            sqliteEncodeBinary(d.original).toUtf8(), sqliteEncodeBinary(d.copy).toUtf8(),
            sqliteEncodeBinary(d.slip).toUtf8(), sqliteEncodeBinary(d.originalEsr).toUtf8(),
            sqliteEncodeBinary(d.copyEsr).toUtf8()};
        return r;
    };
    const double programArchive = TestSupport::bestMs(2, generator, [&] {
        resetArchive();
        requests.clear();
        documents.clear();
    });
    const bool programRun = created == archiveRun && documents.size() == archiveRun;
    // The drawing alone, of the same invoices.
    double drawing = 0;
    {
        PSQLiteDatabase db(file);
        db.open();
        drawing = TestSupport::bestMs(
            2,
            [&] {
                for (InvoiceWriteRequest w : requests) {
                    w.noStore = true;
                    w.database = &db;
                    writeInvoiceDocuments(w, settings.writer);
                }
            },
            [] {});
        db.close();
    }
    const double bareArchive
        = programRun ? TestSupport::bestMs(
              2,
              [&] {
                  bareArchiveRun(file, programFolder() + QStringLiteral("tariffs/tariffs.db"),
                                 documents, archiveRun);
              },
              resetArchive)
                     : 0;
    const double stored = programArchive - drawing;
    QFile::remove(archivePristine);
    QFile::remove(pristine);
    out << "reload of " << listed << " cases and creation of " << fullCreated << " invoices of "
        << perCase << " services without the documents: " << QString::number(ours, 'f', 1)
        << " ms\n"
        << "bare program (the same reads and writes, SQLite C API, one transaction per invoice): "
        << QString::number(floor, 'f', 1) << " ms\n"
        << "the same run without syncing the disk at each invoice's commit: "
        << QString::number(undurable, 'f', 1)
        << " ms (/ bare program = " << QString::number(undurable / floor, 'f', 2) << ")\n"
        << "invoice generator without documents / bare program = "
        << QString::number(ours / floor, 'f', 2) << " (goal: at most 3)\n";
    const auto perInvoice = [](double ms) -> QString {
        return QString::number(ms / archiveRun, 'f', 2) + QStringLiteral(" ms");
    };
    out << "per invoice of " << archiveRun
        << " invoices over an empty archive: " << perInvoice(emptyArchive) << "\n"
        << "over " << archived
        << " stored invoices with the indexes: " << perInvoice(indexedArchive)
        << " (/ empty archive = " << QString::number(indexedArchive / emptyArchive, 'f', 2) << ")\n"
        << "over " << archived
        << " stored invoices without the indexes (older file): " << perInvoice(unindexedArchive)
        << " (/ empty archive = " << QString::number(unindexedArchive / emptyArchive, 'f', 2)
        << ", / with the indexes = " << QString::number(unindexedArchive / indexedArchive, 'f', 2)
        << ")\n";
    out << archiveRun << " invoices over " << archived
        << " stored invoices, priced from the sample tariff database, documents drawn and stored"
        << (programRun ? "" : " (FAILED)") << ": " << QString::number(programArchive, 'f', 1)
        << " ms, of which drawing the documents " << QString::number(drawing, 'f', 1)
        << " ms: without the drawing " << QString::number(stored, 'f', 1) << " ms\n"
        << "bare program (the same reads and writes, SQLite C API, one transaction per invoice): "
        << QString::number(bareArchive, 'f', 1) << " ms\n"
        << "invoices over the archive without drawing / bare program = "
        << QString::number(bareArchive > 0 ? stored / bareArchive : 0, 'f', 2)
        << " (goal: at most 3)\n";
    return fullCreated == cases && emptyRun && indexedRun && unindexedRun && programRun ? 0 : 1;
}
