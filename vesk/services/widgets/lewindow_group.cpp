// LEwindow: the grid's context menu, the group changes of marked positions, deleting positions
// and the services exchange by clipboard and file.
#include "lewindow.h"

#include "basetext.h"
#include "billedservicesclip.h"
#include "casestate.h"
#include "dialoginput.h"
#include "groupchange.h"
#include "listboxes.h"
#include "invoicechange.h"
#include "messagesink.h"
#include "pbutton.h"
#include "pdatalist.h"
#include "pinputlines.h"
#include "pnumberin.h"
#include "positionadding.h"
#include "positionrow.h"
#include "practicedatabase.h"
#include "psqlitedatabase.h"
#include "rowcalculation.h"
#include "serviceexchange.h"
#include "serviceexchangeui.h"
#include "servicegrid.h"
#include "servicegroups.h"
#include "sqltransaction.h"
#include "waitcursor.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QHash>

#include <algorithm>
#include <cmath>

using namespace ServiceColumn;

namespace {

void nothingMarked(QWidget *parent, const QString &text = QStringLiteral("Sie haben keine Position markiert!"))
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Meldung"), text, QMessageBox::NoButton, parent);
    box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    box.exec();
}

} // namespace

// ---- context menu -----------------------------------------------------------------------------

void LEwindow::LEpopup(int, int, const QPoint &pos)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("LEpopup"));
    QMenu *set = menu->addMenu(QStringLiteral("Setzen/ändern"));
    set->addAction(QStringLiteral("Session"), this, SLOT(changeSession()));
    set->addSeparator();
    set->addAction(QStringLiteral("Körperhälfte"), this, SLOT(changeCorpus()));
    set->addSeparator();
    QMenu *service = set->addMenu(QStringLiteral("Leistung"));
    service->addAction(QStringLiteral("Pflicht"), this, SLOT(removeNPL()));
    service->addAction(QStringLiteral("Nichtpflicht"), this, SLOT(setNPL()));
    menu->addSeparator();
    QMenu *deleg = menu->addMenu(QStringLiteral("Delegierten Therapeuten"));
    deleg->addAction(QStringLiteral("Setzen"), this, SLOT(setDelegTh()));
    deleg->addAction(QStringLiteral("Entfernen "), this, SLOT(removeDelegTh()));
    menu->addSeparator();
    const bool changing = billChangeButton && billChangeButton->text() == changeButtonText(true);
    QMenu *exchange = menu->addMenu(QStringLiteral("Leistungspositionen"));
    exchange->addAction(QStringLiteral("Kopieren (markierte)"), this, SLOT(exportLEtoClipboard()),
                        QKeySequence(Qt::CTRL + Qt::Key_C));
    exchange->addAction(QStringLiteral("Einfügen"), this,
                        changing ? SLOT(addWinLEfromClipboard()) : SLOT(addLEfromClipboard()),
                        QKeySequence(Qt::CTRL + Qt::Key_V));
    exchange->addSeparator();
    exchange->addAction(QStringLiteral("Exportieren in Datei (alle)"), this,
                        changing ? SLOT(exportWinLEtoFile()) : SLOT(exportLEtoFile()));
    exchange->addSeparator();
    exchange->addAction(QStringLiteral("Hinzufügen aus Datei"), this,
                        changing ? SLOT(addWinLEfromFile()) : SLOT(addLEfromFile()));
    menu->addSeparator();
    QMenu *cols = menu->addMenu(QStringLiteral("Spalten anzeigen"));
    cols->addAction(QStringLiteral("Standard"), this, SLOT(posColsShowStandard()));
    cols->addSeparator();
    cols->addAction(QStringLiteral("Alle"), this, SLOT(posColsShowAll()));
    cols->addSeparator();
    cols->addAction(QStringLiteral("Notwendige"), this, SLOT(posColsShowPart()));
    cols->addAction(QStringLiteral("Notwendige mit Bezugsziffer"), this, SLOT(posColsShowPartRef()));
    cols->addSeparator();
    cols->addAction(QStringLiteral("Möglichst wenige"), this, SLOT(posColsShowMinimal()));
    cols->addSeparator();
    cols->addAction(QStringLiteral("Gemäss individueller Einstellung"), this, SLOT(posColsShowSpecial()));
    cols->addAction(QStringLiteral("Individuelle Einstellung speichern"), this, SLOT(posColsShowSpecialSave()));
    menu->addSeparator();
    menu->addAction(QStringLiteral("Alle Spaltenbreiten optimieren"), this, SLOT(LEcolsAdjust()));
    menu->addSeparator();
    menu->addAction(QStringLiteral("Löschen"), this, SLOT(posDelete()));
    menu->popup(pos);
}

// ---- group changes ----------------------------------------------------------------------------

QList<int> LEwindow::selectedGridRows() const
{
    QList<int> rows;
    for (int r = 0; grid && r < grid->numRows(); ++r) {
        if (grid->isRowSelected(r))
            rows.append(r);
    }
    return rows;
}

QList<int> LEwindow::qualifyingRows() const
{
    QList<int> rows;
    for (int r : selectedGridRows()) {
        if (!grid->cellText(r, Date).isEmpty() && !grid->cellText(r, Total).isEmpty())
            rows.append(r);
    }
    return rows;
}

