// Reading and saving the payment state of the invoices.
#include "paymentstore.h"

#include "esrreference.h"
#include "invoicearchiveremoval.h"
#include "invoicecount.h"
#include "psqlitedatabase.h"
#include "serviceexchange.h"
#include "sqltransaction.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QSet>

#include <algorithm>

namespace {

// The first column tells whether the invoice is cancelled: "1" when it is, "" otherwise.
const char kPaymentStoreColumns[]
    = "(CASE WHEN %1 THEN '1' ELSE '' END),a.bezahlt_ok,a.nr,a.datum_uhr,a.esr,a.bezahlt_datum,a.bezahlt_betrag,a.mahnung,"
      "p.name,p.gname,p.vorname,p.geb,a.pat_nr,a.pat_fallnr,b.firma_bez,a.protect,"
      "a.gesamt_betrag,a.anz_betrag";

// The invoice date of datum_uhr ("dd.MM.yyyy ...") as yyyyMMdd inside SQL.
const char kPaymentStoreInvoiceDate[]
    = "(substr(a.datum_uhr,7,4) || substr(a.datum_uhr,4,2) || substr(a.datum_uhr,1,2))";

// The amount of the coding line (the ten digits before its check digit and ">") in Rappen inside
// SQL, as amountOfCodingLine reads it; 0 for a line without one.
const char kPaymentStoreSlipRappen[]
    = "(CASE WHEN instr(a.esr,'>') > 11 THEN CAST(substr(a.esr, instr(a.esr,'>') - 11, 10) AS "
      "INTEGER) ELSE 0 END)";

// Rows per statement where many are read or written at once.
const int kPaymentStoreBatch = 50;

// Open: the invoice counts (not cancelled) and is not marked paid.
QString paymentStoreOpen()
{
    // Starts with " AND " because it is appended to the "WHERE 1 = 1" of paymentStoreFrom. The
    // COALESCE matters: in SQL a NULL compared with != gives NULL, so an invoice whose bezahlt_ok
    // was never set would drop out of the open ones without it.
    return QStringLiteral(" AND ") + Platform::invoiceCountsSql(QStringLiteral("a"))
           + QStringLiteral(" AND COALESCE(a.bezahlt_ok,'') != '1'");
}

// One row per payment of a file, in the order of booking; loadLedger reads them by rowid and
// counts repeated payments in that order. A column added here also needs its ALTER TABLE in
// PaymentStore::save, since CREATE TABLE IF NOT EXISTS leaves a table that is already there as it
// is.
const char kPaymentLedgerTable[]
    = "CREATE TABLE IF NOT EXISTS esr_zahlungen_vesk (datei CHAR(64), format CHAR(4), teilnehmer "
      "CHAR(9), "
      "referenz CHAR(27), nr INT4, betrag CHAR(12), art CHAR(1), datum CHAR(8), position CHAR(20), "
      "bankref CHAR(40), gebucht CHAR(14), angaben CHAR(200), r_referenz CHAR(27), vorkommen INT4, "
      "banknr CHAR(40), datum_vorher CHAR(8));";
// What the ledger knows besides the applied payments (see PaymentNote): each record shown and
// not booked, and each amount entered by hand on an invoice, in the order of lfd.
const char kPaymentNotesTable[]
    = "CREATE TABLE IF NOT EXISTS esr_vermerke_vesk (lfd INTEGER PRIMARY KEY, art CHAR(1), datei "
      "CHAR(64), format CHAR(4), teilnehmer CHAR(9), referenz CHAR(27), nr INT4, betrag CHAR(12), "
      "zart CHAR(1), datum CHAR(8), position CHAR(20), bankref CHAR(40), angaben CHAR(200), "
      "r_referenz CHAR(27), vorkommen INT4, banknr CHAR(40), neben INT4, gebucht CHAR(14));";
// One row per payment file booked, known by its digest in datei. PaymentStore::save refuses a file
// whose digest is already here, which keeps two windows from booking the same file twice.
const char kPaymentFilesTable[] = "CREATE TABLE IF NOT EXISTS esr_dateien_vesk (datei CHAR(64), "
                                  "name CHAR(255), gebucht CHAR(14));";

// One payer and one patient row per invoice, the first archived of each: an invoice whose
// archive holds two payer rows (or two patient rows) is still one row of the list, not one per
// combination.
QString paymentStoreFrom(const PaymentSelection &s)
{
    // The aliases are fixed names for the conditions of a PaymentSelection: a the invoice, b its
    // payer, p its patient, h its services. The LEFT JOINs keep an invoice without an archived
    // payer or patient. The join of the services repeats an invoice once per service row, so
    // whoever selects from this must use DISTINCT, as load and count do. "WHERE 1 = 1" lets each
    // condition begin with " AND ".
    return QStringLiteral(" FROM r_vesk a LEFT JOIN r_zahler_1_vesk b ON b.rowid = (SELECT "
                          "MIN(rowid) FROM r_zahler_1_vesk WHERE r_nr = a.nr) "
                          "LEFT JOIN r_patienten_1_vesk p ON p.rowid = (SELECT MIN(rowid) FROM "
                          "r_patienten_1_vesk WHERE r_nr = a.nr)")
           + (s.joinServices ? QStringLiteral(" JOIN r_rechpos_1_vesk h ON h.r_nr = a.nr")
                             : QString())
           + QStringLiteral(" WHERE 1 = 1") + s.conditions;
}

// Whether the table of applied payments has the named column: earlier versions kept neither the
// payments' details (angaben) nor the reference of the invoice a payment was booked on
// (r_referenz).
bool paymentStoreHasColumn(PSQLiteDatabase *db, const QString &column)
{
    bool found = false;
    db->forEachRow(QStringLiteral("PRAGMA table_info(esr_zahlungen_vesk);"), {},
                   [&found, &column](const PSQLiteDatabase::Row &r) {
                       found = found || r.value(1) == column;
                   });
    return found;
}

bool paymentStoreHasDetails(PSQLiteDatabase *db)
{
    return paymentStoreHasColumn(db, QStringLiteral("angaben"));
}

bool paymentStoreRun(PSQLiteDatabase *db, const QString &sql, const QVariantList &params,
                     QString *error)
{
    // Success is judged by the database's last error. On failure the callers return at once,
    // before their commit, so the error text set here is what the user gets to see for the whole
    // save.
    db->exec(sql, params);
    if (db->lastError().isEmpty())
        return true;
    *error = QStringLiteral("Die Zahlungen konnten nicht gespeichert werden: ") + db->lastError();
    return false;
}

// The columns a save writes for an edit: those whose shown text differs from the loaded one.
// The writing and the check against the stored state both take them from here, so that no column
// is written without that check ("" and "0.00" in "Einbezahlt" are written, so they are checked).
struct PaymentWrites
{
    // The flags compare the plain texts, so "150" changed to "150.00" counts as a write although
    // the value is the same. A new editable column needs its flag here, its check in
    // paymentStoreUnchanged, its place in paymentStoreMerge and its assignment in
    // PaymentStore::save.
    bool storno, ok, paidDate, paid, reminder, sent;
    explicit PaymentWrites(const PaymentEdit &e)
        : storno(e.before.storno != e.after.storno), ok(e.before.ok != e.after.ok),
          paidDate(e.before.paidDate != e.after.paidDate), paid(e.before.paid != e.after.paid),
          reminder(e.before.reminder != e.after.reminder), sent(e.before.sent != e.after.sent)
    {
    }
};

// The amount paid as a value, the same way on both sides of a comparison: "" and "0.00" are
// nothing paid, "150" and "150.00" the same; text that is no amount compares as it stands.
QString paymentStorePaidValue(const QString &t)
{
    if (t.trimmed().isEmpty())
        return QStringLiteral("0");
    bool ok = false;
    const qint64 v = EsrAmounts::parse(t, &ok);
    return ok ? QString::number(v) : t.trimmed();
}

// Whether the stored state still is the one an edit started from, in every column the edit
// writes and in the cancellation.
bool paymentStoreUnchanged(const PaymentState &stored, const PaymentEdit &e)
{
    // A column that the edit leaves alone may have changed elsewhere without harm, because the
    // UPDATE does not write it. The cancellation is compared even when the edit does not touch it:
    // a payment must not be entered on an invoice that somebody cancelled since the list was read.
    const PaymentState &before = e.before;
    const PaymentWrites writes(e);
    return stored.storno == before.storno && (!writes.ok || stored.ok == before.ok)
           && (!writes.paidDate || stored.paidDate == before.paidDate)
           && (!writes.paid
               || paymentStorePaidValue(stored.paid) == paymentStorePaidValue(before.paid))
           && (!writes.reminder || stored.reminder == before.reminder)
           && (!writes.sent || stored.sent == before.sent);
}

// Takes into `into` the columns that `e` changes, both edits being of one invoice. False when
// both change one column to different values: neither may be written over the other.
bool paymentStoreMerge(PaymentEdit *into, const PaymentEdit &e)
{
    // Decides for one column: toBefore and toAfter belong to the merged edit, before and after to
    // the edit being added, and same tells when two values count as equal. False means a conflict.
    auto take
        = [](auto &toBefore, auto &toAfter, const auto &before, const auto &after, auto same) {
              // The added edit does not change this column, so whatever the merged edit holds for
              // it stays.
              if (same(before, after))
                  return true;
              // The merged edit already changes the column and ends at another value. With
              // "Einbezahlt" going from "" to "50.00" in one row and from "" to "80.00" in the
              // other, this gives the conflict; with "50.00" in both rows the merge goes on.
              if (!same(toBefore, toAfter) && !same(toAfter, after))
                  return false;
              // The starting value is taken along with the new one, since the save compares the
              // stored state with the starting value.
              toBefore = before;
              toAfter = after;
              return true;
          };
    auto equal = [](const auto &x, const auto &y) { return x == y; };
    // Amounts are compared in one written form, so "150" in one row and "150.00" in the other are
    // no conflict. Text that is no amount is compared trimmed.
    auto sameAmount = [](const QString &x, const QString &y) {
        auto rappen = [](const QString &t) {
            bool ok = false;
            const qint64 v = EsrAmounts::parse(t, &ok);
            return ok ? EsrAmounts::text(v) : t.trimmed();
        };
        return rappen(x) == rappen(y);
    };
    PaymentState &b = into->before;
    PaymentState &a = into->after;
    // The chain stops at the first conflict and may leave the merged edit changed in the columns
    // before it. That does no harm in save, which gives up altogether when this returns false.
    return take(b.storno, a.storno, e.before.storno, e.after.storno, equal)
           && take(b.ok, a.ok, e.before.ok, e.after.ok, equal)
           && take(b.paidDate, a.paidDate, e.before.paidDate, e.after.paidDate, equal)
           && take(b.paid, a.paid, e.before.paid, e.after.paid, sameAmount)
           && take(b.reminder, a.reminder, e.before.reminder, e.after.reminder, equal)
           && take(b.sent, a.sent, e.before.sent, e.after.sent, equal);
}

} // namespace

