// Printing of the page view, the extraction of fonts and images and the page trace.
#include "pdfview.h"

#include "iconpixmap.h"
#include "message.h"
#include "pdffiles.h"
#include "fileprint.h"
#include "printsupport.h"
#include "savename.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinter>
#include <QProgressDialog>
#include <QTimer>

#include <cstdio>

namespace P5 {

namespace {

const int kPrintDpi = 300;

// The print's progress window: application-modal, so that the viewer is neither closed nor given
// another document by the user while its pages go to the printer.
QProgressDialog *newProgress(QWidget *parent, int maximum)
{
    auto *progress = new QProgressDialog(parent);
    progress->setWindowModality(Qt::ApplicationModal);
    progress->setLabelText(QStringLiteral("Die Daten der Seiten werden zum Drucker gesandt ..."));
    progress->setCancelButtonText(QStringLiteral("Druck abbrechen"));
    progress->setWindowTitle(QStringLiteral("Drucken"));
    progress->setWindowIcon(QIcon(iconPixmap(QStringLiteral("print"), 16)));
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(0);
    progress->setRange(0, maximum);
    progress->setValue(0);
    progress->show();
    return progress;
}

void showInfo(const QString &text, int ms)
{
    auto *box = new Message(nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setButtonTexts(0);
    box->parseTags(text);
    box->show(ms);
}

} // namespace

QString PdfView::printTitle() const
{
    const QString title = window()->windowTitle().trimmed();
    return title.isEmpty() ? QStringLiteral("PDF Viewer") : title;
}

QImage PdfView::printImage(int page, const char *caller)
{
    auto task = std::make_shared<PdfDocumentTask>();
    const int rotation = m_rotation;
    task->work = [rotation, page, caller](PdfDocState &d, PdfDocumentTask &t) {
        t.image = drawForPrinter(d, rotation, page, caller, &t.stop);
    };
    if (!runDocumentTask(task, QStringLiteral("Die Seite wird für den Drucker gezeichnet ...")))
        return QImage();
    return task->image;
}

QImage PdfView::drawForPrinter(PdfDocState &doc, int rotation, int page, const char *caller,
                               PdfDrawStop *stop)
{
    QString error;
    // 300 dpi for a page up to A4; a larger page is scaled onto the A4 sheet anyway, so it is
    // rendered at the resolution that gives the pixels of A4 at 300 dpi, not gigabytes more.
    double dpi = kPrintDpi;
    const QSizeF points = doc.pageSize(page);
    const double longest = qMax(points.width(), points.height());
    if (longest > 842)
        dpi = qMax(1.0, kPrintDpi * 842 / longest);
    const QImage image
        = doc.renderPagePart(page, dpi, rotation, QRect(0, 0, INT_MAX, INT_MAX), &error, stop);
    if (image.isNull() && !error.isEmpty()) {
        if (error == QLatin1String("load"))
            qDebug().noquote() << QStringLiteral("PdfView::%1: Cannot load page: ").arg(QLatin1String(caller)) << page;
        else
            qDebug().noquote() << "Cannot draw page: " << page;
    }
    return image;
}

bool PdfView::printPages(QPrinter &printer, int first, int last, bool jobPerPage, bool seamJobs)
{
    // A file (the PDF to save, the dialog's "print to file") is replaced only when it is whole.
    Platform::FilePrint file(printer);
    const char *caller = jobPerPage ? "print" : "printWithDialog";
    // The pages are drawn on the render thread while the window's events run: the print holds
    // its own document and rotation, and ends at once when the view is closed or deleted (the
    // progress window, its child, goes with it); nothing of the view is touched after that.
    // "Druck abbrechen" stops a page also while it is drawn.
    if (!m_source)
        return false;
    const std::shared_ptr<PdfPageDocument> doc = renderDocument();
    Platform::RenderThread *const thread = renderThread();
    const int rotation = m_rotation;
    const QPointer<PdfView> self(this);
    QPointer<QProgressDialog> progress = newProgress(this, last - first + 1);
    QPainter painter;
    bool started = false;
    const auto stop = [&] {
        printer.abort();
        if (painter.isActive())
            painter.end();
        return false;
    };
    const auto eventsRun = [&] {
        QApplication::processEvents();
        return self && progress && !progress->wasCanceled();
    };
    if (!eventsRun())
        return stop();
    for (int page = first; page <= last; ++page) {
        progress->setValue(progress->value() + 1);
        progress->setLabelText(QStringLiteral("Die Daten der ") + QString::number(page)
                               + QStringLiteral(". Seite werden zum Drucker gesandt ..."));
        if (!eventsRun())
            return stop();
        auto task = std::make_shared<PdfDocumentTask>();
        task->document = doc;
        task->work = [rotation, page, caller](PdfDocState &d, PdfDocumentTask &t) {
            t.image = drawForPrinter(d, rotation, page, caller, &t.stop);
        };
        thread->post(task);
        while (!task->finished.tryAcquire(1, 20)) {
            if (!eventsRun()) {
                task->stopNow();
                return stop();
            }
        }
        const QImage image = task->opened ? task->image : QImage();
        task.reset();
        if (!image.isNull()) {
            // Each page in the orientation of its own image, set before its page starts.
            printer.setPageOrientation(image.width() > image.height() ? QPageLayout::Landscape
                                                                      : QPageLayout::Portrait);
            if (jobPerPage || !started) {
                if (seamJobs)
                    Platform::PrintSupport::instance().prepare(printer);
                if (!painter.begin(&printer))
                    break;
                painter.setRenderHint(QPainter::Antialiasing);
                started = true;
            } else {
                printer.newPage();
            }
            QRect target(0, 0, printer.width(), printer.height());
            if (!jobPerPage) {
                const QMargins m = printer.pageLayout().marginsPixels(printer.resolution());
                target = QRect(m.left(), m.top(), printer.width() - m.left() - m.right(),
                               printer.height() - m.top() - m.bottom());
            }
            painter.drawImage(target, image);
            const bool goesOn = eventsRun();
            if (jobPerPage && painter.isActive())
                painter.end();
            if (!goesOn)
                return stop();
        }
    }
    progress->setValue(progress->maximum());
    QApplication::processEvents();
    if (!self)
        return stop();
    if (progress)
        QTimer::singleShot(1500, progress.data(), &QObject::deleteLater);
    if (painter.isActive())
        painter.end();
    QString error;
    if (!file.finish(&error)) {
        showInfo(QStringLiteral("<critic><title:Fehler>") + error.toHtmlEscaped(), 10000);
        return false;
    }
    return true;
}

void PdfView::printWithDialog()
{
    if (m_visiblePages.isEmpty())
        return;
    Platform::PrintSupport &support = Platform::PrintSupport::instance();
    QPrinter printer(QPrinter::HighResolution);
    support.selectPrinter(printer, QString());
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setColorMode(QPrinter::Color);
    printer.setDocName(printTitle());

    // A hidden anchor centred over the view, so that the dialog opens there; it goes after the
    // dialog, its child.
    QWidget anchor(nullptr, Qt::FramelessWindowHint);
    anchor.resize(640, 480);
    anchor.move(mapToGlobal(rect().center()) - QPoint(320, 240));
    // The dialogs run the window's events: the view may be gone when they return.
    const QPointer<PdfView> self(this);
    bool accepted = false;
    {
        QPrintDialog dialog(&printer, &anchor);
        dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCollateCopies
                          | QAbstractPrintDialog::PrintCurrentPage | QAbstractPrintDialog::PrintToFile
                          | QAbstractPrintDialog::PrintShowPageSize);
        dialog.setMinMax(1, pageCount());
        dialog.setFromTo(1, pageCount());
        accepted = support.execDialog(dialog);
    }
    if (!accepted || !self)
        return;
    qDebug() << "printer pageSize sizePoints: " << printer.pageLayout().pageSize().sizePoints();
    qDebug() << "printer pageSize size Millimeter: " << printer.pageLayout().pageSize().size(QPageSize::Millimeter);

