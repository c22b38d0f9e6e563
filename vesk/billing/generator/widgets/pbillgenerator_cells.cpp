// The invoice generator window: what the list read of each case, the cells the user changed since,
// and the questions before they are given up.
#include "pbillgenerator.h"

#include "generatorrun.h"
#include "listboxes.h"
#include "opencases.h"
#include "plistedit.h"

namespace {

// The changed rows a question names; the rest are counted.
constexpr int kNamedRows = 8;

QStringList rowCells(const PListEdit *list, int row)
{
    QStringList cells;
    for (int dc = 0; dc < CaseColumn::Count; ++dc)
        cells << list->cellValue(row, dc);
    return cells;
}

const int kCaseCells[] = {CaseColumn::Tiers, CaseColumn::Law, CaseColumn::Reason, CaseColumn::Guardian};

} // namespace

QStringList PBillGenerator::showCase(int row, const QStringList &readCells, const RecordStamp &stamp, bool dropChanges)
{
    QStringList read = readCells;
    while (read.size() < CaseColumn::Count)
        read << QString();
    const QString key = caseKey(read.value(CaseColumn::Nr), read.value(CaseColumn::CaseNr));
    if (row < 0)
        row = caseList->findLine(CaseColumn::Nr, read.value(CaseColumn::Nr), CaseColumn::CaseNr,
                                 read.value(CaseColumn::CaseNr));
    if (row < 0 || row >= caseList->numRows()) {
        caseList->addLine(read);
        // What the list shows of the values (dates and numbers as its columns keep them) is what
        // a later change is told from.
        loadedCases.insert(key, {rowCells(caseList, caseList->numRows() - 1), stamp});
        return {};
    }

    const ReadCase before = loadedCases.value(key);
    const QStringList current = rowCells(caseList, row);
    // A row the list holds no reading of counts as read as it stands.
    const QStringList shownBefore = before.cells.size() == CaseColumn::Count ? before.cells : current;
    QStringList conflicts;
    if (!dropChanges && before.stamp.isValid() && stamp.isValid()) {
        // The run's rule: a cell the user changed while the case's field changed too, to another
        // value, is neither the user's nor the case's choice. The row keeps the stamp it had, so
        // that the run refuses it by name until the cell or the list is put right.
        const QStringList stampBefore
            = GeneratorCaseStore::cellsOf(before.stamp.columns(), before.stamp.rows().value(0));
        const QStringList now = GeneratorCaseStore::cellsOf(stamp.columns(), stamp.rows().value(0));
        const QStringList titles = OpenCases::columnTitles();
        for (int i = 0; i < 4; ++i) {
            const int dc = kCaseCells[i];
            const QString &cell = current.at(dc);
            if (cell != shownBefore.at(dc) && cell != stampBefore.at(i) && now.at(i) != stampBefore.at(i)
                && cell != now.at(i))
                conflicts << titles.at(dc).trimmed() + QStringLiteral(": in der Liste ") + cell
                                 + QStringLiteral(" gewählt, im Fall jetzt ") + now.at(i);
        }
    }
    caseList->setLine(read, row);
    const QStringList shownRead = rowCells(caseList, row);
    if (!dropChanges) {
        // Each cell the user changed keeps the user's value over what was read.
        QStringList shown = shownRead;
        bool kept = false;
        for (int dc = 0; dc < CaseColumn::Count; ++dc) {
            if (current.at(dc) != shownBefore.at(dc)) {
                shown[dc] = current.at(dc);
                kept = true;
            }
        }
        if (kept)
            caseList->setLine(shown, row);
    }
    loadedCases.insert(key, {shownRead, conflicts.isEmpty() ? stamp : before.stamp});
    return conflicts;
}

QStringList PBillGenerator::changedCells(int row) const
{
    if (row < 0 || row >= caseList->numRows())
        return {};
    const QStringList read = loadedCases
                                 .value(caseKey(caseList->cellValue(row, CaseColumn::Nr),
                                                caseList->cellValue(row, CaseColumn::CaseNr)))
                                 .cells;
    if (read.size() != CaseColumn::Count)
        return {};
    const QStringList titles = OpenCases::columnTitles();
    QStringList changed;
    for (int dc = 0; dc < CaseColumn::Count; ++dc) {
        if (caseList->cellValue(row, dc) == read.at(dc))
            continue;
        const QString shown = caseList->cellText(row, dc).trimmed();
        changed << titles.at(dc).trimmed() + QLatin1Char(' ')
                       + (shown.isEmpty() ? QStringLiteral("(leer)") : QStringLiteral("«") + shown + QStringLiteral("»"));
    }
    return changed;
}

