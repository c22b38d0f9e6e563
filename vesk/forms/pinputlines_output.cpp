// PInputLines: output of a form — printing page by page, the HTML table for Word and Excel, the
// PDF in the viewer, and the tab-separated text files.
#include "pinputlines.h"
#include "atomicwriter.h"
#include "savefile.h"

#include "basetext.h"
#include "dialoginput.h"
#include "fileprint.h"
#include "formpdf.h"
#include "listboxes.h"
#include "messagesink.h"
#include "officelauncher.h"
#include "platformnames.h"
#include "ppdfview.h"
#include "ppdfviewer.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextCodec>
#include <QTextDocument>

namespace {

// The hook lives in a static local, built on first use and handed out by reference, so
// execPrintDialog and setPrintDialogHook work on the same object.
PInputLines::PrintDialogHook &printDialogHook()
{
    static PInputLines::PrintDialogHook hook;
    return hook;
}

// Returns true when printing may go on. An installed hook takes the place of the dialog and gets
// the printer to set up, so printing can run without a user at the screen.
bool execPrintDialog(QPrinter &printer, QWidget *parent)
{
    if (printDialogHook())
        return printDialogHook()(printer);
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

// Row height of the PDF in points: the line spacing of Helvetica 10 on the screen in pixels.
double pdfRowHeight()
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSize(10);
    // The pixel count is used as points without conversion, so the row height of the PDF follows
    // the font metrics of the screen.
    return QFontMetrics(font).lineSpacing();
}

} // namespace

// The reference is writable on purpose: toOffice stores the program it finds through it, and the
// forms of one process share the value.
QString &PInputLines::wordPath()
{
    static QString path;
    return path;
}

QString &PInputLines::excelPath()
{
    static QString path;
    return path;
}

// Hands back the hook that was set before, so a caller can put it back afterwards. An empty hook
// brings the real print dialog back.
PInputLines::PrintDialogHook PInputLines::setPrintDialogHook(PrintDialogHook hook)
{
    PrintDialogHook previous = printDialogHook();
    printDialogHook() = std::move(hook);
    return previous;
}

// The range is checked before the data is asked, so an index such as -1 for a missing line gives
// false.
bool PInputLines::isDateLine(int index) const
{
    return index >= 0 && index < m_data.lineCount() && m_data.isDate(index);
}

// The common source of the printout, the HTML table and the PDF. Values are trimmed, and dates are
// turned into their display form here, so the three outputs agree.
QList<FormOutputLine> PInputLines::outputLines() const
{
    QList<FormOutputLine> lines;
    for (int i = 0; i < m_data.lineCount(); ++i) {
        QString value = text(i).trimmed();
        if (isDateLine(i))
            value = dateToDisplay(value);
        lines.append({m_data.groupOfLine(i).trimmed(), m_data.labelText(i).trimmed(), value});
    }
    return lines;
}

QString PInputLines::htmlTable(const QString &title) const
{
    return FormOutput::htmlTable(title, outputLines());
}

QByteArray PInputLines::pdfDocument(const QString &title, int *pages) const
{
    return FormPdf::write(outputLines(), title, pdfRowHeight(), pages);
}

// Printing ---------------------------------------------------------------------------------------

void PInputLines::print()
{
    // The print title is a template: its keys are filled in first. printWithCaption passes the
    // window title as it stands.
    printLines(expandKeys(m_printTitle));
}

void PInputLines::printWithCaption()
{
    printLines(window()->windowTitle());
}

