// ESR reference number and coding lines.
#include "esrreference.h"

#include "numbers.h"

#include <QRegularExpression>

namespace Esr {

namespace {

// Builds and takes apart the digit strings of the payment slip: reference, amount, participant
// number and coding line. referenceNumber joins three parts of fixed width and adds a check digit;
// codingLine joins an amount with a finished reference and participant number, which it takes over
// unchecked. The functions keep no shared data, so callers run the fitting and check-digit tests
// themselves before composing a line.
QString customerPart(const QString &identification)
{
    QString part = identification.trimmed();
    if (part.isEmpty())
        return QStringLiteral("00000000");
    // Short numbers are filled in front up to six digits and then behind up to eight: "123"
    // becomes "000123" and then "00012300". "1234567" only gets a zero behind, and "123456789" is
    // cut to "12345678".
    while (part.size() < 6)
        part.prepend(QLatin1Char('0'));
    if (part.size() >= 7)
        part.truncate(8);
    while (part.size() < 8)
        part.append(QLatin1Char('0'));
    return part;
}

} // namespace

QString customerDigits(const QString &customerIdentification)
{
    return customerPart(customerIdentification);
}

bool referenceDigitsOnly(const QString &text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool invoiceNumberFitsReference(const QString &invoiceNumber)
{
    QString digits = invoiceNumber.trimmed();
    if (!referenceDigitsOnly(digits))
        return false;
    // Leading zeros do not use up places: "0012345678" fits, "123456789" does not. An empty number
    // fits as well.
    while (digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    return digits.size() <= 8;
}

QString referenceNumber(const QString &customerIdentification, const QDateTime &invoiceTime,
                        const QString &invoiceNumber)
{
    // A letter would be dropped by the check digit and give a reference no bank can read back:
    // refused, not skipped. So is a number longer than its eight places: cut, it would name
    // another invoice.
    if (!referenceDigitsOnly(customerIdentification.trimmed())
        || !invoiceNumberFitsReference(invoiceNumber))
        return QString();
    // Forced to ten places, since the customer part before it and the invoice part after it rely
    // on fixed positions.
    QString time = QString::number(invoiceTime.toSecsSinceEpoch());
    time.truncate(10);
    time = time.rightJustified(10, QLatin1Char('0'));
    QString invoice = invoiceNumber.trimmed();
    // One digit is always left, so "000" becomes "0" and ends up as eight zeros. "1234" becomes
    // "00012340", while "12345678" stays as it is.
    while (invoice.size() > 1 && invoice.startsWith(QLatin1Char('0')))
        invoice.remove(0, 1);
    // Seven places and the "0" behind them; eight digits take the place of that "0".
    if (invoice.size() <= 7)
        invoice = invoice.rightJustified(7, QLatin1Char('0')) + QLatin1Char('0');

    QString digits = customerPart(customerIdentification) + time + invoice;
    // The parts make 8 + 10 + 8 = 26 digits; the check digit computed over them is the 27th.
    digits = digits.leftJustified(26, QLatin1Char('0'), true);
    return digits + QString::number(esrCheckDigit(digits));
}

QString formattedReference(const QString &reference)
{
    QString out = reference.left(2);
    // A reference of 27 digits gives the leading pair and five groups of five; a shorter text
    // simply ends in a shorter group.
    for (int i = 2; i < reference.size(); i += 5)
        out += QLatin1Char(' ') + reference.mid(i, 5);
    return out;
}

// "7.55" becomes "0000000755". The text must carry both decimals, as nothing is filled in behind,
// and more than ten digits are not cut here; amountFitsSlip tests for that.
QString amountPart(const QString &dueText)
{
    QString part = dueText;
    part.remove(QLatin1Char('.'));
    part.remove(QLatin1Char(','));
    return part.rightJustified(10, QLatin1Char('0'));
}

// "99999999.99" has ten digits and fits, "100000000.00" has eleven and does not.
bool amountFitsSlip(const QString &dueText)
{
    QString digits = dueText.trimmed();
    digits.remove(QLatin1Char('.'));
    digits.remove(QLatin1Char(','));
    digits.remove(QLatin1Char('\''));
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    return digits.size() <= 10;
}

// Checks the written form only; whether the last digit is the right check digit is left to
// participantCheckDigitOk.
QString participantDigits(const QString &participant)
{
    // Three groups apart by "-" or blanks: one or two digits, up to six, one (the check digit);
    // or the nine digits together.
    static const QRegularExpression groups(
        QStringLiteral("^(\\d{1,2})(?:\\s*-\\s*|\\s+)(\\d{1,6})(?:\\s*-\\s*|\\s+)(\\d)$"));
    static const QRegularExpression nine(QStringLiteral("^\\d{9}$"));
    const QString t = participant.trimmed();
    const QRegularExpressionMatch m = groups.match(t);
    if (m.hasMatch())
        return m.captured(1).rightJustified(2, QLatin1Char('0'))
               + m.captured(2).rightJustified(6, QLatin1Char('0')) + m.captured(3);
    return nine.match(t).hasMatch() ? t : QString();
}

bool participantCheckDigitOk(const QString &digits)
{
    static const QRegularExpression nine(QStringLiteral("^\\d{9}$"));
    // The pattern has to be tested first, because at(8) needs a ninth character.
    return nine.match(digits).hasMatch()
           && esrCheckDigit(digits.left(8)) == digits.at(8).digitValue();
}

QString participantText(const QString &digits)
{
    static const QRegularExpression nine(QStringLiteral("^\\d{9}$"));
    if (!nine.match(digits).hasMatch())
        return digits;
    QString middle = digits.mid(2, 6);
    // Keeps at least one digit, so "010000006" gives "01-0-6".
    while (middle.size() > 1 && middle.startsWith(QLatin1Char('0')))
        middle.remove(0, 1);
    return digits.left(2) + QLatin1Char('-') + middle + QLatin1Char('-') + digits.right(1);
}

QString codingLine(const QString &type, const QString &dueText, const QString &reference,
                   const QString &participant)
{
    // The check digit covers type and amount only. Type "01" with "7.55" gives the twelve digits
    // "010000000755", and the digit computed over them follows as the thirteenth.
    const QString head = type.left(2) + amountPart(dueText);
    return head + QString::number(esrCheckDigit(head)) + QLatin1Char('>') + reference
           + QStringLiteral("+ ") + participant + QLatin1Char('>');
}

QString referenceOfCodingLine(const QString &line)
{
    const int gt = line.indexOf(QLatin1Char('>'));
    if (gt < 0)
        return QString();
    const int plus = line.indexOf(QLatin1Char('+'), gt);
    return plus < 0 ? line.mid(gt + 1) : line.mid(gt + 1, plus - gt - 1);
}

} // namespace Esr