void LEwindow::writeGroup(int field, const QList<int> &rows)
{
    const int column = field == int(GroupChange::Field::Session) ? Session
                       : field == int(GroupChange::Field::Body) ? Body
                                                                : Npl;
    QList<GroupChange::Update> updates;
    const QList<QStringList> all = gridRows();
    for (int r : rows) {
        if (GroupChange::writable(all.at(r)))
            updates.append({r, all.at(r).at(RunningNr), all.at(r).at(column)});
    }
    // In change mode the rows are the invoice's: the change stays in the grid and goes with the
    // invoice made anew; the open services of the case, whose keys may be the same, stay as they
    // are.
    if (updates.isEmpty() || isChangeMode())
        return;
    QApplication::processEvents();
    if (caseDeleted())
        return;
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return;
    const CaseSaveResult result = GroupChange::write(db, GroupChange::Field(field), m_patientNr,
                                                     m_caseNr, updates, m_storedRows, m_openedAt);
    db.close();
    if (refusedByStore(result))
        return;
    if (result.ok)
        m_storedRows = result.storedRows;
    const QList<int> written = result.insertedRows;
    // Only rows whose change is stored count as saved; the others wait for the next full save.
    for (int r : written)
        grid->setCellText(r, SaveMark, QStringLiteral("1"));
    if (written.size() < updates.size()) {
        qDebug() << "group change not stored:" << result.detail;
        Messages::Notice n;
        n.text = QStringLiteral(" Die Änderung konnte nicht bei allen markierten Positionen "
                                "gespeichert werden! Sie wird beim nächsten Speichern erneut "
                                "versucht. ");
        n.caption = QStringLiteral("Fehler");
        n.ms = 8000;
        Messages::show(n);
    }
}

void LEwindow::changeSession()
{
    const QList<int> rows = selectedGridRows();
    if (rows.isEmpty()) {
        nothingMarked(this);
        return;
    }
    const int limit = GroupChange::sessionLimit(gridRows(), rows);
    bool ok = false;
    const int session = QInputDialog::getInt(this, QStringLiteral("Session"),
                                             QStringLiteral("Wählen Sie die Session-Nummer:"), 0, 1, limit, 1, &ok);
    if (!ok)
        return;
    const QString value = QString::number(session);
    QList<int> changed;
    QList<QStringList> touched; // the rows moved to the session, as they were and as they are
    for (int r : rows) {
        if (grid->cellText(r, Session) != value) {
            touched << gridRows().value(r);
            grid->setCellText(r, Session, value);
            grid->setCellText(r, SaveMark, QString());
            touched << gridRows().value(r);
            changed.append(r);
        }
    }
    if (changed.isEmpty())
        return;
    WaitCursor wait;
    // An analysis in another session counts towards that session's laboratory surcharge: when
    // the day's pricing changes rows, the grid is stored whole, else the sessions alone.
    if (priceDays(touched))
        saveAllRows();
    else
        writeGroup(int(GroupChange::Field::Session), rows);
    calculateTotal();
    grid->showCol(Session);
    LEcolsAdjust();
}

void LEwindow::changeCorpus()
{
    if (!grid || grid->currentRow() < 0) {
        nothingMarked(this);
        return;
    }
    const QList<int> rows = qualifyingRows();
    if (rows.isEmpty()) {
        nothingMarked(this, QStringLiteral("Es sind keine Positionen markiert."));
        return;
    }
    const int current = grid->currentRow();
    dialogInput dialog(this, "NoTitle");
    dialog.setWindowTitle(QStringLiteral("Körperhälfte setzen (Pos.nr ") + grid->cellText(current, Number)
                          + QLatin1Char(')'));
    dialog.inputLines->addComboLine(QStringLiteral("Körperhälfte"), GroupChange::bodyTexts(),
                                    GroupChange::bodyText(grid->cellText(current, Body)));
    dialog.inputLines->setLineKey(QStringLiteral("Körperhälfte"));
    dialog.resize(350, 110);
    dialog.setStartLine(0);
    if (dialog.exec() != 1)
        return;
    const QString code = GroupChange::bodyCode(dialog.inputLines->text(QStringLiteral("Körperhälfte")));
    WaitCursor wait;
    bool any = false;
    for (int r : rows) {
        if (grid->cellText(r, Body) != code) {
            grid->setCellText(r, Body, code);
            grid->setCellText(r, SaveMark, QString());
            any = true;
        }
    }
    if (!any)
        return;
    writeGroup(int(GroupChange::Field::Body), rows);
    grid->showCol(Body);
    LEcolsAdjust();
}

void LEwindow::setNPL()
{
    const QList<int> rows = qualifyingRows();
    if (rows.isEmpty()) {
        nothingMarked(this);
        return;
    }
    grid->showCol(Npl);
    WaitCursor wait;
    bool any = false;
    for (int r : rows) {
        if (grid->cellText(r, Npl) != QLatin1String("#")) {
            grid->setCellText(r, Npl, QStringLiteral("#"));
            grid->setCellText(r, SaveMark, QString());
            any = true;
        }
    }
    if (any)
        writeGroup(int(GroupChange::Field::Npl), rows);
}

void LEwindow::removeNPL()
{
    const QList<int> rows = qualifyingRows();
    if (rows.isEmpty()) {
        nothingMarked(this);
        return;
    }
    WaitCursor wait;
    bool any = false;
    for (int r : rows) {
        if (!grid->cellText(r, Npl).isEmpty()) {
            grid->setCellText(r, Npl, QString());
            grid->setCellText(r, SaveMark, QString());
            any = true;
        }
    }
    if (any)
        writeGroup(int(GroupChange::Field::Npl), rows);
}

