// The dialogs of the service window that add positions to a case, choose a delegated therapist
// and choose an invoice to change. Each runs its modal dialogs (again after an input error, with
// the error in the main window's busy note) and hands back what the window appends or uses; the
// window itself stores and shows the rows.
#pragma once

#include "recorddeletions.h"

#include "positionadding.h"

#include <QString>
#include <QStringList>

class QTreeWidgetItem;
class QWidget;

namespace PositionDialogs {

// Medicaments, laboratory analyses, physiotherapy positions and MiGeL items: the dialog of date,
// count and session for the list line (its column texts). The service row to append, or an
// empty list when the user cancelled (the busy note is cleared then).
QStringList addCataloguePosition(QWidget *parent, CatalogueKind kind, const QStringList &line,
                                 const QString &language);

// A TARMED position chosen in a catalogue tree (an item with a picture in column 0; nothing
// happens for others): remembers it as the last position, asks the date unless the position is a
// plain main position, checks the catalogue version, sex and age, and asks count, prices, side,
// session and reference. The service row, or an empty list when nothing is to be added.
QStringList addTarmedPosition(QWidget *parent, QTreeWidgetItem *item, const QString &language,
                              const QString &law, const QString &patientNr, const QString &caseNr);

// Own tariffs: the dialog of date and count for the position number. False on cancel; date as
// yyyyMMdd.
bool askOwnTariffInput(QWidget *parent, const QString &number, QString *date, QString *count);

// Metatariffs: the dialog for a title item (date and session) or a position item (also the count,
// preset from column 0). False on cancel; date as yyyyMMdd.
bool askMetatariffInput(QWidget *parent, QTreeWidgetItem *item, QString *date, QString *count, QString *session);

// The report window of a metatariff's rule check, shown without waiting.
void showMetatariffReport(const QString &gridCaption, const QString &bundleNr, const QStringList &lines);

// The therapist chooser: the number of the chosen therapist, empty on cancel or when the
// practice database cannot be reached.
QString chooseTherapist(QWidget *parent);
// A therapist as a chooser listed it: the number (empty on cancel), the cells of its row (nr, ean,
// zsr, name, vorname, postf, strasse, plz, ort, as stored then) and the mark of the record of
// deletions taken before the list was read, so that whoever stores the number can tell that it
// still names the therapist the user picked.
struct ListedTherapist
{
    QString nr;
    QStringList cells;
    RecordDeletions::Stamp deletions;
};
// The same list under another caption, for the therapists' roles on the invoice: the name
// columns read "Name/Inst." and "Vorname/z.Hd.", and a double click, the space bar or Return on
// a row choose it.
ListedTherapist chooseTherapistForRole(QWidget *parent, const QString &caption);

// The chooser of an open invoice of the case: its number, empty on cancel. Says so and gives an
// empty number when the case has no invoice to change.
QString chooseInvoiceToChange(QWidget *parent, const QString &patientNr, const QString &caseNr);

// The patient-case chooser of the main window (new service window, or the case whose invoice is
// changed) and of the service window's "Patient auswählen". Lists the cases in treatment first;
// the filter buttons switch between all, in treatment and discharged. True with the chosen numbers
// when the user accepted a line; the main window's forms say so when no case is listed.
enum class CaseChoice { NewServices, ChangeInvoice, ServiceWindow };
bool chooseCase(QWidget *parent, CaseChoice form, const QString &currentPatientNr, const QString &currentCaseNr,
                QString *patientNr, QString *caseNr);

// The question asked when a sex or age rule of a TARMED position is not met: true to go on.
// Escape and closing the box go on as well.
bool askContinueDespite(const QString &message);

} // namespace PositionDialogs