// The titles stand in the order of the first 17 values of a row that PaymentStore::load builds.
// The three values after them (participant, invoice total, deposit) have no title. Inserting or
// moving a title means doing the same in load and in the column numbers of PaymentColumns.
QStringList PaymentColumns::titles()
{
    return {QStringLiteral("Sto"),         QStringLiteral("Ok"),      QStringLiteral("Re-Nr"),
            QStringLiteral("Re-Datum"),    QStringLiteral("Betrag"),  QStringLiteral("E Datum"),
            QStringLiteral("Einbezahlt"),  QStringLiteral("Offen"),   QStringLiteral("Mahn."),
            QStringLiteral("Name"),        QStringLiteral("Vorname"), QStringLiteral("geb."),
            QStringLiteral("Pat.Nr"),      QStringLiteral("Fall"),    QStringLiteral("Ref.Nr"),
            QStringLiteral("Versicherer"), QStringLiteral("A ")};
}

// Builds the state from the texts of a row by their column numbers. It serves both for rows shown
// and for rows freshly loaded in save, so that the two sides of a comparison are normalised alike.
// A row that is too short gives empty texts, since value() returns an empty string beyond the end.
PaymentState PaymentState::fromValues(const QStringList &v)
{
    // Dates with dots become yyyyMMdd, so "5.3.2024" turns into "20240305". A date that does not
    // exist, such as "31.2.2024", is passed on as typed, so that paidDateValid can refuse it at
    // the save instead of its being lost here.
    auto date = [](const QString &t) {
        const QString s = t.trimmed();
        if (s.contains(QLatin1Char('.'))) {
            // "05.03.2024" and "5.3.2024" alike.
            const QDate d = QDate::fromString(s, QStringLiteral("d.M.yyyy"));
            return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : s;
        }
        return s;
    };
    PaymentState s;
    // Cancelled is the opposite of what Platform::invoiceCounts says of the column, so the rule
    // for which marks cancel an invoice stays in that one place.
    s.storno = !Platform::invoiceCounts(v.value(PaymentColumns::Storno));
    s.ok = v.value(PaymentColumns::Ok) == QLatin1String("1");
    s.paidDate = date(v.value(PaymentColumns::PaidDate));
    s.paid = v.value(PaymentColumns::Paid).trimmed();
    s.reminder = v.value(PaymentColumns::Reminder).trimmed();
    s.sent = v.value(PaymentColumns::Sent) == QLatin1String("1");
    s.amount = v.value(PaymentColumns::Amount).trimmed();
    s.reference = v.value(PaymentColumns::Reference).trimmed();
    s.total = v.value(PaymentColumns::Total).trimmed();
    s.prepaid = v.value(PaymentColumns::Prepaid).trimmed();
    s.participant = v.value(PaymentColumns::Participant).trimmed();
    return s;
}

// Compares what a payment was entered against, namely the amounts, the reference and the
// participant, and leaves out the payment columns, which paymentStoreUnchanged checks. Called on
// the state shown, with the stored one as argument.
bool PaymentState::sameInvoice(const PaymentState &stored, QString *differing) const
{
    // An empty amount equals zero and two spellings of one amount are equal, so a column that
    // changed from "" to "0.00" does not make it another invoice.
    auto rappen = [](const QString &t) {
        bool ok = false;
        const qint64 v = EsrAmounts::parse(t, &ok);
        return t.trimmed().isEmpty() ? QStringLiteral("0") : ok ? QString::number(v) : t.trimmed();
    };
    // The order decides which column is named when several differ. PaymentStore::save compares
    // these names to pick the values for its message, so a name changed here must be changed there
    // too.
    const struct
    {
        const char *name;
        bool same;
    } columns[] = {{"Betrag", rappen(amount) == rappen(stored.amount)},
                   {"Rechnungsbetrag", rappen(total) == rappen(stored.total)},
                   {"Anzahlung", rappen(prepaid) == rappen(stored.prepaid)},
                   {"Ref.Nr", reference == stored.reference},
                   {"ESR-Teilnehmer", participant == stored.participant}};
    for (const auto &c : columns) {
        if (!c.same) {
            // The caller may pass null when the name of the column does not matter.
            if (differing)
                *differing = QLatin1String(c.name);
            return false;
        }
    }
    return true;
}

bool paidDateValid(const QString &date)
{
    // Empty is valid and means that no date of payment is entered. Otherwise the text must have
    // eight characters and be a real day: "20240229" passes, "20230229" does not, and neither does
    // a text that PaymentState::fromValues left with its dots.
    return date.isEmpty()
           || (date.size() == 8 && QDate::fromString(date, QStringLiteral("yyyyMMdd")).isValid());
}

QString paidAmountText(const QString &typed, QString *problem)
{
    // An empty result has two meanings that only the problem tells apart: with an empty problem
    // nothing was typed, with a text in it the input was refused. Callers must therefore look at
    // the problem before they use the result.
    problem->clear();
    if (typed.trimmed().isEmpty())
        return QString();
    bool ok = false;
    const qint64 rappen = EsrAmounts::parse(typed, &ok);
    if (!ok) {
        *problem = QStringLiteral("\"%1\" ist kein Betrag (Franken mit höchstens zwei "
                                  "Nachkommastellen, z. B. 45.50).")
                       .arg(typed.trimmed());
        return QString();
    }
    // Zero passes and becomes a written "0.00", which is how a reversed payment is entered; below
    // zero is refused.
    if (rappen < 0) {
        *problem = QStringLiteral("der bezahlte Betrag \"%1\" ist negativ; ein Storno wird als "
                                  "0.00 eingetragen.")
                       .arg(typed.trimmed());
        return QString();
    }
    // The length is measured on the normalised text and not on what was typed, since the
    // normalised text is what gets stored.
    const QString text = EsrAmounts::text(rappen);
    // With the 10 characters of the column the largest amount is 9999999.99: the message builds it
    // from 10 - 3 = 7 nines and ".99". 10000000.00 has 11 characters and is refused.
    if (text.size() > PaymentColumns::kPaidLength) {
        *problem = QStringLiteral("der bezahlte Betrag \"%1\" ist zu gross (höchstens %2).")
                       .arg(typed.trimmed(),
                            QString(PaymentColumns::kPaidLength - 3, QLatin1Char('9'))
                                + QStringLiteral(".99"));
        return QString();
    }
    return text;
}

PaymentRow paymentRowFromValues(const QStringList &v)
{
    PaymentRow r;
    r.number = v.value(PaymentColumns::Number);
    r.reference = v.value(PaymentColumns::Reference);
    r.amount = EsrAmounts::parse(v.value(PaymentColumns::Amount));
    // The text is kept beside the parsed amount so that an unreadable entry can be told from
    // nothing paid: an empty text leaves unreadablePaid empty, while text that is no amount is
    // handed on in it.
    const QString paid = v.value(PaymentColumns::Paid).trimmed();
    bool readable = false;
    r.paid = EsrAmounts::parse(paid, &readable);
    if (!paid.isEmpty() && !readable)
        r.unreadablePaid = paid;
    // Taken through PaymentState so that a date with dots becomes yyyyMMdd by the same rule as in
    // the comparisons of a save.
    r.paidDate = PaymentState::fromValues(v).paidDate;
    r.cancelled = !Platform::invoiceCounts(v.value(PaymentColumns::Storno));
    r.participant = v.value(PaymentColumns::Participant);
    return r;
}

PaymentSelection PaymentSelection::all()
{
    // Without conditions, so cancelled and paid invoices are included.
    return PaymentSelection();
}

PaymentSelection PaymentSelection::open()
{
    PaymentSelection s;
    s.conditions = paymentStoreOpen();
    return s;
}

PaymentSelection PaymentSelection::overdue(int days, const QDate &today)
{
    // Builds on open(), so paid and cancelled invoices cannot be overdue.
    PaymentSelection s = open();
    s.conditions += QStringLiteral(" AND ") + QLatin1String(kPaymentStoreInvoiceDate)
                    + QStringLiteral(" <= ?");
    // The limit day itself is included. With 30 days on 31 March 2024 the bound value is
    // "20240301", so an invoice of 1 March is overdue and one of 2 March is not. Comparing texts
    // works because yyyyMMdd sorts like the dates.
    s.params << today.addDays(-days).toString(QStringLiteral("yyyyMMdd"));
    return s;
}

