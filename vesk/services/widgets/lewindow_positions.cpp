// LEwindow: adding positions through the catalogue dialogs, the delegated therapist and the
// change mode of an issued invoice.
#include "lewindow.h"

#include "basetext.h"
#include "billingsettings.h"
#include "busynote.h"
#include "casestate.h"
#include "delegatedtherapist.h"
#include "desktop.h"
#include "files.h"
#include "invoicechange.h"
#include "invoicemaking.h"
#include "mainsettings.h"
#include "owntariffs.h"
#include "messagesink.h"
#include "metatariffadding.h"
#include "pbutton.h"
#include "pdatalist.h"
#include "pdatatree.h"
#include "positionadding.h"
#include "positioncheck.h"
#include "positiondialogs.h"
#include "positionrow.h"
#include "practicedatabase.h"
#include "psqlitedatabase.h"
#include "rowcalculation.h"
#include "servicegrid.h"
#include "waitcursor.h"

#include <algorithm>
#include <QApplication>
#include <QPointer>
#include <QItemSelectionModel>
#include <QTreeWidgetItem>

namespace {

using namespace ServiceColumn;

QStringList itemColumns(QTreeWidgetItem *item)
{
    QStringList columns;
    for (int c = 0; c < qMax(item->columnCount(), 8); ++c)
        columns << item->text(c);
    return columns;
}

} // namespace

void LEwindow::connectBusyNote(QWidget *parent)
{
    QWidget *top = parent ? parent->window() : nullptr;
    if (!top || top->metaObject()->indexOfSlot("showServiceBusy(QString,bool)") < 0)
        return;
    QPointer<QWidget> main(top);
    BusyNote::setHooks(
        [main](const QString &text, bool animate) {
            if (main)
                QMetaObject::invokeMethod(main, "showServiceBusy", Q_ARG(QString, text), Q_ARG(bool, animate));
        },
        [main] {
            if (main)
                QMetaObject::invokeMethod(main, "clearServiceBusy");
        });
}

// ---- the frame shared by the add-position slots -------------------------------------------------

bool LEwindow::appendPositionRow(const QStringList &row)
{
    // A day bills one day-clinic flat rate at most.
    const QString flat = secondFlatRateRefusal(row);
    if (!flat.isEmpty()) {
        Messages::show(flat + QStringLiteral("\nDie Position wurde nicht erfasst."), 8000,
                       QStringLiteral("Leistungserfassung"));
        return false;
    }
    warnHeldOnDay(row);
    appendUnpricedRow(row);
    // Every new row is priced through the one entry a typed row takes: the window's own case's
    // law, the row's provider's reduction and the prices valid at the service date, whichever
    // catalogue, bundle or dialog built it. A row the catalogues cannot price keeps its values.
    calculateRow(editRow);
    // A percentage supplement without main services on its date is refused (the pricing named
    // it): it is never kept at its percentages as tax points.
    const int added = grid->numRows() - 1;
    if (added >= 0 && isTarmedPercentRow(gridRows().value(added))
        && grid->cellText(added, ServiceColumn::Total).trimmed().isEmpty()) {
        grid->removeLine(added);
        editRow = grid->numRows() - 1;
    }
    return true;
}

void LEwindow::appendUnpricedRow(const QStringList &row)
{
    grid->addLine(row);
    editRow = grid->numRows() - 1;
    if (row.value(Session).toInt() > 1)
        grid->showCol(Session);
    if (!row.value(Body).isEmpty())
        grid->showCol(Body);
}

void LEwindow::finishAdding(QWidget *catalogue)
{
    if (grid->numRows() > 0)
        editRow = grid->numRows() - 1;
    calculateTotal();
    LEcolsAdjust();
    saveRow();
    if (grid->numRows() > 0) {
        grid->clearSelection();
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->selectLine(grid->numRows() - 1);
        grid->setSelectionMode(QAbstractItemView::MultiSelection);
    }
    BusyNote::clear();
    if (catalogue)
        catalogue->setFocus();
}

