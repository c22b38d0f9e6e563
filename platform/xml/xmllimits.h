// The limits every XML reader of the programs puts on a document before its parser sees it.
// Invoices and responses declare no entities or attribute lists of their own, nest a few dozen
// levels deep and give an element a handful of attributes. A document beyond that is damaged or
// built to make a parser run for minutes or run out of memory (entities expanded again and
// again, tens of thousands of attributes or levels), so it is refused after one linear pass over
// its bytes or text, before any parser expands or collects anything.
#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

namespace XmlLimits {

// Elements nested deeper than this are refused: the deepest real invoice has a few dozen levels,
// and handlers that indent per level must not grow without bound.
constexpr int kMaxDepth = 256;
// More attributes on one element than this (namespace declarations included) are refused.
constexpr int kMaxAttributes = 512;
// A document larger than this (bytes, or characters of a decoded text) is refused unread: the
// largest invoice with its attached documents stays well below it.
constexpr qint64 kMaxBytes = 16 * 1024 * 1024;
// More elements and attributes together than this are refused (a year of bank statement entries
// has far fewer): each is a line of the outline and a row of the trees that show it.
constexpr int kMaxElements = 1000000;
// More namespace declarations in scope at one element than this are refused: a parser resolves
// every prefixed name against all of them. Invoices and statements declare about half a dozen.
constexpr int kMaxNamespaceDeclarations = 64;
// The outline the programs show of a document indents each element and each attribute by its
// depth, and so does the formatted document each comment and processing instruction: more
// indentation in all than this is refused (a flat file of this size needs a fraction of it, a
// large file many levels deep would need gigabytes).
constexpr qint64 kMaxOutline = 16 * 1000 * 1000;
// A validation report lists at most this many entries, then one line that more were left out.
constexpr int kMaxReportEntries = 100;

enum class Entities {
    Refused, // any <!ENTITY> or <!ATTLIST> in the internal subset (documents from outside)
    // Schema files: attribute lists and entities of plain text (a namespace's name, as the
    // signature schemas declare them). An entity whose text holds markup or a reference, or whose
    // text lies in another file, would hide content models from the weighing of schemalimits.h
    // and is refused.
    PlainText,
};

struct Finding
{
    QString message; // empty: within the limits
    int line = 0;    // 1-based, where the refused construct starts
    int column = 0;
    bool ok() const { return message.isEmpty(); }
};

// What a document may cost beyond its structure. Depth, attributes, namespace declarations and
// entities are held to the same limits for every document.
struct Costs
{
    qint64 bytes = kMaxBytes;
    qint64 elements = kMaxElements;
    qint64 outline = kMaxOutline;
    // A published list that its reader walks as a stream, keeping one entry at a time (the
    // federal list of preparations, tens of megabytes): no cap on size, elements and outline.
    static Costs streamedList();
};

// The bytes as a parser gets them (UTF-8, a single-byte encoding, or UTF-16/32 with its byte
// order mark or recognisable by its first "<").
Finding checkBytes(const QByteArray &data, Entities entities = Entities::Refused);
Finding checkBytes(const QByteArray &data, Entities entities, const Costs &costs);
// The bytes of a document from the device for checkBytes(): at most one byte more than kMaxBytes,
// so that a larger file is refused without being read into memory whole.
QByteArray readBytes(QIODevice &device);
// A document already decoded (an editor's text).
Finding checkText(const QString &text, Entities entities = Entities::Refused);

QString tooDeepText();
// The refusal of a document larger than kMaxBytes.
QString tooLargeText();
// The line after the last listed entry of a report that was cut.
QString moreErrorsText();

} // namespace XmlLimits