PaymentSelection PaymentSelection::invoice(const QString &number)
{
    // Finds the invoice whatever its state, also when it is paid or cancelled. The number is
    // trimmed and bound as a parameter, not written into the SQL.
    PaymentSelection s;
    s.conditions = QStringLiteral(" AND a.nr = ?");
    s.params << number.trimmed();
    return s;
}

PaymentSelection PaymentSelection::withinDates(const QString &from, const QString &to) const
{
    // Works on a copy, so the selection it is called on stays as it was. Both limits are included
    // and an empty one sets no limit. They must come as yyyyMMdd, since they are compared as text
    // with the turned-round invoice date and are not checked here.
    PaymentSelection s = *this;
    if (!from.isEmpty()) {
        // Conditions and parameters must grow together and in the same order, because the question
        // marks are bound by position.
        s.conditions += QStringLiteral(" AND ") + QLatin1String(kPaymentStoreInvoiceDate)
                        + QStringLiteral(" >= ?");
        s.params << from;
    }
    if (!to.isEmpty()) {
        s.conditions += QStringLiteral(" AND ") + QLatin1String(kPaymentStoreInvoiceDate)
                        + QStringLiteral(" <= ?");
        s.params << to;
    }
    return s;
}

qint64 PaymentStore::amountOfCodingLine(const QString &esr)
{
    // The digits end before the first ">", with the check digit last. "0100000150003>" gives the
    // head "0100000150003", without its check digit "010000015000", and the last ten of these are
    // "0000015000", which is 15000 Rappen or 150.00. An empty or unreadable line gives 0.
    const int gt = esr.indexOf(QLatin1Char('>'));
    const QString head = gt < 0 ? esr : esr.left(gt);
    const QString digits = head.left(head.size() - 1).right(10);
    bool ok = false;
    const qint64 v = digits.toLongLong(&ok);
    return ok ? v : 0;
}

QString PaymentStore::referenceOfCodingLine(const QString &esr)
{
    return Esr::referenceOfCodingLine(esr);
}

QString PaymentStore::participantOfCodingLine(const QString &esr)
{
    // The participant stands between the "+" that follows the first ">" and the next ">". From
    // "...>...+ 012345678>" the part " 012345678" is cut out and handed to participantDigits. A
    // line without that ">" or "+" has no participant and gives an empty text; without a closing
    // ">" the rest of the line is taken.
    const int gt = esr.indexOf(QLatin1Char('>'));
    const int plus = gt < 0 ? -1 : esr.indexOf(QLatin1Char('+'), gt);
    if (plus < 0)
        return QString();
    QString account = esr.mid(plus + 1);
    const int end = account.indexOf(QLatin1Char('>'));
    if (end >= 0)
        account.truncate(end);
    return PaymentBooking::participantDigits(account);
}

QList<QStringList> PaymentStore::load(PSQLiteDatabase *db, const PaymentSelection &selection)
{
    QList<QStringList> rows;
    // The %1 of the columns is filled before the conditions are appended, so a percent sign in
    // them is not taken for a placeholder. DISTINCT folds the rows that a join of the services
    // repeats. The CAST sorts by value, which puts 9 before 10 even where numbers are kept as
    // text.
    const QString sql = QStringLiteral("SELECT DISTINCT ")
                            + QString::fromLatin1(kPaymentStoreColumns)
                                  .arg(Platform::invoiceCancelledSql(QStringLiteral("a")))
                        + paymentStoreFrom(selection)
                        + QStringLiteral(" ORDER BY CAST(a.nr AS INTEGER);");
    db->forEachRow(sql, selection.params, [&rows](const PSQLiteDatabase::Row &r) {
        // A stored "0" stands for no value in these columns and is shown as an empty cell.
        auto zeroEmpty = [](const QString &t) {
            return t.trimmed() == QLatin1String("0") ? QString() : t.trimmed();
        };
        const qint64 amount = amountOfCodingLine(r.value(4));
        const QString storedPaid = zeroEmpty(r.value(6));
        // Three cases: nothing stored shows an empty cell and counts as 0, a readable amount is
        // shown in its normal form, and text that is no amount is shown as it stands so that the
        // user can see and correct it.
        bool ok = false;
        const qint64 paid = storedPaid.isEmpty() ? 0 : EsrAmounts::parse(storedPaid, &ok);
        const QString paidText = storedPaid.isEmpty() ? QString()
                                 : ok                 ? EsrAmounts::text(paid)
                                                      : storedPaid;
        // Without a name in the first name column the second one is shown.
        const QString name = r.value(8).trimmed().isEmpty() ? r.value(9) : r.value(8);
        // The column protect holds two marks in one digit: "1" and "3" mean sent, while "2" and
        // "3" carry a further mark that this list does not show. The save and markAllSent keep
        // that further mark when they change the sent one.
        const QString protect = r.value(15).trimmed();
        QStringList v;
        // The positions must match the column numbers of PaymentColumns. The first ten characters
        // of datum_uhr are the day without the time. The open amount is the slip's amount less
        // what was paid: 150.00 with 50.00 paid leaves 100.00, and an overpaid invoice shows a
        // negative one.
        v << (Platform::invoiceCounts(r.value(0)) ? QString() : QStringLiteral("1"))
          << (r.value(1) == QLatin1String("1") ? QStringLiteral("1") : QString()) << r.value(2)
          << r.value(3).left(10) << EsrAmounts::text(amount) << zeroEmpty(r.value(5)) << paidText
          << EsrAmounts::text(amount - paid) << zeroEmpty(r.value(7)) << name << r.value(10)
          << r.value(11) << r.value(12) << r.value(13) << referenceOfCodingLine(r.value(4))
          << r.value(14)
          << (protect == QLatin1String("1") || protect == QLatin1String("3") ? QStringLiteral("1")
                                                                             : QString())
          << participantOfCodingLine(r.value(4)) << r.value(16).trimmed() << r.value(17).trimmed();
        rows << v;
    });
    return rows;
}

int PaymentStore::count(PSQLiteDatabase *db, const PaymentSelection &selection)
{
    // Counts different invoice numbers rather than rows, since a selection by service date repeats
    // an invoice for each matching service. A result without a row reads as 0.
    db->exec(QStringLiteral("SELECT COUNT(DISTINCT a.nr)") + paymentStoreFrom(selection)
                 + QLatin1Char(';'),
             selection.params);
    return db->rows().value(0).value(0).toInt();
}

namespace {

// The keys under which the stored record of booked payments and notes is compared: the invoice
// number a row names and each reference it names (the payment's and the invoice's), so that a
// row is found from the invoice and from a record on it alike.
QString paymentStoreInvoiceKey(const QString &number)
{
    // An empty number and "0" both mean that a payment is on no invoice. They give no key;
    // otherwise the unassigned payments would share one digest, and a change to one of them would
    // block the saving of the others.
    const QString n = number.trimmed();
    return n.isEmpty() || n == QLatin1String("0") ? QString() : QStringLiteral("nr:") + n;
}

QString paymentStoreReferenceKey(const QString &reference)
{
    // The prefix keeps a reference apart from an invoice number with the same digits. The callers
    // skip the empty key that an empty reference gives.
    const QString r = reference.trimmed();
    return r.isEmpty() ? QString() : QStringLiteral("ref:") + r;
}

// One digest per key over every stored row of esr_zahlungen_vesk and esr_vermerke_vesk that names
// it, all of the row's columns in the order of the rows; a key no row names has none. With only,
// the rows of those keys alone. False when the tables could not be read.
bool paymentStoreLedgerDigests(PSQLiteDatabase *db, const QSet<QString> *only,
                               QHash<QString, QByteArray> *digests)
{
    digests->clear();
    // The map owns its hash objects, which the last loop of the function deletes. A return put in
    // between would leak them.
    QHash<QString, QCryptographicHash *> hashes;
    auto add = [&](const QString &key, const QByteArray &row) {
        if (key.isEmpty() || (only && !only->contains(key)))
            return;
        // A reference into the map, so that the object made on the first row of a key is stored
        // there and found again by the following rows.
        QCryptographicHash *&h = hashes[key];
        if (!h)
            h = new QCryptographicHash(QCryptographicHash::Sha256);
        h->addData(row);
    };
    // Splits the wanted keys back into numbers and references by their prefixes, for the
    // conditions of the statements below.
    QStringList numbers, references;
    if (only) {
        for (const QString &key : *only) {
            if (key.startsWith(QLatin1String("nr:")))
                numbers << key.mid(3);
            else if (key.startsWith(QLatin1String("ref:")))
                references << key.mid(4);
        }
    }
    bool good = true;
    // The order of the tables and of the rows within them goes into the digests. A read of a few
    // keys must therefore go the same way as the full read of loadLedger, or an unchanged record
    // would look changed.
    for (const char *table : {"esr_zahlungen_vesk", "esr_vermerke_vesk"}) {
        const QString name = QLatin1String(table);
        // A table not created yet adds nothing. Its keys then have no digest, just like keys that
        // no row names.
        if (!db->tableExists(name))
            continue;
        const bool withInvoiceReference
            = name == QLatin1String("esr_vermerke_vesk")
              || paymentStoreHasColumn(db, QStringLiteral("r_referenz"));
        // The first three fields are there to find the keys, and the digest covers the fields from
        // the fourth on, which are the whole row. NULL takes the place of a missing r_referenz so
        // that the positions stay the same.
        const QString head = QStringLiteral("SELECT nr,referenz,%1,* FROM %2")
                                 .arg(withInvoiceReference ? QStringLiteral("r_referenz")
                                                           : QStringLiteral("NULL"),
                                      name);
        auto read = [&](const QString &where, const QVariantList &params) {
            db->forEachRow(head + where + QStringLiteral(" ORDER BY rowid;"), params,
                           [&](const PSQLiteDatabase::Row &r) {
                               // The table's name and the two separators keep different rows from
                               // giving the same bytes: without them the fields "12" and "3" would
                               // read like "1" and "23".
                               QByteArray row = name.toLatin1();
                               for (int c = 3; c < r.columnCount(); ++c)
                                   row += '\x1f' + r.value(c).toUtf8();
                               row += '\x1e';
                               // One row counts for up to three keys: its invoice number, the
                               // payment's reference and the invoice's reference. When the two
                               // references are the same, the row is added once.
                               add(paymentStoreInvoiceKey(r.value(0)), row);
                               const QString payment = paymentStoreReferenceKey(r.value(1));
                               const QString invoice = paymentStoreReferenceKey(r.value(2));
                               add(payment, row);
                               if (invoice != payment)
                                   add(invoice, row);
                           });
            good = good && db->lastError().isEmpty();
        };
        // Few keys: their rows alone, in one statement (so in the order of the full read). Many:
        // every row, the others left out by add().
        const int bound = int(numbers.size() + 2 * references.size());
        if (!only || bound > 300) {
            read(QString(), {});
            continue;
        }
        QStringList conditions;
        QVariantList params;
        // For three values this gives "nr IN (?,?,?)" with the given column, chopped(1) taking off
        // the last comma. The count must not be 0, which the callers check first.
        auto inList = [](const char *column, int count) -> QString {
            return QLatin1String(column) + QStringLiteral(" IN (")
                   + QStringLiteral("?,").repeated(count).chopped(1) + QLatin1Char(')');
        };
        if (!numbers.isEmpty()) {
            // Compared as text because the key holds the number as text. The values must be
            // appended in the order of the conditions, here and for the references below.
            conditions << inList("CAST(nr AS TEXT)", int(numbers.size()));
            for (const QString &n : qAsConst(numbers))
                params << n;
        }
        if (!references.isEmpty()) {
            conditions << inList("referenz", int(references.size()));
            for (const QString &r : qAsConst(references))
                params << r;
            if (withInvoiceReference) {
                // The same references are bound a second time, so that a payment is also found
                // from the invoice it was booked on when its own reference is another one.
                conditions << inList("r_referenz", int(references.size()));
                for (const QString &r : qAsConst(references))
                    params << r;
            }
        }
        if (!conditions.isEmpty())
            read(QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" OR ")), params);
    }
    for (auto it = hashes.constBegin(); it != hashes.constEnd(); ++it) {
        digests->insert(it.key(), it.value()->result());
        delete it.value();
    }
    return good;
}

