// The printing seam every printing window goes through: print dialogs and the printer objects
// that documents are painted on. Over Qt print support (CUPS) in the product; in the test mode
// ([Print] ToPdfDir, [Print] AutoAccept in platform.ini, or VESK_PRINT_TO_PDF_DIR and
// VESK_PRINT_AUTO_ACCEPT) every job becomes a numbered PDF file with a description beside it.
#pragma once

#include <QHash>
#include <QString>

class QPrintDialog;
class QPrinter;

namespace Platform {

// One process-wide instance; tests may install a subclass (for instance one whose dialog picks a
// printer and a tray) with setInstance().
//
// Test mode, when ToPdfDir names a folder: prepare() turns the printer into a PDF writer on
// "<dir>/<nnn>.pdf" (nnn = 001, 002, ... after the highest number already in the folder), whose
// title is the printer's document name, and writes "<dir>/<nnn>.json" with the job's title,
// printer name, paper source, colour mode, copy count and file name. With AutoAccept on,
// execDialog() accepts without showing the dialog; the printer keeps what it was set to.
class PrintSupport
{
public:
    virtual ~PrintSupport() = default;

    // Runs the print dialog modally; true when the user (or AutoAccept) confirmed it.
    virtual bool execDialog(QPrintDialog &dialog);

    // Chooses the printer by name; an empty name keeps the system's default printer. Call it for
    // every printer object a window makes, before the dialog and before prepare(): in the test
    // mode the name is kept for the job description even though no such printer exists here.
    virtual void selectPrinter(QPrinter &printer, const QString &name);
    // The name of the printer the object prints on: the one chosen by selectPrinter() or the
    // dialog, else the system's.
    virtual QString printerName(const QPrinter &printer) const;

    // Call right before painting a job on the printer (after the document name, paper source and
    // colour mode are set). Nothing to do in the product; see the test mode above.
    virtual void prepare(QPrinter &printer);

    // The folder of the test mode, empty in the product.
    static QString testFolder();
    static bool autoAccept();

    static PrintSupport &instance();
    static void setInstance(PrintSupport *support); // not owned; nullptr restores the default

protected:
    // Printer names chosen through selectPrinter(), by printer object.
    QHash<const QPrinter *, QString> m_names;
};

} // namespace Platform
