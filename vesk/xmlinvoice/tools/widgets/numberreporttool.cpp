// The invoice numbers of a service period.
#include "numberreporttool.h"

#include "invoicenumberreport.h"
#include "toolwindows.h"
#include "xmltoolsui.h"

#include "dialoginput.h"
#include "pinputlines.h"
#include "practicedatabase.h"
#include "psqlitedatabase.h"

#include <QApplication>
#include <QDate>
#include <QTextBrowser>

#include <memory>

namespace NumberReportTool {

using namespace InvoiceNumberReport;

// Asks for a service period, builds the list of invoice numbers from the database and shows it as
// paragraphs in a report window. The two dates are all that passes from the prompt to the report.
// Cancelling or an empty date ends the run before a window exists, whereas a failed connection
// still opens one, with paragraphs that are told about it.
QWidget *run()
{
    QString from, to;
    {
        // The block destroys the prompt before the report is built; from and to are declared
        // outside it to outlive the dialog.
        std::unique_ptr<dialogInput> dialog(new dialogInput(nullptr));
        dialog->setWindowTitle(QStringLiteral("Rechnungsnummern"));
        dialog->resize(280, 150);
        // The period defaults to the whole previous year: during 2025 it reads 01.01.2024 to
        // 31.12.2024.
        const QString lastYear = QString::number(QDate::currentDate().year() - 1);
        dialog->inputLines->addTitle(QStringLiteral("Leistungszeitraum"));
        dialog->inputLines->addDateLine(QStringLiteral("Datum von"), QStringLiteral("01.01.") + lastYear);
        dialog->inputLines->setLineKey(QStringLiteral("von"));
        dialog->inputLines->addDateLine(QStringLiteral("Datum bis"), QStringLiteral("31.12.") + lastYear);
        dialog->inputLines->setLineKey(QStringLiteral("bis"));
        dialog->inputLines->setFocusFirstLine();
        dialog->inputLines->setForbidCopyPaste(true);
        if (XmlToolsUi::exec(dialog.get()) != 1)
            return nullptr;
        // Date lines give the stored form yyyyMMdd.
        from = dialog->inputLines->text(QStringLiteral("von")).simplified();
        to = dialog->inputLines->text(QStringLiteral("bis")).simplified();
    }
    if (from.isEmpty() || to.isEmpty())
        return nullptr;

    QTextBrowser *view = nullptr;
    QWidget *window = ToolWindows::reportWindow(
        QStringLiteral("Rechnungsnummern der Leistungsperiode ") + shownDate(from) + QLatin1Char('-') + shownDate(to),
        &view);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Report report;
    // Passed to paragraphs() along with the report, since a report left unfilled does not show by
    // itself that the connection failed.
    bool connected = false;
    {
        PSQLiteDatabase db;
        if (connectDatabase(&db)) {
            connected = true;
            report = build(&db, from, to);
            db.close();
        }
    }
    for (const QString &paragraph : paragraphs(report, from, to, connected))
        view->append(paragraph);
    ToolWindows::showCentred(window, 700, 300);
    QApplication::restoreOverrideCursor();
    return window;
}

} // namespace NumberReportTool