void LEwindow::moveCatalogueLine(QTreeWidgetItem *item, int kind, QWidget *catalogue)
{
    if (!grid || !item)
        return;
    closeEditor();
    const CatalogueKind k = CatalogueKind(kind);
    const QString refusal = catalogueLineRefusal(k, itemColumns(item));
    if (!refusal.isEmpty()) {
        Messages::show(refusal, 8000, QStringLiteral("Information"));
        if (catalogue)
            catalogue->setFocus();
        return;
    }
    // An unusual date or count answered "Nein" opens the dialog again.
    QStringList row;
    do
        row = PositionDialogs::addCataloguePosition(this, k, itemColumns(item), languageLetter());
    while (!row.isEmpty() && !confirmNewRow(row));
    if (row.isEmpty()) {
        if (catalogue)
            catalogue->setFocus();
        return;
    }
    const QString unknownSurcharge = labSurchargeUnknownRefusal({row});
    if (!unknownSurcharge.isEmpty()) {
        Messages::show(QLatin1Char(' ') + unknownSurcharge + QLatin1Char(' '), 8000, QStringLiteral("Fehler"));
        if (catalogue)
            catalogue->setFocus();
        return;
    }
    // Priced with its day (a laboratory analysis with the surcharge of its date and session).
    appendPositionRow(row);
    finishAdding(catalogue);
}

// ---- the catalogue slots -------------------------------------------------------------------------

void LEwindow::moveMedi(QTreeWidgetItem *item)
{
    moveCatalogueLine(item, int(CatalogueKind::Medicament), mediTree);
}
void LEwindow::moveMedi(QTreeWidgetItem *item, QString) { moveMedi(item); }

void LEwindow::showCompendiumMedi(QTreeWidgetItem *item)
{
    if (item)
        Platform::Desktop::instance().openUrl(compendiumAddress(item->text(0), languageLetter()));
}

void LEwindow::moveLabor(QTreeWidgetItem *item)
{
    moveCatalogueLine(item, int(CatalogueKind::Laboratory), laborTree);
}
void LEwindow::moveLabor(QTreeWidgetItem *item, QString) { moveLabor(item); }

void LEwindow::movePhysio(QTreeWidgetItem *item)
{
    moveCatalogueLine(item, int(CatalogueKind::Physiotherapy), physioTree);
}
void LEwindow::movePhysio(QTreeWidgetItem *item, QString) { movePhysio(item); }

void LEwindow::moveMaterial(QTreeWidgetItem *item)
{
    // Only items, not the group headings, carry the picture.
    if (item && !item->icon(0).isNull())
        moveCatalogueLine(item, int(CatalogueKind::Migel), migelTree);
}
void LEwindow::moveMaterial(QTreeWidgetItem *item, QString) { moveMaterial(item); }

void LEwindow::moveTarmed(QTreeWidgetItem *item)
{
    moveTarmed(item, QString());
}

void LEwindow::moveTarmed(QTreeWidgetItem *item, QString)
{
    if (!grid || !item || item->icon(0).isNull())
        return;
    closeEditor();
    auto *tree = qobject_cast<PDataTree *>(item->treeWidget());
    // A second Return must not start another adding while a dialog of this one is open.
    if (tree)
        disconnect(tree, SIGNAL(returnPressedWithPixmap(QTreeWidgetItem *)), nullptr, nullptr);
    QStringList row;
    do
        row = PositionDialogs::addTarmedPosition(this, item, languageLetter(), pricingContext().law, m_patientNr,
                                                 m_caseNr);
    while (!row.isEmpty() && !confirmNewRow(row));
    if (tree)
        connect(tree, SIGNAL(returnPressedWithPixmap(QTreeWidgetItem *)), this, SLOT(moveTarmed(QTreeWidgetItem *)));
    if (row.isEmpty()) {
        if (tree)
            tree->setFocus();
        return;
    }
    appendPositionRow(row);
    finishAdding(tree);
}

