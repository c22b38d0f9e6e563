// The viewers and finance-folder imports of the bookkeeping menu.
#include "financeviewers.h"

#include "financeimport.h"
#include "financelists.h"
#include "htmlstatement.h"
#include "messagewindow.h"
#include "pdatatree.h"
#include "pdfadvice.h"
#include "plistedit.h"
#include "postfinancexml.h"
#include "programfolder.h"
#include "pxmlvalidator.h"
#include "waitcursor.h"
#include "xmlsax.h"
#include "xmltexthandlers.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// Opens the finance files in new top-level windows: as a table, as an outline or in the XML
// validator. A menu call either picks a file in postFinanceShow, which hands it to
// postFinanceShowFile, or imports the whole finance folder through viewerImport. Both ways to a
// table end in viewerTable, which gets the rows, the titles that fit them and the caption. The
// windows have no parent and delete themselves on closing, so a returned pointer holds no longer
// than its window. Reading comes before the table is built, which is why the functions can still
// return null without leaving an empty window behind.
QStringList viewerRowTitles()
{
    return Bookkeeping::columnTitles() << QStringLiteral("-") << QStringLiteral("-");
}

// The XML reader's rows need their own titles: the first ten common columns, then five lettered
// ones, 15 in all.
QStringList viewerReaderTitles()
{
    return Bookkeeping::columnTitles().mid(0, 10)
           << QStringLiteral("A") << QStringLiteral("B") << QStringLiteral("C")
           << QStringLiteral("D") << QStringLiteral("E");
}

PListEdit *viewerTable(const Bookkeeping::Rows &rows, const QStringList &titles,
                       const QString &caption)
{
    auto *list = new PListEdit(nullptr, true);
    list->setAttribute(Qt::WA_DeleteOnClose);
    fillImportList(list, rows, titles);
    list->setWindowTitle(caption);
    list->resize(1400, 800);
    list->show();
    // The list was fitted in fillImportList before it had its size and was visible; the fit is
    // repeated for the window as it now stands.
    list->adjustAllColumnWidths();
    list->adjustAllRowHeights();
    return list;
}

QWidget *viewerImport(Bookkeeping::FinanceStatements kind)
{
    WaitCursor wait;
    Bookkeeping::ImportReport report;
    const Bookkeeping::Rows rows
        = Bookkeeping::importFinanceFolder(programFolder() + QStringLiteral("finance"), kind,
                                           Bookkeeping::importSettings(veskIniPath()), &report);
    QWidget *list = viewerTable(rows, viewerRowTitles(), QString());
    // The wait cursor ends before the notice, which would otherwise be shown with the pointer
    // still marked as busy.
    wait.set(false);
    if (!report.notes.isEmpty())
        MessageWindow::notice(report.notes.join(QStringLiteral("<br>")), 0,
                              QStringLiteral("Import"));
    return list;
}

} // namespace

QWidget *postFinanceImportXml()
{
    return viewerImport(Bookkeeping::FinanceStatements::Xml);
}

QWidget *postFinanceImportHtm()
{
    return viewerImport(Bookkeeping::FinanceStatements::Html);
}

void postFinanceShow(FinanceView view)
{
    // The start values serve the two plain XML views, whose cases therefore just break. The advice
    // and statement views change the folder alone; the HTML and PDF views replace folder, caption
    // and filter.
    QString folder = QStringLiteral("finance");
    QString caption = QStringLiteral("XML-Datei wählen");
    QString filter = QStringLiteral("Dateien (*.xml)");
    switch (view) {
    case FinanceView::HtmlStatement:
        folder = QStringLiteral("finance/html");
        caption = QStringLiteral("HTM-Datei wählen");
        filter = QStringLiteral("Dateien (*.htm)");
        break;
    case FinanceView::XmlAdvice:
        folder = QStringLiteral("finance/avis");
        break;
    case FinanceView::XmlStatement:
        folder = QStringLiteral("finance/konaus");
        break;
    case FinanceView::PdfAdvice:
        folder = QStringLiteral("finance/pdf_avis");
        caption = QStringLiteral("PDF-Datei wählen");
        filter = QStringLiteral("Dateien (*.pdf;*.txt)");
        break;
    case FinanceView::XmlTree:
    case FinanceView::XmlText:
        break;
    }
    const QString path
        = QFileDialog::getOpenFileName(nullptr, caption, programFolder() + folder, filter);
    if (!path.isEmpty())
        postFinanceShowFile(view, path);
}