void PInputLines::printLines(const QString &titleText)
{
    QPrinter printer(QPrinter::HighResolution);
    // With the full page, coordinates start at the edge of the paper, so the margins have to be
    // worked out by hand below.
    printer.setFullPage(true);
    const QString stripped = titleText.trimmed();
    printer.setDocName((stripped.isEmpty() ? QStringLiteral("Eingabeliste") : stripped)
                       + QStringLiteral(" -> nächste Seite"));

    // The settings are asked with a small form of the same class. Its lines are read back by the
    // keys "Title", "Inhalt" and "Leere", which must match those given here.
    dialogInput settings(nullptr, nullptr);
    settings.setWindowTitle(QStringLiteral("Drucken: ") + titleText);
    PInputLines *form = settings.inputLines;
    form->addTitle(QStringLiteral("Einstellungen"));
    form->addLine(LineText, QStringLiteral("Überschrift"), titleText, -1, QStringLiteral("Title"),
                  false, 0);
    form->addLine(LineChoice, QStringLiteral("Eingabefelder"),
                  QStringList{QStringLiteral("mit Inhalt drucken"), QStringLiteral("ohne Inhalt drucken")},
                  0, -1, QStringLiteral("Inhalt"), false, 0);
    form->addLine(LineChoice, QStringLiteral("Leere Eingabefelder"),
                  QStringList{QStringLiteral("drucken"), QStringLiteral("nicht drucken")}, 0, -1,
                  QStringLiteral("Leere"), false, 0);
    const int width = qMax(400, settings.fontMetrics().horizontalAdvance(
                                    titleText + QStringLiteral("Leere Eingabefelder")) + 100);
    settings.resize(width, 8 * form->rowHeight());
    if (settings.exec() != QDialog::Accepted)
        return;

    // From here on the title is the one the user may have edited; the document name was set from
    // the original.
    const QString title = form->text(QStringLiteral("Title"));
    // Entry 0 is the preset "mit Inhalt drucken", so anything else means without content. The next
    // choice is read the same way.
    const bool withoutContent = form->comboIndex(form->data().lineOfKey(QStringLiteral("Inhalt"))) != 0;
    const bool skipEmpty = form->comboIndex(form->data().lineOfKey(QStringLiteral("Leere"))) != 0;
    // Blank fields and left-out empty fields together end the printing without a message, before
    // the printer is asked for.
    if (withoutContent && skipEmpty)
        return;

    if (!execPrintDialog(printer, this))
        return;

    // The resolution is read after the dialog, because the user may have chosen another printer or
    // paper there.
    const int dpi = printer.logicalDpiY();
    // Millimetres to device units, rounded down: 20 mm at 600 dpi are 600 * 20 / 25.4 = 472 units,
    // and the 10 mm of the right margin are 236.
    const int margin = int(dpi * 20 / 25.4);
    const int smallMargin = int(dpi * 10 / 25.4);
    const int pageWidth = printer.width();
    const int pageHeight = printer.height();
    const int perPage = FormOutput::rowsPerPage(pageHeight, dpi, !title.isEmpty());
    if (perPage <= 0)
        return;

    QList<FormPrintRow> rows = FormOutput::printRows(outputLines(), withoutContent, skipEmpty);
    // A lone heading has no field under it and is not worth a page.
    if (rows.isEmpty() || (rows.size() == 1 && rows.first().kind == FormPrintRow::Heading))
        return;
    const int pages = FormOutput::paginate(rows, perPage);

    QFont font = this->font();
    font.setFamily(QStringLiteral("Arial"));
    font.setPointSize(10);
    // Every page is a print job of its own on a printer. Printed into a file, jobs after the
    // first would replace the pages before them, so a file gets all pages in one job.
    const bool oneJob = !printer.outputFileName().isEmpty();
    // That file is replaced only by a whole PDF.
    Platform::FilePrint file(printer);
    // Declared after the file guard, so on an early return the painter is destroyed first and is
    // done with the printer before the guard goes.
    QPainter painter;
    for (int page = 1; page <= pages; ++page) {
        // Separate jobs begin the painter anew for each page; a single job begins once and asks
        // for a new page from the second on.
        if (page == 1 || !oneJob) {
            if (!painter.begin(&printer))
                return;
        } else if (!printer.newPage()) {
            break;
        }
        // A QRect made of two points includes both corners, hence the -1 on the right and at the
        // bottom. Its width then equals the text width set below.
        const QRect clip(QPoint(margin, margin),
                         QPoint(pageWidth - smallMargin - 1, pageHeight - margin - 1));
        QTextDocument document;
        // The layout needs the printer as its device before the text is set, or the fonts would be
        // measured at screen resolution.
        document.documentLayout()->setPaintDevice(&printer);
        document.setDefaultFont(font);
        // With 40 rows to a page, page 2 passes 40 and 80 as its row bounds.
        document.setHtml(FormOutput::pageHtml(title, rows, (page - 1) * perPage, page * perPage));
        document.setTextWidth(pageWidth - smallMargin - margin);
        // Clip and shifted origin hold for the table alone. The page number is drawn after the
        // restore, in page coordinates and below the clipped area.
        painter.save();
        painter.setClipRect(clip);
        painter.translate(margin, margin);
        document.drawContents(&painter, QRectF(0, 0, clip.width(), clip.height()));
        painter.restore();

        painter.setFont(font);
        const QFontMetrics metrics(font, &printer);
        const QString number = QStringLiteral("Seite ") + QString::number(page)
                               + QStringLiteral(" von ") + QString::number(pages);
        const int right = pageWidth - smallMargin - 1;
        // Right-aligned by subtracting the text width. The baseline lies one ascent and 5 units
        // under the table area, inside the bottom margin.
        painter.drawText(right - metrics.horizontalAdvance(number),
                         pageHeight - margin - 1 + metrics.ascent() + 5, number);
        if (!oneJob)
            painter.end();
    }
    // The single job is still open here. It must end before finish(), since ending the painter is
    // what completes the PDF.
    if (painter.isActive())
        painter.end();
    QString error;
    if (!file.finish(&error))
        Messages::show(error, 8000, QStringLiteral("Fehler"));
}

