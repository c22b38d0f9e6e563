// The check of a stored invoice.
#include "storedinvoicechecktool.h"

#include "storedinvoicecheck.h"
#include "toolwindows.h"
#include "validationreport.h"

#include "messagesink.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTextBrowser>

namespace StoredInvoiceCheckTool {

using namespace StoredInvoiceCheck;

// Asks for an invoice number, runs the check on it and decides from the outcome between silence, a
// short notice and a report window. The outcome is tested in a fixed order, connection, then
// existence, then findings, because each later part only means something once the earlier ones
// hold. Only the last case returns a window.
QWidget *run()
{
    const QString number = ToolWindows::askInvoiceNumber(QStringLiteral("Rechnungsnummer Eingabe"), 280, 140,
                                                         QStringLiteral("Stammdaten der Rechnung"));
    if (number.isEmpty())
        return nullptr;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Outcome out = check(number);
    QApplication::restoreOverrideCursor();
    if (!out.connected)
        return nullptr;
    if (!out.found) {
        Messages::show(QStringLiteral("Eine Rechnung mit Nummer '") + number + QStringLiteral("' existiert nicht."), 2000);
        return nullptr;
    }
    // Both parts must be clear for the short notice: no findings on the positions and correct
    // master data.
    if (out.findings.isEmpty() && out.masterOk) {
        Messages::Notice notice;
        // An invoice without positions gets its own wording, so the notice does not claim that
        // positions were checked.
        notice.text = out.positionCount > 0
                          ? QStringLiteral("Die Leistungspositionen und Patientenstammdaten\nsind als fehlerfrei "
                                           "beurteilt worden (ohne Garantie!).")
                          : QStringLiteral("Die Patientenstammdaten sind als fehlerfrei beurteilt worden.\nEs sind "
                                           "keine Leistungspositionen in der Rechnung.");
        notice.caption = QStringLiteral("VESK Validator");
        notice.ms = 4000;
        Messages::show(notice);
        return nullptr;
    }

    QTextBrowser *view = nullptr;
    QWidget *window = ToolWindows::reportWindow(
        QStringLiteral("Validation der Stammdaten und Positionen der Rechnung Nr. ") + number, &view);
    // Can be 0 here, when only the master data failed. The heading and the tinted background are
    // then left out and the window holds just the report.
    const int k = out.findings.size();
    if (k >= 1) {
        view->append(QStringLiteral("<b>") + reportCountWords(k)
                     + QStringLiteral(" zeigt der VESK-Validatior zur Nachbearbeitung an:</b><br>"));
        QPalette palette = view->palette();
        palette.setColor(QPalette::Base, QColor(245, 240, 255));
        view->setPalette(palette);
        for (const QString &finding : out.findings)
            view->append(finding);
    }
    if (!out.masterOk)
        view->append(out.report);
    int height = reportHeight(k, !out.masterOk);
    // Keeps the window 100 pixels below the screen height: on a screen 1080 high it gets at most
    // 980.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        height = qMin(height, screen->geometry().height() - 100);
    // Records the height before the cap, so it can differ from the height actually used.
    window->setProperty("requestedHeight", reportHeight(k, !out.masterOk));
    ToolWindows::showCentred(window, 600, height);
    // Appending text can leave the view scrolled to its end; this brings the first finding back
    // into sight.
    view->verticalScrollBar()->setValue(0);
    return window;
}

} // namespace StoredInvoiceCheckTool
