// What the invoice run reads from and marks in the service grid: complete rows, the period of the
// options dialog, the selection methods, the billed rows' positions and the treatment period.
// Grid rows are the 34 data-column texts of LEwindow::gridRows(); data column 0 is the "R-Nr"
// cell (empty, "V" or an invoice number).
#pragma once

#include "serviceposition.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace InvoiceGrid {

// A row that bills (rowBills: a date, a total and a billed list); only such rows are billed.
bool isComplete(const QStringList &row);
// The rows a run could take: open ones (no invoice mark or "V"; every row in change mode), an
// empty new row (no number, text or total) left out.
QList<QStringList> openServices(const QList<QStringList> &rows, bool changeMode);
bool anyComplete(const QList<QStringList> &rows);
bool anyV(const QList<QStringList> &rows);

// The marked list of the run: in change mode every complete row, otherwise every selected
// complete row; ascending.
QList<int> markedList(const QList<QStringList> &rows, const QList<int> &selectedRows, bool changeMode);

// The first duplicated date among the marked rows (day-clinic check); empty when none.
QString firstDuplicateDate(const QList<QStringList> &rows, const QList<int> &marked);

struct Period
{
    QString from, to; // dd.MM.yyyy, both empty when no row qualifies
};
// Earliest and latest service date: in change mode over every row, otherwise over the rows whose
// "R-Nr" cell is empty or "V"; rows without a date are left out.
Period period(const QList<QStringList> &rows, bool changeMode);

struct Methods
{
    QStringList items;
    int initial = 0;
};
Methods selectionMethods(int markedCount, bool changeMode, bool anyV);

// Applies the chosen method to the "R-Nr" cells (data column 0 of rows) and the marked list.
// mark: the invoice number, or "V" for the preview. from / to: yyyyMMdd of the dialog ("von",
// "bis"). In the preview in change mode nothing is marked. False, and nothing changed, for a
// method that is none of these (a choice a stored run kept that this run does not offer): the
// documents are drawn from marked and the archive from the marks, so a run must never go on with
// the one changed and not the other.
bool applySelection(QList<QStringList> &rows, QList<int> &marked, const QString &method,
                    const QString &from, const QString &to, const QString &mark, bool changeMode,
                    bool preview);

// The refusal of a selection that bills part of a group of rows that bill together
// (ServiceGroups: a supplement with its main services, a laboratory surcharge with its analyses):
// the marked rows against the open rows of the run (openServices); each group cut named, "" when
// the selection keeps every group whole. law chooses the TARMED catalogue.
QString selectionRefusal(const QList<QStringList> &rows, const QList<int> &marked, bool changeMode,
                         const QString &law);

// The billed rows as positions for the writer, sorted in position order (service date first).
QList<ServicePosition> invoicePositions(const QList<QStringList> &rows, const QList<int> &billed);
// The billed rows as positions for the rule check, in billed order, with patient and case.
QList<ServicePosition> checkPositions(const QList<QStringList> &rows, const QList<int> &billed,
                                      const QString &patientNr, const QString &caseNr);

// Begin and end of the treatment period (dd.MM.yyyy) of sorted positions: one position gives its
// date twice, several the calendar month rules on the first and last date, none empty texts.
void treatmentPeriod(const QList<ServicePosition> &sorted, const QString &invoiceKind,
                     QString *begin, QString *end);

// True when all billed rows lie in the year of the first one (last four characters of the date).
bool sameYear(const QList<QStringList> &rows, const QList<int> &billed);

} // namespace InvoiceGrid