// Word and Excel ---------------------------------------------------------------------------------

void PInputLines::toWord()
{
    toOffice(false);
}

void PInputLines::toExcel()
{
    toOffice(true);
}

bool PInputLines::toOffice(bool excel)
{
    Platform::OfficeLauncher &launcher = Platform::OfficeLauncher::instance();
    // A reference, not a copy: the candidate chosen below stays stored for the next export.
    QString &path = excel ? excelPath() : wordPath();
    if (path.trimmed().isEmpty() || !launcher.exists(path)) {
        const QStringList candidates = excel ? Platform::OfficeLauncher::excelCandidates()
                                             : Platform::OfficeLauncher::wordCandidates();
        // Stops at the first candidate that exists. If none does, the path is left at the last one
        // tried, and the message below shows that path.
        for (const QString &candidate : candidates) {
            path = candidate;
            if (launcher.exists(candidate))
                break;
        }
    }
    const QString name = excel ? QStringLiteral("Excel") : QStringLiteral("Word");
    if (!launcher.exists(path)) {
        QStringList message{name + QStringLiteral(" konnte nicht gefunden werden."),
                            QStringLiteral("Der Pfad ist nicht korrekt oder es ist nicht installiert.")};
        if (!excel)
            message << QStringLiteral("Bitte den Pfad unter 'Einstellungen' setzen.");
        message << QStringLiteral("Pfad: ") + path;
        ListBoxes::ask({this, ListBoxes::Critical, QStringLiteral("Fehler:"),
                        message.join(QLatin1Char('\n')), {QStringLiteral("OK")}});
        return false;
    }

    QString fileName = QStringLiteral("temp000_.doc");
    // A path with "office1" in it, such as one through a folder "Office16", gets the .htm name and
    // others .xls. The content is the same HTML table.
    if (excel)
        fileName = path.toLower().contains(QLatin1String("office1")) ? QStringLiteral("temp000_.htm")
                                                                     : QStringLiteral("temp000_.xls");
    m_printTitle = m_printTitle.trimmed();
    // A file that cannot be written is not opened: the one left from the last export may show
    // another patient.
    // Patient data: readable by the owner only, as the database is.
    const QByteArray page = htmlAsciiBytes(htmlTable(expandKeys(m_printTitle)));
    if (!writeSecretFile(fileName, page)) {
        ListBoxes::ask({this, ListBoxes::Critical, name + QLatin1Char(':'),
                        QStringLiteral("Die Datei ") + QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath())
                            + QStringLiteral(" konnte nicht geschrieben werden.\n") + name
                            + QStringLiteral(" wird nicht geöffnet."),
                        {QStringLiteral("OK")}});
        return false;
    }
    if (!launcher.start(path, fileName)) {
        ListBoxes::ask({this, ListBoxes::Critical, name + QLatin1Char(':'),
                        name + QStringLiteral(" konnte nicht gestartet werden."),
                        {QStringLiteral("OK")}});
        // The program did not start, so the exported data is not left lying in the working
        // directory.
        QFile::remove(fileName);
        return false;
    }
    return true;
}

