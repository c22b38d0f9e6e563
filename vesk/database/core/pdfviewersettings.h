// The PDF viewer's settings: [PDF-Viewer] of programFolder() + "vesk.ini".
#pragma once

struct PdfViewerSettings
{
    // Auto "on", "ein", "yes" or "1" (any case; a missing key counts as "On", an empty value as
    // off), or the file cannot be read: the window is placed automatically, the page width fits.
    bool automatic = true;
    // Only when not automatic: x-pos, y-pos, width and height (defaults 5, 30, 580, 842; a value
    // that is no number, or a size that is not positive, gives the default).
    int x = 5;
    int y = 30;
    int width = 580;
    int height = 842;
    // Only when not automatic: view exactly "FitHV" fits the whole page.
    bool wholePage = false;

    // The view's fit mode: 1 the page width, 2 the whole page.
    int fitMode() const { return wholePage ? 2 : 1; }

    static PdfViewerSettings read();
};