void LEwindow::moveTarif()
{
    if (!grid || !tarifeList || tarifeList->currentRow() < 0)
        return;
    closeEditor();
    QString date;
    QString count;
    const QString number = tarifeList->cellText(tarifeList->currentRow(), 0);
    bool asked = false;
    do
        asked = PositionDialogs::askOwnTariffInput(this, number, &date, &count);
    while (asked && !(confirmEntry(Date, date) && confirmEntry(Quantity, count, number)));
    if (!asked) {
        tarifeList->setFocus();
        return;
    }
    // The list shows the entries as they were when the window opened: a row is priced with the
    // entry as it is stored now, changed or deleted meanwhile by another window or an import.
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return;
    QStringList gone;
    for (int r = 0; r < tarifeList->numRows(); ++r) {
        if (!tarifeList->isRowSelected(r))
            continue;
        OwnTariff entry;
        QString error;
        if (!OwnTariffs::find(&db, tarifeList->cellText(r, 0), &entry, &error)) {
            if (!error.isEmpty()) {
                db.close();
                Messages::show(QStringLiteral(" Der eigene Tarif konnte nicht gelesen werden. "),
                               6000, QStringLiteral("Fehler"));
                return;
            }
            gone << tarifeList->cellText(r, 0).trimmed();
            continue;
        }
        const QStringList line{entry.nr, entry.text, entry.tp, entry.sfr};
        for (int c = 0; c < 4; ++c) {
            if (tarifeList->cellText(r, c) != line.at(c))
                tarifeList->setCellText(r, c, line.at(c));
        }
        const QStringList row = ownTariffServiceRow(line, date, count);
        // Refused (and named) while a billing value it needs is not known: nothing is added.
        if (row.isEmpty())
            break;
        appendPositionRow(row);
    }
    db.close();
    if (!gone.isEmpty())
        Messages::show(QStringLiteral(" Der eigene Tarif ") + gone.join(QStringLiteral(", "))
                           + QStringLiteral(" wurde inzwischen gelöscht und wurde nicht erfasst. "),
                       6000, QStringLiteral("Achtung"));
    finishAdding(tarifeList);
}