// The keys a save or a note touches for the record.
void paymentStoreTouch(QSet<QString> *keys, const PaymentRecord &r)
{
    // These are the same three keys under which paymentStoreLedgerDigests files a stored row. Were
    // one left out here, a change made elsewhere under that key would go unnoticed.
    for (const QString &key : {paymentStoreInvoiceKey(r.invoice),
                               paymentStoreReferenceKey(r.reference),
                               paymentStoreReferenceKey(r.invoiceReference)}) {
        if (!key.isEmpty())
            keys->insert(key);
    }
}

} // namespace

// Whether the stored record of booked payments and notes is, for each key, the one the ledger
// read; otherwise error names the first invoice or reference that differs. now gets the digests
// as stored.
bool PaymentStore::ledgerUnchanged(PSQLiteDatabase *db, const PaymentLedger &ledger,
                                   const QSet<QString> &keys, QHash<QString, QByteArray> *now,
                                   const QString &headline, QString *error)
{
    // Nothing touched means nothing to compare, and the tables need not be read.
    if (keys.isEmpty()) {
        now->clear();
        return true;
    }
    if (!paymentStoreLedgerDigests(db, &keys, now)) {
        *error = headline + db->lastError();
        return false;
    }
    // A set has no fixed order; sorting makes the message name the same invoice or reference each
    // time the check is repeated.
    QStringList sorted(keys.cbegin(), keys.cend());
    std::sort(sorted.begin(), sorted.end());
    for (const QString &key : qAsConst(sorted)) {
        // value() gives an empty digest for a missing key. A key without rows then and now is
        // therefore unchanged, while one whose first row was written since, or whose rows were all
        // removed, differs.
        if (now->value(key) == ledger.m_storedDigests.value(key))
            continue;
        *error = (key.startsWith(QLatin1String("nr:"))
                      ? QStringLiteral("Die verbuchten Zahlungen der Rechnung Nr. %1")
                      : QStringLiteral("Die verbuchten Zahlungen zur Referenz %1"))
                         .arg(key.mid(key.indexOf(QLatin1Char(':')) + 1))
                 + QStringLiteral(" wurden inzwischen anderswo geändert (z. B. an einem zweiten "
                                  "Arbeitsplatz). Bitte die Liste neu anzeigen und die Dateien "
                                  "neu einlesen.");
        return false;
    }
    return true;
}

bool PaymentStore::loadLedger(PSQLiteDatabase *db, PaymentLedger *ledger)
{
    // Everything is emptied first, pending bookings included, so a list read again starts from the
    // stored record alone. When the function returns false the ledger may be filled in part.
    ledger->m_files.clear();
    ledger->m_positions.clear();
    ledger->m_records.clear();
    ledger->m_byInvoice.clear();
    ledger->m_shortIdentities.clear();
    ledger->m_applied.clear();
    ledger->m_appliedDays.clear();
    ledger->m_twinned.clear();
    ledger->m_notes.clear();
    ledger->reindexNotes();
    ledger->m_nextNote = 1;
    ledger->clearPending();
    // What a save compares with the record as stored then, for what it touches.
    if (!paymentStoreLedgerDigests(db, nullptr, &ledger->m_storedDigests))
        return false;
    if (db->tableExists(QStringLiteral("esr_vermerke_vesk"))) {
        db->forEachRow(
            QStringLiteral("SELECT lfd,art,datei,format,teilnehmer,referenz,nr,betrag,zart,datum,"
                           "position,bankref,angaben,r_referenz,vorkommen,banknr,neben FROM "
                           "esr_vermerke_vesk ORDER BY lfd;"),
            {}, [ledger](const PSQLiteDatabase::Row &r) {
                PaymentNote n;
                // The kind is stored as a single character, the value of the enumeration. An empty
                // one is read as Listed.
                n.id = r.value(0).toLongLong();
                const QString kind = r.value(1);
                n.kind = kind.isEmpty() ? PaymentNote::Listed
                                        : PaymentNote::Kind(kind.at(0).toLatin1());
                PaymentRecord &rec = n.record;
                rec.fileDigest = r.value(2);
                rec.format = r.value(3);
                rec.participant = r.value(4);
                rec.reference = r.value(5);
                rec.invoice = r.value(6);
                rec.rappen = EsrAmounts::parse(r.value(7));
                rec.kind = r.value(8);
                rec.date = r.value(9);
                rec.position = r.value(10);
                rec.bankReference = r.value(11);
                rec.details = r.value(12);
                rec.invoiceReference = r.value(13);
                rec.occurrence = r.value(14).toInt();
                // The column banknr carries two facts. Any text in it means that the bank gave a
                // number, and a leading kFileNumberMark means that this number does not tell the
                // payment apart from others.
                rec.bankIdentified = !r.value(15).isEmpty();
                rec.numberTellsApart
                    = rec.bankIdentified
                      && !r.value(15).startsWith(QLatin1String(PaymentRecord::kFileNumberMark));
                n.beside = r.value(16).toLongLong();
                n.stored = true;
                ledger->m_notes << n;
                // Stays one above the highest number read: after the notes 1, 2 and 5 the next is
                // 6. The database may have gone further by the time of a save, which is why the
                // final numbers are given there.
                ledger->m_nextNote = qMax(ledger->m_nextNote, n.id + 1);
            });
        ledger->reindexNotes();
        if (!db->lastError().isEmpty())
            return false;
    }
    // Without the table no payment was ever booked, and an empty ledger is a valid result. The
    // table of files is then read without a check of its own, because a save creates both in one
    // transaction.
    if (!db->tableExists(QStringLiteral("esr_zahlungen_vesk")))
        return true;
    db->forEachRow(QStringLiteral("SELECT datei FROM esr_dateien_vesk;"), {},
                   [ledger](const PSQLiteDatabase::Row &r) { ledger->m_files.insert(r.value(0)); });
    // Payments recorded by earlier versions carry neither their occurrence in their file nor
    // whether their bank number was their own there: both are counted over the recorded
    // payments of each file, in the order they were recorded.
    QHash<QString, int> occurrences;
    // Counts how often each bank number occurs in its file, for rows recorded without an
    // occurrence. A number can be judged unique only after the last row, which is why those
    // payments are completed in a second pass.
    QHash<QString, int> numbers;
    QList<PaymentRecord> recorded;
    QList<bool> withKey;
    // A column the table does not have yet is read as NULL, so the field positions in the row
    // handler hold for older tables too.
    auto column = [db](const char *name) {
        return paymentStoreHasColumn(db, QLatin1String(name)) ? QLatin1String(name)
                                                              : QLatin1String("NULL");
    };
    const int n = db->forEachRow(
        QStringLiteral("SELECT datei,format,referenz,betrag,datum,position,bankref,art,%1,"
                       "teilnehmer,%2,%3,%4,%5 FROM esr_zahlungen_vesk ORDER BY rowid;")
            .arg(column("angaben"), column("vorkommen"), column("banknr"), column("r_referenz"),
                 column("datum_vorher")),
        {}, [&](const PSQLiteDatabase::Row &r) {
            // Remembers the file together with the position in it, so that the same entry of the
            // same file can be recognised again.
            ledger->m_positions.insert(r.value(0) + QLatin1Char('|') + r.value(5));
            PaymentRecord rec;
            rec.format = r.value(1);
            rec.reference = r.value(2);
            rec.rappen = EsrAmounts::parse(r.value(3));
            rec.date = r.value(4);
            rec.bankReference = r.value(6);
            rec.kind = r.value(7);
            rec.details = r.value(8);
            rec.participant = r.value(9);
            rec.fileDigest = r.value(0);
            bool stored = false;
            // Occurrences count from 1, so NULL, empty text and 0 all mean that none was recorded.
            // Such a payment gets its occurrence in the second pass.
            rec.occurrence = r.value(10).toInt(&stored);
            stored = stored && rec.occurrence > 0;
            if (stored) {
                rec.bankIdentified = !r.value(11).isEmpty();
                // Recorded before the mark was kept: a number of its own.
                rec.numberTellsApart = rec.bankIdentified
                                       && !r.value(11).startsWith(
                                           QLatin1String(PaymentRecord::kFileNumberMark));
            }
            const QString number = rec.paymentNumber();
            if (!stored && !number.isEmpty())
                ++numbers[rec.fileDigest + QLatin1Char('|') + number];
            // Recorded without details: known by the fields it has.
            if (rec.details.isEmpty()) {
                // Two payments of one file with the same few fields are told apart by counting
                // them: the first gets occurrence 1, the second 2. The "short|" prefix keeps these
                // counters apart from those of the second pass, which use the same map.
                const int occurrence = ++occurrences[QStringLiteral("short|") + r.value(0)
                                                     + QLatin1Char('|') + rec.shortIdentityBase()];
                ledger->m_shortIdentities.insert(rec.shortIdentity(occurrence));
            } else {
                // Both lists grow together, so that an index belongs to the same payment in each.
                recorded << rec;
                withKey << stored;
            }
            // A payment of the twin kind is counted on its own and is not put on an invoice. The
            // others are counted as applied, with their days kept under the same key.
            if (rec.kind == QLatin1String(PaymentRecord::kTwinKind))
                ++ledger->m_twinned[rec.format + QLatin1Char('|') + rec.twinKey()];
            else {
                const QString applied = rec.format + QLatin1Char('|') + rec.twinKey();
                ++ledger->m_applied[applied];
                ledger->m_appliedDays[applied].append(rec.days());
                // The invoice's reference and its former date of payment go into a copy that is
                // filed under the invoice.
                PaymentRecord onInvoice = rec;
                onInvoice.invoiceReference = r.value(12);
                onInvoice.dateBefore = r.value(13);
                ledger->noteOnInvoice(onInvoice);
            }
        });
    for (int i = 0; i < recorded.size(); ++i) {
        PaymentRecord rec = recorded.at(i);
        if (!withKey.at(i)) {
            // Payments with the same content in one file get the occurrences 1, 2 and so on in the
            // order they were recorded. This depends on the rows being read by rowid.
            rec.occurrence = ++occurrences[rec.fileDigest + QLatin1Char('|') + rec.contentKey()];
            const QString number = rec.paymentNumber();
            // A bank number identifies the payment if it occurred just once in its file. A number
            // seen twice there, such as one shared by a whole batch, does not.
            rec.bankIdentified = !number.isEmpty()
                                 && numbers.value(rec.fileDigest + QLatin1Char('|') + number) == 1;
            rec.numberTellsApart = rec.bankIdentified;
        }
        ledger->m_records.add(rec.key());
    }
    // A negative count and a set error both mean that the read failed.
    return n >= 0 && db->lastError().isEmpty();
}

