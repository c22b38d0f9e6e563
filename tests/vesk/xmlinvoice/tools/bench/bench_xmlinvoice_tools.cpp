// Times the bulk change of the tiers mode over 10,000 stored invoices and the number report of a
// whole year over 5,000, beside a floor: the same statements run by a bare program through the
// sqlite3 C API.
#include "bulkchange.h"
#include "invoicenumberreport.h"
#include "practicedatabase.h"
#include "psqlitedatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>

namespace {

// Measures two tools against a floor of plain SQL on the same database file. main() creates the
// database, fill() stores the invoices, and then the tool and its bare counterpart are timed in
// turn, the tool through PSQLiteDatabase and the floor through a second, raw sqlite3 connection.
// The shortest time of the runs counts on both sides, and the ratio of the two is printed. A
// failing step ends the program with 1, while a ratio above the goal is just printed.
const int kInvoices = 10000;
const int kReportInvoices = 5000;
const int kRuns = 3;

// Divides nanoseconds by a million, so fractions of a millisecond are kept for the ratio.
double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

// Runs one statement with integer or text parameters, reading every row as texts. -1 on error.
int bare(sqlite3 *db, const QByteArray &sql, const QVariantList &params, QList<QStringList> *rows = nullptr)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        return -1;
    // SQLITE_STATIC tells SQLite not to copy the bound text, so the UTF-8 bytes must live until
    // the statement is finalized. The list holds them that long; when it grows, the byte arrays
    // keep their heap data, so pointers bound earlier stay valid.
    QList<QByteArray> keep;
    for (int i = 0; i < params.size(); ++i) {
        if (params.at(i).type() == QVariant::String) {
            keep << params.at(i).toString().toUtf8();
            // SQLite counts parameters from 1, the list from 0, hence i + 1.
            sqlite3_bind_text(stmt, i + 1, keep.last().constData(), keep.last().size(), SQLITE_STATIC);
        } else {
            sqlite3_bind_int64(stmt, i + 1, params.at(i).toLongLong());
        }
    }
    int count = 0;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        ++count;
        QStringList row;
        // The texts are built even when the caller wants no rows, so the cost of reading them is
        // part of the floor.
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)));
        if (rows)
            rows->append(row);
    }
    sqlite3_finalize(stmt);
    // The loop also ends on an error, so only SQLITE_DONE counts as success. An INSERT, UPDATE or
    // BEGIN yields no rows and returns 0, which is why callers test for a value below 0 and not
    // for 0.
    return rc == SQLITE_DONE ? count : -1;
}

// Stores all invoices in one transaction, since a commit for each insert would make the filling
// very slow. The remainders spread the special cases: 200 of the 10,000 invoices have the amount
// 0.00 (n % 50), 103 have storno set (n % 97), and the patients run from 1 to 700.
bool fill(PSQLiteDatabase *db)
{
    db->exec(QStringLiteral("BEGIN;"));
    for (int n = 1; n <= kInvoices; ++n) {
        db->exec(QStringLiteral("INSERT INTO r_vesk (nr,vergart,gesamt_betrag,storno) VALUES (?,'TG',?,?);"),
                 {n, n % 50 == 0 ? QStringLiteral("0.00") : QStringLiteral("120.50"),
                  n % 97 == 0 ? QStringLiteral("1") : QString()});
        db->exec(QStringLiteral("INSERT INTO r_patienten_1_vesk (r_nr,nr,f_nr,zahl_gesetz,gesetz_grund,gesetz_kanton) "
                                "VALUES (?,?,1,'0','0','BE');"),
                 {n, 1 + n % 700});
        if (n <= kReportInvoices) {
            // Five positions on days 01, 06, 11, 16 and 21, in months that move with n: invoice 1
            // gets 20090201 for p = 0 and 20090516 for p = 3. For n divisible by 40 the last
            // position falls on 20081230, so 125 of the 5,000 invoices also have a date outside
            // the year reported.
            for (int p = 0; p < 5; ++p) {
                const QString date = p == 4 && n % 40 == 0 ? QStringLiteral("20081230")
                                                           : QStringLiteral("2009%1%2")
                                                                 .arg(1 + (n + p) % 12, 2, 10, QLatin1Char('0'))
                                                                 .arg(1 + p * 5, 2, 10, QLatin1Char('0'));
                db->exec(QStringLiteral("INSERT INTO r_rechpos_1_vesk (r_nr,k_nr,k_f_nr,datum,pos_nr) "
                                        "VALUES (?,?,1,?,'00.0010');"),
                         {n, 1 + n % 700, date});
            }
        }
        if (!db->lastError().isEmpty())
            return false;
    }
    db->exec(QStringLiteral("COMMIT;"));
    return db->lastError().isEmpty();
}

