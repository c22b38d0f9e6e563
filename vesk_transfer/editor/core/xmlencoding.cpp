// Reading the encoding of an XML declaration.
#include "xmlencoding.h"

#include "textcoding.h"
#include "xmlchars.h"
#include "xmltexthandlers.h"

#include <QHash>
#include <QRegularExpression>
#include <QTextCodec>

namespace P5 {

QTextCodec *declaredXmlCodec(const QString &text)
{
    const QString head = text.left(200);
    if (!head.startsWith(QLatin1String("<?xml")) && !head.startsWith(QStringLiteral("\xFEFF<?xml")))
        return nullptr;
    const int end = head.indexOf(QLatin1String("?>"));
    if (end < 0)
        return nullptr;
    static const QRegularExpression encoding(
        QStringLiteral("encoding\\s*=\\s*[\"']([A-Za-z][A-Za-z0-9._-]*)[\"']"));
    const QRegularExpressionMatch m = encoding.match(head.left(end));
    if (!m.hasMatch())
        return nullptr;
    return QTextCodec::codecForName(m.captured(1).toLatin1());
}

QTextCodec *declaredXmlCodec(const QByteArray &bytes)
{
    // The declaration is ASCII in every encoding this program reads.
    return declaredXmlCodec(QString::fromLatin1(bytes.left(200)));
}

namespace {

// Writes the text so that the codec loses no character of it: a character the encoding lacks
// becomes a character reference where XML allows one (text, attribute values; a CDATA section is
// closed around it). Elsewhere (names, comments, processing instructions, the document type)
// there is no lossless way: false with a German message.
class LosslessXmlEncoder
{
public:
    LosslessXmlEncoder(const QString &text, QTextCodec *codec) : m_text(text), m_codec(codec) {}

    bool run(QString *out, QString *error)
    {
        const int n = m_text.size();
        int i = 0;
        out->reserve(n + 64);
        while (i < n) {
            if (m_text.at(i) != QLatin1Char('<')) {
                i = copyCharacter(i, Referenced, out);
                continue;
            }
            const QStringRef rest = m_text.midRef(i);
            int end = -1;
            if (rest.startsWith(QLatin1String("<!--"))) {
                end = regionEnd(i + 4, QLatin1String("-->"));
                if (!copyRegion(i, end, QStringLiteral("einem Kommentar"), out, error))
                    return false;
            } else if (rest.startsWith(QLatin1String("<![CDATA["))) {
                end = regionEnd(i + 9, QLatin1String("]]>"));
                for (int j = i; j < end;)
                    j = copyCharacter(j, InCData, out);
            } else if (rest.startsWith(QLatin1String("<?"))) {
                end = regionEnd(i + 2, QLatin1String("?>"));
                if (!copyRegion(i, end,
                                QStringLiteral("einer Verarbeitungsanweisung oder der "
                                               "XML-Deklaration"),
                                out, error))
                    return false;
            } else if (rest.startsWith(QLatin1String("<!"))) {
                end = xmlMarkupDeclarationEnd(m_text, i);
                if (end < 0)
                    end = n;
                if (!copyRegion(i, end, QStringLiteral("der Dokumenttyp-Deklaration"), out, error))
                    return false;
            } else {
                // A tag: names as they are, attribute values with references.
                QChar quote;
                int j = i;
                while (j < n) {
                    const QChar c = m_text.at(j);
                    if (quote.isNull() && c == QLatin1Char('>')) {
                        ++j;
                        out->append(c);
                        break;
                    }
                    if (quote.isNull()) {
                        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
                            quote = c;
                        else if (!encodable(j)) {
                            *error
                                = refusal(j, QStringLiteral("einem Element- oder Attributnamen"));
                            return false;
                        }
                    } else if (c == quote) {
                        quote = QChar();
                    }
                    j = copyCharacter(j, Referenced, out);
                }
                end = j;
            }
            i = end;
        }
        return true;
    }

private:
    enum Mode { Referenced, InCData };

    int regionEnd(int from, const QLatin1String &terminator) const
    {
        const int at = m_text.indexOf(terminator, from);
        return at < 0 ? m_text.size() : at + terminator.size();
    }