// Writes one note under the number lfd with the kind given.
static bool paymentStoreNote(PSQLiteDatabase *db, const PaymentNote &n, qint64 lfd,
                             PaymentNote::Kind kind, const QString &now, QString *error)
{
    // The number and the kind are passed separately because they may differ from those in the
    // note: saveShown stores a booked note as Listed, and both callers give the numbers from the
    // table instead of the provisional ones. The order of the values must follow the column list.
    const PaymentRecord &r = n.record;
    const qint64 beside = n.beside; // a hand entry stored before
    return paymentStoreRun(
        db,
        QStringLiteral("INSERT INTO esr_vermerke_vesk (lfd,art,datei,format,teilnehmer,"
                       "referenz,nr,betrag,zart,datum,position,bankref,angaben,"
                       "r_referenz,vorkommen,banknr,neben,gebucht) VALUES "
                       "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);"),
        {lfd, QString(QChar(char(kind))), r.fileDigest, r.format, r.participant, r.reference,
         r.invoice, EsrAmounts::text(r.rappen), r.kind, r.date, r.position, r.bankReference,
         r.details, r.invoiceReference, r.occurrence, r.recordedNumber(), beside, now},
        error);
}

bool PaymentStore::saveShown(PSQLiteDatabase *db, PaymentLedger *ledger, QString *error)
{
    // Stores the notes of the payments shown, independently of a save of the bookings. Without a
    // pending note it succeeds without opening a transaction.
    const QList<int> pending = ledger->pendingNotes();
    if (pending.isEmpty())
        return true;
    SqlTransaction tx(db);
    if (!tx.isActive()) {
        *error = QStringLiteral("Die angezeigten Zahlungen konnten nicht vermerkt werden: ")
                 + db->lastError();
        return false;
    }
    // Noted only over the record as the list read it: a note beside another workstation's
    // booking made since would not say what that list was shown.
    QSet<QString> touched;
    for (const int i : pending)
        paymentStoreTouch(&touched, ledger->m_notes.at(i).record);
    // Holds first the digests found by the check and later, after the writes, the new ones.
    QHash<QString, QByteArray> written;
    if (!ledgerUnchanged(db, *ledger, touched, &written,
                         QStringLiteral("Die angezeigten Zahlungen konnten nicht vermerkt werden: "),
                         error))
        return false;
    if (!paymentStoreRun(db, QLatin1String(kPaymentNotesTable), {}, error))
        return false;
    // The numbers continue from what the table holds now, since another workstation may have added
    // notes. With 7 as the highest, three pending notes get 8, 9 and 10; an empty table starts at
    // 1.
    const QStringList last
        = db->firstRow(QStringLiteral("SELECT COALESCE(MAX(lfd),0) FROM esr_vermerke_vesk;"));
    if (!db->lastError().isEmpty()) {
        *error = QStringLiteral("Die angezeigten Zahlungen konnten nicht vermerkt werden: ")
                 + db->lastError();
        return false;
    }
    const qint64 first = last.value(0).toLongLong() + 1;
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    for (int i = 0; i < pending.size(); ++i) {
        const PaymentNote &n = ledger->m_notes.at(pending.at(i));
        // Booked since it was shown, the booking not saved yet: stored as shown, and the save of
        // the booking marks it booked (a list closed without saving leaves it shown).
        const PaymentNote::Kind kind = n.kind == PaymentNote::Done ? PaymentNote::Listed : n.kind;
        if (!paymentStoreNote(db, n, first + i, kind, now, error))
            return false;
    }
    // Read before the commit, while the transaction still holds: the digests cover this function's
    // own rows and cannot include a booking that another workstation makes right afterwards.
    if (!paymentStoreLedgerDigests(db, &touched, &written)) {
        *error = QStringLiteral("Die angezeigten Zahlungen konnten nicht vermerkt werden: ")
                 + db->lastError();
        return false;
    }
    if (!tx.commit()) {
        *error = QStringLiteral("Die angezeigten Zahlungen konnten nicht vermerkt werden: ")
                 + db->lastError();
        return false;
    }
    // The ledger in memory changes only after the commit succeeded. Until then the notes stay
    // pending and can be written by a later attempt. The numbers must be given in the same order
    // as in the loop that wrote them.
    for (int i = 0; i < pending.size(); ++i) {
        PaymentNote &n = ledger->m_notes[pending.at(i)];
        n.id = first + i;
        n.stored = true;
        // The row says Listed while the note in memory is already Done. Entering it as a change,
        // with the stored kind, makes the next save update the row.
        if (n.kind == PaymentNote::Done)
            ledger->m_noteChanges.append({pending.at(i), PaymentNote::Listed, n.beside});
    }
    // first + size is the number after the last one given: 8 + 3 = 11.
    ledger->m_nextNote = qMax(ledger->m_nextNote, first + pending.size());
    for (const QString &key : qAsConst(touched))
        ledger->m_storedDigests.insert(key, written.value(key));
    return true;
}

