#include "pdfviewersettings.h"

#include "pinifile.h"
#include "programfolder.h"

namespace {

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

} // namespace

PdfViewerSettings PdfViewerSettings::read()
{
    PdfViewerSettings s;
    PIniFile ini(veskIniPath());
    if (!ini.isLoaded())
        return s;
    ini.setGroup(QStringLiteral("PDF-Viewer"));
    const QString autoValue = ini.readEntry(QStringLiteral("Auto"), QStringLiteral("On")).toLower();
    s.automatic = autoValue == QLatin1String("on") || autoValue == QLatin1String("ein")
                  || autoValue == QLatin1String("yes") || autoValue == QLatin1String("1");
    if (s.automatic)
        return s;
    s.x = number(ini.readEntry(QStringLiteral("x-pos")), s.x, false);
    s.y = number(ini.readEntry(QStringLiteral("y-pos")), s.y, false);
    s.width = number(ini.readEntry(QStringLiteral("width")), s.width, true);
    s.height = number(ini.readEntry(QStringLiteral("height")), s.height, true);
    s.wholePage = ini.readEntry(QStringLiteral("view"), QStringLiteral("FitH")) == QLatin1String("FitHV");
    return s;
}
