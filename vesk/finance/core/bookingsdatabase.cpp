// The bookkeeping database and its account report.
#include "bookingsdatabase.h"

#include "psqlitedatabase.h"
#include "sqltransaction.h"

#include <QDate>
#include <QFile>
#include <QTextStream>

#include <cmath>

namespace {

// A stored amount (SQLite hands back "21.2" for "21.20") with two decimals again.
QString bookingStoredAmount(const QString &stored)
{
    double value = 0;
    // The empty text is tested first because parseAmount accepts it as 0, which would turn the
    // unused side of a booking into "0.00". A text that is no number comes back unchanged.
    if (stored.isEmpty() || !Bookkeeping::parseAmount(stored, &value))
        return stored;
    return Bookkeeping::amountText(value);
}

} // namespace

namespace Bookkeeping {

QString bookingsTableSql()
{
    // The declared types matter to SQLite: FLOAT turns "21.20" into the number 21.2 but leaves ''
    // as text, which the test lastschrift!='' in accountSheets relies on. CHAR keeps account
    // numbers as text, leading zeros included. A date like 20240131 sorts chronologically.
    return QStringLiteral(
        "CREATE TABLE buchungen ( nr INTEGER, datum DATE, text CHAR(240), gutschrift FLOAT, "
        "lastschrift FLOAT, soll CHAR(8), haben CHAR(8));");
}

QMap<QString, QString> readAccountPlan(const QString &path)
{
    QMap<QString, QString> plan;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return plan;
    const QString text = QString::fromLocal8Bit(file.readAll());
    for (QString line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Files with Windows line ends would otherwise carry a carriage return into the last
        // field, which may be the account name.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringList f = line.split(QLatin1Char('\t'));
        // More than four fields are required before fields 3 and 4 may be read. A line of three
        // TABs, "1000", a TAB and "Kasse" maps 1000 to Kasse; further fields are ignored.
        if (f.size() > 4 && f.at(0).isEmpty() && f.at(1).isEmpty() && f.at(2).isEmpty())
            plan.insert(f.at(3), f.at(4));
    }
    return plan;
}

// Works row by row and stops at the first refused one. The rows before it are then already in
// *bookings, so the list is usable only after true. error must not be null; report may be.
bool bookingsFromRows(const Rows &rows, QList<Booking> *bookings, QString *error,
                      Platform::RunReport *report)
{
    bookings->clear();
    for (int i = 0; i < rows.size(); ++i) {
        // Short rows are filled up so that the fixed column indexes below are valid.
        const Row row = padded(rows.at(i));
        Booking b;
        b.soll = withoutBlanks(row.at(KontoSoll));
        b.haben = withoutBlanks(row.at(KontoHaben));
        if (b.soll.isEmpty() && b.haben.isEmpty()) {
            // A row not yet given an account is no booking; one with an amount is named, so that
            // the transfer does not pass for the whole list.
            const QStringList amounts{row.at(Gutschrift).trimmed(), row.at(Lastschrift).trimmed(),
                                      row.at(BetragAvis).trimmed()};
            QStringList given;
            for (const QString &amount : amounts) {
                if (!amount.isEmpty())
                    given << amount;
            }
            // A fourth row with "45.10" as Gutschrift, the text "Miete" and no account is reported
            // as: Zeile 4: 45.10 ohne Konto ("Miete"). A row without any amount is passed over
            // silently.
            if (report && !given.isEmpty())
                report->skipped << QStringLiteral("Zeile %1: %2 ohne Konto (\"%3\")")
                                       .arg(i + 1)
                                       .arg(given.join(QStringLiteral(" / ")), row.at(Text).trimmed());
            continue;
        }
        // The number is the position in the list, not among the bookings: skipped rows leave gaps,
        // and a booking can be traced back to its row.
        b.nr = i + 1;
        b.datum = ymdFromDate(row.at(Datum));
        // ymdFromDate hands back texts it does not recognise, and it does not check the calendar.
        // The length catches the former; QDate catches "31.02.2024", which arrives as "20240231".
        if (b.datum.size() != 8
            || !QDate::fromString(b.datum, QStringLiteral("yyyyMMdd")).isValid()) {
            *error = QStringLiteral("Zeile %1: Das Datum \"%2\" ist kein Datum.")
                         .arg(i + 1)
                         .arg(row.at(Datum));
            return false;
        }
        b.text = row.at(Text).trimmed();
        // SQLite does not enforce the length in CHAR(240), so the limit has to be applied here.
        // The report is written before the cut because it names the original length.
        if (b.text.size() > 239) {
            if (report)
                report->clipped << QStringLiteral("Zeile %1: der Text hat %2 Zeichen, gespeichert "
                                                  "sind die ersten 239")
                                       .arg(i + 1)
                                       .arg(b.text.size());
            b.text.truncate(239);
        }
        QString credit = withoutBlanks(row.at(Gutschrift));
        QString debit = withoutBlanks(row.at(Lastschrift));
        QString advice = withoutBlanks(row.at(BetragAvis));
        if (!advice.isEmpty()) {
            // Without its sign an advice amount is neither debit nor credit. With it, it is the
            // booking's only amount: a cell of the other side is stale (written from the advice
            // before its sign was turned) and would be taken by the account sheet.
            if (advice.endsWith(QLatin1Char('-'))) {
                // withoutBlanks has already made "12.50-" of "12.50 -", so cutting one character
                // leaves the bare amount "12.50" for the debit side. The sign counts only at the
                // end; "-12.50" is refused.
                advice.chop(1);
                debit = advice;
                credit.clear();
            } else if (advice.endsWith(QLatin1Char('+'))) {
                advice.chop(1);
                credit = advice;
                debit.clear();
            } else {
                *error = QStringLiteral("Zeile %1: Der Betrag Avis \"%2\" hat kein Vorzeichen "
                                        "(\" -\" für Lastschrift, \" +\" für Gutschrift).")
                             .arg(i + 1)
                             .arg(row.at(BetragAvis).trimmed());
                return false;
            }
        }
        // Tested after the advice amount has been moved to its side, so that one counts too. An
        // advice cell holding only "-" leaves both sides empty and is refused here.
        if (credit.isEmpty() && debit.isEmpty()) {
            *error = QStringLiteral("Zeile %1: Die Buchung hat keinen Betrag.").arg(i + 1);
            return false;
        }
        // The account sheets take one amount per booking: with both, one would be lost.
        if (!credit.isEmpty() && !debit.isEmpty()) {
            *error = QStringLiteral("Zeile %1: Die Buchung hat eine Gutschrift (%2) und eine "
                                    "Lastschrift (%3); eine Buchung hat nur einen Betrag.")
                         .arg(i + 1)
                         .arg(credit, debit);
            return false;
        }
        double value = 0;
        // Just one of the two is filled by now. It is rewritten in place in the stored form, so
        // "1'234,5" becomes "1234.50"; the other side stays "" and is not turned into a zero
        // amount.
        for (QString *amount : {&credit, &debit}) {
            if (amount->isEmpty())
                continue;
            if (!parseAmount(*amount, &value)) {
                *error = QStringLiteral("Zeile %1: Der Betrag \"%2\" ist keine Zahl.")
                             .arg(i + 1)
                             .arg(*amount);
                return false;
            }
            // Stored in Rappen: "45.105" or "1,234" (a thousands comma?) would be stored as
            // another amount.
            if (qAbs(value * 100.0 - std::round(value * 100.0)) > 1e-6) {
                *error = QStringLiteral("Zeile %1: Der Betrag \"%2\" hat mehr als zwei "
                                        "Nachkommastellen (Franken und Rappen).")
                             .arg(i + 1)
                             .arg(*amount);
                return false;
            }
            *amount = amountText(value);
        }
        b.gutschrift = credit;
        b.lastschrift = debit;
        bookings->append(b);
    }
    return true;
}

bool writeBookings(PSQLiteDatabase *db, const QList<Booking> &bookings, QString *error)
{
    // Immediate takes SQLite's write lock at the start, so a competing writer shows up before
    // anything is dropped. Each early return below leaves the transaction uncommitted, which is
    // what preserves the old table.
    SqlTransaction transaction(db, SqlTransaction::Immediate);
    if (!transaction.isActive()) {
        *error = db->lastError();
        return false;
    }
    // The table is dropped and created anew rather than emptied, so its columns are those of
    // bookingsTableSql even if the file held another layout. DROP TABLE is part of the transaction
    // in SQLite.
    if (db->tableExists(QStringLiteral("buchungen"))) {
        db->exec(QStringLiteral("DROP TABLE buchungen;"));
        if (!db->lastError().isEmpty()) {
            *error = db->lastError();
            return false;
        }
    }
    db->exec(bookingsTableSql());
    if (!db->lastError().isEmpty()) {
        *error = db->lastError();
        return false;
    }
    // No column names are given, so the values bound below must stay in the order of
    // bookingsTableSql.
    const QString insert = QStringLiteral("INSERT INTO buchungen VALUES (?,?,?,?,?,?,?);");
    for (const Booking &b : bookings) {
        db->exec(insert, {QString::number(b.nr), b.datum, b.text, b.gutschrift, b.lastschrift,
                          b.soll, b.haben});
        if (!db->lastError().isEmpty()) {
            *error = db->lastError();
            return false;
        }
    }
    if (!transaction.commit()) {
        *error = db->lastError();
        return false;
    }
    return true;
}

QStringList accountSheetTitles()
{
    return {QStringLiteral("Zeile Auszug"), QStringLiteral("Datum"), QStringLiteral("Text"),
            QStringLiteral("Konto"),        QStringLiteral("Soll"),  QStringLiteral("Haben")};
}

// Runs one query for the account numbers and then one per account. After a failure *rows may hold
// the sheets finished so far, so it should be used only when the result is true.
bool accountSheets(PSQLiteDatabase *db, const QMap<QString, QString> &plan, Rows *rows,
                   QString *error)
{
    rows->clear();
    // UNION removes duplicates across both columns, so an account used on the debit and the credit
    // side gets a single sheet.
    db->exec(QStringLiteral(
        "SELECT DISTINCT soll FROM buchungen  UNION SELECT DISTINCT haben FROM buchungen;"));
    if (!db->lastError().isEmpty()) {
        *error = db->lastError();
        return false;
    }
    QStringList accounts;
    for (const QStringList &r : db->rows()) {
        // A booking may have only one account; the empty text of its other side is not an account
        // and gets no sheet.
        if (!r.value(0).isEmpty())
            accounts.append(r.value(0));
    }
    // Picks the booking's single amount. This depends on bookingsFromRows refusing rows with both
    // sides filled: otherwise the credit amount would be dropped here.
    const QString amount
        = QStringLiteral("(CASE WHEN lastschrift!='' THEN lastschrift ELSE gutschrift END)");
    // A booking of 50.00 with soll 1000 and haben 3000 appears twice: on sheet 1000 with konto
    // 3000 and the amount under Soll, on sheet 3000 with konto 1000 and the amount under Haben. If
    // both accounts are the same, one line shows the amount on both sides. ?1 is one parameter
    // used repeatedly, so a single value is bound.
    const QString sheet
        = QStringLiteral("SELECT nr,datum,text,CASE WHEN soll=?1 THEN haben ELSE soll END AS konto,"
                         "CASE WHEN soll=?1 THEN %1 ELSE '' END AS betragsoll,"
                         "CASE WHEN haben=?1 THEN %1 ELSE '' END AS betraghaben"
                         " FROM buchungen WHERE soll=?1 OR haben=?1 ORDER BY datum;")
              .arg(amount);
    for (const QString &account : accounts) {
        const QString name
            = plan.contains(account) ? QStringLiteral(", ") + plan.value(account) : QString();
        rows->append({QString(), QString(),
                      QStringLiteral("<b>KONTO NR.: ") + account + name + QStringLiteral("</b>"),
                      QString(), QString(), QString()});
        db->exec(sheet, {account});
        if (!db->lastError().isEmpty()) {
            *error = db->lastError();
            return false;
        }
        const QList<QStringList> found = db->rows();
        double debitSum = 0, creditSum = 0;
        for (const QStringList &r : found) {
            // The side that does not apply stays "", which parseAmount reads as 0, so it adds
            // nothing to its sum.
            const QString debit = bookingStoredAmount(r.value(4));
            const QString credit = bookingStoredAmount(r.value(5));
            double v = 0;
            if (parseAmount(debit, &v))
                debitSum += v;
            if (parseAmount(credit, &v))
                creditSum += v;
            // The date goes out as stored, yyyyMMdd; only the amounts are reformatted.
            rows->append({r.value(0), r.value(1), r.value(2), r.value(3), debit, credit});
        }
        if (!found.isEmpty()) {
            rows->append({QString(), QString(), QString(), QStringLiteral("<b>Total:</b>"),
                          QStringLiteral("<b>") + amountText(debitSum) + QStringLiteral("</b>"),
                          QStringLiteral("<b>") + amountText(creditSum) + QStringLiteral("</b>")});
            rows->append(Row{QString(), QString(), QString(), QString(), QString(), QString()});
            rows->append(Row{QString(), QString(), QString(), QString(), QString(), QString()});
        }
    }
    return true;
}

} // namespace Bookkeeping
