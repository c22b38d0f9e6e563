// The position grid of the service window: its data columns and how a stored position becomes a
// grid row and back.
#pragma once

#include "caselaw.h"
#include "serviceposition.h"

#include <QList>
#include <QString>
#include <QStringList>

// Data columns of the grid (table column = data column + 2).
namespace ServiceColumn {
enum : int {
    Invoice = 0,   // r_nr
    Therapist = 1, // th_nr
    Npl = 2,       // "#" for a position the insurer need not pay
    Date = 3,      // dd.MM.yyyy
    Quantity = 4,
    Number = 5,
    Text = 6,
    Price = 7,
    TpAl = 8,
    TpTl = 9,
    TpwAl = 10,
    TpwTl = 11,
    Total = 12,
    List = 13,
    RunningNr = 14, // i after a successful save; not stored
    SaveMark = 15,  // "1" saved, "" changed since; not stored
    Session = 16,
    Body = 17,
    Vat = 18,
    Rfe = 19,
    Art = 20,
    Typ = 21,
    Reference = 22,
    Text2 = 23,
    DateEnd = 24,
    Count = 34
};
}

// The 34 column titles and alignments (1 left, 2 right, 4 centre) of the grid.
QStringList serviceGridTitles();
QList<int> serviceGridAlignments();


// True for the five laws with TARMED tax-point tables of their own (KVG, UVG, IVG, MVG, VVG):
// a TARMED service of such a case is priced at its law's tax-point value of the service's date.
bool isTarmedLaw(const QString &law);

// The grid row of a position with its values as they are (34 texts): the date as dd.MM.yyyy,
// "#" in NPL when pflicht begins with "*" or "#", the session as a number of at least 1, the
// position's own tax-point values and VAT, and "1" as save mark. Looks nothing up: what a
// stored row bills is decided by billedRows (rowcalculation.h).
QStringList storedGridRow(const ServicePosition &position);

// The total of a row no catalogue prices (a kept row without a position number) for a new
// quantity, from its own amount per unit (total before / quantity before), rounded to the Rappen;
// empty when the row before has no quantity or total to go by.
QString ownUnitTotal(const QStringList &rowBefore, const QString &quantity);
