/*
 * Converts amounts, AHV numbers and one-digit codes to text. Both rounding functions take the sign
 * off first, count whole steps with roundedSteps and let centsText write the result, so they
 * differ only in the size of the step. Input that the AHV check or a code lookup does not
 * recognise is handed back as it came. The only state kept between calls is the message hook,
 * which setMessageCursorHook swaps and checkAhvNumber runs.
 */
#include "numbers.h"

#include "esrcheckdigit.h"
#include "messagesink.h"

#include <cmath>

namespace {

// Count of steps (cents or 5-Rappen units) the magnitude rounds to, half up. The count is kept
// in 64 bits so that large amounts do not wrap around.
qint64 roundedSteps(double magnitude, double stepsPerFranc)
{
    // The cast cuts towards zero, so adding 0.5 rounds half up only for a magnitude of 0 or more;
    // callers pass fabs. With 20 steps, 12.375 becomes 247.5 + 0.5 = 248 steps, which times 5 is
    // 1240 cents.
    return static_cast<qint64>(magnitude * stepsPerFranc + 0.5);
}

// Cents as "francs.cc", with "-" in front for negative amounts (a negative zero is not negative).
QString centsText(qint64 cents, bool negative)
{
    if (cents < 0) {
        // Only an amount beyond 64 bits of cents: the general conversion writes what it makes of it.
        const QString text = QString::number(cents / 100) + QLatin1Char('.')
                             + QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
        return negative ? QLatin1Char('-') + text : text;
    }
    // Written from the right into one buffer, the text made once.
    char buffer[32];
    // A 64-bit count has at most 19 digits, so with the point and the sign 32 characters are
    // enough.
    char *const end = buffer + sizeof buffer;
    char *p = end;
    const int rappen = int(cents % 100);
    *--p = char('0' + rappen % 10);
    *--p = char('0' + rappen / 10);
    *--p = '.';
    qint64 francs = cents / 100;
    // The body runs at least once, so 5 cents come out as "0.05" and not ".05".
    do {
        *--p = char('0' + francs % 10);
        francs /= 10;
    } while (francs != 0);
    if (negative)
        *--p = '-';
    return QString::fromLatin1(p, int(end - p));
}

MessageCursorHook &cursorHook()
{
    // Made on the first call, so a hook can be set even while other static objects are still being
    // built.
    static MessageCursorHook hook;
    return hook;
}

bool isDigitAt(const QString &s, int i)
{
    // Compared with '0' to '9' because QChar::isDigit also accepts the digits of other scripts.
    return s.at(i) >= QLatin1Char('0') && s.at(i) <= QLatin1Char('9');
}

} // namespace

int esrCheckDigit(const QString &digits)
{
    return Platform::esrCheckDigit(digits);
}

QString digitsOnly(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            result += c;
    return result;
}

double roundToCents(double amount)
{
    // Goes through the text so that the number and the printed amount cannot differ.
    return roundToCentsText(amount).toDouble();
}

QString roundToCentsText(double amount)
{
    const bool negative = amount < 0;
    return centsText(roundedSteps(std::fabs(amount), 100.0), negative);
}

QString roundTo5CentsText(double amount)
{
    const bool negative = amount < 0;
    return centsText(roundedSteps(std::fabs(amount), 20.0) * 5, negative);
}

QString checkAhvNumber(const QString &number, bool showMessage, bool *wrong)
{
    const QString s = number.trimmed();
    if (s.isEmpty())
        return QString();

    QString digits;
    if (s.size() == 13) {
        digits = s;
    } else if (s.size() == 16 && s.at(3) == QLatin1Char('.') && s.at(8) == QLatin1Char('.')
               && s.at(13) == QLatin1Char('.')) {
        digits = s.left(3) + s.mid(4, 4) + s.mid(9, 4) + s.mid(14, 2);
    }
    // Any other length or dot placement has left digits empty and fails here.
    bool valid = digits.size() == 13 && digits.startsWith(QLatin1String("756"));
    for (int i = 0; valid && i < digits.size(); ++i)
        valid = isDigitAt(digits, i);

    if (valid) {
        if (wrong)
            *wrong = false;
        return digits.left(3) + QLatin1Char('.') + digits.mid(3, 4) + QLatin1Char('.')
               + digits.mid(7, 4) + QLatin1Char('.') + digits.mid(11, 2);
    }

    if (wrong)
        *wrong = true;
    if (showMessage) {
        Messages::Notice notice;
        notice.text = QStringLiteral("Die AHV-Nummer ist nicht korrekt:\n") + s;
        notice.caption = QStringLiteral("Prüfung der AHV-Nummer");
        notice.ms = 10000;
        // Holds a reference to the local notice, so a hook must call it before returning and must
        // not keep it.
        const auto show = [&notice] { Messages::show(notice); };
        if (cursorHook())
            cursorHook()(show);
        else
            show();
    }
    return number;
}

MessageCursorHook setMessageCursorHook(MessageCursorHook hook)
{
    MessageCursorHook previous = cursorHook();
    cursorHook() = std::move(hook);
    return previous;
}

QString lawNameFromCode(const QString &code)
{
    static const char *const names[] = {"KVG", "UVG", "IVG", "MVG", "VVG", ""};
    bool ok = false;
    const int n = code.toInt(&ok);
    // The length test turns away "01", "+1" and " 1", which toInt would read as 1. The upper bound
    // must follow the size of names.
    if (!ok || code.size() != 1 || n < 0 || n > 5)
        return code;
    return QLatin1String(names[n]);
}

QString treatmentReasonFromCode(const QString &code)
{
    static const char *const names[]
        = {"Krankheit", "Unfall", "Mutterschaft", "Vorsorge", "Geburtsgebrechen"};
    bool ok = false;
    const int n = code.toInt(&ok);
    if (!ok || code.size() != 1 || n < 0 || n > 4)
        return code;
    return QLatin1String(names[n]);
}
