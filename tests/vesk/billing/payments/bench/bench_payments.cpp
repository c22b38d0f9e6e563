// Benchmark of the payment booking: the payments list of 20,000 invoices is read, an ESR record
// file of 2,000 credits (two for each of 1,000 invoices) is read and matched, and the 1,000
// changed rows are saved with the 2,000 payment records in one transaction. Beside it the bare
// program: the same list statement with every column read, a plain split of the record lines, a
// hash lookup and the same updates and inserts through the SQLite C API in one transaction.
// Second: a camt.054 notification of 30,000 payments sharing one reference and seven amounts,
// booked once, is read again (every payment "bereits verbucht"); beside it the bare program
// reading the same entries with a plain XML stream reader and counting them off a hash of the
// payments booked.
#include "benchmeasures.h"
#include "esrfile.h"
#include "numbers.h"
#include "paymentbooking.h"
#include "paymentstore.h"
#include "practicedatabase.h"
#include "programfolder.h"
#include "psqlitedatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTextStream>
#include <QXmlStreamReader>

#include <sqlite3.h>

namespace {

// kInvoices divided by kPaidInvoices gives the step between paid invoices, here 20, so it has to
// stay at 1 or more or every credit would fall on invoice 1.
const int kInvoices = 20000;
const int kPaidInvoices = 1000;

// As the invoice writer makes them: customer digits, time, number, "0" and the check digit.
QString benchReference(int nr)
{
    // 8 + 10 + 7 + 1 characters make 26 digits, and the check digit makes 27, the width both
    // readers cut out. Invoice numbers must therefore fit in seven digits; 20,000 becomes
    // "0020000".
    const QString digits = QStringLiteral("00000000") + QStringLiteral("1700000000")
                           + QString::number(nr).rightJustified(7, QLatin1Char('0'))
                           + QStringLiteral("0");
    return digits + QString::number(esrCheckDigit(digits));
}

// Builds one line per credit and a closing total line. Two full rounds over the invoices put the
// two credits of an invoice 1,000 lines apart, so a matcher has to find the same row again instead
// of meeting it twice in succession.
QByteArray benchRecordFile()
{
    QByteArray data;
    qint64 total = 0;
    int count = 0;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kPaidInvoices; ++i) {
            // Spreads the paid invoices evenly over the list: i = 0 gives number 1, i = 1 gives
            // 21, and i = 999 gives 19,981.
            const int nr = 1 + i * (kInvoices / kPaidInvoices);
            data += (QStringLiteral("002010012341") + benchReference(nr)
                     + QStringLiteral("0000005000") + QStringLiteral("0000000001240301240301240301")
                     + QStringLiteral("0000000000000000000000000\n"))
                        .toLatin1();
            total += 5000;
            ++count;
        }
    }
    // The total line carries the sum and the count, each padded to 12 digits: 2,000 credits of
    // 5,000 give "000010000000" and "000000002000".
    data += (QStringLiteral("999010012341") + QString(27, QLatin1Char('9'))
             + QString::number(total).rightJustified(12, QLatin1Char('0'))
             + QString::number(count).rightJustified(12, QLatin1Char('0'))
             + QStringLiteral("240301\n"))
                .toLatin1();
    return data;
}

// Ours: list, file, booking, saving.
void ourBooking(const QString &file, const QByteArray &data)
{
    PSQLiteDatabase db(file);
    db.open();
    // list keeps the values as loaded, while rows is built from it in the same order and handed to
    // the booking. One index t.row therefore addresses the old state in list and the new one in
    // rows.
    const QList<QStringList> list = PaymentStore::load(&db, PaymentSelection::all());
    PaymentLedger ledger;
    PaymentStore::loadLedger(&db, &ledger);
    QList<PaymentRow> rows;
    rows.reserve(list.size());
    for (const QStringList &v : list)
        rows << paymentRowFromValues(v);
    // The ledger has to be loaded before this call, and the same object goes on to save() below,
    // so booking and saving work on one record of the payments.
    const BookingResult result
        = PaymentBooking::book(parseEsrData(data), QStringLiteral("bench.v11"), rows, ledger);
    QList<PaymentEdit> edits;
    // One edit is made per touched row, not per credit: 2,000 credits on 1,000 invoices must give
    // 1,000 edits. The state before comes from list; only paid, paidDate and ok are then replaced
    // from the booked row.
    for (const BookingResult::Touched &t : result.touched) {
        PaymentEdit e;
        e.number = rows.at(t.row).number;
        e.before = PaymentState::fromValues(list.at(t.row));
        e.after = e.before;
        e.after.paid = EsrAmounts::text(rows.at(t.row).paid);
        e.after.paidDate = rows.at(t.row).paidDate;
        e.after.ok = rows.at(t.row).paid >= rows.at(t.row).amount;
        edits << e;
    }
    QString error;
    // The count is tested first, so a wrong number of edits ends the program without anything
    // being saved; the error text is then still empty. A run that did less work must not yield a
    // time.
    if (edits.size() != kPaidInvoices || !PaymentStore::save(&db, edits, RecordDeletions::stamp(db), &ledger, &error))
        qFatal("booking failed: %d rows, %s", int(edits.size()), qPrintable(error));
    db.close();
}