// The bare form of the bulk change: the selection statement and the update in chunks of 500,
// in one transaction.
// The statements of the bulk change: the selection with what it reads of each invoice (its
// patient copy and its Tiers mode), then, in the write transaction, the same read again for the
// comparison and the update.
int bareBulkChange(sqlite3 *db, const QString &mode)
{
    const char *copies = "SELECT DISTINCT r_nr, r_nr, nr, f_nr, zahl_gesetz, gesetz_grund, gesetz_kanton "
                         "FROM r_patienten_1_vesk WHERE r_nr BETWEEN ? AND ? AND zahl_gesetz = ?;";
    const char *modes = "SELECT nr, vergart FROM r_vesk WHERE nr BETWEEN ? AND ?;";
    QList<QStringList> rows, read;
    bare(db, "BEGIN;", {});
    if (bare(db, copies, {1, kInvoices, QStringLiteral("0")}, &rows) < 0)
        return -1;
    QList<int> numbers;
    // Column 1 is the second r_nr of the selection, so it holds the invoice number as column 0
    // does.
    for (const QStringList &r : qAsConst(rows))
        numbers << r.value(1).toInt();
    // The selection has no ORDER BY, and first() and last() serve as the bounds of BETWEEN below,
    // so the numbers must be sorted.
    std::sort(numbers.begin(), numbers.end());
    if (numbers.isEmpty() || bare(db, modes, {numbers.first(), numbers.last()}, &read) < 0)
        return -1;
    bare(db, "COMMIT;", {});
    // IMMEDIATE takes the write lock at once, so no other connection can change a row between the
    // second read and the update.
    bare(db, "BEGIN IMMEDIATE;", {});
    if (bare(db, modes, {numbers.first(), numbers.last()}, &read) < 0
        || bare(db, copies, {numbers.first(), numbers.last(), QStringLiteral("0")}, &rows) < 0)
        return -1;
    // 10,000 numbers make 20 updates. The mode is the first parameter because SET stands before
    // IN, so a full chunk binds 501 values to the mode's placeholder and 500 number placeholders.
    for (int i = 0; i < numbers.size(); i += 500) {
        QVariantList params{mode};
        QByteArray marks;
        for (int n : numbers.mid(i, 500)) {
            params << n;
            marks += marks.isEmpty() ? "?" : ",?";
        }
        if (bare(db, "UPDATE r_vesk SET vergart = ? WHERE nr IN (" + marks + ");", params) < 0)
            return -1;
    }
    bare(db, "COMMIT;", {});
    // main() compares this count with the tool's own, so both sides must have chosen the same
    // number of invoices.
    return numbers.size();
}

