// The colours shared by every input form of the program, kept in [colors_input] of vesk.ini.
#pragma once

#include "windowgrey.h"

#include <QColor>
#include <QString>

// One value per key of [colors_input]. The members carry the key names so that code, settings
// file and colour dialog speak of the same thing.
struct InputColors
{
    QColor colorInputText{0, 0, 0};
    QColor colorInputText_Sel{0, 0, 0};
    QColor colorInputBG{255, 255, 255};
    QColor colorInputBG_Sel{200, 200, 255};       // marked fields
    QColor colorInputBG_ReadOnly{195, 190, 190};  // read-only fields
    QColor colorMarkText{0, 0, 0};                // labels of the other lines, tab texts
    QColor colorMarkText_Sel{220, 0, 0};          // label of the current line, current group title
    QColor colorTitelText{80, 0, 0};              // titles of the other groups
    QColor colorBoxBG = WindowGrey::kColour;      // form, spacer and title rows, other groups
    QColor colorBoxBG_Sel{200, 195, 130};         // rows of the current group, column fillers
    QColor colorTriangle{96, 0, 0};               // current-line marker, hidden-below mark
    bool title_Bold = true;                       // kept with the colours; titles are always bold

    // The factory defaults (the values above).
    static InputColors defaults() { return InputColors(); }

    // The eleven colour keys in the order they are written.
    static const char *const *keys();
    static constexpr int keyCount = 11;
    QColor &colorByIndex(int i);
    const QColor &colorByIndex(int i) const;

    bool operator==(const InputColors &other) const;
    bool operator!=(const InputColors &other) const { return !(*this == other); }
};

// The process-wide colours in use (the defaults until loaded).
InputColors &inputColors();

// Reads [colors_input] of the file. A missing or unreadable file changes nothing and is not
// created; a missing key keeps the current colour. Returns whether the file was read.
bool loadInputColors(const QString &fileName);

// Writes the eleven colours as "#rrggbb" and title_Bold as "1"/"0" into [colors_input] of the
// file (created when missing). False when the file cannot be loaded or written.
bool saveInputColors(const QString &fileName);
