// Viewer window of invoice previews and reminders.
#include "invoiceviewer.h"

#include "invoicewriter.h"
#include "ppdfview.h"
#include "ppdfviewer.h"
#include "showpdfinviewer.h"

PPdfViewer *showInvoiceInViewer(const QByteArray &pdf, const QString &caption)
{
    auto *viewer = new PPdfViewer(nullptr, "PDF Viewer",
                                  Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                      | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint
                                      | Qt::WindowStaysOnTopHint);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    showPdfInViewer(viewer, pdf.constData(), uint(pdf.size()));
    // The opening runs the window's events: whatever closes the viewer meanwhile ends here.
    if (!viewer->pdfView()->loadData())
        return nullptr;
    viewer->pdfView()->updateView();
    viewer->setWindowTitle(caption);
    viewer->show();
    return viewer;
}

void installInvoiceViewer()
{
    setInvoiceViewerSink([](const QByteArray &pdf, const QString &caption) {
        showInvoiceInViewer(pdf, caption);
    });
}
