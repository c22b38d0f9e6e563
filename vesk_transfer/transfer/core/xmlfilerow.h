// The rows of the transfer window's two lists: seven texts per XML invoice file, read from the
// file by plain text search.
#pragma once

#include <QString>
#include <QStringList>

namespace P5 {
namespace TransferRow {

enum Column { TypNr = 0, Datum = 1, Stempel = 2, Valid = 3, Datei = 4, Schemadatei = 5, SortNr = 6 };

QStringList columnNames();  // "TypNr", "Datum", ...
QStringList headerTexts();  // "Typ, Nr", "Datum", ...

// In the piece: the first occurrence of the key, then the text between the next two double
// quotes, trimmed. With one quote only: the rest after it; with none: the rest from the key on.
// Empty when the key is missing.
QString valueAfterKey(const QString &piece, const QString &key);

// The whole text of an XML file: UTF-8 when it starts with a byte-order mark or decodes cleanly,
// Latin-1 otherwise. *ok false when the file cannot be read.
QString readText(const QString &path, bool *ok = nullptr);
// The text of a file's bytes, decoded as readText does.
QString decodeText(const QByteArray &bytes);

// The sort key: the invoice number (after the last "_") with leading zeros to 11 characters,
// followed by the two-digit kind code.
QString sortKey(const QString &requestId, const QString &kindCode);

// The row of one file: label, date, stamp, "" (not validated), the path, the program's own schema
// for the text (ProgramSchema; "" when it has none), the sort key. Empty when the text holds no
// "invoice". modeKey: the attribute of the request whose value "test" marks a test file.
QStringList rowOf(const QString &path, const QString &text, const QString &modeKey = QStringLiteral("modus"));

} // namespace TransferRow
} // namespace P5
