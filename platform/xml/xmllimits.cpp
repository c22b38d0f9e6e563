// One pass over the document: comments, CDATA sections, processing instructions, quoted
// attribute values and the document type declaration are stepped over as a parser reads them, so
// that a "<" or "=" inside them counts for nothing.
#include "xmllimits.h"

#include <QIODevice>
#include <QRegularExpression>
#include <QStringList>
#include <QTextCodec>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace XmlLimits {

QString tooDeepText()
{
    return QStringLiteral("Die Elemente sind tiefer als %1 Ebenen verschachtelt.").arg(kMaxDepth);
}

QString moreErrorsText()
{
    return QStringLiteral("… weitere Fehler nicht aufgeführt");
}

QString tooLargeText()
{
    return QStringLiteral("Die Datei ist größer als %1 MB; sie wird nicht gelesen.")
        .arg(kMaxBytes / (1024 * 1024));
}

namespace {

QString limitsElementsText()
{
    return QStringLiteral("Die Datei ist beschädigt: sie hat mehr als %1 Elemente und "
                          "Attribute; sie wird nicht gelesen.")
        .arg(kMaxElements);
}

QString limitsNamespacesText()
{
    return QStringLiteral("Die Datei ist beschädigt: mehr als %1 Namensraum-Deklarationen gelten "
                          "zugleich; sie wird nicht gelesen.")
        .arg(kMaxNamespaceDeclarations);
}

QString limitsOutlineText()
{
    return QStringLiteral("Die Datei ist beschädigt: sie hat zu viele Elemente in zu tiefer "
                          "Verschachtelung; sie wird nicht gelesen.");
}

QString limitsOutlineMarkupText()
{
    return QStringLiteral("Die Datei ist beschädigt: sie hat zu viele Kommentare oder "
                          "Verarbeitungsanweisungen in zu tiefer Verschachtelung; sie wird nicht "
                          "gelesen.");
}

QString limitsEntityText()
{
    return QStringLiteral("Die Datei ist beschädigt oder deklariert eigene Entities "
                          "(<!ENTITY …>), die in Rechnungen und Antworten nicht vorkommen; "
                          "sie wird nicht gelesen.");
}

QString limitsSchemaEntityText()
{
    return QStringLiteral("Die Schema-Datei deklariert eine Entity mit Markup, mit Verweisen oder "
                          "aus einer anderen Datei (<!ENTITY …>); sie wird nicht gelesen.");
}

QString limitsAttributeDeclarationsText()
{
    return QStringLiteral("Die Datei ist beschädigt oder deklariert Attribute in ihrer "
                          "Dokumenttyp-Deklaration (<!ATTLIST …>), was in Rechnungen und Antworten "
                          "nicht vorkommt; sie wird nicht gelesen.");
}

QString limitsAttributesText()
{
    return QStringLiteral("Die Datei ist beschädigt: ein Element hat mehr als %1 Attribute; "
                          "sie wird nicht gelesen.")
        .arg(kMaxAttributes);
}

// An XML declaration ("<?xml version=... encoding=...?>") is a line of a few dozen characters;
// one longer than this is refused rather than read on for the encoding it might name.
constexpr qsizetype kMaxDeclaration = 4096;

QString limitsDeclarationText()
{
    return QStringLiteral("Die XML-Deklaration am Anfang der Datei ist länger als %1 Zeichen; "
                          "sie wird nicht gelesen.")
        .arg(kMaxDeclaration);
}

QString limitsEncodingText(const QString &name)
{
    return QStringLiteral("Die Datei ist in der Zeichenkodierung „%1“ geschrieben, die Rechnungen "
                          "und Antworten nicht verwenden; sie wird nicht gelesen.")
        .arg(name);
}

// Encodings in which every character of the markup ("<", "!", "=", quotes, "[", "]") is the one
// ASCII byte, or which are decoded before the pass (UTF-16, UTF-32).
bool isReadableEncoding(const QString &name)
{
    static const QRegularExpression known(
        QStringLiteral("^(utf-?8|us-ascii|ascii|iso[-_]?8859[-_]\\d{1,2}|latin-?[1-9]|l[1-9]"
                       "|windows-125\\d|cp-?125\\d|utf-?16(le|be)?|utf-?32(le|be)?|ucs-?[24]"
                       "|iso-10646-ucs-[24])$"),
        QRegularExpression::CaseInsensitiveOption);
    return known.match(name).hasMatch();
}

// A parser reads the rest of a document in the encoding its declaration names. When that is not
// the encoding the bytes show (a file in single bytes declaring UTF-16), the limits would be
// checked on other characters than the parser then reads.
QString limitsEncodingMismatchText(const QString &declared, const QString &shown)
{
    return QStringLiteral("Die Datei nennt die Zeichenkodierung „%1“, ist aber %2 geschrieben; "
                          "sie wird nicht gelesen.")
        .arg(declared, shown.isEmpty() ? QStringLiteral("in einzelnen Bytes (UTF-8 oder 8 Bit)")
                                       : QStringLiteral("in ") + shown);
}

// Whether a declared encoding (one isReadableEncoding() accepts) fits the bytes: the same width
// of code unit, and the byte order where the name gives one. A name without a byte order
// ("UTF-16") only after a byte order mark: without one, a decoder for it reads the bytes in the
// order of the machine, whatever order the first "<" showed.
bool agreesWith(const QString &declared, const QString &shown, bool marked)
{
    const QString name = declared.toLower().remove(QLatin1Char('-')).remove(QLatin1Char('_'));
    const bool wide16 = name.startsWith(QLatin1String("utf16")) || name == QLatin1String("ucs2")
                        || name == QLatin1String("iso10646ucs2");
    const bool wide32 = name.startsWith(QLatin1String("utf32")) || name == QLatin1String("ucs4")
                        || name == QLatin1String("iso10646ucs4");
    if (shown.isEmpty())
        return !wide16 && !wide32;
    if (shown.startsWith(QLatin1String("UTF-16")) ? !wide16 : !wide32)
        return false;
    if (name.endsWith(QLatin1String("le")))
        return shown.endsWith(QLatin1String("LE"));
    if (name.endsWith(QLatin1String("be")))
        return shown.endsWith(QLatin1String("BE"));
    return marked;
}

template <typename Unit> class LimitsScanner
{
public:
    LimitsScanner(const Unit *data, qsizetype size, Entities entities, const Costs &costs)
        : m_data(data), m_size(size), m_entities(entities), m_costs(costs)
    {
    }

    // shown: the encoding the bytes themselves show ("UTF-16LE", "UTF-32BE"; empty for single
    // bytes), which the declaration must not contradict; null for a text decoded already.
    // marked: the bytes begin with a byte order mark.
    Finding run(bool checkEncoding, const char *shown = nullptr, bool marked = false)
    {
        if (checkEncoding) {
            QStringList encodings;
            if (!declaredEncodings(&encodings))
                return refuse(0, limitsDeclarationText());
            for (const QString &encoding : qAsConst(encodings)) {
                if (!isReadableEncoding(encoding))
                    return refuse(0, limitsEncodingText(encoding));
                if (shown && !agreesWith(encoding, QLatin1String(shown), marked))
                    return refuse(0, limitsEncodingMismatchText(encoding, QLatin1String(shown)));
            }
        }
        if (m_size > m_costs.bytes)
            return {tooLargeText(), 1, 1};
        // The namespace declarations of each open element, and how many are in scope.
        std::vector<int> declarations;
        declarations.reserve(kMaxDepth + 1);
        int inScope = 0;
        qint64 elements = 0;
        qint64 outline = 0;
        while (m_pos < m_size) {
            m_pos = findChar(m_pos, '<');
            if (m_pos < 0)
                break;
            if (startsWith(m_pos, "<!--") || startsWith(m_pos, "<?")) {
                // A comment or processing instruction between tags stands on a line of its own,
                // indented by its depth, in the formatted document.
                const qsizetype start = m_pos;
                outline += qint64(declarations.size());
                if (outline > m_costs.outline)
                    return refuse(start, limitsOutlineMarkupText());
                const bool instruction = at(m_pos + 1) == '?';
                if (!skipPast(m_pos + (instruction ? 2 : 4), instruction ? "?>" : "-->"))
                    break;
            } else if (startsWith(m_pos, "<![CDATA[")) {
                if (!skipPast(m_pos + 9, "]]>"))
                    break;
            } else if (startsWith(m_pos, "<!DOCTYPE")) {
                const qsizetype refusedAt = skipDocumentType();
                if (refusedAt >= 0)
                    return refuse(refusedAt, startsWith(refusedAt, "<!ATTLIST")
                                                 ? limitsAttributeDeclarationsText()
                                             : m_entities == Entities::PlainText
                                                 ? limitsSchemaEntityText()
                                                 : limitsEntityText());
            } else if (startsWith(m_pos, "</")) {
                if (!declarations.empty()) {
                    inScope -= declarations.back();
                    declarations.pop_back();
                }
                if (!skipPast(m_pos + 2, ">"))
                    break;
            } else if (startsWith(m_pos, "<!")) {
                m_pos += 2; // not well-formed here: the parser reports it
            } else {
                const qsizetype start = m_pos;
                const int depth = int(declarations.size()) + 1;
                if (depth > kMaxDepth)
                    return refuse(start, tooDeepText());
                if (++elements > m_costs.elements)
                    return refuse(start, limitsElementsText());
                bool empty = false;
                int namespaces = 0;
                const int attributes = skipStartTag(&empty, &namespaces);
                if (attributes > kMaxAttributes)
                    return refuse(start, limitsAttributesText());
                // Each attribute is a line of the outline and a row of a tree, as an element is.
                elements += attributes;
                if (elements > m_costs.elements)
                    return refuse(start, limitsElementsText());
                inScope += namespaces;
                if (inScope > kMaxNamespaceDeclarations)
                    return refuse(start, limitsNamespacesText());
                outline += qint64(depth) * (1 + attributes);
                if (outline > m_costs.outline)
                    return refuse(start, limitsOutlineText());
                if (empty)
                    inScope -= namespaces;
                else
                    declarations.push_back(namespaces);
            }
        }
        return Finding();
    }

private:
    ushort at(qsizetype pos) const
    {
        if constexpr (sizeof(Unit) == 1)
            return uchar(m_data[pos]);
        else
            return ushort(m_data[pos]);
    }

    bool startsWith(qsizetype pos, const char *literal) const
    {
        for (qsizetype k = 0; literal[k]; ++k)
            if (pos + k >= m_size || at(pos + k) != ushort(uchar(literal[k])))
                return false;
        return true;
    }

    qsizetype findChar(qsizetype from, char c) const
    {
        if constexpr (sizeof(Unit) == 1) {
            if (from >= m_size)
                return -1;
            const void *hit = std::memchr(m_data + from, c, size_t(m_size - from));
            return hit ? static_cast<const Unit *>(hit) - m_data : -1;
        } else {
            for (qsizetype k = from; k < m_size; ++k)
                if (at(k) == ushort(c))
                    return k;
            return -1;
        }
    }

    // Moves behind the next "end" from the position on; false when there is none (the parser
    // reports the unfinished construct).
    bool skipPast(qsizetype from, const char *end)
    {
        for (qsizetype k = findChar(from, end[0]); k >= 0; k = findChar(k + 1, end[0])) {
            if (startsWith(k, end)) {
                m_pos = k + qsizetype(std::strlen(end));
                return true;
            }
        }
        m_pos = m_size;
        return false;
    }

    void skipLiteral()
    {
        const char quote = char(at(m_pos));
        const qsizetype end = findChar(m_pos + 1, quote);
        m_pos = end < 0 ? m_size : end + 1;
    }

    // A start tag from its "<": the number of its attributes (each has one "=" outside quotes),
    // and in namespaces those that declare a namespace ("xmlns" or "xmlns:p").
    int skipStartTag(bool *empty, int *namespaces)
    {
        int attributes = 0;
        qsizetype nameStart = -1; // the last name in the tag (an attribute's before its "=")
        bool inName = false;
        ++m_pos;
        while (m_pos < m_size) {
            const ushort c = at(m_pos);
            if (c == '"' || c == '\'') {
                inName = false;
                skipLiteral();
            } else if (c == '=') {
                if (++attributes > kMaxAttributes)
                    return attributes;
                if (nameStart >= 0 && startsWith(nameStart, "xmlns")) {
                    const ushort next = nameStart + 5 < m_size ? at(nameStart + 5) : 0;
                    if (next == ':' || next == '=' || next == ' ' || next == '\t' || next == '\n'
                        || next == '\r')
                        ++*namespaces;
                }
                nameStart = -1;
                inName = false;
                ++m_pos;
            } else if (c == '>') {
                *empty = at(m_pos - 1) == '/';
                ++m_pos;
                return attributes;
            } else if (c == '<') {
                return attributes; // not well-formed: the parser reports it
            } else {
                if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                    inName = false;
                } else if (!inName) {
                    inName = true;
                    nameStart = m_pos;
                }
                ++m_pos;
            }
        }
        return attributes;
    }

