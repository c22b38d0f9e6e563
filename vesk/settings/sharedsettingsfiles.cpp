// The shared settings files read again when another workstation saved them.
#include "sharedsettingsfiles.h"

#include "mainsettings.h"
#include "practiceglobals.h"
#include "settingsfiles.h"

#include <QByteArray>
#include <QFile>
#include <QHash>

namespace MainSettings {

namespace {

struct SharedFile
{
    const char *name;
    void (*read)();
};

const SharedFile kFiles[] = {{"rwerte", &readBillingValues},
                             {"pmargins", &readSlipLayout},
                             {"pkonto", &readBankAccount}};

QHash<QString, QByteArray> &lastRead()
{
    static QHash<QString, QByteArray> bytes;
    return bytes;
}

// The file's bytes; a missing or unreadable file reads as a null array (never equal to a file).
QByteArray bytesOf(const QString &name)
{
    QFile file(SettingsFiles::inFolder(name));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray bytes = file.readAll();
    if (bytes.isNull())
        bytes = QByteArray("");
    return bytes;
}

} // namespace

void watchSharedFiles()
{
    for (const SharedFile &f : kFiles)
        lastRead().insert(QLatin1String(f.name), bytesOf(QLatin1String(f.name)));
    settingsRefresh = &refreshChangedSharedFiles;
}

void refreshChangedSharedFiles()
{
    for (const SharedFile &f : kFiles) {
        const QString name = QLatin1String(f.name);
        const QByteArray now = bytesOf(name);
        auto it = lastRead().find(name);
        if (it != lastRead().end() && it.value() == now && it.value().isNull() == now.isNull())
            continue;
        lastRead().insert(name, now);
        // A file another workstation removed keeps the values in use (its reader would put the
        // defaults in place of the practice's values).
        if (now.isNull())
            continue;
        f.read();
    }
}

} // namespace MainSettings
