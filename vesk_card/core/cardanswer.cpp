// The card service's answer: its status and the twelve values the practice program reads.
#include "cardanswer.h"

#include "textimport.h"

#include <QRegularExpression>
#include <QTextCodec>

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

// The text with the XML escapes of the answer decoded once: "&amp;", "&lt;", "&gt;", "&quot;",
// "&apos;" and the character references "&#NN;" and "&#xNN;". An escape not among these or a
// reference to no character is kept as written. Control characters, written or referenced, become
// a blank: a line break or tab in a value would start another line or field of the output.
QString decoded(const QString &text)
{
    static const QRegularExpression escape(
        QStringLiteral("&(amp|lt|gt|quot|apos|#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6});"));
    if (text.isNull())
        return text;
    QString out;
    out.reserve(text.size());
    int from = 0;
    QRegularExpressionMatchIterator it = escape.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += text.midRef(from, m.capturedStart() - from);
        from = m.capturedEnd();
        const QString name = m.captured(1);
        if (name == QLatin1String("amp"))
            out += QLatin1Char('&');
        else if (name == QLatin1String("lt"))
            out += QLatin1Char('<');
        else if (name == QLatin1String("gt"))
            out += QLatin1Char('>');
        else if (name == QLatin1String("quot"))
            out += QLatin1Char('"');
        else if (name == QLatin1String("apos"))
            out += QLatin1Char('\'');
        else {
            const bool hex = name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X');
            bool ok = false;
            const uint code = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF))
                out += QString::fromUcs4(&code, 1);
            else
                out += m.captured(0);
        }
    }
    out += text.midRef(from);
    for (QChar &c : out) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
            c = QLatin1Char(' ');
    }
    return out;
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
    return decoded(text.mid(start, end - start));
}

// The name particles that stay in small letters between the words of a name written in capitals
// ("DE LA CRUZ" becomes "De la Cruz"; "VON ALLMEN" keeps its capital at the start).
bool isParticle(const QString &word)
{
    static const QStringList particles = {
        QStringLiteral("von"), QStringLiteral("van"), QStringLiteral("de"), QStringLiteral("la"),
        QStringLiteral("le"), QStringLiteral("del"), QStringLiteral("della"), QStringLiteral("di"),
        QStringLiteral("da"), QStringLiteral("das"), QStringLiteral("dos"), QStringLiteral("du"),
        QStringLiteral("der"), QStringLiteral("den"), QStringLiteral("zu"), QStringLiteral("zur"),
        QStringLiteral("ten"), QStringLiteral("ter"), QStringLiteral("y")};
    return particles.contains(word);
}

// A name written in capitals, as the cards hold most of them, gets a capital at the start of each
// word and of each part after a hyphen or an apostrophe, small letters elsewhere; its first
// character stays as it is: "MÜLLER-LÜDENSCHEIDT-MEIER" becomes "Müller-Lüdenscheidt-Meier",
// "O'BRIEN" "O'Brien". A name with small letters after its first ("McDonald", "von Allmen") is
// kept as the service sent it.
QString capitalised(const QString &name)
{
    if (name.size() < 2 || name.mid(1) != name.mid(1).toUpper())
        return name;
    QStringList words = QString(name.left(1) + name.mid(1).toLower()).split(QLatin1Char(' '));
    for (int w = 0; w < words.size(); ++w) {
        QString &word = words[w];
        if (w > 0 && w < words.size() - 1 && isParticle(word))
            continue;
        bool start = w > 0;
        for (int i = 0; i < word.size(); ++i) {
            const QChar c = word.at(i);
            if (start && c.isLetter())
                word[i] = c.toUpper();
            start = c == QLatin1Char('-') || c == QLatin1Char('\'') || c == QChar(0x2019);
        }
    }
    return words.join(QLatin1Char(' '));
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
    name = decoded(name);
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
    if (charset == QLatin1String("windows-1252") || charset == QLatin1String("cp1252"))
        return QTextCodec::codecForName("windows-1252")->toUnicode(text);
    // Without a declaration an XML text is UTF-8; bytes that are no valid UTF-8 are read as the
    // 8-bit page older services sent.
    if (charset.isEmpty() && TextImport::isValidUtf8(text))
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
        return decoded(between(client, QLatin1Char('<') + tag + QLatin1Char('>'),
                               QStringLiteral("</") + tag + QLatin1Char('>')));
    };

    Values values;
    values.append({QStringLiteral("Ofac ID"),
                   ofacId(decoded(between(answer, QStringLiteral("<ofac-id>"), QStringLiteral("</ofac-id>"))))});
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
