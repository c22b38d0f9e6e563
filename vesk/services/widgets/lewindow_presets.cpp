// LEwindow: the column presets of the grid and the saved column widths.
#include "lewindow.h"

#include "columnpresets.h"
#include "pcombotableitem.h"
#include "pinifile.h"
#include "plistedit.h"
#include "positionamount.h"
#include "programfolder.h"
#include "servicegrid.h"
#include "servicestate.h"
#include "settingsave.h"

using namespace ServiceColumn;

// Decides which columns of the service grid are shown and how wide they are. The preset slots all
// run through applyPreset, which gathers conditions from the rows and settings, lets
// presetShownColumns choose the columns, hides or shows them and ends with the column fit. The
// other two slots bypass the presets: one writes the current widths and splitter sizes to the ini
// file, the other reads them back. Both walk savedWidthColumns() in the same order.
void LEwindow::applyPreset(int preset)
{
    if (!grid)
        return;
    PresetConditions c;
    c.rfeShown = rfeCodesShown;
    const QString key = QStringLiteral("TAGESKLINIK");
    c.dayClinic = getVESK_Type(key) == key;
    // Stops as soon as both flags are set, since further rows cannot change the result.
    for (int r = 0; r < grid->numRows() && !(c.sessionSeen && c.bodySeen); ++r) {
        // A typed row holds no session: it is session 1 (Platform::billedSession).
        if (Platform::billedSession(grid->cellText(r, Session)) != 1)
            c.sessionSeen = true;
        if (!grid->cellText(r, Body).isEmpty())
            c.bodySeen = true;
    }
    PIniFile ini(veskIniPath());
    ini.setGroup(QStringLiteral("Debug"));
    // Only the Standard preset looks at this switch; when it is on, the loop below shows every
    // column and ignores the preset's list.
    const bool debugAll = preset == int(ColumnPreset::Standard)
                          && ini.readEntry(QStringLiteral("DataList"))
                                     .compare(QLatin1String("on"), Qt::CaseInsensitive)
                                 == 0;
    const QList<int> shown = presetShownColumns(ColumnPreset(preset), c);
    // A column that already has the state asked for is left alone: the closing column fit sets
    // the widths of all shown columns anyway.
    for (int dc = 0; dc < Count; ++dc) {
        if (debugAll) {
            if (grid->isColHidden(dc))
                grid->showCol(dc);
            // Widths are addressed two places further right than data columns: data column 3 has
            // its width at 5. A column narrower than 5 is widened to 30 so that it can be seen.
            if (grid->columnWidth(dc + 2) < 5)
                grid->setColumnWidth(dc + 2, 30);
        } else if (!shown.contains(dc) && !grid->isColHidden(dc)) {
            grid->hideCol(dc);
        }
    }
    if (!debugAll) {
        for (int dc : shown) {
            if (grid->isColHidden(dc))
                grid->showCol(dc);
        }
    }
    LEcolsAdjust();
}

void LEwindow::posColsShowStandard()
{
    applyPreset(int(ColumnPreset::Standard));
}
void LEwindow::posColsShowAll()
{
    applyPreset(int(ColumnPreset::All));
}
void LEwindow::posColsShowPart()
{
    applyPreset(int(ColumnPreset::Part));
}
void LEwindow::posColsShowPartRef()
{
    applyPreset(int(ColumnPreset::PartRef));
}
void LEwindow::posColsShowMinimal()
{
    applyPreset(int(ColumnPreset::Minimal));
}

void LEwindow::posColsShowSpecialSave()
{
    if (!grid)
        return;
    QList<int> widths;
    // A hidden column is stored as 0, which posColsShowSpecial takes as the sign to hide it again.
    for (int dc : savedWidthColumns())
        widths << (grid->isColHidden(dc) ? 0 : grid->columnWidth(dc + 2));
    const QList<int> panes = sizes();
    const QString file = veskIniPath();
    PIniFile ini(file);
    ini.setGroup(QStringLiteral("LE-Fenster"));
    ini.writeEntry(QStringLiteral("Spaltenbreiten"), savedWidthsText(widths));
    ini.writeEntry(QStringLiteral("Trennbalke"), QString::number(panes.value(0)) + QLatin1Char(',')
                                                     + QString::number(panes.value(1)));
    saveSettingOrTell(ini);
}

void LEwindow::posColsShowSpecial()
{
    if (!grid)
        return;
    // Cleared before the file is checked, so a failed load or an empty width list leaves the
    // splitter unfixed.
    m_splitterFixed = false;
    PIniFile ini(veskIniPath());
    if (!ini.isLoaded())
        return;
    ini.setGroup(QStringLiteral("LE-Fenster"));
    const QList<int> widths = parseSavedWidths(ini.readEntry(QStringLiteral("Spaltenbreiten")));
    const QList<int> columns = savedWidthColumns();
    for (int k = 0; k < widths.size(); ++k) {
        // Widths carry no column name, only their position, so reordering savedWidthColumns()
        // would give widths saved earlier to other columns.
        const int dc = columns.at(k);
        if (widths.at(k) == 0) {
            grid->hideCol(dc);
        } else {
            grid->showCol(dc);
            grid->setColumnWidth(dc + 2, widths.at(k));
        }
    }
    if (!widths.isEmpty())
        m_splitterFixed = true;
    const QStringList panes = ini.readEntry(QStringLiteral("Trennbalke")).split(QLatin1Char(','));
    // An empty entry splits into one part, not two, and leaves the panes as they are; "300,500"
    // sets both.
    if (panes.size() == 2)
        setSizes({panes.at(0).toInt(), panes.at(1).toInt()});
}