bool PaymentStore::save(PSQLiteDatabase *db, const QList<PaymentEdit> &given,
                        const RecordDeletions::Stamp &shown, PaymentLedger *ledger, QString *error)
{
    // One edit per invoice: the changes of several edits of one invoice (a list that shows it
    // twice) are merged, since one after the other each would write over the one before.
    QList<PaymentEdit> edits;
    QHash<QString, int> editOf;
    // The map gives the place of an invoice's edit in the list. Edits that change nothing are
    // dropped, so they take no part in the checks further down.
    for (const PaymentEdit &e : given) {
        if (e.before == e.after)
            continue;
        const QString key = e.number.trimmed();
        const auto at = editOf.constFind(key);
        if (at == editOf.constEnd()) {
            editOf.insert(key, edits.size());
            edits << e;
        } else if (!paymentStoreMerge(&edits[at.value()], e)) {
            *error = QStringLiteral("Die Rechnung Nr. %1 steht zweimal in der Liste und wurde in "
                                    "beiden Zeilen verschieden geändert. Bitte die Liste neu "
                                    "anzeigen und die Änderung in einer Zeile wiederholen.")
                         .arg(key);
            return false;
        }
    }
    // Immediate takes the write lock at the start and not at the first write. From here on no
    // other connection can change the database, so what the checks below read still holds when the
    // updates run. A return before the commit gives up the whole save, including updates already
    // made.
    SqlTransaction tx(db, SqlTransaction::Immediate);
    if (!tx.isActive()) {
        *error = QStringLiteral("Die Datenbank ist gesperrt oder nicht beschreibbar: ")
                 + db->lastError();
        return false;
    }
    // The invoices still there, asked in batches rather than row by row.
    QSet<QString> existing;
    QStringList wanted;
    for (const PaymentEdit &e : edits) {
        if (e.before != e.after)
            wanted << e.number.trimmed();
    }
    // An invoice undone or deleted since the list was read may have given its number to the next
    // invoice: the payment typed or booked for the old one must not go to that one. Checked under
    // the write lock, so that no undo comes between the check and the writes.
    QStringList booked = wanted;
    // Beside the edited invoices come those on which a pending payment is booked, each once. An
    // empty number or "0" marks a payment that is on no invoice.
    QSet<QString> inBooked(wanted.cbegin(), wanted.cend());
    for (const PaymentRecord &r : ledger->pendingRecords()) {
        const QString n = r.invoice.trimmed();
        if (!n.isEmpty() && n != QLatin1String("0") && !inBooked.contains(n)) {
            inBooked.insert(n);
            booked << n;
        }
    }
    // A negative stamp means that the state of the deletions could not be read when the list was
    // filled. Without it a reused number cannot be recognised, so the save is refused, though only
    // if an invoice is concerned.
    if (!booked.isEmpty() && shown.stored < 0) {
        *error = QStringLiteral("Beim Anzeigen der Liste konnte nicht festgehalten werden, welche "
                                "Rechnungen bis dahin gelöscht waren. Bitte die Liste neu "
                                "anzeigen und die Änderungen wiederholen.");
        return false;
    }
    for (const QString &n : qAsConst(booked)) {
        bool readable = false;
        // The answer counts only if readable is set; a failed query must not pass for a number
        // that was not freed.
        const bool freed = invoiceNumberFreedSince(shown, db, n, &readable);
        if (!readable) {
            *error = QStringLiteral("Die Zahlungen konnten nicht gespeichert werden: ")
                     + db->lastError();
            return false;
        }
        if (freed) {
            *error = QStringLiteral("Die Rechnung Nr. %1 wurde rückgängig gemacht oder gelöscht, "
                                    "seit die Liste angezeigt wurde; ihre Nummer kann jetzt einer "
                                    "anderen Rechnung gehören. Bitte die Liste neu anzeigen und "
                                    "die Zahlung der richtigen Rechnung zuordnen.")
                         .arg(n);
            return false;
        }
    }
    // Asks for 50 numbers at a time: 120 edited invoices take three statements with 50, 50 and 20
    // values.
    for (int from = 0; from < wanted.size(); from += kPaymentStoreBatch) {
        const QStringList batch = wanted.mid(from, kPaymentStoreBatch);
        QVariantList params;
        for (const QString &n : batch)
            params << n;
        const QString marks = QStringLiteral("?,").repeated(batch.size()).chopped(1);
        db->forEachRow(QStringLiteral("SELECT DISTINCT nr FROM r_vesk WHERE nr IN (") + marks
                           + QStringLiteral(");"),
                       params,
                       [&existing](const PSQLiteDatabase::Row &r) { existing.insert(r.value(0)); });
    }
    // The payment state as stored now, to find rows another window saved in the meantime:
    // writing over them would lose that window's payments.
    QHash<QString, PaymentState> stored;
    // Reads through load() on purpose, so that the stored state passes through the same formatting
    // as the rows shown. Compared with the raw columns, a stored "0" and the empty cell shown for
    // it would look like a change.
    for (int from = 0; from < wanted.size(); from += kPaymentStoreBatch) {
        const QStringList batch = wanted.mid(from, kPaymentStoreBatch);
        PaymentSelection s;
        s.conditions = QStringLiteral(" AND a.nr IN (")
                       + QStringLiteral("?,").repeated(batch.size()).chopped(1) + QLatin1Char(')');
        for (const QString &n : batch)
            s.params << n;
        for (const QStringList &v : load(db, s)) {
            const QString n = v.value(PaymentColumns::Number).trimmed();
            // If a number comes back in several rows, the first one counts.
            if (!stored.contains(n))
                stored.insert(n, PaymentState::fromValues(v));
        }
        if (!db->lastError().isEmpty()) {
            *error = QStringLiteral("Die Zahlungen konnten nicht gespeichert werden: ")
                     + db->lastError();
            return false;
        }
    }
    // The record of booked payments and notes of every invoice and record this save touches, as
    // the list read it: another workstation's booking, listing, waiting reversal or twin noted
    // since would be unknown to what this list booked.
    QSet<QString> touched;
    // Takes the reference as shown and the one stored now, because the invoice may have got
    // another one since. The number and both references are checked against the ledger.
    for (const PaymentEdit &e : edits) {
        const auto now = stored.constFind(e.number.trimmed());
        for (const QString &key : {paymentStoreInvoiceKey(e.number),
                                   paymentStoreReferenceKey(e.before.reference),
                                   paymentStoreReferenceKey(now != stored.constEnd() ? now->reference
                                                                                     : QString())}) {
            if (!key.isEmpty())
                touched.insert(key);
        }
    }
    for (const PaymentRecord &r : ledger->pendingRecords())
        paymentStoreTouch(&touched, r);
    for (const QList<int> &notes : {ledger->pendingNotes(), ledger->changedNotes()}) {
        for (const int i : notes)
            paymentStoreTouch(&touched, ledger->m_notes.at(i).record);
    }
    {
        // These digests serve the check alone. The ones kept for the next save are read again
        // after the writes.
        QHash<QString, QByteArray> now;
        if (!ledgerUnchanged(db, *ledger, touched, &now,
                             QStringLiteral("Die Zahlungen konnten nicht gespeichert werden: "),
                             error))
            return false;
    }
    // Checks and updates alternate invoice by invoice. An error at a later one leaves the earlier
    // updates uncommitted, so either the whole list is saved or nothing of it.
    for (const PaymentEdit &e : edits) {
        if (e.before == e.after)
            continue;
        QStringList sets;
        QVariantList params;
        // Adds a column and its value together, which keeps the question marks and the parameters
        // in step. The column name goes into the SQL as it is and must be a literal of the code.
        auto set = [&](const char *column, const QString &value) {
            sets << QLatin1String(column) + QStringLiteral(" = ?");
            params << value;
        };
        const PaymentWrites writes(e);
        if (writes.storno)
            set("storno", e.after.storno ? QStringLiteral("1") : QString());
        if (writes.ok)
            set("bezahlt_ok", e.after.ok ? QStringLiteral("1") : QString());
        if (writes.paidDate) {
            // Checked only when the date is written, so an odd date stored long ago does not
            // prevent another change to the same invoice.
            if (!paidDateValid(e.after.paidDate)) {
                *error = QStringLiteral("Rechnung Nr. %1, Spalte \"E Datum\": \"%2\" ist kein "
                                        "gültiges Datum.")
                             .arg(e.number, e.after.paidDate);
                return false;
            }
            set("bezahlt_datum", e.after.paidDate);
        }
        if (writes.paid) {
            // A negative amount paid would make every reminder ask more than the invoice, and
            // one of more than 10 characters does not fit the column.
            QString problem;
            // Stores the normal form, so "150" is written as "150.00", while a cleared cell is
            // written as an empty text.
            const QString paid = paidAmountText(e.after.paid, &problem);
            if (!problem.isEmpty()) {
                *error = QStringLiteral("Rechnung Nr. %1: %2").arg(e.number, problem);
                return false;
            }
            set("bezahlt_betrag", paid);
        }
        if (writes.reminder)
            set("mahnung", e.after.reminder);
        if (writes.sent) {
            // Changes the sent mark and keeps the other one in the same column: setting it turns
            // "2" into "3" and leaves "1" and "3"; taking it back turns "3" into "2" and "1" into
            // an empty text. The expression has no question mark, so it bypasses set().
            sets << (e.after.sent
                         ? QStringLiteral(
                             "protect = CASE WHEN protect = '2' THEN '3' WHEN protect IN "
                             "('1','3') THEN protect ELSE '1' END")
                         : QStringLiteral(
                             "protect = CASE WHEN protect = '1' THEN '' WHEN protect = '3' "
                             "THEN '2' ELSE protect END"));
        }
        // Must come after the column values, since the question mark of the WHERE is the last one
        // in the statement.
        params << e.number;
        // An UPDATE that finds no row is no error in SQL. Without this check a payment on a
        // deleted invoice would vanish without a message.
        if (!existing.contains(e.number.trimmed())) {
            *error = QStringLiteral("Die Rechnung Nr. %1 ist nicht mehr vorhanden.").arg(e.number);
            return false;
        }
        const auto now = stored.constFind(e.number.trimmed());
        // The invoice itself as the row showed it: a remake ("Rech. ändern") or a correction
        // since gives it another amount, and a payment typed or booked against the amount
        // shown would tick "Ok" on what the invoice no longer is.
        QString differing;
        // Comes before the general comparison because it can name the column that changed, with
        // its old and new value.
        if (now != stored.constEnd() && !e.before.sameInvoice(now.value(), &differing)) {
            *error = QStringLiteral("Die Rechnung Nr. %1 wurde geändert, seit die Liste angezeigt "
                                    "wurde (Spalte \"%2\": jetzt %3, in der Liste %4). Bitte die "
                                    "Liste neu anzeigen und die Zahlung neu erfassen.")
                         .arg(e.number, differing,
                              differing == QLatin1String("Betrag")            ? now->amount
                              : differing == QLatin1String("Rechnungsbetrag") ? now->total
                              : differing == QLatin1String("Anzahlung")       ? now->prepaid
                              : differing == QLatin1String("Ref.Nr")          ? now->reference
                                                                              : now->participant,
                              differing == QLatin1String("Betrag")            ? e.before.amount
                              : differing == QLatin1String("Rechnungsbetrag") ? e.before.total
                              : differing == QLatin1String("Anzahlung")       ? e.before.prepaid
                              : differing == QLatin1String("Ref.Nr")          ? e.before.reference
                                                                              : e.before.participant);
            return false;
        }
        // Catches payments, reminders or marks saved elsewhere since the list was read, which this
        // UPDATE would write over.
        if (now != stored.constEnd() && !paymentStoreUnchanged(now.value(), e)) {
            *error = QStringLiteral("Die Rechnung Nr. %1 wurde inzwischen anderswo geändert (z. B. "
                                    "in einem zweiten Fenster). Bitte die Liste neu anzeigen und "
                                    "die Änderungen wiederholen.")
                         .arg(e.number);
            return false;
        }
        // A cancellation taken back while the invoice's services were given again elsewhere
        // would bill them twice.
        if (writes.storno && e.before.storno && !e.after.storno
            && !ServiceExchange::cancellationMayBeTakenBack(*db, e.number, error))
            return false;
        // With "Ok" ticked and 150 entered the statement reads "UPDATE r_vesk SET bezahlt_ok = ?,
        // bezahlt_betrag = ? WHERE nr = ?;" and binds "1", "150.00" and the number.
        if (!paymentStoreRun(db,
                             QStringLiteral("UPDATE r_vesk SET ") + sets.join(QStringLiteral(", "))
                                 + QStringLiteral(" WHERE nr = ?;"),
                             params, error))
            return false;
    }
    // The tables are created with the first booking. CREATE TABLE IF NOT EXISTS does not extend an
    // older table, so the columns added later are checked one by one before the INSERT names them.
    if (!ledger->pendingRecords().isEmpty() || !ledger->pendingFiles().isEmpty()) {
        // Taken once, so the payments and files of one save carry the same time.
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
        if (!paymentStoreRun(db, QLatin1String(kPaymentLedgerTable), {}, error)
            || !paymentStoreRun(db, QLatin1String(kPaymentFilesTable), {}, error))
            return false;
        if (!paymentStoreHasDetails(db)
            && !paymentStoreRun(
                db, QStringLiteral("ALTER TABLE esr_zahlungen_vesk ADD COLUMN angaben CHAR(200);"),
                {}, error))
            return false;
        if (!paymentStoreHasColumn(db, QStringLiteral("r_referenz"))
            && !paymentStoreRun(
                db, QStringLiteral("ALTER TABLE esr_zahlungen_vesk ADD COLUMN r_referenz CHAR(27);"),
                {}, error))
            return false;
        // The identity of each payment as the booking decided it: its occurrence in its file and
        // the bank's number where it was the payment's own there.
        if (!paymentStoreHasColumn(db, QStringLiteral("vorkommen"))
            && !paymentStoreRun(
                db, QStringLiteral("ALTER TABLE esr_zahlungen_vesk ADD COLUMN vorkommen INT4;"),
                {}, error))
            return false;
        if (!paymentStoreHasColumn(db, QStringLiteral("banknr"))
            && !paymentStoreRun(
                db, QStringLiteral("ALTER TABLE esr_zahlungen_vesk ADD COLUMN banknr CHAR(40);"),
                {}, error))
            return false;
        // The invoice's date of payment before each credit, given back when it is reversed.
        if (!paymentStoreHasColumn(db, QStringLiteral("datum_vorher"))
            && !paymentStoreRun(
                db,
                QStringLiteral("ALTER TABLE esr_zahlungen_vesk ADD COLUMN datum_vorher CHAR(8);"),
                {}, error))
            return false;
        // A file another window saved since this list was filled is booked there already.
        for (const auto &f : ledger->pendingFiles()) {
            // The question is asked under the write lock, so no other window can enter the file
            // between this answer and the INSERT below. The error is checked first, because a
            // failed query has no count to read.
            db->exec(QStringLiteral("SELECT COUNT(*) FROM esr_dateien_vesk WHERE datei = ?;"),
                     {f.first});
            if (!db->lastError().isEmpty() || db->rows().value(0).value(0).toInt() != 0) {
                *error = db->lastError().isEmpty()
                             ? QStringLiteral("Die Datei %1 wurde inzwischen anderswo eingelesen "
                                              "und gespeichert (z. B. in einem zweiten Fenster). "
                                              "Bitte die Liste neu anzeigen.")
                                   .arg(f.second)
                             : QStringLiteral("Die Zahlungen konnten nicht gespeichert werden: ")
                                   + db->lastError();
                return false;
            }
        }
        const QList<PaymentRecord> &records = ledger->pendingRecords();
        // Each row binds 16 values, so a full batch of 50 binds 800. SQLite limits the values per
        // statement, to 999 by default in older releases; a larger batch or more columns must be
        // weighed against that.
        for (int from = 0; from < records.size(); from += kPaymentStoreBatch) {
            const int count = qMin(kPaymentStoreBatch, int(records.size()) - from);
            QVariantList params;
            for (int i = from; i < from + count; ++i) {
                const PaymentRecord &r = records.at(i);
                // The 16 values stand in the order of the column list of the INSERT, and the group
                // of question marks below has the same number. A new column has to be added in all
                // three places.
                params << r.fileDigest << r.format << r.participant << r.reference << r.invoice
                       << EsrAmounts::text(r.rappen) << r.kind << r.date << r.position
                       << r.bankReference << now << r.details << r.invoiceReference
                       << r.occurrence
                       << r.recordedNumber() << r.dateBefore;
            }
            const QString rows
                = QStringLiteral("(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?),").repeated(count).chopped(1);
            if (!paymentStoreRun(
                    db,
                    QStringLiteral(
                        "INSERT INTO esr_zahlungen_vesk (datei,format,teilnehmer,referenz,nr,"
                        "betrag,art,datum,position,bankref,gebucht,angaben,r_referenz,vorkommen,"
                        "banknr,datum_vorher) VALUES ")
                        + rows + QLatin1Char(';'),
                    params, error))
                return false;
        }
        // The files are entered in the same transaction as their payments, so a file is not
        // recorded as booked without them.
        for (const auto &f : ledger->pendingFiles()) {
            if (!paymentStoreRun(
                    db,
                    QStringLiteral(
                        "INSERT INTO esr_dateien_vesk (datei,name,gebucht) VALUES (?,?,?);"),
                    {f.first, f.second, now}, error))
                return false;
        }
    }
    // An amount entered by hand: what an edit changes in "Einbezahlt" beyond the payments of
    // files booked on the invoice. Noted after the records shown, so that a later read knows it
    // came after them.
    QList<PaymentNote> hands;
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // The payments of files booked on each invoice in this save, summed once.
    QHash<QString, qint64> filed;
    // Payments of the twin kind are left out, just as loadLedger does not put them on an invoice.
    // Several payments on one invoice add up.
    for (const PaymentRecord &r : ledger->pendingRecords()) {
        if (r.kind != QLatin1String(PaymentRecord::kTwinKind))
            filed[r.invoice.trimmed()] += r.rappen;
    }
    for (const PaymentEdit &e : edits) {
        auto rappen = [](const QString &t) { return t.trimmed().isEmpty() ? 0 : EsrAmounts::parse(t); };
        // The change of the amount paid less what files contributed. From "50.00" to "200.00" with
        // a file payment of 100.00 this is 15000 - 10000 = 5000 Rappen, so 50.00 came by hand. The
        // result is negative when the user lowered the amount.
        qint64 byHand = rappen(e.after.paid) - rappen(e.before.paid);
        byHand -= filed.value(e.number.trimmed());
        // The files explain the whole change, so there is nothing to note.
        if (byHand == 0)
            continue;
        PaymentNote hand;
        hand.kind = PaymentNote::Hand;
        hand.record.invoice = e.number.trimmed();
        const auto now = stored.constFind(e.number.trimmed());
        // The reference as stored now is preferred, with the one shown as the fallback.
        hand.record.invoiceReference
            = now != stored.constEnd() ? now->reference : e.before.reference;
        hand.record.rappen = byHand;
        hand.record.date = today;
        hands << hand;
    }
    const QList<int> pendingNotes = ledger->pendingNotes();
    const QList<int> changedNotes = ledger->changedNotes();
    // Stays 0 when no note is written; the update of the ledger after the commit relies on that.
    // Otherwise it is at least 1.
    qint64 nextNote = 0;
    if (!pendingNotes.isEmpty() || !changedNotes.isEmpty() || !hands.isEmpty()) {
        if (!paymentStoreRun(db, QLatin1String(kPaymentNotesTable), {}, error))
            return false;
        const QStringList last
            = db->firstRow(QStringLiteral("SELECT COALESCE(MAX(lfd),0) FROM esr_vermerke_vesk;"));
        if (!db->lastError().isEmpty()) {
            *error = QStringLiteral("Die Zahlungen konnten nicht gespeichert werden: ")
                     + db->lastError();
            return false;
        }
        nextNote = last.value(0).toLongLong() + 1;
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
        // Pending notes first, then the entries by hand. With 7 as the highest number, two pending
        // notes get 8 and 9 and one hand entry gets 10. The code after the commit gives the
        // numbers in the same order, so the two must be changed together.
        QList<PaymentNote> written;
        for (const int i : pendingNotes)
            written << ledger->m_notes.at(i);
        written << hands;
        for (int i = 0; i < written.size(); ++i) {
            if (!paymentStoreNote(db, written.at(i), nextNote + i, written.at(i).kind, now, error))
                return false;
        }
        // These rows exist already and only change their kind and the entry they stand beside.
        // They are found by the number they were stored under.
        for (const int i : changedNotes) {
            const PaymentNote &n = ledger->m_notes.at(i);
            if (!paymentStoreRun(
                    db,
                    QStringLiteral("UPDATE esr_vermerke_vesk SET art = ?, neben = ? WHERE lfd = ?;"),
                    {QString(QChar(char(n.kind))), n.beside, n.id}, error))
                return false;
        }
    }
    // The record as this save leaves it, for the next save of this list.
    QHash<QString, QByteArray> written;
    // Read inside the transaction, after the last write, so that the digests include this save and
    // nothing that another workstation books after the commit.
    if (!paymentStoreLedgerDigests(db, &touched, &written)) {
        *error
            = QStringLiteral("Die Zahlungen konnten nicht gespeichert werden: ") + db->lastError();
        return false;
    }
    if (!tx.commit()) {
        *error
            = QStringLiteral("Die Zahlungen konnten nicht gespeichert werden: ") + db->lastError();
        return false;
    }
    for (const QString &key : qAsConst(touched))
        ledger->m_storedDigests.insert(key, written.value(key));
    // The notes as stored: the numbers they got, the hand entries of this save after them.
    if (nextNote > 0) {
        // Replaces the provisional numbers of the pending notes by those written. The map is
        // filled completely from the old numbers before the first of them is overwritten.
        QHash<qint64, qint64> ids;
        qint64 id = nextNote;
        for (const int i : pendingNotes)
            ids.insert(ledger->m_notes.at(i).id, id++);
        for (const int i : pendingNotes)
            ledger->m_notes[i].id = ids.value(ledger->m_notes.at(i).id);
        // The hand entries join the ledger only now, after the commit, and are indexed at the
        // place where they were appended. A failed save therefore leaves no trace of them, and the
        // next attempt works them out anew.
        for (PaymentNote hand : qAsConst(hands)) {
            hand.id = id++;
            ledger->m_notes << hand;
            ledger->indexNote(ledger->m_notes.size() - 1);
        }
        ledger->m_nextNote = qMax(ledger->m_nextNote, id);
    }
    // Pending bookings are dropped only after a successful commit. After an error they are still
    // there, and the user can save again.
    ledger->clearPending();
    return true;
}