namespace {

// "Zeile 2 (Muster0002 Anna, Pat.-Nr 2, Fall-Nr 1): TG/TP «TP»" per changed row.
QStringList changedRowLines(const PBillGenerator *window, const PListEdit *list)
{
    QStringList lines;
    int more = 0;
    for (int r = 0; r < list->numRows(); ++r) {
        const QStringList changed = window->changedCells(r);
        if (changed.isEmpty())
            continue;
        if (lines.size() == kNamedRows) {
            ++more;
            continue;
        }
        lines << QStringLiteral("Zeile ") + QString::number(r + 1) + QStringLiteral(" (")
                     + list->cellText(r, CaseColumn::Name).trimmed() + QLatin1Char(' ')
                     + list->cellText(r, CaseColumn::FirstName).trimmed() + QStringLiteral(", Pat.-Nr ")
                     + list->cellValue(r, CaseColumn::Nr).trimmed() + QStringLiteral(", Fall-Nr ")
                     + list->cellValue(r, CaseColumn::CaseNr).trimmed() + QStringLiteral("): ")
                     + changed.join(QStringLiteral(", "));
    }
    if (more > 0)
        lines << QStringLiteral("und ") + QString::number(more) + QStringLiteral(" weitere Zeilen");
    return lines;
}

} // namespace

bool PBillGenerator::mayDropChangedCells(const QString &action)
{
    commitPendingEdit();
    const QStringList lines = changedRowLines(this, caseList);
    if (lines.isEmpty())
        return true;
    const int answer = ListBoxes::ask(ListBoxes::question(
        this, QStringLiteral("Noch nicht verrechnete Leistungen"),
        action + QStringLiteral("; dabei gehen die in der Liste geänderten Zellen verloren:\n\n")
            + lines.join(QLatin1Char('\n'))
            + QStringLiteral("\n\nSollen diese Änderungen verworfen werden?\n«Nein» lässt die Liste, wie sie ist."),
        {QStringLiteral("Ja"), QStringLiteral("Nein")}));
    return answer == 0;
}

void PBillGenerator::clearList()
{
    caseList->removeAllLines();
    loadedCases.clear();
}

void PBillGenerator::commitPendingEdit()
{
    caseList->commitOpenEditor();
}

bool PBillGenerator::hasUnsavedWork() const
{
    for (int r = 0; r < caseList->numRows(); ++r) {
        if (!changedCells(r).isEmpty())
            return true;
    }
    return false;
}

bool PBillGenerator::saveUnsavedWork()
{
    // The changed cells are choices for the run, kept nowhere else; there is nothing to store,
    // and the window stays open with them.
    return false;
}

void PBillGenerator::dropUnsavedWork()
{
    for (int r = 0; r < caseList->numRows(); ++r) {
        const ReadCase read = loadedCases.value(
            caseKey(caseList->cellValue(r, CaseColumn::Nr), caseList->cellValue(r, CaseColumn::CaseNr)));
        if (read.cells.size() == CaseColumn::Count)
            showCase(r, read.cells, read.stamp, true);
    }
}

QString PBillGenerator::unsavedWorkQuestion() const
{
    return QStringLiteral("In der Liste «Noch nicht verrechnete Leistungen» sind Zellen geändert, aus denen "
                          "noch keine Rechnungen erstellt wurden:\n\n")
           + changedRowLines(this, caseList).join(QLatin1Char('\n'))
           + QStringLiteral("\n\nDiese Änderungen werden nirgends gespeichert. Soll das Fenster trotzdem "
                            "geschlossen werden? Die Änderungen gehen dabei verloren.\n"
                            "«Nein» und «Abbrechen» lassen das Fenster mit den Änderungen offen.");
}

int PBillGenerator::askUnsavedWork()
{
    // The question asks whether to close: its "Ja" gives the changes up.
    return UnsavedWork::askUnsavedWork() == Save ? Drop : Cancel;
}
