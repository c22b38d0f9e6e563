// The help text that the settings dialogs fold out behind "Hilfe >>>".
#pragma once

#include <QString>

class QFont;
class QTextBrowser;

// A read-only rich-text view on the light violet background (245, 240, 255) in the font.
QTextBrowser *settingsHelpBrowser(const QString &html, const QFont &font);