void LEwindow::posDelete()
{
    if (!grid || grid->numRows() == 0)
        return;
    QList<int> rows = selectedGridRows();
    std::reverse(rows.begin(), rows.end());
    if (isChangeMode() || (billChangeButton && billChangeButton->text() == changeButtonText(true))) {
        if (rows.isEmpty())
            return;
        // A supplement goes off the invoice with its main services and a laboratory surcharge
        // with its analyses, or neither does: a take-off that splits such a group would bill the
        // rows left without their share, or strand the rows taken off. Refused by name before
        // anything changes. Rows added during the change were on no invoice: they just go.
        {
            const QList<QStringList> shown = gridRows();
            QList<QStringList> onInvoice;
            QList<int> chosen;
            for (int r = 0; r < shown.size(); ++r) {
                if (shown.at(r).value(Invoice) != m_changeInvoiceNr)
                    continue;
                if (rows.contains(r))
                    chosen << onInvoice.size();
                onInvoice << shown.at(r);
            }
            // A laboratory surcharge whose analyses all go follows them (below).
            const QString split = ServiceGroups::selectionRefusal(
                onInvoice, ServiceGroups::withFollowingSurcharges(onInvoice, chosen, m_law), m_law,
                ServiceGroups::Selection::TakeOff);
            if (!split.isEmpty()) {
                ListBoxes::Box refusal;
                refusal.parent = this;
                refusal.icon = ListBoxes::Warning;
                refusal.title = QStringLiteral("Rech. ändern");
                refusal.text = split;
                refusal.buttons = QStringList{QStringLiteral("OK")};
                ListBoxes::ask(refusal);
                return;
            }
        }
        // The rows of the invoice under change: a row taken out is billed no more once the
        // invoice is made anew and goes back to the case's open services then; "Zurück" keeps
        // the invoice as it was.
        ListBoxes::Box box;
        box.parent = this;
        box.icon = ListBoxes::Warning;
        box.title = QStringLiteral("Achtung!");
        box.text = QStringLiteral("Wollen Sie %1 aus der Rechnung nehmen? Beim Neuerstellen der "
                                  "Rechnung %2 nicht mehr verrechnet und %3 wieder bei den "
                                  "offenen Leistungen des Falls.")
                       .arg(rows.size() == 1 ? QStringLiteral("die markierte Position")
                                             : QStringLiteral("die %1 markierten Positionen")
                                                   .arg(rows.size()),
                            rows.size() == 1 ? QStringLiteral("wird sie")
                                             : QStringLiteral("werden sie"),
                            rows.size() == 1 ? QStringLiteral("steht") : QStringLiteral("stehen"));
        box.buttons = QStringList{QStringLiteral("Ja"), QStringLiteral("Nein")};
        box.defaultButton = 1;
        box.escapeButton = 1;
        if (ListBoxes::ask(box) != 0)
            return;
        // A row added during the change was on no invoice: it just goes.
        const QList<QStringList> all = gridRows();
        for (int r : rows) {
            if (all.value(r).value(Invoice) == m_changeInvoiceNr)
                m_changeTakenOff.append(all.value(r));
        }
        QList<QStringList> removed;
        for (int r : rows) {
            removed << all.value(r);
            grid->removeLine(r);
        }
        // A supplement whose main service was taken off is priced again with it; a laboratory
        // surcharge of the invoice that goes with its analyses (nothing else leaves the grid
        // here) goes back to the open services with them.
        QHash<QString, QStringList> onInvoice;
        for (int r = 0; r < grid->numRows(); ++r) {
            if (grid->cellText(r, Invoice) == m_changeInvoiceNr)
                onInvoice.insert(rowKey(r), gridRows().value(r));
        }
        priceDays(removed);
        for (auto s = onInvoice.cbegin(); s != onInvoice.cend(); ++s) {
            if (grid->dataModel()->rowOfKey(s.key()) < 0)
                m_changeTakenOff.append(s.value());
        }
        if (!rows.isEmpty())
            calculateTotal();
        return;
    }
    if (caseDeleted())
        return;
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return;
    const QString file = db.databaseName();
    bool deleted = false;
    QStringList notDeleted;
    const auto reportNotDeleted = [&notDeleted] {
        if (notDeleted.isEmpty())
            return;
        Messages::Notice n;
        n.text = QStringLiteral(" Die Position ") + notDeleted.join(QStringLiteral(", "))
                 + QStringLiteral(" konnte nicht gelöscht werden! ");
        n.caption = QStringLiteral("Fehler");
        n.ms = 8000;
        Messages::show(n);
    };
    // The marked rows by key: a deleted analysis may take its surcharge out of the grid as well,
    // and the rows below it move up.
    QStringList keys;
    for (int r : rows)
        keys << rowKey(r);
    QString lastKey;
    for (const QString &key : qAsConst(keys)) {
        const int r = grid->dataModel()->rowOfKey(key);
        if (r < 0)
            continue;
        lastKey = key;
        QStringList row;
        for (int dc = 0; dc < Count; ++dc)
            row << grid->cellText(r, dc);
        // A stored row asks, with an amount or without (a text line, a service not priced): only
        // a line that was never stored just goes.
        const int stored = GroupChange::storedMatches(db, row, m_patientNr, m_caseNr);
        if (row.at(Total).trimmed().isEmpty() && stored == 0) {
            grid->removeLine(r);
            continue;
        }
        if (stored != 1) {
            if (deleted)
                grid->removeLine(r);
            continue;
        }
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Achtung!"),
                        (row.at(Number).isEmpty() ? QStringLiteral("Wollen Sie die Position:\n\n ") + row.at(Text)
                                                  : QStringLiteral("Wollen Sie die Position:\n\nNr. ") + row.at(Number))
                            + QStringLiteral("\n\nwirklich definitiv löschen?"),
                        QMessageBox::NoButton, this);
        QPushButton *yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
        QPushButton *no = box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole);
        QPushButton *cancel = box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(no);
        box.exec();
        if (box.clickedButton() == cancel) {
            db.close();
            if (deleted)
                calculateTotal();
            reportNotDeleted();
            return;
        }
        if (box.clickedButton() != yes)
            continue;
        // The row goes with what it moves: the supplements of its day priced again, its
        // laboratory surcharge recounted or gone. All of it is stored in one transaction by the
        // window's store, or nothing is, and the grid shows what is stored.
        QList<QPair<QString, QStringList>> gridBefore;
        for (int g = 0; g < grid->numRows(); ++g)
            gridBefore.append({rowKey(g), gridRows().value(g)});
        grid->removeLine(r);
        priceDays({row});
        db.close();
        const CaseSaveResult result = storeGrid(file);
        if (!result.ok) {
            // Nothing was stored: the grid shows the rows as they were, the deleted row and
            // what it moved among them, each with the baselines it had.
            for (int g = 0; g < gridBefore.size(); ++g) {
                const QString &was = gridBefore.at(g).first;
                const QStringList &cells = gridBefore.at(g).second;
                int at = grid->dataModel()->rowOfKey(was);
                if (at < 0) {
                    grid->dataModel()->insertLine(g, cells);
                    at = g;
                    const QString now = rowKey(at);
                    if (m_rowsAsStored.contains(was))
                        m_rowsAsStored.insert(now, m_rowsAsStored.take(was));
                }
                for (int dc = 0; dc < Count && dc < cells.size(); ++dc) {
                    if (grid->cellText(at, dc) != cells.at(dc))
                        grid->setCellText(at, dc, cells.at(dc));
                }
            }
            notDeleted << (row.at(Number).isEmpty() ? row.at(Text) : row.at(Number));
            if (result.changedUnderneath || result.caseDeleted) {
                reportNotDeleted();
                if (deleted)
                    calculateTotal();
                refusedByStore(result);
                return;
            }
            if (!connectDatabase(&db))
                return;
            continue;
        }
        tookStoredGrid(result);
        deleted = true;
        if (!connectDatabase(&db))
            return;
    }
    db.close();
    reportNotDeleted();
    const int last = grid->dataModel()->rowOfKey(lastKey);
    if (deleted) {
        calculateTotal();
    } else if (last >= 0 && last < grid->numRows() && grid->cellText(last, Text).isEmpty()) {
        grid->removeLine(last);
    }
}

