// The connection file db_con and the driver names of the connection dialog.
#include "connectionfile.h"

#include "cryptfile.h"
#include "mainsettings.h"
#include "passwordchange.h"
#include "practiceglobals.h"
#include "savefile.h"
#include "settingsfiles.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <iterator>

namespace {

struct ConnectionDriverName
{
    const char *display;
    const char *stored;
};

const ConnectionDriverName kConnectionDrivers[] = {
    {"SQLite", "SQLite"}, {"Firebird", "QIBASE"}, {"ODBC", "QODBC3"}, {"PostgresSQL", "QPSQL7"},
    {"MySQL", "QMYSQL3"}, {"Oracle", "QOCI8"},    {"TDS", "QTDS7"},
};

} // namespace

namespace ConnectionFile {

QStringList driverChoices(bool defaultType)
{
    QStringList names;
    for (const ConnectionDriverName &d : kConnectionDrivers) {
        names << QString::fromLatin1(d.display);
        if (defaultType)
            break;
    }
    return names;
}

int driverChoiceIndex(const QString &storedName, bool defaultType)
{
    if (defaultType)
        return 0;
    for (int i = 0; i < int(std::size(kConnectionDrivers)); ++i) {
        if (storedName == QLatin1String(kConnectionDrivers[i].stored))
            return i;
    }
    return 0;
}

QString storedDriverName(const QString &displayName, bool defaultType)
{
    const QString name = displayName.trimmed();
    for (int i = 1; i < int(std::size(kConnectionDrivers)); ++i) {
        if (name != QLatin1String(kConnectionDrivers[i].display))
            continue;
        // The last three were never mapped for the ordinary program type.
        if (defaultType && i > 3)
            return name;
        return QString::fromLatin1(kConnectionDrivers[i].stored);
    }
    return name;
}

bool write()
{
    const QString path = SettingsFiles::inFolder(QStringLiteral("db_con"));
    const QString text = MainSettings::connectionFileText();
    if (!mayReplaceFile(path))
        return false;
    // Under a password another workstation has replaced since the login, the file would not open
    // at the next start.
    const QString stale = PasswordChange::staleLoginRefusal(QStringLiteral("Die Verbindungsdatei 'db_con'"));
    if (!stale.isEmpty()) {
        qWarning().noquote() << stale;
        return false;
    }
    // What the file held before is put back when the write fails after its content landed (the
    // folder could not be synced): the settings in use and the next start's stay one.
    const bool existed = QFileInfo::exists(path);
    QByteArray original;
    const bool known = !existed || readWholeFile(path, &original);
    if (writeCryptFile(text, path, loginPassword) && readCryptFile(path, loginPassword) == text)
        return true;
    if (readCryptFile(path, loginPassword) != text)
        return false; // the old file stays whole
    if (known) {
        QString putBackError;
        if (!existed)
            QFile::remove(path);
        else if (!writeSecretFile(path, original, &putBackError))
            qWarning().noquote() << putBackError;
        QByteArray now;
        if (existed ? readWholeFile(path, &now) && now == original : !QFileInfo::exists(path))
            return false;
    }
    // It could not be put back: the file holds the new settings, and they are the ones in use.
    qWarning().noquote() << QStringLiteral("Die Verbindungsdatei %1 hält die neuen Einstellungen, "
                                           "konnte aber nicht sicher gespeichert werden.")
                                .arg(QDir::toNativeSeparators(path));
    return true;
}

} // namespace ConnectionFile
