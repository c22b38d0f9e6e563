// XML files in the encoding they came in.
#include "xmlfiletext.h"

#include "xmllimits.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextCodec>

XmlFileText readXmlFileText(const QString &fileName)
{
    // ok stays false until the last step, so each early return is a refusal.
    XmlFileText r;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        r.error = file.errorString();
        return r;
    }
    // A file beyond the limit of every XML reader is not read into the window either.
    if (file.size() > XmlLimits::kMaxBytes) {
        r.error = XmlLimits::tooLargeText();
        return r;
    }
    const QByteArray bytes = file.readAll();
    // readAll returns whatever bytes it got, even after a failure. Without this check a file cut
    // short by a read error could be shown and later saved shortened.
    if (file.error() != QFileDevice::NoError) {
        r.error = file.errorString();
        return r;
    }
    TextCoding::Encoding encoding = TextCoding::Encoding::utf8(false);
    const bool marked = TextCoding::byteOrderMark(bytes, &encoding);
    if (!marked && bytes.size() >= 2 && bytes.at(0) == '<' && bytes.at(1) == '\0') {
        // UTF-16 without a mark, recognised by its first "<" as the parsers recognise it.
        encoding = TextCoding::Encoding{QByteArrayLiteral("UTF-16LE"), false};
    } else if (!marked && bytes.size() >= 2 && bytes.at(0) == '\0' && bytes.at(1) == '<') {
        encoding = TextCoding::Encoding{QByteArrayLiteral("UTF-16BE"), false};
    } else if (!marked) {
        // The declaration is ASCII in every encoding read without a mark.
        TextCoding::Encoding declared;
        // Latin-1 turns each byte into one character, so the cut at 200 bytes cannot split one.
        // Without a usable declaration the UTF-8 set above stands.
        if (declaredXmlEncoding(QString::fromLatin1(bytes.left(200)), &declared))
            encoding = declared;
    }
    if (!TextCoding::decode(bytes, encoding, &r.text, &r.error)) {
        r.text.clear();
        r.error += QStringLiteral("\nDie Datei wird nicht geöffnet, damit beim Speichern nichts "
                                  "von ihr verloren geht.");
        return r;
    }
    r.encoding = encoding;
    r.ok = true;
    return r;
}

bool declaredXmlEncoding(const QString &text, TextCoding::Encoding *encoding)
{
    QString head = text.left(200);
    if (head.startsWith(QChar(0xFEFF)))
        head.remove(0, 1);
    // Each false return leaves encoding untouched, so a default set by the caller survives.
    if (!head.startsWith(QLatin1String("<?xml")))
        return false;
    // The search stops at "?>", so an encoding attribute of the root element is not taken for the
    // declaration's. A declaration still open after 200 characters counts as none.
    const int end = head.indexOf(QLatin1String("?>"));
    if (end < 0)
        return false;
    static const QRegularExpression name(
        QStringLiteral("\\sencoding\\s*=\\s*[\"']([A-Za-z][A-Za-z0-9._-]*)[\"']"));
    // From version="1.0" encoding="ISO-8859-1" the group captures ISO-8859-1.
    const QRegularExpressionMatch m = name.match(head.left(end));
    if (!m.hasMatch())
        return false;
    QTextCodec *codec = QTextCodec::codecForName(m.captured(1).toLatin1());
    if (!codec || !TextCoding::isAsciiCompatible(codec))
        return false;
    *encoding = TextCoding::Encoding::of(codec);
    return true;
}

TextCoding::Encoding xmlSavingEncoding(const QString &text, const TextCoding::Encoding &read)
{
    if (read.bom)
        return read;
    TextCoding::Encoding declared;
    // A text read as UTF-8 whose declaration now says ISO-8859-1 is saved as ISO-8859-1; with the
    // declaration deleted it stays UTF-8.
    return declaredXmlEncoding(text, &declared) ? declared : read;
}

bool xmlFileBytes(const QString &text, const TextCoding::Encoding &encoding, QByteArray *bytes,
                  QString *error)
{
    if (!encoding.textCodec()) {
        *error = QStringLiteral("Die Codierung %1 ist unbekannt.").arg(encoding.displayName());
        return false;
    }
    // This comes before encoding because a text codec replaces what it cannot hold instead of
    // failing: "€" in ISO-8859-1 would be lost. On failure bytes is left unchanged.
    const QString missing = TextCoding::missingMessage(text, encoding);
    if (!missing.isEmpty()) {
        *error = missing
                 + QStringLiteral("\nEntfernen Sie das Zeichen oder geben Sie in der "
                                  "XML-Deklaration die Codierung UTF-8 an.");
        return false;
    }
    *bytes = TextCoding::encode(text, encoding);
    return true;
}
