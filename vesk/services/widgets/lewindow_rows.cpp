// The service window's rows bound to their keys: a save refused because the case changed
// elsewhere reloads the case and keeps what was typed, and the open cell follows its own row.
#include "lewindow.h"

#include "listboxes.h"
#include "messagesink.h"
#include "pbutton.h"
#include "pdatalist.h"
#include "pdatalistmodel.h"
#include "casestore.h"
#include "servicegrid.h"

#include <QSet>

using namespace ServiceColumn;

QStringList LEwindow::storedCellsOf(int row) const
{
    QStringList cells;
    for (int dc = 0; dc < Count; ++dc)
        cells << ((dc == RunningNr || dc == SaveMark) ? QString() : grid->cellText(row, dc));
    return cells;
}

void LEwindow::rememberRowsAsStored()
{
    m_workDropped = false;
    m_rowsAsStored.clear();
    if (!grid)
        return;
    // Only rows a save stores are stored: a new row without a position (its date and count typed,
    // the position still in the editor) stays typing, kept by a refused save and asked about on
    // close.
    for (int r = 0; r < grid->numRows(); ++r) {
        const QStringList cells = storedCellsOf(r);
        if (storableRow(cells))
            m_rowsAsStored.insert(rowKey(r), cells);
    }
}

void LEwindow::loadGrid(const QList<QStringList> &rows)
{
    // The one way the grid is filled anew (the case's open services, an invoice under change, or
    // nothing): the grid numbers its keys anew, so the rows as loaded are taken here, by the keys
    // they get now. A row typed back to these values bills as it was loaded; a baseline of rows
    // shown before would be compared with another service of the same key.
    grid->removeAllLines();
    m_rowsAsLoaded.clear();
    // The keys are given anew: rows pasted and not stored are given up with the grid.
    forgetPastedRows();
    for (const QStringList &cells : rows)
        grid->addLine(cells);
    for (int r = 0; r < grid->numRows(); ++r) {
        const QStringList cells = storedCellsOf(r);
        if (storableRow(cells))
            m_rowsAsLoaded.insert(rowKey(r), cells);
    }
    editRow = grid->numRows() - 1;
}

void LEwindow::showStoredRows(const QList<QStringList> &rows)
{
    if (!grid)
        return;
    closeEditor();
    loadGrid(rows);
    rememberRowsAsStored();
}

QString LEwindow::rowKey(int row) const
{
    return (grid && row >= 0 && row < grid->numRows()) ? grid->dataModel()->key(row) : QString();
}

int LEwindow::rowOfKey(const QString &key) const
{
    if (!grid || key.isEmpty())
        return -1;
    if (!m_reloadedSinceSave)
        return grid->dataModel()->rowOfKey(key);
    const auto moved = m_keysAfterReload.constFind(key);
    return moved == m_keysAfterReload.constEnd() ? -1 : grid->dataModel()->rowOfKey(*moved);
}

void LEwindow::reloadChangedCase(const QString &message)
{
    if (!grid)
        return;
    // What the grid holds that is not stored: rows typed or changed since the last load or save,
    // each with the cells it had then (none for a new row).
    struct Typed
    {
        QString key;
        QStringList cells;
        bool wasStored = false;
        QStringList before;
    };
    closeEditor();
    const int editorRow = editRow;
    const QString editorKey = rowKey(editorRow);
    QList<Typed> typed;
    QList<QPair<QString, QStringList>> unchanged;
    for (int r = 0; r < grid->numRows(); ++r) {
        const QString key = rowKey(r);
        const QStringList cells = storedCellsOf(r);
        const auto before = m_rowsAsStored.constFind(key);
        if (before != m_rowsAsStored.constEnd() && *before == cells) {
            unchanged.append({key, cells});
            continue;
        }
        const bool blank = cells.at(Number).trimmed().isEmpty() && cells.at(Text).trimmed().isEmpty()
                           && cells.at(Quantity).trimmed().isEmpty();
        if (blank && before == m_rowsAsStored.constEnd() && key != editorKey)
            continue;
        typed.append({key, cells, before != m_rowsAsStored.constEnd(),
                      before != m_rowsAsStored.constEnd() ? *before : QStringList()});
    }
    reloadCaseRows();

    // The reloaded rows are matched to the rows before by their cells; a typed row goes over the
    // reloaded row it was loaded as, or is added when that row is gone or changed elsewhere.
    QSet<int> taken;
    const auto findRow = [this, &taken](const QStringList &cells) {
        for (int r = 0; r < grid->numRows(); ++r) {
            if (!taken.contains(r) && storedCellsOf(r) == cells)
                return r;
        }
        return -1;
    };
    QHash<QString, QString> keys;
    for (const auto &row : qAsConst(unchanged)) {
        const int r = findRow(row.second);
        if (r >= 0) {
            taken.insert(r);
            keys.insert(row.first, rowKey(r));
        }
    }
    // A changed stored service whose stored version is gone (changed, billed or deleted
    // elsewhere) is not taken over: the typing is named, never stored as a further service.
    QStringList refused;
    int kept = 0;
    for (const Typed &row : qAsConst(typed)) {
        int r = row.wasStored ? findRow(row.before) : -1;
        if (r < 0 && row.wasStored) {
            refused << QStringLiteral("%1 %2 (eingegeben: Datum %3, Anzahl %4)")
                           .arg(row.before.at(Date), row.before.at(Number).trimmed(),
                                row.cells.at(Date), row.cells.at(Quantity));
            continue;
        }
        ++kept;
        if (r < 0) {
            QStringList cells = row.cells;
            cells[SaveMark].clear();
            grid->addLine(cells);
            r = grid->numRows() - 1;
        } else {
            for (int dc = 0; dc < Count; ++dc) {
                if (dc != RunningNr && dc != SaveMark && grid->cellText(r, dc) != row.cells.at(dc))
                    grid->setCellText(r, dc, row.cells.at(dc));
            }
        }
        grid->setCellText(r, SaveMark, QString());
        grid->adjustRowHeight(r);
        taken.insert(r);
        keys.insert(row.key, rowKey(r));
    }
    m_keysAfterReload = keys;
    m_reloadedSinceSave = true;
    QString note;
    if (kept > 0)
        note += QStringLiteral(" Die noch nicht gespeicherten Zeilen (") + QString::number(kept)
                + QStringLiteral(") bleiben erfasst und werden mit dem nächsten Speichern "
                                 "gespeichert; bitte prüfen.");
    if (!refused.isEmpty())
        note += QStringLiteral(" Nicht übernommen, weil die Leistung inzwischen an anderer Stelle "
                               "geändert, verrechnet oder gelöscht wurde: ")
                + refused.join(QStringLiteral("; ")) + QStringLiteral(".");
    Messages::show(QStringLiteral(" ") + message + note + QStringLiteral(" "), 8000, QStringLiteral("Achtung"));
    const int row = rowOfKey(editorKey);
    // An editor whose row was not taken over opens nowhere: never in another service.
    editRow = row;
    calculateTotal();
}