    int first = 1;
    int last = pageCount();
    switch (printer.printRange()) {
    case QPrinter::AllPages:
        break;
    case QPrinter::CurrentPage:
        first = last = m_currentPage;
        break;
    case QPrinter::PageRange:
        first = qMax(1, printer.fromPage());
        last = qMin(pageCount(), printer.toPage());
        break;
    default:
        return;
    }
    if (last < first || first < 1)
        return;

    // Printing to a file: the dialog hands over a PDF writer with a file name.
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
    if (toFile) {
        const QString typed = QFileDialog::getSaveFileName(this, QStringLiteral("Als PDF-Datei speichern"),
                                                           QDir::toNativeSeparators(desktopStartFolder()),
                                                           QStringLiteral("PDF-Dateien (*.pdf *.PDF)"));
        const QString name = nameWithSuffix(typed, QStringLiteral(".pdf"), Qt::CaseInsensitive);
        if (name.isEmpty() || !self)
            return;
        // The dialog asked about the name as typed; ".pdf" may point at another existing file.
        if (!mayReplaceAppendedName(this, typed, name, QStringLiteral("Als PDF-Datei speichern")) || !self)
            return;
        // The user's own file, not a job of the printing seam; printPages puts the PDF in place.
        Platform::FilePrint::setPdfTarget(printer, name);
        (void)printPages(printer, first, last, false, false);
        return;
    }
    (void)printPages(printer, first, last, false, true);
}

void PdfView::print()
{
    if (m_visiblePages.isEmpty())
        return;
    QPrinter printer(QPrinter::HighResolution);
    Platform::PrintSupport::instance().selectPrinter(printer, QString());
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setColorMode(QPrinter::Color);
    printer.setDocName(printTitle());
    printPages(printer, 1, pageCount(), true, true);
}

void PdfView::printCurrentPage()
{
    qDebug() << "printCurrentPage";
    if (m_visiblePages.isEmpty() || m_currentPage < 1)
        return;
    // The page last reported by the view, on the default printer without a dialog, as one job.
    QPrinter printer(QPrinter::HighResolution);
    Platform::PrintSupport::instance().selectPrinter(printer, QString());
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setColorMode(QPrinter::Color);
    printer.setDocName(printTitle());
    printPages(printer, m_currentPage, m_currentPage, false, true);
}

// --- extraction -------------------------------------------------------------------------------

QString PdfView::chooseFolder(const QString &caption)
{
    if (!m_doc->isOpen())
        return QString();
    const QString chosen = QFileDialog::getExistingDirectory(
        this, caption, desktopStartFolder(), QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (chosen.isNull() || !QFileInfo(chosen).isDir())
        return QString();
    return withoutTrailingSeparator(chosen);
}

namespace {

// What an extraction wrote: all of what the document holds, part of it, or nothing.
QString extractionReport(int found, int written, const QString &folder, const QString &one,
                         const QString &plural, const QString &none)
{
    const QString where = QStringLiteral(":<br>") + folder.toHtmlEscaped();
    if (found == 0)
        return QStringLiteral("<info>") + none;
    if (written == found)
        return QStringLiteral("<info>Die ") + plural + QStringLiteral(" sind extrahiert worden in") + where;
    if (found == 1)
        return QStringLiteral("<warn>") + one + QStringLiteral(" konnte nicht in den Ordner geschrieben werden")
               + where;
    if (written == 0)
        return QStringLiteral("<warn>Keine der %1 %2 konnte in den Ordner geschrieben werden").arg(found).arg(plural)
               + where;
    return QStringLiteral("<warn>Von %1 %2 konnten nur %3 in den Ordner geschrieben werden")
               .arg(found)
               .arg(plural)
               .arg(written)
           + where;
}

} // namespace

void PdfView::extractFonts()
{
    extract(tr("Ordner für Schriftarten wählen"), QStringLiteral("Die Schriftarten werden geschrieben …"),
            &PdfDocState::extractFonts, QStringLiteral("Die Schriftart"), QStringLiteral("Schriftarten"),
            QStringLiteral("Das Dokument enthält keine eingebetteten Schriftarten; es wurde nichts "
                           "geschrieben."));
}

void PdfView::extractImages()
{
    extract(tr("Ordner für Bilder wählen"), QStringLiteral("Die Bilder werden geschrieben …"),
            &PdfDocState::extractImages, QStringLiteral("Das Bild"), QStringLiteral("Bilder"),
            QStringLiteral("Das Dokument enthält keine Bilder; es wurde nichts geschrieben."));
}

void PdfView::extract(const QString &caption, const QString &label, Extraction extraction,
                      const QString &one, const QString &plural, const QString &none)
{
    const QString folder = chooseFolder(caption);
    if (folder.isEmpty())
        return;
    auto task = std::make_shared<PdfDocumentTask>();
    task->work = [folder, extraction](PdfDocState &doc, PdfDocumentTask &t) {
        t.written = (doc.*extraction)(folder, &t.found, &t.cancel);
    };
    if (!runDocumentTask(task, label))
        return;
    showInfo(extractionReport(task->found, task->written.size(), folder, one, plural, none), 10000);
}

void PdfView::debugNodes(int page)
{
    const QByteArray trace = m_doc->trace(page);
    if (trace.isEmpty())
        return;
    fwrite(trace.constData(), 1, size_t(trace.size()), stdout);
    fflush(stdout);
}

} // namespace P5