    // The document type declaration from its "<!DOCTYPE"; the position of an entity or attribute
    // list declaration when entities are refused, -1 otherwise.
    qsizetype skipDocumentType()
    {
        m_pos += 9;
        while (m_pos < m_size) {
            const ushort c = at(m_pos);
            if (c == '"' || c == '\'') {
                skipLiteral();
            } else if (c == '[') {
                ++m_pos;
                const qsizetype refusedAt = skipInternalSubset();
                if (refusedAt >= 0)
                    return refusedAt;
            } else if (c == '>') {
                ++m_pos;
                return -1;
            } else {
                ++m_pos;
            }
        }
        return -1;
    }

    qsizetype skipInternalSubset()
    {
        while (m_pos < m_size) {
            const ushort c = at(m_pos);
            if (c == ']') {
                ++m_pos;
                return -1;
            }
            if (startsWith(m_pos, "<!--")) {
                skipPast(m_pos + 4, "-->");
            } else if (startsWith(m_pos, "<?")) {
                skipPast(m_pos + 2, "?>");
            } else if (startsWith(m_pos, "<!")) {
                // An attribute list gives every element of its name its default values, and
                // the parser looks through all the lists for every element it reads: a few
                // hundred kilobytes of them made an outline of gigabytes, or minutes of work.
                if (m_entities == Entities::Refused
                    && (startsWith(m_pos, "<!ENTITY") || startsWith(m_pos, "<!ATTLIST")))
                    return m_pos;
                if (m_entities == Entities::PlainText && startsWith(m_pos, "<!ENTITY")
                    && !isPlainTextEntity(m_pos + 8))
                    return m_pos;
                m_pos += 2;
                while (m_pos < m_size && at(m_pos) != '>') {
                    if (at(m_pos) == '"' || at(m_pos) == '\'')
                        skipLiteral();
                    else
                        ++m_pos;
                }
                ++m_pos;
            } else {
                ++m_pos;
            }
        }
        return -1;
    }

