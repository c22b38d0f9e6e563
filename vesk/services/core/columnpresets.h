// Which columns of the service grid each column preset shows, and the individually saved preset.
#pragma once

#include <QList>
#include <QString>

enum class ColumnPreset { Standard, All, Part, PartRef, Minimal };

// What the presets depend on besides the preset itself.
struct PresetConditions
{
    bool rfeShown = false;    // [Medkey-RFE-Code] Anzeige is "Ein"
    bool dayClinic = false;   // program type TAGESKLINIK
    bool sessionSeen = false; // some row's session differs from "1"
    bool bodySeen = false;    // some row's body side is set
};

// The data columns the preset shows, in the order they are shown; every other data column is
// hidden.
QList<int> presetShownColumns(ColumnPreset preset, const PresetConditions &c);

// The data columns of the saved widths, in their order: 0 to 13, 16, 17, 18, then 19, 22, 23.
QList<int> savedWidthColumns();

// [LE-Fenster] Spaltenbreiten: the widths of savedWidthColumns(), each followed by ",", and a
// closing "0" that reading ignores.
QString savedWidthsText(const QList<int> &widths);

// The widths of a saved text, one per column of savedWidthColumns() it covers; every value but
// the last is read, as a whole number. An empty text gives no widths.
QList<int> parseSavedWidths(const QString &text);
