// Parts the windows of the tools on stored invoices share: the invoice-number prompt and the
// top-level report window.
#pragma once

#include <QString>

class QTextBrowser;
class QWidget;

namespace ToolWindows {

// The prompt "Nummer" (at most 8 digits) under a title line; copy and paste are off. The entry
// with its whitespace simplified, or "" when cancelled or left empty.
QString askInvoiceNumber(const QString &caption, int width, int height, const QString &title);

// A top-level window staying on top (system menu, minimise and maximise buttons) around a
// read-only rich-text view in the program's standard font; deletes itself when closed. *view
// receives the view.
QWidget *reportWindow(const QString &caption, QTextBrowser **view);

// Resizes the window and puts its centre on the centre of the screen, then shows it.
void showCentred(QWidget *window, int width, int height);

} // namespace ToolWindows
