// The program-wide colours of lists and trees, and their file "rgb_list".
#pragma once

#include <QColor>
#include <QString>
#include <array>

// Index of each colour in a list or tree colour set, in the order of the file and the dialog.
enum ListColorRole {
    ListColorFirstRowBackground = 0,
    ListColorSecondRowBackground,
    ListColorText,
    ListColorMarkedText,
    ListColorTriangle,
    ListColorMarkedTriangle,
    ListColorVerticalLines,
    ListColorCount
};

using ListColorSet = std::array<QColor, ListColorCount>;

// The standard colours (also the start-up values): (250,250,220), (205,200,200), (0,0,0),
// (255,0,0), (175,170,170), (185,0,0), (180,180,180).
const ListColorSet &standardListColors();

// The seven colours every PDataList paints with. Start with the standard colours.
ListColorSet &listColors();
QColor listColor(ListColorRole role);

// The seven colours every PDataTree paints with. Start with the standard colours; the main
// window copies the list colours into them after loading "rgb_list" and after the dialog.
ListColorSet &treeColors();
QColor treeColor(ListColorRole role);
void copyListColorsToTrees();

// Reads seven colour names separated by "," from `path` and sets the list colours.
// A missing or unreadable file changes nothing; a file with fewer than seven valid names sets
// none of them, so a damaged file never leaves a half-changed set.
void loadListColors(const QString &path);

// Writes the list colours as one line of seven "#rrggbb" names separated by ",".
// Returns false when the file could not be written (the old file is then kept, *error names it).
[[nodiscard]] bool saveListColors(const QString &path, QString *error = nullptr);

// The file of the list colours: programFolder() + "rgb_list".
QString listColorFileName();

// Shows the modal colour dialog; changes apply to the list colours at once while it is open.
// "Standard" restores `standardColours`. Returns true when the dialog was closed with "OK"; on
// "Abbrechen" (or Escape) the colours from before the dialog are restored.
bool editListColors(const ListColorSet &standardColours, QWidget *parent = nullptr);
