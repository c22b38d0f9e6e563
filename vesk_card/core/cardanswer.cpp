// The card service's answer: its status and the twelve values the practice program reads.
#include "cardanswer.h"

#include <QRegularExpression>

namespace {

const QChar kQuote = QLatin1Char('"');

// From just after the first occurrence of a to just before the first occurrence of b; empty when
// one of them is missing or b comes first.
QString between(const QString &text, const QString &a, const QString &b)
{
    const int at = text.indexOf(a);
    const int end = text.indexOf(b);
    if (at < 0 || end < 0)
        return QString();
    const int start = at + a.size();
    return end < start ? QString() : text.mid(start, end - start);
}

// From the first occurrence of a (inclusive) to the first occurrence of b (exclusive).
QString block(const QString &text, const QString &a, const QString &b)
{
    const int start = text.indexOf(a);
    const int end = text.indexOf(b);
    if (start < 0 || end < start)
        return QString();
    return text.mid(start, end - start);
}

// The value of name="value" at the first occurrence of name=; a null text when it is missing.
QString attribute(const QString &text, const QString &name)
{
    const QString head = name + QLatin1Char('=');
    const int at = text.indexOf(head);
    if (at < 0)
        return QString();
    int start = at + head.size();
    if (start < text.size() && text.at(start) == kQuote)
        ++start;
    const int end = text.indexOf(kQuote, start);
    if (end < 0)
        return QString();
    return text.mid(start, end - start);
}

QString capitalisedPart(const QString &part)
{
    return part.isEmpty() ? part : part.left(1) + part.mid(1).toLower();
}

// Only the first hyphen splits: "ABCD-EFGH-IJKL" becomes "Abcd-Efgh-ijkl".
QString capitalised(const QString &name)
{
    const int hyphen = name.indexOf(QLatin1Char('-'));
    if (hyphen < 0)
        return capitalisedPart(name);
    return capitalisedPart(name.left(hyphen)) + QLatin1Char('-') + capitalisedPart(name.mid(hyphen + 1));
}

// yyyy-MM-dd becomes dd.MM.yyyy; any other form is passed on unchanged.
QString birthDate(const QString &date)
{
    if (!date.contains(QLatin1Char('-')))
        return date;
    return date.right(2) + QLatin1Char('.') + date.mid(5, 2) + QLatin1Char('.') + date.left(4);
}

QString ofacId(const QString &raw)
{
    QString id = raw.trimmed();
    while (id.endsWith(QLatin1Char('0')))
        id.chop(1);
    while (id.startsWith(QLatin1Char('0')))
        id.remove(0, 1);
    return id;
}

QString insurerName(const QString &answer)
{
    const QString agency = block(answer, QStringLiteral("<agency"), QStringLiteral("</agency>"));
    const int nom = agency.indexOf(QStringLiteral("nom="));
    if (nom < 0)
        return QString();
    const int start = nom + 4;
    const int end = agency.indexOf(QLatin1Char('>'), start);
    if (end < 0)
        return QString();
    QString name = agency.mid(start, end - start);
    name.remove(kQuote);
    return name.trimmed();
}

// The social-insurance number 756XXXXXXXXXX as 756.XXXX.XXXX.XX; anything that is not 13
// characters beginning with 756 is dropped.
QString socialInsuranceNumber(const QString &raw)
{
    const QString value = raw.trimmed();
    if (!value.startsWith(QStringLiteral("756")) || value.size() != 13)
        return QString();
    if (value.contains(QLatin1Char('.')))
        return value;
    return value.left(3) + QLatin1Char('.') + value.mid(3, 4) + QLatin1Char('.') + value.mid(7, 4)
           + QLatin1Char('.') + value.mid(11, 2);
}

// A missing sex attribute gives an empty value rather than a guessed sex.
QString sexText(const QString &sex)
{
    if (sex.isNull())
        return QString();
    return sex == QLatin1String("1") ? QStringLiteral("männlich") : QStringLiteral("weiblich");
}

} // namespace