void LEwindow::change()
{
    if (!grid || grid->currentRow() < 0) {
        nothingMarked(this);
        return;
    }
    const int row = grid->currentRow();
    dialogInput dialog(this, "NoTitle");
    dialog.setCallerChecksValues(true); // a slip is named below and changes nothing
    dialog.setWindowTitle(QStringLiteral("Daten ändern (Pos.nr ") + grid->cellText(row, Number) + QLatin1Char(')'));
    dialog.inputLines->addDateLine(QStringLiteral("Datum"), grid->cellText(row, Date));
    dialog.inputLines->setLineKey(QStringLiteral("Datum"));
    dialog.inputLines->addNumberLine(QStringLiteral("Anzahl"), grid->cellText(row, Quantity));
    if (auto *count = qobject_cast<PNumberIn *>(dialog.inputLines->lineEdit(dialog.inputLines->lineCount() - 1)))
        count->setDecimalMarkKept(true);
    dialog.inputLines->setLineKey(QStringLiteral("Anzahl"));
    dialog.inputLines->addNumberLine(QStringLiteral("Session"), grid->cellText(row, Session));
    dialog.inputLines->setLineKey(QStringLiteral("Session"));
    dialog.inputLines->addComboLine(QStringLiteral("Körperhälfte"), GroupChange::bodyTexts(),
                                    GroupChange::bodyText(grid->cellText(row, Body)));
    dialog.inputLines->setLineKey(QStringLiteral("Körperhälfte"));
    dialog.resize(380, 410);
    dialog.setStartLine(0);
    if (dialog.exec() != 1)
        return;
    // A date that does not exist or a count that cannot be read changes nothing.
    const QString date = dialog.inputLines->text(QStringLiteral("Datum"));
    const QString count = dialog.inputLines->text(QStringLiteral("Anzahl")).trimmed();
    const QString list = grid->cellText(row, List);
    const bool decimals = list.isEmpty() || list == QLatin1String("Medi");
    bool countOk = false;
    const double countValue = count.toDouble(&countOk);
    if (!countOk || countValue <= 0 || (!decimals && countValue != std::floor(countValue))) {
        Messages::show(wrongCountText() + QStringLiteral("\nDie Position bleibt, wie sie war."), 6000,
                       QStringLiteral("Leistungserfassung"));
        return;
    }
    if (!isStoredDate(dateToStored(date))) {
        Messages::show(QStringLiteral("Das Datum %1 gibt es nicht.\nDie Position bleibt, wie sie war.").arg(date),
                       6000, QStringLiteral("Leistungserfassung"));
        return;
    }
    {
        // A database another program holds is said to be locked before anything is asked or
        // priced (the questions and the pricing read it as well), as a paste does: the row stays.
        PSQLiteDatabase db;
        if (!connectDatabase(&db))
            return;
        storedCaseRows(db, m_patientNr, m_caseNr);
        const QString error = db.lastError();
        db.close();
        if (!error.isEmpty()) {
            sayNotStored(error);
            return;
        }
    }
    // Priced again only when the date or the count changed: session and side change no amount.
    const bool dateChanged = dateToStored(date) != dateToStored(grid->cellText(row, Date));
    const bool countChanged = amountOf(count) != amountOf(grid->cellText(row, Quantity));
    const bool repriced = dateChanged || countChanged;
    // The questions of typing: a date far ahead or before the patient's birth, an unusual count;
    // "Nein" leaves the row as it was.
    if ((dateChanged && !confirmEntry(Date, date))
        || (countChanged && !confirmEntry(Quantity, count, grid->cellText(row, Number))))
        return;
    const QStringList rowBefore = gridRows().value(row);
    // A day bills one day-clinic flat rate at most: a flat rate moved onto a day that holds one,
    // or counted twice, is refused by name.
    QStringList changed = rowBefore;
    changed[Date] = date;
    changed[Quantity] = count;
    const QString flat = secondFlatRateRefusal(changed, row);
    if (!flat.isEmpty()) {
        Messages::show(flat + QStringLiteral("\nDie Position bleibt, wie sie war."), 8000,
                       QStringLiteral("Leistungserfassung"));
        return;
    }
    grid->setCellText(row, Date, date);
    grid->setCellText(row, Quantity, count);
    grid->setCellText(row, Session, dialog.inputLines->text(QStringLiteral("Session")));
    grid->setCellText(row, Body, GroupChange::bodyCode(dialog.inputLines->text(QStringLiteral("Körperhälfte"))));
    // The day's pricing may take rows out (a surcharge its analyses no longer call for, or the
    // row itself when it was a second surcharge of its day): the row is followed by its key.
    const QString key = rowKey(row);
    if (repriced) {
        // A correction the pricing cannot make at its date changes nothing of the row (it says why).
        if (!calculateRow(row, rowBefore)) {
            calculateTotal();
            return;
        }
    } else {
        priceDays({rowBefore, gridRows().value(row)}); // a session: the laboratory surcharge follows
    }
    const int now = grid->dataModel()->rowOfKey(key);
    if (now < 0) {
        saveRow();
        calculateTotal();
        return;
    }
    grid->setCellText(now, SaveMark, QString());
    editRow = now;
    tellMovedRow(now, rowBefore);
    saveRow();
    calculateTotal();
}

