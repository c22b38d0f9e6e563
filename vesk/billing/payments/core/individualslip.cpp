// Composing an individual payment slip.
#include "individualslip.h"

#include "reminderstate.h"

#include "mainsettings.h"
#include "practiceglobals.h"

#include "esrfile.h"
#include "esrreference.h"
#include "numbers.h"

#include <QRegularExpression>

namespace IndividualSlip {

// Prepares the texts of a payment slip and assembles them into a page. accountNow(), payeeFor(),
// recipientName(), payerLines() and openAmount() supply values that can fill a Fields. pageData()
// then checks amount, participant and reference in that order and stops at the first failure with
// a message and an empty page. It normalises the typed amount and reference through amountText()
// and fullReference(), so the printed fields and the coding line come from the same values.
Account accountNow()
{
    // Has to come before the reads below, which would otherwise copy the settings as last loaded.
    refreshSharedSettings();
    Account a;
    a.participant = slipLayout.esrParticipant;
    a.customerNumber = bankAccount.customerNumber;
    a.accountNumber = bankAccount.accountNumber;
    a.bankLines = QStringList{bankAccount.address1, bankAccount.address2, bankAccount.address3};
    a.layoutCode = bankAccount.layoutCode;
    return a;
}

// The cut to 26 takes off the check digit; fullReference() works it out again for printing.
QString newReference(const QString &customerId, const QDateTime &now, const QString &invoiceNumber)
{
    // "" for a customer number with other characters than digits.
    return Esr::referenceNumber(customerId, now, invoiceNumber).left(26);
}

// Other characters than digits are not refused here; pageData() tests the result for exactly 27
// digits.
QString fullReference(const QString &typed)
{
    // The printed form groups the digits with blanks ("12 34567 ..."); the blanks are dropped.
    QString r = typed;
    r.remove(QRegularExpression(QStringLiteral("\\s")));
    // With 27 digits typed, the last is taken for the check digit and dropped, so a mistyped one
    // is replaced by the computed one. Exactly 26 digits are kept whole.
    if (r.size() > 26)
        r.chop(1);
    // Still too long after the drop, for example 28 digits cut to 27: the surplus goes from the
    // front.
    if (r.size() > 26)
        r = r.right(26);
    r = r.rightJustified(26, QLatin1Char('0'));
    return r + QString::number(esrCheckDigit(r));
}

QString amountText(const QString &typed)
{
    bool ok = false;
    const qint64 rappen = EsrAmounts::parse(typed, &ok);
    // Zero passes and becomes "0.00", which lets pageData() give it a message of its own, apart
    // from text that is no amount.
    if (!ok || rappen < 0 || rappen > Q_INT64_C(9999999999))
        return QString();
    return EsrAmounts::text(rappen);
}

QString recipientName(const QString &title, const QString &firstName, const QString &name)
{
    const QString t = title.trimmed(), f = firstName.trimmed(), n = name.trimmed();
    if (!f.isEmpty()) {
        const QString prefix = t.isEmpty() ? QString() : t + QLatin1Char(' ');
        const QString full = prefix + f + QLatin1Char(' ') + n;
        // 29 characters stay in full and 30 are shortened. The shortened form is not measured
        // again and may still be longer.
        return full.size() < 30 ? full : prefix + f.left(1) + QStringLiteral(". ") + n;
    }
    return t.isEmpty() ? n : t + QLatin1Char(' ') + n;
}

QStringList payerLines(const QString &title, const QString &firstName, const QString &name,
                       const QString &groupName, const QString &addition, const QString &street,
                       const QString &postBox, const QString &postcode, const QString &place,
                       bool postBoxPrefix)
{
    // The group name stands in only where the patient row has no name.
    const QString n = name.trimmed().isEmpty() ? groupName.trimmed() : name.trimmed();
    const QString initial = firstName.trimmed().isEmpty()
                                ? QString()
                                : firstName.trimmed().left(1) + QStringLiteral(". ");
    QStringList lines;
    // This line is added even when it is empty; pageData() leaves blank lines out.
    lines << (title.trimmed().isEmpty() ? QString() : title.trimmed() + QLatin1Char(' ')) + initial
                 + n;
    if (!addition.trimmed().isEmpty())
        lines << addition.trimmed();
    // The post box is used only without a street, the same choice pageData() makes for the payee.
    // With the prefix wanted, "12" becomes "Postfach 12", while "Case postale 12" stays because it
    // contains "post".
    if (!street.trimmed().isEmpty())
        lines << street.trimmed();
    else if (!postBox.trimmed().isEmpty())
        lines << (postBoxPrefix && !postBox.contains(QLatin1String("post"), Qt::CaseInsensitive)
                      ? QStringLiteral("Postfach ") + postBox.trimmed()
                      : postBox.trimmed());
    if (!postcode.trimmed().isEmpty())
        lines << postcode.trimmed() + QLatin1Char(' ') + place.trimmed();
    return lines;
}

Payee payeeFor(const QString &invoiceParticipant, const QString &settingParticipant,
               const QString &settingAccount)
{
    const QString own = Esr::participantDigits(settingParticipant);
    // An unreadable setting is kept as typed, so that pageData() can quote it in its message.
    Payee p{own.isEmpty() ? settingParticipant : own, settingAccount};
    const QString invoice = Esr::participantDigits(invoiceParticipant);
    // Both sides are compared as digits, so another way of writing the same number is no change of
    // bank. If the setting is unreadable, a readable number of the invoice wins.
    if (!invoice.isEmpty() && invoice != p.participant)
        p = {invoice, Esr::participantText(invoice)};
    return p;
}

SlipSamplePage::PageData pageData(const Fields &fields, QString *error)
{
    SlipSamplePage::PageData d;
    const QString amount = amountText(fields.amount);
    if (amount == QLatin1String("0.00")) {
        *error = QStringLiteral("Ein Einzahlungsschein über CHF 0.00 wird nicht erstellt; bitte "
                                "geben Sie den Betrag ein.");
        return d;
    }
    if (amount.isEmpty()) {
        *error
            = QStringLiteral(
                  "\"%1\" ist kein Betrag; bitte geben Sie den Betrag in Franken ein, z.B. 150.00.")
                  .arg(fields.amount);
        return d;
    }
    const QString participant = Esr::participantDigits(fields.participant);
    // Checked before the number goes into the coding line.
    if (!Esr::participantCheckDigitOk(participant)) {
        *error = QStringLiteral("Die ESR-Teilnehmernummer \"%1\" ist keine Teilnehmernummer oder "
                                "ihre Prüfziffer stimmt nicht. Bitte in den Einstellungen des "
                                "Einzahlungsscheins korrigieren.")
                     .arg(fields.participant.trimmed());
        return d;
    }
    // Zeros alone are no reference either: they give the same 27 zeros as an empty one.
    if (fields.reference.trimmed().isEmpty()
        || QRegularExpression(QStringLiteral("^[0\\s]*$")).match(fields.reference).hasMatch()) {
        *error = QStringLiteral("Bitte geben Sie die Referenznummer ein; ohne sie kann die "
                                "Zahlung keiner Rechnung zugeordnet werden.");
        return d;
    }
    const QString reference = fullReference(fields.reference);
    // Tested after fullReference(), which has already removed blanks and padded short input, so
    // only foreign characters fail here.
    if (!QRegularExpression(QStringLiteral("^[0-9]{27}$")).match(reference).hasMatch()) {
        *error = QStringLiteral("\"%1\" ist keine Referenznummer; sie darf nur Ziffern enthalten.")
                     .arg(fields.reference.trimmed());
        return d;
    }
    d.kind = SlipSamplePage::PageData::Individual;
    d.bankLines = fields.bankLines;
    // Title and first name stay empty because the recipient's name line already carries them.
    d.payee.title.clear();
    d.payee.firstName.clear();
    d.payee.name = fields.recipientName;
    d.payee.street = fields.street;
    d.payee.postBox = fields.street.trimmed().isEmpty() ? fields.postBox : QString();
    d.payee.postcode = fields.postcode;
    d.payee.place = fields.place;
    d.account = fields.account;
    // "150.00" is split into "150" and "00" for the two amount boxes.
    d.francs = amount.section(QLatin1Char('.'), 0, 0);
    d.rappen = amount.right(2);
    d.groupedReference = Esr::formattedReference(reference);
    d.codingLine = Esr::codingLine(QStringLiteral("01"), amount, reference, participant);
    for (const QString &line : fields.payerLines) {
        if (!line.trimmed().isEmpty())
            d.payerLines << line;
    }
    d.layoutCode = fields.layoutCode;
    return d;
}

QString openAmount(const QString &amount, const QString &paid)
{
    bool amountRead = false, paidRead = false;
    const qint64 asked = Platform::storedRappen(amount, &amountRead);
    // Only the readability matters here; the paid text itself goes into the reminder state below.
    Platform::storedRappen(paid, &paidRead);
    if (!amountRead || !paidRead)
        return amount;
    const Platform::ReminderAmounts due = Platform::reminderAmounts(
        0, asked, Platform::reminderStateOf(QString(), QString(), paid, QString()));
    // An overpaid invoice would give a negative amount, which becomes 0.
    const qint64 open = qMax<qint64>(0, due.due);
    // The padding keeps the Rappen at two digits: 12505 gives "125.05", not "125.5".
    return QString::number(open / 100) + QLatin1Char('.')
           + QString::number(open % 100).rightJustified(2, QLatin1Char('0'));
}

} // namespace IndividualSlip