    int length(int i) const
    {
        return m_text.at(i).isHighSurrogate() && i + 1 < m_text.size()
                       && m_text.at(i + 1).isLowSurrogate()
                   ? 2
                   : 1;
    }

    bool encodable(int i)
    {
        const ushort u = m_text.at(i).unicode();
        if (u < 0x80)
            return true; // every encoding a declaration may name here holds ASCII
        const uint code
            = length(i) == 2 ? QChar::surrogateToUcs4(m_text.at(i), m_text.at(i + 1)) : u;
        const auto known = m_known.constFind(code);
        if (known != m_known.constEnd())
            return *known;
        const bool can = m_codec->canEncode(m_text.mid(i, length(i)));
        m_known.insert(code, can);
        return can;
    }

    int copyCharacter(int i, Mode mode, QString *out)
    {
        const int len = length(i);
        if (encodable(i)) {
            out->append(m_text.midRef(i, len));
        } else {
            const uint code = len == 2 ? QChar::surrogateToUcs4(m_text.at(i), m_text.at(i + 1))
                                       : m_text.at(i).unicode();
            const QString reference
                = QStringLiteral("&#x") + QString::number(code, 16).toUpper() + QLatin1Char(';');
            if (mode == InCData)
                out->append(QStringLiteral("]]>") + reference + QStringLiteral("<![CDATA["));
            else
                out->append(reference);
        }
        return i + len;
    }

    bool copyRegion(int from, int to, const QString &where, QString *out, QString *error)
    {
        for (int j = from; j < to; j += length(j)) {
            if (!encodable(j)) {
                *error = refusal(j, where);
                return false;
            }
        }
        out->append(m_text.midRef(from, to - from));
        return true;
    }

    QString refusal(int i, const QString &where) const
    {
        const int line = m_text.leftRef(i).count(QLatin1Char('\n')) + 1;
        return QStringLiteral("Das Zeichen \u201E%1\u201C (%2) in Zeile %3 steht in %4 und kann "
                              "in der Kodierung %5 der XML-Deklaration nicht geschrieben werden. "
                              "Bitte das Zeichen ersetzen oder als Kodierung UTF-8 angeben.")
            .arg(m_text.mid(i, length(i)), xmlCharacterCode(m_text, i), QString::number(line),
                 where, QString::fromLatin1(m_codec->name()));
    }

    const QString &m_text;
    QTextCodec *m_codec;
    QHash<uint, bool> m_known;
};

// The text in the codec's bytes. The library's UTF-32 encoders leave four stray bytes at the
// end for every character beyond U+FFFF: UTF-32 is written code by code, with the mark and byte
// order the codec itself writes.
QByteArray encodedText(QTextCodec *codec, const QString &text)
{
    const int mib = codec->mibEnum();
    if (mib != 1017 && mib != 1018 && mib != 1019) // UTF-32, UTF-32BE, UTF-32LE
        return codec->fromUnicode(text);
    const QByteArray probe = codec->fromUnicode(QStringLiteral("a"));
    const bool mark = probe.size() == 8;
    const bool littleEndian = probe.size() >= 4 && probe.at(mark ? 4 : 0) == 'a';
    return TextCoding::encode(
        text, TextCoding::Encoding{littleEndian ? QByteArrayLiteral("UTF-32LE")
                                                : QByteArrayLiteral("UTF-32BE"),
                                   mark});
}

} // namespace

QByteArray xmlDocumentBytes(const QString &text, QString *error)
{
    if (error)
        error->clear();
    // A byte order mark of the editor's text is no character of the document: the bytes get
    // the one their encoding needs, if any.
    const QString body = text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    QTextCodec *codec = declaredXmlCodec(body);
    if (!codec || codec->mibEnum() == 106)
        return body.toUtf8();
    if (codec->canEncode(body))
        return encodedText(codec, body);
    QString lossless;
    QString refused;
    if (!LosslessXmlEncoder(body, codec).run(&lossless, &refused)) {
        if (error)
            *error = refused;
        return QByteArray();
    }
    return encodedText(codec, lossless);
}

} // namespace P5
