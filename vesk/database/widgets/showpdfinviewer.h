// Placing the PDF viewer window by the settings and handing it a document.
#pragma once

#include <QtGlobal>

class PPdfViewer;

// Sizes and places the viewer by [PDF-Viewer] of programFolder() + "vesk.ini" and gives its view
// a copy of the len bytes (fit mode included); the caller loads, updates and shows the view.
// Auto "on", "ein", "yes" or "1" (any case; a missing key counts as "On", an empty value as off)
// or an unreadable file: 580 x 842 pixels, at most the screen's usable height, centred on the
// screen, the page width fitting the view. Otherwise x-pos, y-pos, width and height (defaults 5,
// 30, 580, 842) place it and view "FitHV" fits the whole page, anything else the page width.
void showPdfInViewer(PPdfViewer *viewer, const char *bytes, uint len);
