// The payment-slip layout as the slip-layout window keeps it: the file "billopt" (and "*.cfg"
// files of the same format) and the sample values of the window's preview.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace SlipLayoutFile {

// The 56 standard values ("Standard"), and the initial ones a window shows when billopt is
// missing (coding-line pitch 2.55 instead of 2.54); both as "0,55,v0,...,v55".
QString standardList();
QString initialList();

// The file text of 56 values: "0", "55" and the values, each item followed by one TAB.
QString fileText(const QStringList &values);
// The values of a layout text: split at TAB (empty items kept), or at "," when that gives at
// most one item; items 0 and 1 (first and last index, exchanged when the last is smaller) place
// the following items on the lines from first to last, as far as there are 56 lines. Lines
// without a value keep `fallback`'s value. An empty text gives the fallback unchanged.
QStringList valuesFromText(const QString &text, const QStringList &fallback);

// Writes the values to a layout file as a whole (Platform::AtomicWriter); false on failure, with
// the old file kept and *error naming the file.
[[nodiscard]] bool write(const QString &path, const QStringList &values, QString *error = nullptr);

// Sample values of the preview.
// The reference prefix: the bank customer identification number, white space stripped, padded
// left with "0" to 6, cut to 8, padded right with "0" to 8; "00000000" when empty.
QString referencePrefix(const QString &customerId);
// 27 digits: prefix + seconds since 1970 (10 digits) + "0000236" + "0", cut or padded to 26,
// and the ESR check digit.
QString sampleReference(const QString &customerId, const QDateTime &now);
// The 27 digits in groups of 2, 5, 5, 5, 5 and 5 separated by blanks.
QString groupedReference(const QString &reference);
// The account number, or "01-73816-4" when it has fewer than 5 characters and not exactly two
// "-".
QString sampleAccount(const QString &account);
// The participant number, or "010738164" when it has not exactly 9 characters.
QString sampleParticipant(const QString &participant);
// "01" + "0000287585" + check digit + ">" + reference + "+ " + participant + ">".
QString sampleCodingLine(const QString &reference, const QString &participant);

} // namespace SlipLayoutFile
