// The rows that the add-position dialogs of the service window append: medicaments, laboratory
// analyses, physiotherapy and MiGeL items from the catalogue lists, own tariffs, and the
// laboratory surcharge positions 4707.10 and 4707.20. Logic only: the dialogs read the input.
#pragma once

#include "pricingcontext.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The four catalogue lists whose lines are added through the one date/count/session dialog.
enum class CatalogueKind { Medicament, Laboratory, Physiotherapy, Migel };

// The German texts shown when the dialog's input cannot be taken.
QString wrongCountText();
QString wrongDateText();

// Whether the count of the dialog can be taken: not empty and not 0 (read as a whole number, for
// medicaments as a decimal number).
bool isAcceptedCount(CatalogueKind kind, const QString &count);

// Whether a count typed into the grid or a correction of a row is a count: a plain decimal number
// above 0, digits with at most one decimal point or comma ("2", "1.5", "1,5"), a part of one only
// where decimals is set (medicaments, a row not yet priced). Anything else, an exponent ("1e3"), a
// sign, a thousands mark, a letter, is refused with wrongCountText, never read as some number.
bool isPlainCount(const QString &count, bool decimals);

// The session as stored: the whole number of the text, "1" for 0 or an empty text.
QString sessionText(const QString &session);

// A MiGeL line as the dialog shows and adds it: the catalogue row of the code in the language
// replaces the list line's values; validity dates as dd.MM.yyyy (empty without a row).
struct MigelItem
{
    QString code;
    QString text;
    QString quantity;
    QString unit;
    QString price;
    QString validFrom;
    QString validTo;
};
// Before the dialog: the item by code and language, at any date.
MigelItem migelItemForDialog(const QStringList &line, const QString &language);

// The date the catalogue is read at for an entered date (yyyyMMdd): the newest VALID_TO of the
// table when that is earlier, else the entered date. The entered date without tariffs.db.
QString catalogueReadDate(const QString &table, const QString &date);

// The caption of the dialog for a line, e.g. "Laboranalyse hinzufügen (1234.00)".
QString catalogueDialogCaption(CatalogueKind kind, const QStringList &line);

// The information panel of the dialog (HTML) for a line; MiGeL takes the item of
// migelItemForDialog.
QString cataloguePanelHtml(CatalogueKind kind, const QStringList &line, const MigelItem &migel);

// Why a catalogue line cannot become a stored position, as a German sentence; "" when it can. A
// medicament needs a Swissmedic number or a pharmacode: the position number of its row.
QString catalogueLineRefusal(CatalogueKind kind, const QStringList &line);
// The refusal of laboratory analyses (rows of the grid) while vesk.ini could not be read at start
// (pricingSwitchesUnread): whether the laboratory surcharge applies is then not known, and an
// analysis taken without it would bill too little. Empty when none of rows is an analysis or the
// switches are known.
QString labSurchargeUnknownRefusal(const QList<QStringList> &rows);

// The service row (34 texts) of a catalogue line for the dialog's date (yyyyMMdd), count and
// session. Prices and tax points come from tariffs/tariffs.db at the catalogue read date, the
// tax-point value from the entered date; without a catalogue row the line's own values are used.
// Empty, and the reason shown (Messages), while the tax-point value or the VAT rate is not known.
QStringList catalogueServiceRow(CatalogueKind kind, const QStringList &line, const QString &date,
                                const QString &count, const QString &session,
                                const QString &language);

// What the laboratory surcharge does to the grid rows (34 texts each): the counts (and totals)
// of existing rows that change, rows to append, and rows to remove afterwards (indexes after the
// appends, from the last to the first).
struct SurchargeChanges
{
    struct Changed
    {
        int row = -1;
        QString count;
    };
    QList<Changed> changed;
    QList<QStringList> appended;
    QList<int> removed;
    bool isEmpty() const { return changed.isEmpty() && appended.isEmpty() && removed.isEmpty(); }
};

// The surcharge positions for the rows of one date (yyyyMMdd) and session (a blank session, a row
// typed into the grid, is session 1 as every run bills it): analyses whose text
// begins "Area(C" count towards 4707.10 (at most 12), other "Area(" analyses towards 4707.20 (at
// most 24). The first surcharge row of that date and session gets the sum, further ones 0, and a
// missing one is appended from the LABOR catalogue; afterwards every 4707 row with a count below
// 1 goes. Nothing is priced here: the one pricing of the day (priceDays) recounts a row whose count
// changes at its own unit values (recountedRow) and prices an appended row (a laboratory position,
// unpriced) as every new row.
// A surcharge code the catalogue lacks is appended with its code, no text and 0.00 points.
// The caps hold for the date and session whatever invoice its rows are on: billedElsewhere holds
// the surcharge rows of the case on other invoices that count (grid-shaped, at least date, count,
// number and session; other rows are ignored), and the rows here bill at most what those left of
// the cap (none once it is reached there). A count is read as the invoice bills it ("2.0", "2,0"
// are 2).
SurchargeChanges labSurchargeChanges(const QList<QStringList> &rows, const QString &date,
                                     const QString &session, const QString &language,
                                     const QList<QStringList> &billedElsewhere = {});

// The most a laboratory surcharge bills for one date and session over all invoices: 12 for
// 4707.10, 24 for 4707.20; 0 for any other code.
int labSurchargeCap(const QString &code);
// The surcharge code an analysis counts towards: its text begins "Area(C" (4707.10) or "Area("
// (4707.20); "" for any other row.
QString surchargeCodeOfAnalysis(const QStringList &r);
// Whether the row is a laboratory surcharge (4707.10 or 4707.20).
bool isLabSurcharge(const QStringList &r);

// Whether a row is an analysis the laboratory surcharge counts (its text begins "Area(").
bool isLabAnalysis(const QStringList &row);

// The laboratory surcharges (4707.10, 4707.20) among rows with no analysis counting towards them
// on their date and session among the same rows (as labSurchargeChanges counts them): their
// analyses were deleted, moved or corrected away. A run refuses them by name, as it refuses a
// supplement without its main service.
QList<QStringList> labSurchargesWithoutAnalysis(const QList<QStringList> &rows);

// One line of the own-tariff list: position number, text, tax points, price.
// The service row for the dialog's date (yyyyMMdd) and count: with a price, price x count plus
// the VAT of services; with tax points only, points x count x the own-tariff tax-point value plus
// VAT; with neither, no amounts. 19 texts, the grid fills the rest. Empty, and the reason shown
// (Messages), while the VAT rate or the needed own tax-point value is not known.
QStringList ownTariffServiceRow(const QStringList &line, const QString &date, const QString &count);

// The web address of the medicament compendium's search for a medicament name: the name up to
// its first blank, without commas, as search word; "/fr" for language "F", else "/de".
QString compendiumAddress(const QString &name, const QString &language);