    // An entity declaration after its "<!ENTITY": an internal entity (general or parameter)
    // whose quoted text holds no markup and no reference. An external one (SYSTEM, PUBLIC) or a
    // declaration that cannot be read is not.
    bool isPlainTextEntity(qsizetype pos) const
    {
        auto skipSpace = [&] {
            while (pos < m_size && isSpace(at(pos)))
                ++pos;
        };
        skipSpace();
        if (pos < m_size && at(pos) == '%')
            ++pos;
        skipSpace();
        while (pos < m_size && !isSpace(at(pos)) && at(pos) != '"' && at(pos) != '\''
               && at(pos) != '>')
            ++pos; // the name
        skipSpace();
        if (pos >= m_size || (at(pos) != '"' && at(pos) != '\''))
            return false;
        const ushort quote = at(pos);
        for (++pos; pos < m_size && at(pos) != quote; ++pos) {
            const ushort c = at(pos);
            if (c == '<' || c == '&' || c == '%')
                return false;
        }
        return pos < m_size;
    }

    static bool isSpace(ushort c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // The encodings named in the XML declaration at the start (a parser switches to the one it
    // reads there), stepping over quoted values as the parser does. False when the declaration
    // runs on beyond kMaxDeclaration characters: whatever it names further on is not looked at.
    bool declaredEncodings(QStringList *encodings) const
    {
        // A text decoded from UTF-16 or UTF-32 still begins with its byte order mark.
        const qsizetype first = m_size > 0 && at(0) == 0xFEFF ? 1 : 0;
        if (!startsWith(first, "<?xml") || first + 5 >= m_size || !isSpace(at(first + 5)))
            return true;
        const qsizetype end = std::min<qsizetype>(m_size, first + kMaxDeclaration);
        qsizetype k = first + 5;
        while (k < end) {
            const ushort c = at(k);
            if (c == '?' && k + 1 < end && at(k + 1) == '>')
                return true;
            if (isSpace(c)) {
                ++k;
                continue;
            }
            QString name;
            while (k < end && !isSpace(at(k)) && at(k) != '=' && at(k) != '"' && at(k) != '\''
                   && at(k) != '?')
                name += QChar(at(k++));
            while (k < end && isSpace(at(k)))
                ++k;
            if (k < end && at(k) == '=') {
                ++k;
                while (k < end && isSpace(at(k)))
                    ++k;
            }
            if (k < end && (at(k) == '"' || at(k) == '\'')) {
                const ushort quote = at(k++);
                QString value;
                while (k < end && at(k) != quote)
                    value += QChar(at(k++));
                ++k;
                if (name == QLatin1String("encoding"))
                    encodings->append(value.trimmed());
            } else if (name.isEmpty() && k < end) {
                ++k; // a lone "?" or "=": not well-formed, the parser reports it
            }
        }
        return k >= m_size;
    }

    Finding refuse(qsizetype pos, const QString &message) const
    {
        Finding finding;
        finding.message = message;
        finding.line = 1;
        qsizetype lineStart = 0;
        for (qsizetype k = findChar(0, '\n'); k >= 0 && k < pos; k = findChar(k + 1, '\n')) {
            ++finding.line;
            lineStart = k + 1;
        }
        finding.column = int(pos - lineStart + 1);
        return finding;
    }

    const Unit *m_data;
    qsizetype m_size;
    Entities m_entities;
    Costs m_costs;
    qsizetype m_pos = 0;
};

Finding checkUnits(const QString &text, Entities entities, bool checkEncoding,
                   const Costs &costs = Costs(), const char *shown = nullptr, bool marked = false)
{
    LimitsScanner<char16_t> scanner(reinterpret_cast<const char16_t *>(text.utf16()), text.size(),
                                    entities, costs);
    return scanner.run(checkEncoding, shown, marked);
}

// The codec of a document in UTF-16 or UTF-32, by its byte order mark or its first "<"; null
// for one whose markup is in single bytes.
QTextCodec *wideCodec(const QByteArray &data)
{
    const auto starts = [&data](const char *bytes, int size) {
        return data.size() >= size && std::memcmp(data.constData(), bytes, size_t(size)) == 0;
    };
    if (starts("\xFF\xFE\x00\x00", 4) || starts("<\x00\x00\x00", 4))
        return QTextCodec::codecForName("UTF-32LE");
    if (starts("\x00\x00\xFE\xFF", 4) || starts("\x00\x00\x00<", 4))
        return QTextCodec::codecForName("UTF-32BE");
    if (starts("\xFF\xFE", 2) || starts("<\x00", 2))
        return QTextCodec::codecForName("UTF-16LE");
    if (starts("\xFE\xFF", 2) || starts("\x00<", 2))
        return QTextCodec::codecForName("UTF-16BE");
    return nullptr;
}

} // namespace

