/*
 * Reads the amounts an invoice row stores as text into whole Rappen and decides from them whether
 * a reminder may go out and what it asks. reminderStateOf gathers the row's values,
 * reminderRefusal tests them in a fixed order, and reminderAmounts takes the payments off, with
 * storedReminderAmounts first reading the invoice's own due out of its coding line. Every step
 * works on integers from storedRappen, so comparisons are exact. Nothing is kept between calls,
 * and an empty refusal text means there is no objection.
 */
#include "reminderstate.h"

#include "esrcheckdigit.h"
#include "invoicecount.h"

#include <QRegularExpression>
#include <QtMath>

namespace Platform {

qint64 storedRappen(const QString &text, bool *ok)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char('\''));
    t.remove(QChar(0x2019));
    // Digits with one decimal mark at most: "1.000,00", "1 000.00" and "inf" are no amount
    // (toDouble would read them as 0, 1 or the smallest number).
    static const QRegularExpression number(QStringLiteral("^[-+]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    const bool readable = t.isEmpty() || number.match(t).hasMatch();
    if (ok)
        *ok = readable;
    if (t.isEmpty() || !readable)
        return 0;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // Rounding is needed because the product is binary: 4.35 * 100.0 comes out just below 435, and
    // cutting it off would lose a Rappen.
    return qRound64(t.toDouble() * 100.0);
}

QString paidAmountRefusal(const QString &number, const QString &paid)
{
    // The flag has to be asked before the value: an unreadable amount also comes back as 0 and
    // would pass for an invoice without payments.
    bool ok = false;
    const qint64 rappen = storedRappen(paid, &ok);
    if (!ok)
        return QStringLiteral(" Bei der Rechnung Nr ") + number
               + QStringLiteral(" ist der bezahlte Betrag \"") + paid.trimmed()
               + QStringLiteral("\" keine Zahl: es wird keine Mahnung erstellt. Bitte in den "
                                "Zahlungseingängen korrigieren. ");
    if (rappen < 0)
        return QStringLiteral(" Bei der Rechnung Nr ") + number
               + QStringLiteral(" ist der bezahlte Betrag negativ (") + paid.trimmed()
               + QStringLiteral("): es wird keine Mahnung erstellt. Bitte in den "
                                "Zahlungseingängen korrigieren. ");
    return QString();
}

ReminderState reminderStateOf(const QString &storno, const QString &paidOk, const QString &paid,
                              const QString &total)
{
    ReminderState s;
    s.found = true;
    s.cancelled = !invoiceCounts(storno);
    s.paidOk = paidOk.trimmed() == QLatin1String("1");
    s.paid = paid;
    s.total = total;
    return s;
}

QString reminderRefusal(const QString &number, const ReminderState &state)
{
    const QString name = QStringLiteral(" Die Rechnung Nr ") + number;
    // Comes first because a state that was never filled has blank fields, which would otherwise
    // read as an open, unpaid invoice.
    if (number.isEmpty() || !state.found)
        return name + QStringLiteral(" ist nicht in der Datenbank: es wird keine Mahnung erstellt. ");
    if (state.cancelled)
        return name + QStringLiteral(" ist storniert: es wird keine Mahnung erstellt. ");
    const QString unreadable = paidAmountRefusal(number, state.paid);
    if (!unreadable.isEmpty())
        return unreadable;
    // No flag is needed here, since paidAmountRefusal has already turned unreadable and negative
    // payments away. The test paid > 0 keeps an invoice with a blank or zero total and no payment
    // from counting as paid through 0 >= 0.
    const qint64 paid = storedRappen(state.paid);
    if (state.paidOk || (paid > 0 && paid >= storedRappen(state.total)))
        return name + QStringLiteral(" ist bezahlt: es wird keine Mahnung erstellt. ");
    return QString();
}

ReminderAmounts reminderAmounts(qint64 invoicePrepaid, qint64 invoiceDue, const ReminderState &state)
{
    // An unreadable payment would silently count as 0 here, so reminderRefusal belongs before this
    // call. The due may come out negative when more was paid than asked; anythingDue then answers
    // false.
    const qint64 paid = storedRappen(state.paid);
    return {invoicePrepaid + paid, roundedTo5Rappen(invoiceDue - paid)};
}

qint64 roundedTo5Rappen(qint64 rappen)
{
    // Adding 2 before the integer division picks the nearest multiple: 7 gives 9 / 5 * 5 = 5, 8
    // gives 10. The sign is taken off first because division truncates towards zero, and -8 would
    // otherwise end at -5 instead of -10.
    const qint64 a = (qAbs(rappen) + 2) / 5 * 5;
    return rappen < 0 ? -a : a;
}

qint64 codingLineRappen(const QString &line)
{
    const int gt = line.indexOf(QLatin1Char('>'));
    if (gt < 3)
        return -1;
    // Drops the check digit before ">" and takes up to ten digits in front of it. In a full line
    // these are positions 2 to 11; "042>" leaves only "04", too short to hold an amount, and gives
    // -1.
    const QString digits = line.left(gt - 1).right(10);
    if (digits.size() < 3)
        return -1;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    }
    return digits.toLongLong();
}

ReminderAmounts storedReminderAmounts(const QString &prepaid, const QString &codingLine,
                                      const ReminderState &state)
{
    // The -1 of a line without an amount is raised to 0 so that it does not enter the subtraction
    // as a debt of its own.
    return reminderAmounts(roundedTo5Rappen(storedRappen(prepaid)),
                           qMax<qint64>(0, codingLineRappen(codingLine)), state);
}

QString codingLineWithAmount(const QString &line, qint64 rappen)
{
    if (line.size() < 14 || !line.startsWith(QLatin1String("01")) || line.at(13) != QLatin1Char('>')
        || rappen < 0 || rappen > Q_INT64_C(9999999999))
        return line;
    for (int i = 0; i < 13; ++i) {
        // isDigit also accepts digits of other scripts, hence the second test for plain 0 to 9.
        if (!line.at(i).isDigit() || line.at(i).unicode() > '9')
            return line;
    }
    // Zero padding keeps the amount ten digits wide: 4805 gives "010000004805". The check digit is
    // computed over these twelve characters and replaces the one at index 12; the rest, from ">"
    // on, is kept.
    const QString head = QStringLiteral("01") + QStringLiteral("%1").arg(rappen, 10, 10, QLatin1Char('0'));
    return head + QString::number(esrCheckDigit(head)) + line.mid(13);
}

bool anythingDue(qint64 dueRappen)
{
    return roundedTo5Rappen(dueRappen) > 0;
}

QString reminderNothingDue(const QString &number)
{
    return QStringLiteral(" Bei der Rechnung Nr ") + number
           + QStringLiteral(" ist nichts mehr zu bezahlen (Anzahlung und Zahlungen decken den Betrag): es wird "
                            "keine Mahnung erstellt. ");
}

} // namespace Platform
