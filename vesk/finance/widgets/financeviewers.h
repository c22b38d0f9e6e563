// The bookkeeping menu's windows over single files of the finance folder and the imports of the
// finance folder. Each opens one new top-level window that the user closes.
#pragma once

#include <QString>

class QWidget;

enum class FinanceView {
    HtmlStatement, // finance/html, separate-link layout
    XmlAdvice,     // finance/avis
    XmlStatement,  // finance/konaus
    PdfAdvice,     // finance/pdf_avis
    XmlTree,       // finance, any XML file as an outline
    XmlText,       // finance, any XML file in the XML validator window
};

// Asks for the file (the view's caption, filter and start folder) and shows it; nothing happens
// when the dialog is cancelled.
void postFinanceShow(FinanceView view);
// Shows the file in a new window and returns it (shown, deleted when closed); null when the file
// is missing or unreadable (XmlText: the validator window opens empty). An XML file that stops at
// an error shows its rows before the error and says so in the caption.
QWidget *postFinanceShowFile(FinanceView view, const QString &path);

// The statements of finance/konaus (Xml) or finance/html (Html) with the XML advices of
// finance/avis and the ESR payments of finance/esr above their lines, in a new list window of 15
// columns; returns it.
QWidget *postFinanceImportXml();
QWidget *postFinanceImportHtm();