QWidget *postFinanceShowFile(FinanceView view, const QString &path)
{
    // This view comes before the check for a missing file because it differs there: the validator
    // window then opens empty instead of the call returning null.
    if (view == FinanceView::XmlText) {
        auto *validator = new PXmlValidator(nullptr);
        validator->setAttribute(Qt::WA_DeleteOnClose);
        // A file not whole in its encoding is refused with a message: no empty window after it.
        if (!validator->openValidate(path, QString()) && QFileInfo(path).isFile()) {
            // The window was not shown yet, so no closing would delete it.
            delete validator;
            return nullptr;
        }
        validator->resize(600, 800);
        validator->show();
        return validator;
    }
    if (!QFileInfo(path).isFile())
        return nullptr;
    WaitCursor wait;
    switch (view) {
    case FinanceView::HtmlStatement: {
        Bookkeeping::Rows rows;
        QString problem;
        // Failure has two forms: without a reason nothing opens, with a reason the table opens and
        // the caption carries it. A problem "x" gives the path followed by "(nicht lesbar: x)".
        if (!Bookkeeping::readHtmlStatement(path, Bookkeeping::HtmlLayout::SeparateLink, &rows,
                                            &problem)
            && problem.isEmpty())
            return nullptr;
        // A table that is not understood is shown empty, with the reason in the caption.
        return viewerTable(rows, viewerRowTitles(),
                           problem.isEmpty() ? QString()
                                             : path + QStringLiteral("  (nicht lesbar: ")
                                                   + problem + QLatin1Char(')'));
    }
    case FinanceView::XmlAdvice:
    case FinanceView::XmlStatement: {
        // The same reader serves both views and is told by the kind which layout to expect; rows
        // read before an error stay in the result and are shown.
        const Bookkeeping::XmlRowsResult r = Bookkeeping::readPostFinanceXml(
            path, view == FinanceView::XmlAdvice ? Bookkeeping::PostFinanceKind::Advice
                                                 : Bookkeeping::PostFinanceKind::Statement);
        QString caption = path;
        if (!r.complete)
            caption += QStringLiteral("  (unvollständig: ") + r.error + QLatin1Char(')');
        return viewerTable(r.rows, viewerReaderTitles(), caption);
    }
    case FinanceView::PdfAdvice: {
        // The text is read from the PDF in memory, no temporary file; a text file chosen instead
        // is taken as such a text.
        QString text = financePdfText(path);
        // Just a .txt name gets this second try, read in the local encoding. A PDF without
        // readable text stays empty and ends in null below.
        if (text.isEmpty() && path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                text = QString::fromLocal8Bit(file.readAll());
        }
        if (text.isEmpty())
            return nullptr;
        const Bookkeeping::PdfAdvice advice
            = Bookkeeping::pdfAdviceFromText(text, QFileInfo(path).fileName());
        return viewerTable(advice.payments, viewerRowTitles(), path);
    }
    case FinanceView::XmlTree: {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        PXmlTextHandler handler;
        handler.reset();
        // The handler gathers the outline text while the parser runs, so after an error it still
        // holds what came before, and the tree is filled from that.
        const PXmlParseResult parsed = parseXml(&file, handler, true);
        auto *tree = new PDataTree(nullptr);
        tree->setAttribute(Qt::WA_DeleteOnClose);
        tree->setWindowTitle(parsed.ok ? path : path + QStringLiteral("  (unvollständig)"));
        tree->setColumnTitles({QStringLiteral("Bezeichnung "), QStringLiteral("Text      ")});
        tree->setColumnAlignments({1, 1});
        tree->loadData(handler.text(), 0, -1, -1, false);
        tree->resize(600, 800);
        tree->openAll();
        tree->show();
        return tree;
    }
    // This view has returned above; the case keeps the switch complete over the enum.
    case FinanceView::XmlText:
        break;
    }
    return nullptr;
}