namespace {

// The charset a content type or an XML declaration names, lower-cased; "" when none.
QString declaredCharset(const QString &contentType, const QByteArray &body)
{
    const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*\"?([A-Za-z0-9_.:-]+)"),
                                     QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch byHeader = charset.match(contentType);
    if (byHeader.hasMatch())
        return byHeader.captured(1).toLower();
    if (!body.startsWith("<?xml"))
        return QString();
    const int end = body.indexOf("?>");
    const QString declaration = QString::fromLatin1(body.left(end < 0 ? 200 : end));
    const QRegularExpression encoding(QStringLiteral("encoding\\s*=\\s*[\"']([A-Za-z0-9_.:-]+)"));
    const QRegularExpressionMatch byDeclaration = encoding.match(declaration);
    return byDeclaration.hasMatch() ? byDeclaration.captured(1).toLower() : QString();
}

} // namespace

QString CardAnswer::textFromBody(const QByteArray &body, const QString &contentType)
{
    const int zero = body.indexOf('\0');
    const QByteArray text = zero < 0 ? body : body.left(zero);
    // A byte-order mark names the encoding before any declaration does.
    if (text.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(text.mid(3));
    const QString charset = declaredCharset(contentType, text);
    if (charset == QLatin1String("utf-8") || charset == QLatin1String("utf8"))
        return QString::fromUtf8(text);
    return QString::fromLatin1(text);
}

CardAnswer::Status CardAnswer::status(const QString &answer)
{
    const bool status67 = answer.contains(QStringLiteral("statut=\"67\""));
    const bool blocked = answer.contains(QStringLiteral("gesperrt"));
    if (answer.contains(QStringLiteral("statut=\"60\"")))
        return UnknownInsured;
    if (status67 && !blocked)
        return ApplicationProblem;
    if (status67 && blocked)
        return CardBlocked;
    const QString lower = answer.toLower();
    if (lower.contains(QStringLiteral("error")) && lower.contains(QStringLiteral("not found")))
        return NotFound;
    const int found = answer.indexOf(QStringLiteral("statut=\"0\""));
    if (found >= 0)
        return answer.indexOf(QStringLiteral("</covercard>"), found) >= 0 ? Found : Incomplete;
    return NoStatus;
}

QString CardAnswer::statusMessage(Status status)
{
    switch (status) {
    case UnknownInsured:
        return QStringLiteral("Versicherter unbekannt.");
    case ApplicationProblem:
        return QStringLiteral("Anwendungsproblem. Ev. Lesefehler.");
    case CardBlocked:
        return QStringLiteral("Karte gesperrt -  NEUE KARTE ANFORDERN !");
    case NotFound:
        return QStringLiteral("Server meldet: nicht gefunden. URL falsch?");
    case Incomplete:
        return QStringLiteral("Die Antwort des Kartendienstes ist unvollständig. Bitte nochmals "
                              "versuchen.");
    case Found:
    case NoStatus:
        break;
    }
    return QString();
}

CardAnswer::Values CardAnswer::extract(const QString &answer)
{
    const QString client = block(answer, QStringLiteral("<client"), QStringLiteral("</client>"));
    auto element = [&client](const char *name) {
        const QString tag = QLatin1String(name);
        return between(client, QLatin1Char('<') + tag + QLatin1Char('>'),
                       QStringLiteral("</") + tag + QLatin1Char('>'));
    };

    Values values;
    values.append({QStringLiteral("Ofac ID"),
                   ofacId(between(answer, QStringLiteral("<ofac-id>"), QStringLiteral("</ofac-id>")))});
    values.append({QStringLiteral("Versicherer Name"), insurerName(answer)});
    values.append({QStringLiteral("Client Name"), capitalised(element("last-name"))});
    values.append({QStringLiteral("Client Vorname"), capitalised(element("first-name"))});
    values.append({QStringLiteral("Client Geburtsdatum"), birthDate(element("birth-date"))});
    values.append({QStringLiteral("Client Strasse"), element("street")});
    values.append({QStringLiteral("Client PLZ"), element("zip")});
    values.append({QStringLiteral("Client Ort"), element("city")});
    values.append({QStringLiteral("Client Staat"), element("country")});
    values.append({QStringLiteral("Client Vers.Nr"), attribute(client, QStringLiteral("assure-id"))});
    values.append({QStringLiteral("Client Geschlecht"), sexText(attribute(client, QStringLiteral("sex")))});
    values.append({QStringLiteral("Client AHV"),
                   socialInsuranceNumber(attribute(client, QStringLiteral("cardholderIdentifier")))});
    return values;
}
