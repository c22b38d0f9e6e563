// The column presets of the service grid.
#include "columnpresets.h"

#include <QStringList>

// The order of the appends is the display order, and the conditions only add or choose columns:
// Standard with sessionSeen and dayClinic gives 3, 4, 5, 6, 12, 16, 23.
QList<int> presetShownColumns(ColumnPreset preset, const PresetConditions &c)
{
    QList<int> shown;
    switch (preset) {
    case ColumnPreset::Standard:
        shown = {3, 4, 5, 6, 12};
        if (c.sessionSeen)
            shown << 16;
        if (c.bodySeen)
            shown << 17;
        if (c.rfeShown)
            shown << 19;
        shown << (c.dayClinic ? 23 : 22);
        break;
    case ColumnPreset::All:
        for (int dc = 0; dc <= 13; ++dc)
            shown << dc;
        shown << 16 << 17 << 18;
        if (c.rfeShown)
            shown << 19;
        shown << 22;
        // Here 23 joins 22, while Standard and PartRef show one or the other.
        if (c.dayClinic)
            shown << 23;
        shown << 29 << 31;
        break;
    case ColumnPreset::Part:
    case ColumnPreset::PartRef:
        shown = {0, 1, 2, 3, 4, 5, 6, 12, 16};
        if (c.bodySeen)
            shown << 17;
        if (c.rfeShown)
            shown << 19;
        // The only difference between the two presets: Part shows neither 22 nor 23.
        if (preset == ColumnPreset::PartRef)
            shown << (c.dayClinic ? 23 : 22);
        break;
    case ColumnPreset::Minimal:
        shown = {3, 4, 5, 6, 12};
        if (c.rfeShown)
            shown << 19;
        if (c.dayClinic)
            shown << 23;
        break;
    }
    return shown;
}

QList<int> savedWidthColumns()
{
    QList<int> columns;
    for (int dc = 0; dc <= 13; ++dc)
        columns << dc;
    // Saved widths are matched by position alone, so inserting or reordering columns here would
    // shift the widths of texts already stored.
    columns << 16 << 17 << 18 << 19 << 22 << 23;
    return columns;
}

QString savedWidthsText(const QList<int> &widths)
{
    QString text;
    for (int w : widths)
        text += QString::number(w) + QLatin1Char(',');
    return text + QLatin1Char('0');
}

QList<int> parseSavedWidths(const QString &text)
{
    const QString t = text.simplified().trimmed();
    if (t.isEmpty())
        return {};
    QStringList values = t.split(QLatin1Char(','));
    // "50,60,0" leaves 50 and 60; a text lacking the closing value would lose a real width.
    values.removeLast();
    QList<int> widths;
    for (const QString &v : values)
        widths << v.trimmed().toInt();
    // Cuts surplus values beyond the 20 columns; a shorter list is not padded.
    return widths.mid(0, savedWidthColumns().size());
}