Costs Costs::streamedList()
{
    Costs costs;
    costs.bytes = std::numeric_limits<qint64>::max();
    costs.elements = std::numeric_limits<qint64>::max();
    costs.outline = std::numeric_limits<qint64>::max();
    return costs;
}

Finding checkBytes(const QByteArray &data, Entities entities)
{
    return checkBytes(data, entities, Costs());
}

Finding checkBytes(const QByteArray &data, Entities entities, const Costs &costs)
{
    if (data.size() > costs.bytes)
        return {tooLargeText(), 1, 1};
    if (data.startsWith("\x4C\x6F\xA7\x94")) // "<?xm" in EBCDIC
        return {limitsEncodingText(QStringLiteral("EBCDIC")), 1, 1};
    if (QTextCodec *codec = wideCodec(data)) {
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        const bool marked = data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")
                            || data.startsWith(QByteArray("\x00\x00\xFE\xFF", 4));
        return checkUnits(codec->toUnicode(data.constData(), data.size(), &state), entities, true,
                          costs, codec->name().constData(), marked);
    }
    const qsizetype bom = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    LimitsScanner<char> scanner(data.constData() + bom, data.size() - bom, entities, costs);
    return scanner.run(true, "");
}

QByteArray readBytes(QIODevice &device)
{
    // A file within the limit is read into a buffer of its size: a read of the limit itself
    // reserves its 16 MB for every file. A device of no known size, a larger file and one that
    // grows while it is read are read on up to one byte beyond the limit, as before.
    if (!device.isSequential()) {
        const qint64 left = device.size() - device.pos();
        if (left >= 0 && left <= kMaxBytes) {
            QByteArray bytes = device.read(left);
            if (bytes.size() < left)
                return bytes; // shorter than it was: that is all there is
            const QByteArray more = device.read(1);
            if (more.isEmpty())
                return bytes;
            bytes += more;
            if (bytes.size() <= kMaxBytes)
                bytes += device.read(kMaxBytes + 1 - bytes.size());
            return bytes;
        }
    }
    return device.read(kMaxBytes + 1);
}

Finding checkText(const QString &text, Entities entities)
{
    // The editor's text may still begin with the byte order mark it was read with.
    if (text.startsWith(QChar(0xFEFF)))
        return checkUnits(text.mid(1), entities, false);
    return checkUnits(text, entities, false);
}

} // namespace XmlLimits
