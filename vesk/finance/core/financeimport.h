// The imports of the bookkeeping: the files of an import folder (statements, advices, ESR payment
// files, settlements) into the rows of the bookkeeping list, detail rows placed directly above the
// statement line they belong to.
#pragma once

#include "bookkeepingrow.h"
#include "esrfile.h"

#include <functional>

namespace Bookkeeping {

// A label put in front of "Rechnung Nr. " of ESR and settlement rows: it applies to invoice
// numbers below `below` (and, when `after` is set, to payments after that date yyyyMMdd).
struct CategoryRule
{
    qint64 below = 0;
    QString after; // yyyyMMdd or empty
    QString label;
};

struct ImportSettings
{
    EsrLayout esr; // field positions and codes of ESR record files
    // Tested in order, the first that applies gives the label; empty: no labels.
    QList<CategoryRule> categories;
};

// ESR-Dateien (field positions, credit code) and the category table of vesk.ini: group
// "Buchhaltung-Kategorien", keys "1", "2", ... each "limit;yyyyMMdd;label" (the date may be empty).
ImportSettings importSettings(const QString &iniPath);

// The label of an invoice number paid on a date (yyyyMMdd), "" when no rule applies.
QString categoryLabel(const QList<CategoryRule> &rules, qint64 invoiceNumber, const QString &ymd);

// What the user should know about an import: files that stopped at an XML error, files or
// payments met twice and left out, statement bookings that gave no row, detail rows without a
// statement line, settlements left out, advice payments to check. German lines.
struct ImportReport
{
    QStringList notes;
};

// The text of a PDF file's pages; "" when it is no readable PDF.
using PdfTextFunction = std::function<QString(const QString &path)>;

// The rows of an import folder with the sub-folders konaus (*.xml, *.htm statements), avis
// (*.pdf, *.xml advices), esr (ESR payment files: v11 records or camt.054) and abrech (settlement
// files), sorted by date. Detail rows that match no statement line are kept at their own date and
// named in the report. A settlement goes above the statement line that names its payer and shows
// its total as a number, dated at most 14 days from the settlement, each line taking one
// settlement, the nearest by date; settlements that find no line, have no date or whose amounts
// do not add up are named and left out. Statement lines, advices and settlements read before
// are told apart by Platform::StatementIdentity; what only may be the same is named, not listed.
Rows importFolder(const QString &dirName, const ImportSettings &settings,
                  const PdfTextFunction &pdfText, ImportReport *report);

enum class FinanceStatements { Xml, Html };

// The simpler import of the program's finance folder: statements from konaus (*.xml) or from
// html (*.htm, with their balance), XML advices of avis and ESR payment files of esr, in reading
// order, without labels, totals or sorting. An advice placed by its date names its file.
Rows importFinanceFolder(const QString &financeDir, FinanceStatements statements,
                         const ImportSettings &settings, ImportReport *report);

// The settlements of a settlement file's text (blocks separated by an empty line, LF or CR LF):
// head fields (payer, date dd.MM.yyyy, total) and the entry lines (invoice number, amount).
struct Settlement
{
    QStringList head;
    QList<QStringList> entries;
};
QList<Settlement> settlementsOfText(const QString &text);
// Leaves out the settlements of a later file that an earlier one held (a settlement file saved
// twice, with other line ends, under another name, or written otherwise): settlements are the
// same when their head and entries are as Platform::StatementIdentity::settlementKey compares
// them (amounts in Rappen, dates as dates, names by Unicode case folding). Two equal
// settlements of one file are two, and a later file repeats as many of them as it holds. files
// gives each settlement's file name, in reading order (the settlements of a file one after the
// other). Returns a German note for each left out, naming the settlement it repeats.
QStringList dropRepeatedSettlements(QList<Settlement> *settlements, QStringList *files);

// An amount of a settlement in Rappen: "250.00", "1'030.00", "250.-"; false for an empty text,
// for one that is no number and for one with parts of a Rappen.
bool settlementRappen(const QString &text, qint64 *rappen);
// The amounts a text names, in Rappen: numbers standing by themselves ("1250.00", "1'250.00",
// "1 250.-", "250", "-50.00"), not the digits of a longer number or of a date. Receipts and
// statements are read by one reader: thousands are groups of three behind one mark
// (apostrophe, typographic apostrophe, blank, no-break or thin space), two blanks or a tab part
// columns, francs end in up to two decimals or a dash ("250.-", "250.–"), a minus before the
// digits makes an amount negative. Where a plain blank without a currency before it may part a
// count column from its amount ("2 250.00"), both readings are listed.
QList<qint64> textAmounts(const QString &text);
// The total a receipt's text shows, in Rappen: the largest amount labelled as the payout
// ("Auszahlungsbetrag", "Auszahlung", "ausbezahlt"), else the largest labelled "Total",
// "Betrag" or "Summe" ("Total CHF 1'250.00", "Zu zahlender Betrag: 250.-"), else the largest
// amount of the text. Only amounts with their Rappen or a dash count ("250.00", "250,00",
// "250.-"), read as textAmounts reads them. False when the text shows no amount, and when the
// total depends on whether a plain blank is a thousands mark or the gap before a count column
// ("Total 2 250.00" without a currency before it): the renaming then stops.
bool receiptTotal(const QString &text, qint64 *rappen);

// The receipt name of a settlement: payer in lower case, yyyyMMdd (of d.M.yyyy), "_", total,
// ".pdf".
QString receiptName(const QStringList &head);
// The receipt name of a settlement that is the n-th (from 1) of its payer, date and total in the
// settlement files (files by name, blocks top down): the first has receiptName, each further one
// a running number before ".pdf" ("kasse20130305_250.00-2.pdf"), so that two such settlements
// never share one receipt.
QString receiptName(const QStringList &head, int occurrence);
// The receipt names of the settlements of a settlement folder, given in the order they are read
// (files by name, blocks top down). A name recorded for a settlement (recordSettlementReceiptNames)
// stays its own; the others take, in order, the first name of their payer, date and total that no
// recorded settlement holds. So a file added later never moves a receipt to another settlement.
QStringList settlementReceiptNames(const QString &settlementFolder,
                                   const QList<Settlement> &settlements);
// Records the names beside the settlement files (in a hidden file of that folder); false when it
// cannot be written.
bool recordSettlementReceiptNames(const QString &settlementFolder,
                                  const QList<Settlement> &settlements, const QStringList &names);

} // namespace Bookkeeping