// The bare program.
void bareBooking(const QString &file, const QByteArray &data)
{
    // Opening and closing the database belong to this run just as they do to ourBooking, so both
    // times cover the same span.
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    sqlite3_stmt *st = nullptr;
    // The left joins keep invoices that have no payer or patient row. The cast sorts by number, so
    // 9 comes before 10 even where the values are held as text.
    sqlite3_prepare_v2(
        db,
        "SELECT DISTINCT "
        "a.storno,a.bezahlt_ok,a.nr,a.datum_uhr,a.esr,a.bezahlt_datum,a.bezahlt_betrag,"
        "a.mahnung,p.name,p.gname,p.vorname,p.geb,a.pat_nr,a.pat_fallnr,b.firma_bez,a.protect FROM "
        "r_vesk a "
        "LEFT JOIN r_zahler_1_vesk b ON b.r_nr = a.nr LEFT JOIN r_patienten_1_vesk p ON p.r_nr = "
        "a.nr "
        "ORDER BY CAST(a.nr AS INTEGER);",
        -1, &st, nullptr);
    // Every column is read, as the list shows them all.
    QHash<QByteArray, QByteArray> byReference;
    QList<QList<QByteArray>> list;
    while (sqlite3_step(st) == SQLITE_ROW) {
        QList<QByteArray> row;
        // The bound 16 is the number of columns in the SELECT and must change with it. The texts
        // are copied into byte arrays because SQLite's pointers are valid only until the next
        // step; a NULL column becomes an empty array.
        for (int c = 0; c < 16; ++c)
            row << QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
        list << row;
        const QByteArray &esr = row.at(4);
        // Column 4 holds the code line, and the reference is the 27 characters after its first
        // '>'. For the lines main() writes, '>' stands at index 13 and the reference begins at 14.
        const int gt = esr.indexOf('>');
        byReference.insert(esr.mid(gt + 1, 27),
                           QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 2))));
    }
    // Has to come before st is used for the next statement, since the handle would otherwise be
    // lost and the connection could not be closed.
    sqlite3_finalize(st);
    QHash<QByteArray, qint64> paid;
    QList<QPair<QByteArray, QByteArray>> applied;
    for (const QByteArray &line : data.split('\n')) {
        // The length test guards the fixed positions read below and drops the empty piece after
        // the last line break. The total line, 69 characters long and with '9' at index 2, is
        // passed over as well.
        if (line.size() < 77 || line.at(2) != '2')
            continue;
        const QByteArray nr = byReference.value(line.mid(12, 27));
        if (nr.isEmpty())
            continue;
        // A number not yet in the hash starts at 0, so two credits of "0000005000" add up to
        // 10000. paid thus gets one entry per invoice, while applied keeps one per credit for the
        // inserts.
        paid[nr] += line.mid(39, 10).toLongLong();
        applied.append({nr, line.mid(12, 27)});
    }
    // One transaction holds all updates and inserts; without it each statement would be committed
    // on its own, and the time would mostly measure those commits.
    sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE IF NOT EXISTS esr_zahlungen_vesk (datei CHAR(64), format CHAR(4), "
                 "teilnehmer CHAR(9), "
                 "referenz CHAR(27), nr INT4, betrag CHAR(12), art CHAR(1), datum CHAR(8), "
                 "position CHAR(20), "
                 "bankref CHAR(40), gebucht CHAR(14));",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(
        db, "UPDATE r_vesk SET bezahlt_ok = ?, bezahlt_datum = ?, bezahlt_betrag = ? WHERE nr = ?;",
        -1, &st, nullptr);
    for (auto it = paid.cbegin(); it != paid.cend(); ++it) {
        // Turns hundredths into text with two decimals: 10000 gives "100" and "0", padded to
        // "100.00". Without the padding, 1005 would come out as "10.5".
        const QByteArray amount = QByteArray::number(it.value() / 100) + '.'
                                  + QByteArray::number(it.value() % 100).rightJustified(2, '0');
        sqlite3_bind_text(st, 1, "1", -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, "20240301", -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, amount.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, it.key().constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        // A statement that has been stepped must be reset before new values can be bound to it in
        // the next round.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // Amount and day stand fixed in the statement because every credit of benchRecordFile is 50.00
    // on the same day; a change there has to be repeated here.
    sqlite3_prepare_v2(db,
                       "INSERT INTO esr_zahlungen_vesk (nr,referenz,betrag,datum) VALUES "
                       "(?,?,'50.00','20240301');",
                       -1, &st, nullptr);
    for (const auto &a : applied) {
        sqlite3_bind_text(st, 1, a.first.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, a.second.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

const int kEqualPayments = 30000;

// 30,000 credits of one day on one reference, seven amounts in turn (10.00 to 10.06).
QByteArray benchEqualCamt(const QString &reference)
{
    QByteArray entries;
    // An estimate of the bytes per entry, to spare repeated regrowth; a longer entry would still
    // fit, as the array grows when needed.
    entries.reserve(kEqualPayments * 330);
    for (int i = 0; i < kEqualPayments; ++i) {
        const QString amount = EsrAmounts::text(1000 + i % 7);
        // The amount is written twice, for the entry and for its transaction, with the same value.
        // A reader that keeps the last Amt it met therefore gets the right one.
        entries += QStringLiteral(
                       "<Ntry><Amt Ccy=\"CHF\">%1</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>"
                       "<ValDt><Dt>2026-12-16</Dt></ValDt><NtryDtls><Btch><NbOfTxs>1</NbOfTxs>"
                       "</Btch><TxDtls><Amt Ccy=\"CHF\">%1</Amt><RmtInf><Strd><CdtrRefInf><Ref>%2"
                       "</Ref></CdtrRefInf></Strd></RmtInf></TxDtls></NtryDtls></Ntry>\n")
                       .arg(amount, reference)
                       .toUtf8();
    }
    return "<?xml version=\"1.0\"?><Document "
           "xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.04\"><BkToCstmrDbtCdtNtfctn>"
           "<Ntfctn>"
           + entries + "</Ntfctn></BkToCstmrDbtCdtNtfctn></Document>";
}

// The bare program: the entries' reference, amount and day by a plain stream reader, each
// counted off the payments booked before (content -> how many); returns those found booked.
int bareReadAgain(const QByteArray &data, QHash<QString, int> booked)
{
    // booked is a copy, so counting it down leaves the caller's hash whole and every timed run
    // starts with full counts.
    QXmlStreamReader xml(data);
    // These keep their values from one entry to the next, which relies on each entry bringing its
    // own amount, day and reference, as benchEqualCamt writes them.
    QString amount, day, reference;
    int found = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringRef name = xml.name();
            if (name == QLatin1String("Amt"))
                amount = xml.readElementText();
            else if (name == QLatin1String("Dt"))
                day = xml.readElementText();
            else if (name == QLatin1String("Ref"))
                reference = xml.readElementText();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("Ntry")) {
            // The key must be spelled exactly as main() builds it, for example reference, then
            // "|10.00|2026-12-16". Counts are needed because thousands of payments share one key;
            // an entry counts as found only while its count is above 0.
            auto it = booked.find(reference + QLatin1Char('|') + amount + QLatin1Char('|') + day);
            if (it != booked.end() && it.value() > 0) {
                --it.value();
                ++found;
            }
        }
    }
    return found;
}

} // namespace

// Prepares the data, times each pair of programs and prints their ratios. The goals are only
// printed: a slow result still returns 0, while a wrong number of bookings ends the program
// through qFatal.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    setProgramFolder(dir.path());
    const QString pristine = dir.path() + QStringLiteral("/pristine.db");
    const QString file = dir.path() + QStringLiteral("/praxis.db");
    createPracticeDatabase(pristine);
    {
        PSQLiteDatabase db(pristine);
        db.open();
        // The 60,000 inserts share one transaction, which keeps the preparation short.
        db.exec(QStringLiteral("BEGIN;"));
        for (int nr = 1; nr <= kInvoices; ++nr) {
            // Must keep the form bareBooking cuts apart: 13 digits, '>', then the 27-digit
            // reference. Each invoice also gets one patient row and one payer row, so the joins do
            // not multiply it.
            const QString line = QStringLiteral("0100000010000") + QLatin1Char('>')
                                 + benchReference(nr) + QStringLiteral("+ 010012341>");
            db.exec(
                QStringLiteral(
                    "INSERT INTO r_vesk (nr,esr,storno,protect,mahnung,datum_uhr,pat_nr,pat_fallnr,"
                    "gesamt_betrag) VALUES (?,?,'0','0','0','01.02.2024 10:00:00',?,1,'100.00');"),
                QVariantList{nr, line, nr});
            db.exec(QStringLiteral(
                        "INSERT INTO r_patienten_1_vesk (r_nr,nr,f_nr,name,vorname,geb) VALUES "
                        "(?,?,1,'Muster','Anna','19650302');"),
                    QVariantList{nr, nr});
            db.exec(
                QStringLiteral(
                    "INSERT INTO r_zahler_1_vesk (r_nr,firma_bez) VALUES (?,'Beispiel Kasse');"),
                QVariantList{nr});
        }
        db.exec(QStringLiteral("COMMIT;"));
        // Closed before the file is copied, so that the copy is taken from a finished database.
        db.close();
    }
    const QByteArray data = benchRecordFile();
    // Booking changes the file, so each run needs an unpaid copy. The old one is removed first
    // because QFile::copy does not overwrite an existing file.
    auto reset = [&] {
        QFile::remove(file);
        QFile::copy(pristine, file);
    };
    const double ours = TestSupport::bestMs(
        5, [&] { ourBooking(file, data); }, reset);
    const double floor = TestSupport::bestMs(
        5, [&] { bareBooking(file, data); }, reset);
    out << "matching 2,000 ESR records against 20,000 invoices and saving 1,000 changed rows: "
        << QString::number(ours, 'f', 2) << " ms\n"
        << "bare program (the same list statement, records and rows, SQLite C API, one "
           "transaction): "
        << QString::number(floor, 'f', 2) << " ms\n"
        << "payment booking / bare program = " << QString::number(ours / floor, 'f', 2)
        << " (goal: at most 3)\n";

    // 30,000 equal camt payments read again.
    {
        PaymentRow row;
        row.number = QStringLiteral("1");
        row.reference = benchReference(1);
        // 1003 is the mean of the seven amounts. As 30,000 is not a multiple of 7, the payments
        // come to 30,089,995, five hundredths below this amount, so they do not overpay the
        // invoice.
        row.amount = qint64(kEqualPayments) * 1003;
        const QByteArray camt = benchEqualCamt(row.reference);
        QList<PaymentRow> bookedRows{row};
        PaymentLedger bookedLedger;
        // This first reading is not timed; it fills bookedRows and bookedLedger, the state from
        // which each repeat starts.
        const BookingResult first = PaymentBooking::book(parseEsrData(camt), QStringLiteral("a.xml"),
                                                         bookedRows, bookedLedger);
        if (first.applied.size() != kEqualPayments)
            qFatal("first read booked %d of %d", int(first.applied.size()), kEqualPayments);
        bookedLedger.clearPending();
        // Seven keys, one per amount: 10.00 to 10.04 are counted 4,286 times each, 10.05 and 10.06
        // 4,285 times.
        QHash<QString, int> bookedContents;
        for (int i = 0; i < kEqualPayments; ++i)
            ++bookedContents[row.reference + QLatin1Char('|') + EsrAmounts::text(1000 + i % 7)
                             + QStringLiteral("|2026-12-16")];
        QList<PaymentRow> rows;
        PaymentLedger ledger;
        const double again = TestSupport::bestMs(
            3,
            [&] {
                // The same content under the same file name must book nothing; a single applied
                // payment stops the benchmark.
                const BookingResult r = PaymentBooking::book(parseEsrData(camt),
                                                             QStringLiteral("a.xml"), rows, ledger);
                if (!r.applied.isEmpty())
                    qFatal("read again booked %d", int(r.applied.size()));
            },
            [&] {
                // Both are set again from the state after the first booking, so no repeat works on
                // what an earlier one left behind.
                rows = bookedRows;
                ledger = bookedLedger;
            });
        // No preparation is needed here, as bareReadAgain counts down its own copy. All 30,000
        // entries must be found, or the two programs would not have done the same work.
        const double bare = TestSupport::bestMs(3, [&] {
            if (bareReadAgain(camt, bookedContents) != kEqualPayments)
                qFatal("bare read again found too few");
        });
        out << "reading 30,000 equal camt payments (one reference, seven amounts) again: "
            << QString::number(again, 'f', 2) << " ms\n"
            << "bare program (stream reader, a hash of the payments booked): "
            << QString::number(bare, 'f', 2) << " ms\n"
            << "camt read again / bare program = " << QString::number(again / bare, 'f', 2)
            << " (goal: at most 5)\n";
    }
    return 0;
}
