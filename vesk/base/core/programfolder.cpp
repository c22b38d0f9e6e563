// The program folder and the program-type switches of vesk.ini.
#include "programfolder.h"

#include "pinifile.h"

#include <QDebug>
#include <QFileInfo>

// Keeps the program folder in one string shared by the whole process and answers the [VESK_TYPE]
// switches from the settings file in it. setProgramFolder() has to run first: until then
// veskIniPath() is the bare relative name "vesk.ini". Path and switch are worked out anew at each
// call, so a changed folder or file counts from the next query on.
QString &programFolder()
{
    static QString folder;
    return folder;
}

QString veskIniPath()
{
    return programFolder() + QStringLiteral("vesk.ini");
}

void setProgramFolder(const QString &folder)
{
    QString f = folder;
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An empty folder stays empty: a lone "/" would turn the names built on it into paths from the
    // root.
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    programFolder() = f;
}

QString getVESK_Type(const QString &key)
{
    static const char *const offKeys[] = {"TAGESKLINIK", "ERGOTHERAPIE", "BUTTONSWORKSPACE",
                                          "VESK_FUTURE", "VESK_FINANCE"};
    QString defaultValue;
    if (key == QLatin1String("VESK_DEFAULT")) {
        defaultValue = QStringLiteral("ON");
    } else {
        bool known = false;
        for (const char *k : offKeys)
            known = known || key == QLatin1String(k);
        if (!known) {
            const QString dashes(47, QLatin1Char('-'));
            qDebug().noquote() << dashes;
            qDebug().noquote() << "FALSCHE ABFRAGE bei: getVESK_Type(QString type)";
            qDebug().noquote() << dashes;
            return QString();
        }
        defaultValue = QStringLiteral("OFF");
    }

    // PIniFile would create a missing file; reading a switch must not write anything.
    QString value = defaultValue;
    const QString file = veskIniPath();
    if (QFileInfo(file).isFile()) {
        PIniFile ini(file);
        if (ini.isLoaded()) {
            // Needed before the read: with no group selected readEntry() gives the default for
            // every key.
            ini.setGroup(QStringLiteral("VESK_TYPE"));
            value = ini.readEntry(key, defaultValue);
        }
    }
    return value == QLatin1String("ON") ? key : QString();
}
