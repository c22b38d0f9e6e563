/*
 * Reads the print presets and the slip paper choice from the program's ini file, and writes the
 * slip paper choice back. Nothing is kept between calls: each one opens the file again and so sees
 * what was saved last. A file that is missing or does not load gives default values when reading
 * and false when writing.
 */
#include "printsettings.h"

#include "pdfviewersettings.h"
#include "pinifile.h"
#include "programfolder.h"

#include <QFileInfo>

namespace PrintSettings {

// Six entries, one for each Button_1 to Button_6 read by presets().
QStringList defaultPresets()
{
    return {QStringLiteral("Orig,Kopie,EZ"),   QStringLiteral("Orig,Orig,Kopie"),
            QStringLiteral("Orig,EZ"),         QStringLiteral("Orig+,Kopie+,EZ"),
            QStringLiteral("Orig+,Kopie+"),    QStringLiteral("Orig+,Orig,EZ,Kopie")};
}

QStringList presets()
{
    const QString file = veskIniPath();
    if (!QFileInfo::exists(file))
        return defaultPresets();
    PIniFile ini(file);
    if (!ini.isLoaded())
        return defaultPresets();
    ini.setGroup(QStringLiteral("Rechnungsdruck"));
    QStringList values;
    bool any = false;
    for (int i = 1; i <= 6; ++i) {
        QString v = ini.readEntry(QStringLiteral("Button_") + QString::number(i)).simplified();
        v.remove(QLatin1Char(' '));
        // A blank button keeps its place as an empty text, so positions still match the button
        // numbers. The defaults step in only when all six are blank.
        any = any || !v.isEmpty();
        values << v;
    }
    return any ? values : defaultPresets();
}

// Separators are unified and blanks removed before the spaced slashes go in: "Orig; Kopie/EZ"
// becomes "Orig / Kopie / EZ".
QString buttonCaption(const QString &preset)
{
    QString c = preset;
    c.replace(QLatin1Char(';'), QLatin1Char(',')).replace(QLatin1Char('/'), QLatin1Char(','));
    c = c.simplified();
    c.remove(QLatin1Char(' '));
    return c.replace(QLatin1Char(','), QStringLiteral(" / "));
}

int viewerFitMode()
{
    return PdfViewerSettings::read().fitMode();
}

SlipPaper slipPaper()
{
    SlipPaper s;
    const QString file = veskIniPath();
    if (!QFileInfo::exists(file))
        return s;
    PIniFile ini(file);
    if (!ini.isLoaded())
        return s;
    ini.setGroup(QStringLiteral("ESR_Druck"));
    s.printerName = ini.readEntry(QStringLiteral("Druckername")).trimmed();
    const QString tray = ini.readEntry(QStringLiteral("Druckerfach")).trimmed();
    // An empty entry keeps the tray SlipPaper starts with, whereas text that is no number gives 0.
    if (!tray.isEmpty())
        s.tray = tray.toInt();
    // Upper or lower case does not matter; a missing entry or any other word means no.
    s.askToInsert = ini.readEntry(QStringLiteral("EinlegenMeldung")).toLower() == QLatin1String("ja");
    return s;
}

// The texts are written as given, without trimming or a number check on the tray; slipPaper()
// interprets them when reading.
bool writeSlipPaper(const QString &printerName, const QString &tray, const QString &askToInsert)
{
    PIniFile ini(veskIniPath());
    if (!ini.isLoaded())
        return false;
    ini.setGroup(QStringLiteral("ESR_Druck"));
    ini.writeEntry(QStringLiteral("Druckername"), printerName);
    ini.writeEntry(QStringLiteral("Druckerfach"), tray);
    ini.writeEntry(QStringLiteral("EinlegenMeldung"), askToInsert);
    return ini.save();
}

} // namespace PrintSettings
