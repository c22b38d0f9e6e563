// Placement of the PDF viewer window.
#include "showpdfinviewer.h"

#include "pdfviewersettings.h"
#include "ppdfview.h"
#include "ppdfviewer.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// Places the viewer window first and then hands it the document with the fit mode. The settings
// are read again on each call; in automatic mode the stored position and size are ignored and the
// window is centred on the primary screen.
void placeAutomatically(PPdfViewer *viewer)
{
    QSize size(580, 842);
    QRect screen(0, 0, 580, 842);
    if (const QScreen *s = QGuiApplication::primaryScreen())
        screen = s->availableGeometry();
    // With 800 usable pixels of height the window becomes 580 x 800; the width is not reduced.
    size.setHeight(qMin(size.height(), screen.height()));
    QRect r(QPoint(), size);
    r.moveCenter(screen.center());
    viewer->resize(size);
    viewer->move(r.topLeft());
}

} // namespace

void showPdfInViewer(PPdfViewer *viewer, const char *bytes, uint len)
{
    if (!viewer)
        return;
    const PdfViewerSettings settings = PdfViewerSettings::read();
    if (settings.automatic) {
        placeAutomatically(viewer);
    } else {
        viewer->resize(settings.width, settings.height);
        viewer->move(settings.x, settings.y);
    }
    viewer->pdfView()->setPdfData(bytes, len, settings.fitMode());
}