bool LEwindow::hasUnsavedRows() const
{
    if (!grid)
        return false;
    for (int r = 0; r < grid->numRows(); ++r) {
        const QStringList cells = storedCellsOf(r);
        const auto before = m_rowsAsStored.constFind(rowKey(r));
        if (before != m_rowsAsStored.constEnd() && *before == cells)
            continue;
        // A new row holds typing once it has more than the date every new row is given.
        if (!cells.at(Number).trimmed().isEmpty() || !cells.at(Text).trimmed().isEmpty()
            || !cells.at(Quantity).trimmed().isEmpty())
            return true;
    }
    return false;
}

bool LEwindow::hasUnsavedWork() const
{
    if (!grid)
        return false;
    if (isChangeMode())
        return gridRows() != m_changeOpenedRows;
    return m_editor || hasUnsavedRows();
}

bool LEwindow::saveUnsavedWork()
{
    // The changes of an invoice are made only by "Rech. stellen", never from a question.
    if (isChangeMode())
        return false;
    closeEditor();
    saveAllRows();
    return !hasUnsavedRows();
}

void LEwindow::dropUnsavedWork()
{
    // What stands in an open cell goes with the rest: the editor is removed without being taken
    // into its row, so that nothing writes it when the window hides.
    removeEditor();
    // A services file whose rows are given up is not recorded as read.
    m_pendingFiles.clear();
    if (isChangeMode()) {
        // «Verwerfen»: the grid shows the invoice again as it was opened, every row taken off is
        // on it again, and a later "Rech. stellen" bills the invoice as stored. The window stays
        // in change mode without unsaved work, so what is typed next is asked about again.
        loadGrid(m_changeOpenedRows);
        m_changeTakenOff.clear();
        calculateTotal();
        return;
    }
    // The grid shows the case's services as stored again: the declined typing is gone, and a
    // later save or close cannot write it.
    reloadCaseRows();
    if (!hasUnsavedRows())
        return;
    // The case could not be read: the rows shown count as given up, and closing writes none.
    rememberRowsAsStored();
    m_workDropped = true;
}

void LEwindow::changeStored()
{
    m_changeOpenedRows = gridRows();
}

int LEwindow::askUnsavedWork()
{
    if (isChangeMode()) {
        const int answer = ListBoxes::ask(ListBoxes::question(
            this, windowTitle(),
            QStringLiteral("Die Änderungen an der Rechnung ") + m_changeInvoiceNr
                + QStringLiteral(" sind noch nicht übernommen; das geschieht erst mit «Rech. "
                                 "stellen».\n\nSollen die Änderungen verworfen werden?"),
            {QStringLiteral("Verwerfen"), QStringLiteral("Abbrechen")}));
        return answer == 0 ? Drop : Cancel;
    }
    const int answer = ListBoxes::ask(ListBoxes::question(
        this, windowTitle(),
        QStringLiteral("Die Leistungen dieses Falls enthalten Zeilen, die noch nicht gespeichert "
                       "sind!\n\nSollen diese jetzt gespeichert werden?"),
        {QStringLiteral("Ja"), QStringLiteral("Nein"), QStringLiteral("Abbrechen")}));
    return answer == 0 ? Save : answer == 1 ? Drop : Cancel;
}
