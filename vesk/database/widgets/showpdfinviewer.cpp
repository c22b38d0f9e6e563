// Placement of the PDF viewer window.
#include "showpdfinviewer.h"

#include "pinifile.h"
#include "ppdfview.h"
#include "ppdfviewer.h"
#include "programfolder.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

bool isAutomatic(const QString &value)
{
    const QString v = value.toLower();
    return v == QLatin1String("on") || v == QLatin1String("ein") || v == QLatin1String("yes")
           || v == QLatin1String("1");
}

// A stored coordinate; the default when the text is no number (or, for sizes, not positive),
// so a damaged entry cannot make the window vanish.
int number(const QString &text, int defaultValue, bool mustBePositive)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || (mustBePositive && n <= 0))
        return defaultValue;
    return n;
}

void placeAutomatically(PPdfViewer *viewer)
{
    QSize size(580, 842);
    QRect screen(0, 0, 580, 842);
    if (const QScreen *s = QGuiApplication::primaryScreen())
        screen = s->availableGeometry();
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
    PIniFile ini(programFolder() + QStringLiteral("vesk.ini"));
    bool automatic = true;
    int fit = PPdfView::FitWidth;
    if (ini.isLoaded()) {
        ini.setGroup(QStringLiteral("PDF-Viewer"));
        automatic = isAutomatic(ini.readEntry(QStringLiteral("Auto"), QStringLiteral("On")));
        if (!automatic) {
            const int x = number(ini.readEntry(QStringLiteral("x-pos")), 5, false);
            const int y = number(ini.readEntry(QStringLiteral("y-pos")), 30, false);
            const int w = number(ini.readEntry(QStringLiteral("width")), 580, true);
            const int h = number(ini.readEntry(QStringLiteral("height")), 842, true);
            viewer->resize(w, h);
            viewer->move(x, y);
            if (ini.readEntry(QStringLiteral("view"), QStringLiteral("FitH"))
                == QLatin1String("FitHV"))
                fit = PPdfView::FitWidthHeight;
        }
    }
    if (automatic)
        placeAutomatically(viewer);
    viewer->pdfView()->setPdfData(bytes, len, fit);
}