// ---- services exchange ------------------------------------------------------------------------

void LEwindow::exportLEtoClipboard()
{
    if (!grid)
        return;
    QList<QStringList> rows;
    const QList<QStringList> all = gridRows();
    for (int r = 0; r < all.size(); ++r) {
        if (grid->isRowSelected(r))
            rows.append(all.at(r));
    }
    // Rows of an invoice under change are its billed services: they are copied as the invoice's
    // services are ("Kopieren aus Rechnung"), naming the invoice, so that a paste into any case
    // knows them billed while the invoice counts.
    QString text = isChangeMode() ? BilledServicesClip::textOfRows(rows, pricingContext().law,
                                                                   {m_changeInvoiceNr, m_patientNr, m_caseNr})
                                  : ServiceExchange::clipboardText(rows);
    if (!isChangeMode())
        text = givenAgainCopy(rows, all, text);
    if (text.isEmpty())
        return;
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setText(text, QClipboard::Clipboard);
    if (clipboard->supportsSelection()) {
        clipboard->clear(QClipboard::Selection);
        clipboard->setText(text, QClipboard::Selection);
    }
}

QString LEwindow::givenAgainCopy(const QList<QStringList> &rows, const QList<QStringList> &all,
                                 const QString &plain)
{
    QHash<int, ServiceExchange::RowOrigin> pending;
    QList<int> selected;
    for (int r = 0; r < all.size(); ++r) {
        if (grid->isRowSelected(r))
            selected << r;
    }
    for (auto it = m_pastedOrigins.cbegin(); it != m_pastedOrigins.cend(); ++it) {
        const int at = int(selected.indexOf(rowOfKey(it.key())));
        if (at >= 0 && !pending.contains(at))
            pending.insert(at, it.value());
    }
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return plain;
    const QList<ServiceExchange::BilledOrigin> origins
        = ServiceExchange::givenOriginsOfRows(db, m_patientNr, m_caseNr, rows, pending);
    db.close();
    bool named = false;
    for (const ServiceExchange::BilledOrigin &o : origins)
        named = named || !o.isEmpty();
    if (!named)
        return plain;
    // One line per row, each naming the invoice it was given again from (none for the others).
    const QString law = pricingContext().law;
    QStringList lines;
    for (int n = 0; n < rows.size(); ++n) {
        const QStringList one = ServiceExchange::splitLines(BilledServicesClip::textOfRows({rows.at(n)}, law, origins.value(n)));
        if (lines.isEmpty())
            lines << one.value(0);
        lines << one.value(1);
    }
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

void LEwindow::addLEfromClipboard()
{
    pasteClipboard(true);
}

void LEwindow::addWinLEfromClipboard()
{
    pasteClipboard(false);
}

void LEwindow::pasteClipboard(bool intoDatabase)
{
    if (!grid)
        return;
    const QString text = QApplication::clipboard()->text();
    const QStringList lines = ServiceExchange::splitLines(text);
    // The services of an invoice ("Leistungen aus einer Rechnung kopieren") carry the values they
    // were billed with after the nine fields.
    const bool billed = !lines.isEmpty() && BilledServicesClip::isTitle(lines.first());
    if (lines.isEmpty() || (lines.first() != ServiceExchange::clipboardHeader() && !billed)) {
        qDebug() << "Kein Import der Positionen möglich. Falsches Format.";
        return;
    }
    if (intoDatabase && caseDeleted())
        return;
    PSQLiteDatabase db;
    if (intoDatabase && !connectDatabase(&db))
        return;
    if (intoDatabase) {
        // A database another program holds is said to be locked before the lines are priced
        // (their pricing reads it as well); what is stored is compared in the write itself.
        storedCaseRows(db, m_patientNr, m_caseNr);
        if (!db.lastError().isEmpty()) {
            const QString error = db.lastError();
            db.close();
            sayNotStored(error);
            return;
        }
    }
    WaitCursor wait;
    const PricingContext context = billed ? pricingContext() : PricingContext();
    const BilledServicesClip::Pasted pasted
        = billed ? BilledServicesClip::rowsOfLines(lines, context.law) : BilledServicesClip::Pasted();
    const QStringList errors = ServiceExchange::checkClipboardLines(lines) + pasted.errors;
    QStringList unknown;
    if (errors.isEmpty() && !billed) {
        unknown = unpricedClipboardLines(lines);
    } else if (errors.isEmpty()) {
        // A service that bills the values it was billed with needs no catalogue.
        QList<QStringList> pricedNow;
        for (int n = 0; n < pasted.rows.size(); ++n) {
            if (!pasted.stored.at(n))
                pricedNow << pasted.rows.at(n);
        }
        unknown = ServiceExchange::unpricedRows(pricedNow, context.language, context.law);
    }
    // The rows the paste would add, as the grid gets them.
    QList<QStringList> rows = pasted.rows;
    if (!billed) {
        for (int n = 1; n < lines.size(); ++n)
            rows << ServiceExchange::gridRowOfLine(ServiceExchange::splitFields(lines.at(n)),
                                                   ServiceExchange::LineForm::Clipboard);
    }
    if (!errors.isEmpty()) {
        ServiceExchangeUi::showRejectReport(ServiceExchange::rejectReport(
            errors, QString(), text,
            intoDatabase ? QStringLiteral("Zwischenspeicher") : QStringLiteral("Zischenspeicher")));
    } else if (!unknown.isEmpty()) {
        // A row the catalogue does not price gets no text and could not be stored: the paste is
        // refused as a whole before any of it is shown.
        Messages::show(ServiceExchange::unpricedMessage(unknown), 8000, QStringLiteral("Leistungserfassung"));
    } else if (const QList<int> kept = pastedRowsNotHeld(rows, pasted.origins); kept.isEmpty()) {
        // Every row is there already, or the user keeps them all out: nothing is pasted.
    } else if (billed) {
        // As the invoice billed them: each row keeps the values it was billed with (a stored row),
        // a row without them is priced as a new row, and the supplements of the pasted dates
        // follow the main services of their day. Priced once for all rows, then shown; stored
        // with the grid's next save, all rows or none.
        QList<QStringList> all = gridRows();
        const int first = int(all.size());
        QList<QStringList> added;
        QList<int> pricedNow;
        for (int n : kept) {
            if (!pasted.stored.at(n))
                pricedNow << int(all.size());
            all << pasted.rows.at(n);
            added << pasted.rows.at(n);
        }
        QStringList notices;
        // A row without the values it was billed with is priced as a new row among all the
        // others; then the days of the pasted rows are priced once, whole (their supplements,
        // the laboratory surcharges of their analyses), through the one pricing of the day.
        for (int r : qAsConst(pricedNow)) {
            QList<QStringList> others = all;
            others.removeAt(r);
            QString notice;
            QStringList row = all.at(r);
            priceGridRow(row, others, context, &notice, r);
            all[r] = row;
            notices << notice;
        }
        const int pastedEnd = int(all.size());
        const DayPricing days = ::priceDays(all, added, context);
        notices << days.notices;
        for (const auto &c : days.changed) {
            if (c.first < first)
                writeRepricedRow(c.first, c.second);
        }
        // Where each row stands after the pricing: a row the grid holds (its key) or one of the
        // rows added now (its place among them).
        QHash<int, QString> shownAt;
        for (int r = 0; r < first; ++r) {
            const int at = days.indexAfter(r);
            if (at >= 0)
                shownAt.insert(at, rowKey(r));
        }
        QList<QStringList> newRows;
        QHash<int, int> newAt;
        for (int n = first; n < pastedEnd; ++n) {
            const int at = days.indexAfter(n);
            if (at >= 0) {
                newAt.insert(at, int(newRows.size()));
                newRows << all.at(at);
            }
        }
        for (int a = 0; a < days.appended.size(); ++a)
            newAt.insert(int(all.size() - days.appended.size()) + a, int(newRows.size()) + a);
        newRows << days.appended;
        // Each pasted row remembers the invoice's service it is, recorded when it is stored: on
        // the row it became, also where the day's pricing merged it into another row of its
        // position (a laboratory surcharge counted into the day's one).
        QList<QPair<QString, ServiceExchange::RowOrigin>> shownOrigins;
        QList<QPair<int, ServiceExchange::RowOrigin>> newOrigins;
        for (int n = first; n < pastedEnd; ++n) {
            const int k = kept.at(n - first);
            const ServiceExchange::RowOrigin origin
                = ServiceExchange::HeldServices::originOf(pasted.rows.at(k), pasted.origins.value(k));
            if (origin.isEmpty())
                continue;
            int at = days.indexAfter(n);
            if (at < 0) {
                const QStringList &was = pasted.rows.at(k);
                for (int a = 0; a < all.size() && at < 0; ++a) {
                    const QStringList &row = all.at(a);
                    if (row.value(Date) == was.value(Date) && row.value(Number) == was.value(Number)
                        && row.value(List) == was.value(List) && row.value(Session) == was.value(Session)
                        && row.value(Body) == was.value(Body) && row.value(Reference) == was.value(Reference))
                        at = a;
                }
            }
            if (shownAt.contains(at))
                shownOrigins.append({shownAt.value(at), origin});
            else if (newAt.contains(at))
                newOrigins.append({newAt.value(at), origin});
        }
        for (int r : days.removed) {
            if (r < first)
                grid->removeLine(r);
        }
        grid->addLines(newRows);
        for (const auto &o : qAsConst(newOrigins)) {
            const QString key = rowKey(grid->numRows() - int(newRows.size()) + o.first);
            if (!key.isEmpty())
                m_pastedOrigins.insert(key, o.second);
        }
        for (const auto &o : qAsConst(shownOrigins)) {
            if (!o.first.isEmpty())
                m_pastedOrigins.insert(o.first, o.second);
        }
        editRow = grid->numRows() - 1;
        for (const QStringList &row : qAsConst(newRows)) {
            if (row.value(Session).toInt() > 1)
                grid->showCol(Session);
            if (!row.value(Body).isEmpty())
                grid->showCol(Body);
        }
        notices.removeDuplicates();
        notices.removeAll(QString());
        if (!notices.isEmpty())
            Messages::show(QStringLiteral(" ") + notices.join(QLatin1Char(' ')) + QStringLiteral(" "), 6000);
        calculateTotal();
        const QString notice = BilledServicesClip::pricedAnewText(pasted, context.law);
        if (!notice.isEmpty())
            Messages::show(QLatin1Char(' ') + notice + QLatin1Char(' '), 12000, QStringLiteral("Leistungserfassung"));
    } else if (intoDatabase) {
        // All lines or none, only over the rows the window loaded: the grid gets the rows once
        // they are stored.
        QStringList keptLines{lines.first()};
        for (int n : kept)
            keptLines << lines.at(n + 1);
        QList<QStringList> stored;
        const CaseSaveResult result = ServiceExchange::storeClipboardLines(
            db, keptLines, m_patientNr, m_caseNr, m_storedRows, m_openedAt, &stored);
        db.close();
        if (refusedByStore(result))
            return;
        if (!result.ok) {
            // Nothing was stored: the grid stays as it was and the user learns why (most often
            // another workstation writing to the database just then).
            sayNotStored(result.detail);
            return;
        }
        m_storedRows = result.storedRows;
        // All pasted rows in, then their days priced once: a surcharge pasted with its analyses
        // is its day's one surcharge, never a second beside the one the analyses call for.
        appendPricedRows(stored);
        calculateTotal();
    } else {
        QList<QStringList> pastedRows;
        for (int n : kept)
            pastedRows << rows.at(n);
        appendPricedRows(pastedRows);
        calculateTotal();
    }
    if (intoDatabase) {
        db.close();
        saveAllRows();
        LEcolsAdjust();
    }
}

QList<int> LEwindow::pastedRowsNotHeld(const QList<QStringList> &rows,
                                       const QList<ServiceExchange::BilledOrigin> &origins)
{
    // A service the case holds already, open or billed on an invoice that counts, that the
    // window shows, that the valid invoice it was copied from bills, or a second day-clinic flat
    // rate of a day is never pasted: it is named. A position the case holds that day under
    // another count (corrected since?) and an unusual date or count are named and pasted only
    // when the user chooses so; the others when the user says so.
    QList<ServiceExchange::RowOrigin> shownOrigins;
    for (const ServiceExchange::PastedRow &p : pastedRowsToRecord())
        shownOrigins << p.origin;
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return {};
    const ServiceExchange::PasteCheck check
        = ServiceExchange::heldPastedRows(db, m_patientNr, m_caseNr, gridRows(), rows, origins, shownOrigins);
    db.close();
    if (!check.error.isEmpty()) {
        sayNotStored(check.error);
        return {};
    }
    QList<int> kept;
    QList<int> asked;
    for (int n = 0; n < rows.size(); ++n) {
        if (check.held.value(n))
            continue;
        if (check.asked.value(n))
            asked << n;
        else
            kept << n;
    }
    if (check.named.isEmpty() && asked.isEmpty())
        return kept;
    if (kept.isEmpty() && asked.isEmpty()) {
        Messages::show(ServiceExchange::pasteHeldText(check, 0), 20000, QStringLiteral("Leistungserfassung"));
        return {};
    }
    ListBoxes::Box box;
    box.parent = this;
    box.icon = ListBoxes::Warning;
    box.title = QStringLiteral("Leistungen einfügen");
    box.text = ServiceExchange::pasteHeldText(check, int(kept.size()));
    if (asked.isEmpty()) {
        box.buttons = QStringList{QStringLiteral("Ja, die übrigen einfügen"), QStringLiteral("Abbrechen")};
        box.defaultButton = 0;
        box.escapeButton = 1;
        return ListBoxes::ask(box) == 0 ? kept : QList<int>();
    }
    if (kept.isEmpty()) {
        // Only rows to be checked: nothing is pasted unless the user chooses them.
        box.buttons = QStringList{QStringLiteral("Die genannten trotzdem einfügen"), QStringLiteral("Nichts einfügen")};
        box.defaultButton = 1;
        box.escapeButton = 1;
        return ListBoxes::ask(box) == 0 ? asked : QList<int>();
    }
    box.buttons = QStringList{QStringLiteral("Ja, die übrigen einfügen"), QStringLiteral("Auch die genannten einfügen"),
                              QStringLiteral("Abbrechen")};
    box.defaultButton = 0;
    box.escapeButton = 2;
    const int answer = ListBoxes::ask(box);
    if (answer == 0)
        return kept;
    if (answer != 1)
        return {};
    kept += asked;
    std::sort(kept.begin(), kept.end());
    return kept;
}

QList<ServiceExchange::PastedRow> LEwindow::pastedRowsToRecord() const
{
    QList<ServiceExchange::PastedRow> rows;
    const QList<QStringList> all = gridRows();
    for (auto it = m_pastedOrigins.cbegin(); it != m_pastedOrigins.cend(); ++it) {
        const int r = rowOfKey(it.key());
        if (r >= 0 && r < all.size())
            rows.append({it.value(), all.at(r)});
    }
    return rows;
}

QStringList LEwindow::unpricedClipboardLines(const QStringList &lines)
{
    // Priced as the grid will price them.
    QList<QStringList> rows;
    for (int n = 1; n < lines.size(); ++n)
        rows << ServiceExchange::gridRowOfLine(ServiceExchange::splitFields(lines.at(n)),
                                               ServiceExchange::LineForm::Clipboard);
    const PricingContext context = pricingContext();
    return ServiceExchange::unpricedRows(rows, context.language, context.law);
}

void LEwindow::exportWinLEtoFile()
{
    ServiceExchangeUi::exportGridToFile(this, gridRows(), m_patientNr, m_caseNr);
}

void LEwindow::addWinLEfromFile()
{
    if (!grid || caseDeleted())
        return;
    QStringList otherCases;
    ServiceExchange::FileMark mark;
    // A line equal to a row the grid shows already is not added but named, as the services
    // import names a line its case holds.
    QStringList alreadyShown;
    // A line its source gave before and changed since changes a stored service: only the import
    // into the case takes that; here it is named.
    QStringList changedAtSource;
    // A second day-clinic flat rate of a day, or an asked line the user left out, is named.
    QStringList leftOut;
    const QStringList lines = ServiceExchangeUi::readFileForCase(
        this, m_patientNr, m_caseNr, gridRows(), &alreadyShown, &otherCases, &mark, &changedAtSource, &leftOut);
    const int added = std::max(0, int(lines.size()) - 4);
    if (!otherCases.isEmpty() || !alreadyShown.isEmpty() || !changedAtSource.isEmpty() || !leftOut.isEmpty()) {
        const QString done = added == 0   ? QStringLiteral("Es wurden keine Leistungen hinzugefügt!")
                             : added == 1 ? QStringLiteral("Es wurde 1 Leistung hinzugefügt.")
                                          : QStringLiteral("Es wurden %1 Leistungen hinzugefügt.").arg(added);
        Messages::show(done + ServiceExchangeUi::alreadyShownText(alreadyShown)
                           + ServiceExchange::sourceChangesText({}, changedAtSource)
                           + ServiceExchange::leftOutText(leftOut) + ServiceExchangeUi::otherCasesText(otherCases),
                       alreadyShown.isEmpty() && changedAtSource.isEmpty() && leftOut.isEmpty() ? 12000 : 20000,
                       QStringLiteral("Leistungserfassung"));
    }
    if (added == 0)
        return;
    m_pendingFiles.append({mark, added});
    // The file's rows in together, their days priced once.
    QList<QStringList> fileRows;
    for (int n = 4; n < lines.size(); ++n)
        fileRows << ServiceExchange::gridRowOfLine(ServiceExchange::splitFields(lines.at(n)),
                                                   ServiceExchange::LineForm::File);
    appendPricedRows(fileRows);
    calculateTotal();
}

void LEwindow::exportLEtoFile()
{
    ServiceExchangeUi::exportToFile(this, m_patientNr, m_caseNr);
}

void LEwindow::addLEfromFile()
{
    // The case may be deleted here or at another workstation while the file is chosen: its
    // number may belong to another patient by then.
    if (caseDeleted())
        return;
    ServiceExchangeUi::importFromFile(this, m_patientNr, m_caseNr, [this] { return !caseDeleted(); });
}

void LEwindow::exportLEselectedToFile()
{
    qDebug() << "exportLEselectedToFile";
}

void LEwindow::importLEfromFile()
{
    qDebug() << "importLEfromFile";
}
