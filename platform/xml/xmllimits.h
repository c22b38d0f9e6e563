// The limits every XML reader of the programs puts on a document before its parser sees it.
// Invoices and responses declare no entities of their own, nest a few dozen levels deep and give
// an element a handful of attributes. A document beyond that is damaged or built to make a parser
// run for minutes or run out of memory (entities expanded again and again, tens of thousands of
// attributes or levels), so it is refused after one linear pass over its bytes or text, before
// any parser expands or collects anything.
#pragma once

#include <QByteArray>
#include <QString>

namespace XmlLimits {

// Elements nested deeper than this are refused: the deepest real invoice has a few dozen levels,
// and handlers that indent per level must not grow without bound.
constexpr int kMaxDepth = 256;
// More attributes on one element than this (namespace declarations included) are refused.
constexpr int kMaxAttributes = 512;
// A validation report lists at most this many entries, then one line that more were left out.
constexpr int kMaxReportEntries = 100;

enum class Entities {
    Refused, // any <!ENTITY> in the internal subset (documents from outside)
    Allowed, // the program's own schema files, some of which declare entities
};

struct Finding
{
    QString message; // empty: within the limits
    int line = 0;    // 1-based, where the refused construct starts
    int column = 0;
    bool ok() const { return message.isEmpty(); }
};

// The bytes as a parser gets them (UTF-8, a single-byte encoding, or UTF-16/32 with its byte
// order mark or recognisable by its first "<").
Finding checkBytes(const QByteArray &data, Entities entities = Entities::Refused);
// A document already decoded (an editor's text).
Finding checkText(const QString &text, Entities entities = Entities::Refused);

QString tooDeepText();
// The line after the last listed entry of a report that was cut.
QString moreErrorsText();

} // namespace XmlLimits