// PDF --------------------------------------------------------------------------------------------

void PInputLines::generatePDF()
{
    // Both ways out below must take this cursor back, as override cursors are stacked.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_printTitle = m_printTitle.trimmed();
    const QString title = expandKeys(m_printTitle).trimmed();
    const QByteArray pdf = pdfDocument(title);

    auto *viewer = new PPdfViewer(nullptr, "PDF Viewer");
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    // The view reads the bytes in place: the viewer keeps them as long as it lives.
    viewer->setProperty("pdfData", pdf);
    // QByteArray shares its buffer, so the pointer passed on below stays valid through the
    // property after this local copy is gone.
    const QByteArray kept = viewer->property("pdfData").toByteArray();
    viewer->resize(580, 842);
    viewer->show();
    viewer->setColor();
    viewer->view->setPdfData(kept.constData(), uint(kept.size()), PPdfView::FitWidthHeight,
                             QString(), QString());
    // The opening runs the window's events: the viewer, on screen, may be closed meanwhile.
    if (!viewer->view->loadData()) {
        // The viewer may already be deleted at this point, so it is not touched again.
        QApplication::restoreOverrideCursor();
        return;
    }
    viewer->view->updateView();
    viewer->setWindowTitle(QStringLiteral(" ") + title);
    QApplication::restoreOverrideCursor();
}

// Text files -------------------------------------------------------------------------------------

bool PInputLines::writeToFile(int first, int last, const QString &fileName, QString *error) const
{
    // A negative bound, as a failed line lookup gives, writes nothing and leaves an existing file
    // alone.
    if (first < 0 || last < 0) {
        if (error)
            *error = QStringLiteral("Keine Zeilen für die Datei %1.").arg(fileName);
        return false;
    }
    // The bounds may come in either order; the end is then cut to the last line of the form.
    if (first > last)
        qSwap(first, last);
    last = qMin(last, m_data.lineCount() - 1);
    QString record = QString::number(first) + QLatin1Char('\t') + QString::number(last)
                     + QLatin1Char('\t');
    for (int i = first; i <= last; ++i)
        record += text(i) + QLatin1Char('\t');
    return Platform::writeFileAtomically(fileName, Platform::ansiCodec()->fromUnicode(record), error);
}

bool PInputLines::readFromFile(const QString &fileName, bool alsoReadOnly)
{
    QFile file(fileName);
    QString content;
    if (file.open(QIODevice::ReadOnly))
        content = Platform::ansiCodec()->toUnicode(file.readAll());
    // A file that cannot be opened and an empty one are treated alike: the lines stay as they are
    // and the result is false.
    if (content.isEmpty()) {
        qDebug().noquote() << QStringLiteral("Nothing to load from file: ") + fileName;
        return false;
    }
    setTextsFromString(content, alsoReadOnly);
    return true;
}
