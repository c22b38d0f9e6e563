// Whether an invoice may be reminded of, and what a reminder asks, from the invoice's row in the
// practice database: the same for the reminder made from a sent file, the reminders of the XML
// 4.0 batch and those of the 4.40 requests.
#pragma once

#include <QString>

namespace Platform {

// A stored amount in Rappen: blanks around it and the thousands marks "'" and "’" ignored, "." or
// "," as the one decimal mark. "" reads 0; anything else that is no such number ("1.000,00",
// "1 000.00", "inf") reads 0 with *ok false.
qint64 storedRappen(const QString &text, bool *ok = nullptr);

// Why no reminder may be made with this paid amount ("" when it may): one that is no number or
// is negative, naming the invoice.
QString paidAmountRefusal(const QString &number, const QString &paid);

// The invoice's state in the practice database (r_vesk).
struct ReminderState
{
    bool found = false;
    bool cancelled = false; // storno "1"
    bool paidOk = false;    // bezahlt_ok "1"
    QString total;          // gesamt_betrag
    QString paid;           // bezahlt_betrag
};
// The state from the row's values storno, bezahlt_ok, bezahlt_betrag and gesamt_betrag.
ReminderState reminderStateOf(const QString &storno, const QString &paidOk, const QString &paid,
                              const QString &total);

// Why no reminder may be made for the invoice ("" when one may): not in the database, cancelled,
// a paid amount that is no number or negative, or paid (marked paid, or paid at least its total).
QString reminderRefusal(const QString &number, const ReminderState &state);

// What a reminder asks: the payments received since the invoice count as prepaid, the amount due
// is what is left of the invoice's own due, rounded to 5 Rappen as every slip amount. In Rappen.
// The paper reminder, the reminder made from a sent file and the XML reminders all ask this.
struct ReminderAmounts
{
    qint64 prepaid = 0;
    qint64 due = 0;
};
ReminderAmounts reminderAmounts(qint64 invoicePrepaid, qint64 invoiceDue, const ReminderState &state);
// The amount a stored coding line asks ("01", the amount in Rappen as ten digits, the check
// digit, ">" ...), in Rappen; -1 for a line without one.
qint64 codingLineRappen(const QString &line);
// What a reminder of a stored invoice asks, from its row in r_vesk: anz_betrag (the prepaid
// amount, to 5 Rappen as the invoice printed it), esr (the coding line, which holds what the
// invoice's slip asked) and the payments in state. A line without an amount asks nothing.
ReminderAmounts storedReminderAmounts(const QString &prepaid, const QString &codingLine,
                                      const ReminderState &state);
// The coding line of a payment slip with its amount ("01", the amount in Rappen as ten digits,
// the check digit, ">" ...) asking `rappen` instead, its check digit made anew; a line of another
// form, or an amount that does not fit, as it is.
QString codingLineWithAmount(const QString &line, qint64 rappen);

// To 5 Rappen, half up (0.03 -> 0.05, 0.02 -> 0.00), negative amounts alike.
qint64 roundedTo5Rappen(qint64 rappen);

// Whether a due amount (Rappen) leaves anything to remind of: the slip asks amounts rounded to
// 5 Rappen, so 0.01 or 0.02 left is nothing due, as on the paper reminder.
bool anythingDue(qint64 dueRappen);

// The refusal when the prepaid amount and the payments leave nothing due.
QString reminderNothingDue(const QString &number);

} // namespace Platform
