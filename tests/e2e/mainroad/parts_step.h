// The invoice's parts as each output carries them: the stored original document (read back with
// poppler), the invoice row, the XML 4.0 request and the generalInvoiceRequest 4.40 file, side by
// side, for the main road's step "parts agree" and the table test of the invoice parts.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// One part (row) as each output (column "pdf", "row", "xml40", "xml440") carries it, two
// decimals; an output that does not carry the part has no entry. The VAT lines are parts too:
// "Satz 8.1 Betrag" and "Satz 8.1 MwSt" (a rate's amount with VAT and the VAT in it) from the
// document's VAT table and the files' vat_rate lines, each amount beside the sum of that file's
// records at the rate (columns "xml40 records", "xml440 records"); "MwSt-Tabelle Total" (the
// sum of the lines) and "MwSt" (the invoice's VAT, the row's mwst1 to mwst3 together).
using PartsTable = QMap<QString, QMap<QString, QString>>;

// Reads the parts of invoice `number` from the practice database (r_pdf_vesk, r_vesk, the
// records' obligation marks) and the two XML files.
PartsTable partsOfOutputs(const QString &databaseFile, const QString &number,
                          const QString &xml40File, const QString &xml440File);

// The parts on which the outputs disagree, "part: pdf=… row=… xml40=… xml440=…" each; empty
// when every part is the same wherever it is carried.
QStringList disagreeingParts(const PartsTable &table);

// The main road's step: the parts of invoice `number` of the program folder's database, its
// XML 4.0 file in xml40Folder and its 4.40 file in xml440Folder agree. "" when they do, else
// what disagrees.
QString runPartsStep(const QString &programFolder, const QString &number,
                     const QString &xml40Folder, const QString &xml440Folder);
