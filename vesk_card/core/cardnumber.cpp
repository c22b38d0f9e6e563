// Normalisation and check of an insurance card number.
#include "cardnumber.h"

namespace {
const QString kCountryPrefix = QStringLiteral("80756");
constexpr int kNumberLength = 20;
} // namespace

QString CardNumberCheck::message() const
{
    switch (problem) {
    case InvalidCharacters:
        return QStringLiteral("Die Nummer enthält ungültige Zeichen. Es dürfen nur Zahlen sein.");
    case WrongPrefix:
        return QStringLiteral("Die Nummer beginnt nicht mit 80756.");
    case WrongLength:
        return QStringLiteral("Die Nummer enthält nicht 20 Zeichen.");
    case NoProblem:
        break;
    }
    return QString();
}

CardNumberCheck checkCardNumber(const QString &input)
{
    CardNumberCheck check;
    QString number = input.trimmed();
    // Text before the prefix is dropped, so "CH80756..." is cut to "80756...". With no prefix (-1)
    // the input stays whole and fails one of the checks below.
    const int prefixAt = number.indexOf(kCountryPrefix);
    if (prefixAt > 0)
        number = number.mid(prefixAt);
    // Cutting comes before the checks, so characters after the 20th are not looked at and
    // WrongLength can only mean too few.
    number.truncate(kNumberLength);
    check.number = number;

    // Digits are tested before the prefix: "ABC" gives InvalidCharacters, "123" WrongPrefix. An
    // empty input passes this loop and ends as WrongPrefix.
    for (const QChar c : qAsConst(number)) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            check.problem = CardNumberCheck::InvalidCharacters;
            return check;
        }
    }
    if (!number.startsWith(kCountryPrefix))
        check.problem = CardNumberCheck::WrongPrefix;
    else if (number.size() != kNumberLength)
        check.problem = CardNumberCheck::WrongLength;
    return check;
}