bool PaymentStore::markAllSent(PSQLiteDatabase *db)
{
    SqlTransaction tx(db);
    // Applies to the whole table, not to a selection, and includes cancelled invoices. Together
    // the two statements turn empty or "0" into "1" and "2" into "3", so the further mark is kept;
    // "1" and "3" are sent already and stay.
    db->exec(QStringLiteral(
        "UPDATE r_vesk SET protect = '1' WHERE protect IS NULL OR protect = '0' OR protect = '';"));
    if (!db->lastError().isEmpty())
        return false;
    db->exec(QStringLiteral("UPDATE r_vesk SET protect = '3' WHERE protect = '2';"));
    // The commit is tried only if the second statement succeeded as well, so the two changes take
    // effect together or not at all.
    return db->lastError().isEmpty() && tx.commit();
}

PaymentSelection PaymentSearch::selection(QString *error) const
{
    // Collects the conditions and their values side by side; since binding goes by position, each
    // helper below appends to both in one step. Fields left blank add nothing.
    PaymentSelection s;
    // Any patient row of the invoice may match, not only the one the list shows.
    auto like = [&s](const char *column, const QString &value) {
        if (value.trimmed().isEmpty())
            return;
        // Makes the typed text literal for LIKE: "50%" is searched as "%50\%%" and does not match
        // "500". The backslash must be doubled first, or the ones put before "%" and "_" would be
        // doubled too.
        QString escaped = value.trimmed();
        escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
        escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
        // EXISTS asks for a match without joining, so an invoice with several matching patient
        // rows is not repeated.
        s.conditions += QStringLiteral(" AND EXISTS (SELECT 1 FROM r_patienten_1_vesk q WHERE "
                                       "q.r_nr = a.nr AND q.")
                        + QLatin1String(column) + QStringLiteral(" LIKE ? ESCAPE '\\')");
        s.params << QString(QLatin1Char('%') + escaped + QLatin1Char('%'));
    };
    // Shared by the comparisons: after the first invalid field the others are skipped, so the
    // error names the first one in the order of the calls.
    bool good = true;
    auto compare = [&](const QString &expression, const char *op, const QString &value,
                       const QString &label, int kind) {
        const QString v = value.trimmed();
        if (v.isEmpty() || !good)
            return;
        QVariant bound;
        if (kind == 1) { // whole number
            bool ok = false;
            // Bound as a number and not as text, because the expression it is compared with is a
            // number as well.
            bound = v.toLongLong(&ok);
            good = ok;
        } else if (kind == 2) { // amount, in Rappen
            bool ok = false;
            // "45.50" is bound as 4550, the unit in which the SQL reads the amount from the coding
            // line.
            bound = EsrAmounts::parse(v, &ok);
            good = ok;
        } else { // date yyyyMMdd
            // Bound as text, since the date columns are compared as yyyyMMdd texts, which sort
            // like the dates.
            good = QDate::fromString(v, QStringLiteral("yyyyMMdd")).isValid();
            bound = v;
        }
        if (!good) {
            // The caller may pass null for the error; the selection returned then still finds
            // nothing.
            if (error)
                *error = QStringLiteral("\"%1\" ist im Feld \"%2\" nicht gültig.").arg(v, label);
            return;
        }
        s.conditions += QStringLiteral(" AND ") + expression + QLatin1Char(' ') + QLatin1String(op)
                        + QStringLiteral(" ?");
        s.params << bound;
    };
    like("zahl_firma_bez", payerName);
    like("name", patientName);
    // Compared by value: as text, "9" would come after "10" and a range of numbers would miss
    // invoices.
    const QString number = QStringLiteral("CAST(a.nr AS INTEGER)");
    compare(number, ">=", numberFrom, QStringLiteral("Nummer von"), 1);
    compare(number, "<=", numberTo, QStringLiteral("Nummer bis"), 1);
    compare(QLatin1String(kPaymentStoreInvoiceDate), ">=", invoiceDateFrom,
            QStringLiteral("Rechnungsdatum von"), 0);
    compare(QLatin1String(kPaymentStoreInvoiceDate), "<=", invoiceDateTo,
            QStringLiteral("Rechnungsdatum bis"), 0);
    // An empty date and "0" sort before every yyyyMMdd, so a search with just an upper limit would
    // otherwise also list invoices without a payment.
    if (!paymentDateFrom.trimmed().isEmpty() || !paymentDateTo.trimmed().isEmpty())
        s.conditions += QStringLiteral(" AND COALESCE(a.bezahlt_datum,'') NOT IN ('','0')");
    compare(QStringLiteral("a.bezahlt_datum"), ">=", paymentDateFrom,
            QStringLiteral("Einzahlungsdatum von"), 0);
    compare(QStringLiteral("a.bezahlt_datum"), "<=", paymentDateTo,
            QStringLiteral("Einzahlungsdatum bis"), 0);
    // Both limits apply to the same joined service row. An invoice with services in January and
    // March is thus not found by a search for February, although one service lies after its start
    // and another before its end.
    if (!serviceDateFrom.trimmed().isEmpty() || !serviceDateTo.trimmed().isEmpty())
        s.joinServices = true;
    compare(QStringLiteral("h.datum"), ">=", serviceDateFrom, QStringLiteral("Leistungsdatum von"),
            0);
    compare(QStringLiteral("h.datum"), "<=", serviceDateTo, QStringLiteral("Leistungsdatum bis"),
            0);
    // "Betrag" as the list shows it: the amount of the invoice's slip (its coding line), in
    // Rappen, not the invoice total (which a deposit makes larger).
    const QString amount = QLatin1String(kPaymentStoreSlipRappen);
    compare(amount, ">=", amountFrom, QStringLiteral("Betrag von"), 2);
    compare(amount, "<=", amountTo, QStringLiteral("Betrag bis"), 2);
    // An invalid field gives a selection without any hit. Leaving out the bad condition instead
    // would show more invoices than were asked for.
    if (!good) {
        PaymentSelection none;
        none.conditions = QStringLiteral(" AND 0 = 1");
        return none;
    }
    // Added last and without parameters, so the order of the bound values is not affected.
    switch (state) {
    case Unpaid:
        s.conditions += paymentStoreOpen();
        break;
    case Paid:
        // A cancelled invoice that is still marked paid is not listed as paid.
        s.conditions += QStringLiteral(" AND ") + Platform::invoiceCountsSql(QStringLiteral("a"))
                        + QStringLiteral(" AND a.bezahlt_ok = '1'");
        break;
    case Cancelled:
        s.conditions += QStringLiteral(" AND ") + Platform::invoiceCancelledSql(QStringLiteral("a"));
        break;
    case NotCancelled:
        s.conditions += QStringLiteral(" AND ") + Platform::invoiceCountsSql(QStringLiteral("a"));
        break;
    // Sets no condition, so cancelled invoices appear too.
    case All:
        break;
    }
    return s;
}
