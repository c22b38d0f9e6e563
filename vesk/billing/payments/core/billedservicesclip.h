// The services of a stored invoice as the clipboard text that the service window pastes.
#pragma once

#include "serviceexchange.h"

#include <QList>
#include <QString>
#include <QStringList>

class PSQLiteDatabase;

namespace BilledServicesClip {

// The title line and one line per billed service of the invoice, tab-separated, lines ended by
// CR LF; empty when the invoice has no billed service. The first nine fields are those of every
// services clipboard text ("Therapeut-Nr", "NPL", "Datum", ..., "Bezugsziffer": an empty
// therapist field, "#" for a service the insurer need not pay, the date as "dd.MM.yyyy", anzahl,
// pos_nr, liste, session, koerper, bezif, each trimmed). Then the values the service was billed
// with, titled by their column names (valueColumns(), exactly as stored; a tab, line end or
// backslash within a value written as \t, \n, \r or \\), the law of the invoice ("gesetz":
// KVG, UVG, ...; empty when the invoice's case copy is missing), and last where the service is
// billed (originColumns(): the invoice's number, the patient's and the case's), so that a paste
// into any case knows it is billed while the invoice counts.
QString text(PSQLiteDatabase *db, const QString &invoiceNumber);

// The same text of rows (34 texts) a window shows of an invoice under change ("Kopieren
// (markierte)" under "Rech. ändern"): the nine fields, the values as the rows hold them, law (the
// invoice's) and origin, so that a paste into any case knows them billed while the invoice counts,
// as it knows the rows of text(). Empty for no row.
QString textOfRows(const QList<QStringList> &rows, const QString &law, const ServiceExchange::BilledOrigin &origin);

// The columns naming where a service is billed, after the law: "r_nr", "k_nr", "k_f_nr".
QStringList originColumns();

// The stored columns carried after the nine fields, in the order written.
QStringList valueColumns();

// Whether a title line is text()'s: the nine titles of the services clipboard, then the value
// columns, "gesetz" and the origin columns; or without the origin columns, as an older version
// wrote it.
bool isTitle(const QString &line);

// The services of a text() clipboard, read from its lines (after ServiceExchange::splitLines,
// the title first) for a window whose services are priced under law.
struct Pasted
{
    // One grid row (34 texts) per service line: the nine fields read as the services clipboard's
    // (ServiceExchange::gridRowOfLine), the provider and the values as billed; never an invoice.
    QList<QStringList> rows;
    // Whether rows[n] is a stored row (it carries the total it was billed with): it is to be
    // priced as a row whose values are its own, never anew. A TARMED service billed under
    // another law than law (or one whose law is not known) is no stored row: its tax-point value
    // belongs to that law, so it carries no values and is priced anew under law.
    QList<bool> stored;
    // Where rows[n] is billed, as the clipboard names it; empty for an older clipboard.
    QList<ServiceExchange::BilledOrigin> origins;
    // "n. Zeile: ..." for a value that is no number or a line without all its fields (n the
    // line's index); rows is empty then.
    QStringList errors;
    // The services priced anew under law, named ("00.0010 vom 10.01.2024"), and the law they
    // were billed under; empty when every TARMED service keeps its values.
    QStringList pricedAnew;
    QString billedLaw;
};
Pasted rowsOfLines(const QStringList &lines, const QString &law);

// The German notice naming the services of p that are priced anew under law; "" for none.
QString pricedAnewText(const Pasted &p, const QString &law);

} // namespace BilledServicesClip