void LEwindow::moveMetatarif(QTreeWidgetItem *item)
{
    if (!grid || !item)
        return;
    closeEditor();
    if (!item->parent() && item->isExpanded())
        item->setExpanded(false);
    QString date;
    QString count;
    QString session;
    bool asked = false;
    do
        asked = PositionDialogs::askMetatariffInput(this, item, &date, &count, &session);
    while (asked && !confirmEntry(Date, date));
    if (!asked)
        return;
    BusyNote::show(QString(), false);
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return;
    const bool position = item->parent() || !item->icon(0).isNull();
    const QString bundleNr = (position && item->parent() ? item->parent()->text(0) : item->text(0)).trimmed();
    // The tree shows the bundles as they were when it was read: the bundle is billed only while
    // it is stored as shown (not replaced, changed or deleted meanwhile by an import, the
    // metatariff window or another workstation); otherwise it is refused by name and the tree
    // read again.
    const QTreeWidgetItem *shown = item->parent() ? item->parent() : item;
    const QList<QStringList> stored = storedBundleOutline(db, bundleNr);
    if (!db.lastError().isEmpty()) {
        db.close();
        BusyNote::clear();
        Messages::show(QStringLiteral(" Der Metatarif ") + bundleNr
                           + QStringLiteral(" konnte nicht gelesen werden und wurde nicht übernommen. "),
                       6000, QStringLiteral("Fehler"));
        return;
    }
    if (stored != shownBundleOutline(shown)) {
        db.close();
        BusyNote::clear();
        const QString name = bundleNr + QStringLiteral(" «") + shown->text(1).trimmed()
                             + QStringLiteral("»");
        Messages::show(QStringLiteral(" Der Metatarif ") + name
                           + (stored.isEmpty() ? QStringLiteral(" wurde inzwischen gelöscht")
                                               : QStringLiteral(" wurde inzwischen geändert"))
                           + QStringLiteral(" und wurde nicht übernommen. Die Liste der Metatarife "
                                            "wurde neu gelesen; bitte prüfen und nochmals wählen. "),
                       10000, QStringLiteral("Achtung"));
        loadMetaTree();
        return;
    }
    const MetatariffBundle bundle
        = metatariffBundle(db, bundleNr, position ? item->text(1).trimmed() : QString(), count,
                           date, session, m_patientNr, m_caseNr);
    if (!bundle.rows.isEmpty()) {
        db.exec(QStringLiteral(
                    "SELECT geb,geschlecht FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;"),
                {m_patientNr, m_caseNr});
        const QStringList patient = db.rows().value(0);
        QList<ServicePosition> positions = bundle.positions;
        const QStringList report = validatePositions(positions, languageLetter(), patient.value(1).trimmed(),
                                                     patient.value(0).trimmed(), nullptr, nullptr, false);
        bool append = true;
        if (reportHasError(report)) {
            PositionDialogs::showMetatariffReport(grid->caption(), bundleNr, report);
            append = !metatariffCheckBlocks();
        }
        // A position the catalogue does not price gets no text and could not be stored: the
        // bundle is refused before any of it is shown.
        const PricingContext context = pricingContext();
        // A percentage supplement is checked and added after the other rows of the bundle: it
        // counts the main services of its date, which the bundle may list after it.
        QList<QStringList> rows = bundle.rows;
        std::stable_partition(rows.begin(), rows.end(),
                              [](const QStringList &r) { return !isTarmedPercentRow(r); });
        QList<QStringList> above = gridRows();
        QList<QStringList> pricedRows;
        for (const QStringList &row : rows) {
            QStringList priced = row;
            QString refusal;
            const bool pricedNow = priceGridRow(priced, above, context, &refusal);
            above << priced;
            pricedRows << priced;
            if (append && !pricedNow && !refusal.isEmpty()) {
                // Not priced for a reason the pricing names (a billing value not known): that
                // reason, and none of the bundle is taken.
                Messages::show(QLatin1Char(' ') + refusal + QLatin1Char(' '), 8000, QStringLiteral("Fehler"));
                append = false;
            } else if (append && priced.value(Text).trimmed().isEmpty()) {
                Messages::show(
                    QStringLiteral("Die Position ") + row.value(Number).trimmed()
                        + QStringLiteral(" des Metatarifs '") + bundleNr
                        + QStringLiteral("' gibt es im Katalog am ") + row.value(Date)
                        + QStringLiteral(" nicht. Der Metatarif wurde nicht übernommen."),
                    8000, QStringLiteral("Information"));
                append = false;
            }
        }
        const QString unknownSurcharge = append ? labSurchargeUnknownRefusal(rows + pricedRows) : QString();
        if (!unknownSurcharge.isEmpty()) {
            Messages::show(QLatin1Char(' ') + unknownSurcharge + QLatin1Char(' '), 8000, QStringLiteral("Fehler"));
            append = false;
        }
        // The questions of typing about each row's count; a day-clinic flat rate on a day that
        // holds one refuses the bundle by name: nothing of it is added.
        for (int n = 0; append && n < rows.size(); ++n)
            append = confirmEntry(Quantity, rows.at(n).value(Quantity), rows.at(n).value(Number));
        for (int n = 0; append && n < rows.size(); ++n) {
            const QString flat = secondFlatRateRefusal(rows.at(n), -1, rows.mid(0, n));
            if (!flat.isEmpty()) {
                Messages::show(flat + QStringLiteral("\nDer Metatarif wurde nicht übernommen."), 8000,
                               QStringLiteral("Leistungserfassung"));
                append = false;
            }
        }
        if (append) {
            // The bundle's rows in together, their days priced once: a surcharge the bundle lists
            // with its analyses is the day's one surcharge. A percentage supplement left without
            // main services on its date is refused (the pricing named it), as a single one is.
            for (const QStringList &row : rows)
                warnHeldOnDay(row);
            const QList<int> added = appendPricedRows(rows);
            for (int n = int(added.size()) - 1; n >= 0; --n) {
                const int r = added.at(n);
                if (isTarmedPercentRow(gridRows().value(r)) && grid->cellText(r, Total).trimmed().isEmpty())
                    grid->removeLine(r);
            }
            editRow = grid->numRows() - 1;
        }
    }
    db.close();
    finishAdding(metaTree);
}

// ---- the delegated therapist ---------------------------------------------------------------------

void LEwindow::setDelegTh()
{
    changeDelegatedTherapist(true);
}

void LEwindow::removeDelegTh()
{
    changeDelegatedTherapist(false);
}