// Runs the two queries of the floor: the invoices with a position in the year, and the dates
// outside it of those same invoices. The dates are compared as text, which gives calendar order
// because yyyyMMdd has a fixed width. The upper bound is bound before the lower one, as the
// placeholders demand.
int bareReport(sqlite3 *db)
{
    QList<QStringList> rows, outside;
    const QString from = QStringLiteral("20090101"), to = QStringLiteral("20091231");
    if (bare(db, "SELECT DISTINCT a.r_nr,b.gesamt_betrag,b.storno FROM r_rechpos_1_vesk a,r_vesk b WHERE a.r_nr = "
                 "b.nr AND a.datum <= ? AND a.datum >= ? ORDER BY a.r_nr;",
             {to, from}, &rows)
        < 0)
        return -1;
    if (bare(db, "SELECT r_nr, datum FROM r_rechpos_1_vesk WHERE ( datum > ? OR datum < ? ) AND r_nr IN (SELECT r_nr "
                 "FROM r_rechpos_1_vesk WHERE datum <= ? AND datum >= ?) ORDER BY r_nr, datum;",
             {to, from, to, from}, &outside)
        < 0)
        return -1;
    return rows.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("praxis.db"));
    if (!createPracticeDatabase(file)) {
        out << "no database\n";
        return 1;
    }
    PSQLiteDatabase db(file);
    db.open();
    if (!fill(&db)) {
        out << "fill failed: " << db.lastError() << "\n";
        return 1;
    }
    // Opened after fill() has committed, so this connection sees the full set of rows.
    sqlite3 *raw = nullptr;
    sqlite3_open(file.toUtf8().constData(), &raw);

    // Bulk change: choose the 10,000 invoices by number and law, set the mode (alternating, so
    // that every run writes).
    double best = 1e12, floor = 1e12;
    int changed = 0;
    for (int run = 0; run < kRuns; ++run) {
        // The invoices are stored with TG, so the runs set TP, TG and TP, and the first one
        // already changes the modes.
        const QString mode = run % 2 ? QStringLiteral("TG") : QStringLiteral("TP");
        QElapsedTimer t;
        t.start();
        BulkChange::Conditions c;
        c.law = BulkChange::lawCode(QStringLiteral("KVG"));
        const BulkChange::Selection chosen
            = BulkChange::selectByInvoiceNumbers(&db, QStringLiteral("1-") + QString::number(kInvoices), c);
        const BulkChange::TiersResult result = BulkChange::setTiersMode(&db, chosen, mode);
        // An ok result alone is not enough: invoices that were left out would make the run look
        // faster, so all the chosen ones must have been written.
        if (!result.ok || result.written.size() != chosen.invoices.size()) {
            out << "bulk change failed: " << result.error << "\n";
            return 1;
        }
        best = qMin(best, ms(t));
        changed = chosen.invoices.size();
        t.restart();
        if (bareBulkChange(raw, mode) != changed) {
            out << "floor bulk change failed\n";
            return 1;
        }
        floor = qMin(floor, ms(t));
    }
    out << "bulk change of " << changed << " invoices: " << QString::number(best, 'f', 1) << " ms, floor "
        << QString::number(floor, 'f', 1) << " ms\n";
    out << "bulk change / floor = " << QString::number(best / floor, 'f', 2) << " (goal: at most 3)\n";

    best = floor = 1e12;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        const InvoiceNumberReport::Report r =
            InvoiceNumberReport::build(&db, QStringLiteral("20090101"), QStringLiteral("20091231"));
        // The text is built inside the timed part, so the tool is measured up to its finished
        // paragraphs, while the floor stops at the rows.
        const QStringList text = InvoiceNumberReport::paragraphs(r, QStringLiteral("20090101"), QStringLiteral("20091231"), true);
        best = qMin(best, ms(t));
        t.restart();
        if (bareReport(raw) < 0) {
            out << "floor report failed\n";
            return 1;
        }
        floor = qMin(floor, ms(t));
        // Checked after both times are taken, so that the test for an empty report does not count.
        if (text.isEmpty())
            return 1;
    }
    out << "number report of " << kReportInvoices << " invoices (whole year): " << QString::number(best, 'f', 1)
        << " ms, floor " << QString::number(floor, 'f', 1) << " ms\n";
    out << "number report / floor = " << QString::number(best / floor, 'f', 2) << " (goal: at most 3)\n";
    sqlite3_close(raw);
    db.close();
    return 0;
}