void LEwindow::changeDelegatedTherapist(bool set)
{
    if (!grid)
        return;
    QList<int> marked;
    for (int r = 0; r < grid->numRows(); ++r) {
        if (grid->isRowSelected(r))
            marked.append(r);
    }
    const QList<int> rows = delegatedCandidates(gridRows(), marked);
    if (rows.isEmpty()) {
        Messages::Notice n;
        n.text = noMarkedRowText();
        n.caption = QStringLiteral("Meldung");
        Messages::show(n);
        return;
    }
    QString therapist;
    if (set) {
        grid->showCol(Therapist);
        therapist = PositionDialogs::chooseTherapist(this);
        if (therapist.isEmpty())
            return;
    }
    WaitCursor wait;
    QList<int> changed;
    QList<DelegatedUpdate> updates;
    for (int r : rows) {
        if (grid->cellText(r, Therapist) == therapist)
            continue;
        const bool wasSaved = grid->cellText(r, SaveMark) == QLatin1String("1");
        grid->setCellText(r, Therapist, therapist);
        grid->setCellText(r, SaveMark, QString());
        changed.append(r);
        const QString key = grid->cellText(r, RunningNr).trimmed();
        if (wasSaved && !grid->cellText(r, List).trimmed().isEmpty() && key.toInt() != 0)
            updates.append({key, therapist});
    }
    // In change mode the rows are the invoice's: the change stays in the grid and goes with the
    // invoice made anew; the open services of the case, whose keys may be the same, stay as they
    // are.
    if (changed.isEmpty() || updates.isEmpty() || isChangeMode())
        return;
    if (caseDeleted())
        return;
    PSQLiteDatabase probe;
    if (!connectDatabase(&probe))
        return;
    const QString file = probe.databaseName();
    probe.close();
    const CaseSaveResult result
        = writeDelegatedTherapists(file, m_patientNr, m_caseNr, updates, m_storedRows, m_openedAt);
    if (refusedByStore(result))
        return;
    if (!result.ok) {
        Messages::Notice n;
        n.text = QStringLiteral(" Der Therapeut konnte nicht gespeichert werden! ");
        n.caption = QStringLiteral("Fehler");
        n.ms = 8000;
        Messages::show(n);
        return;
    }
    m_storedRows = result.storedRows;
    for (const DelegatedUpdate &u : updates) {
        for (int r : changed) {
            if (grid->cellText(r, RunningNr).trimmed() == u.rowKey)
                grid->setCellText(r, SaveMark, QStringLiteral("1"));
        }
    }
}

// ---- changing an issued invoice ------------------------------------------------------------------

void LEwindow::billDefChange()
{
    billDefChange(QString());
}

void LEwindow::billDefChange(QString invoiceNr)
{
    if (!grid || !billChangeButton || !billDefButton)
        return;
    killProcessByName(QStringLiteral("AcroRd32.exe"));
    killProcessByName(QStringLiteral("Acrobat.exe"));

    if (billChangeButton->text() == changeButtonText(true)) {
        // "Zurück" gives up the changes of the invoice: only after asking.
        if (!settleUnsavedWork())
            return;
        LEdeletePosR();
        billChangeButton->setText(changeButtonText(false));
        billDefButton->setText(invoiceButtonText(false));
        setWindowTitle(captionWithoutChange(windowTitle()));
        m_changeInvoiceNr.clear();
        m_changeInvoiceRows.reset();
        m_changeTakenOff.clear();
        // Files read into the invoice's rows are given up with them.
        m_pendingFiles.clear();
        reloadCaseRows();
        return;
    }

    if (invoiceNr.isEmpty()) {
        invoiceNr = PositionDialogs::chooseInvoiceToChange(this, m_patientNr, m_caseNr);
        if (invoiceNr.isEmpty())
            return;
    }

    WaitCursor wait;
    closeEditor();
    billChangeButton->setText(changeButtonText(true));
    billDefButton->setText(invoiceButtonText(true));
    m_changeInvoiceNr = invoiceNr;
    m_changeTakenOff.clear();
    setWindowTitle(windowTitle() + changeCaptionSuffix(invoiceNr));
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return;
    // The invoice's rows as they bill: what it was made with, nothing priced again.
    const QList<QStringList> rows = invoiceRowsForChange(db, invoiceNr, pricingContext());
    m_changeInvoiceRows = storedInvoiceRows(db, invoiceNr);
    db.close();
    PSQLiteDatabase::KeptHandles keep;
    clearTotal();
    QList<QStringList> shown;
    for (QStringList row : rows) {
        // Outside the day clinic the second text is the tail of a long text: shown whole, it is
        // stored again when the invoice is made anew.
        if (!dayClinic)
            row[ServiceColumn::Text] += row.value(ServiceColumn::Text2);
        shown << row;
    }
    // An edited row of the invoice is compared with the invoice's row, never with an open row.
    loadGrid(shown);
    calculateTotal();
    grid->setCaption(windowTitle());
    posColsShowPartRef();
    m_changeOpenedRows = gridRows();
}
