// The roles this workstation works as.
#include "workstationroles.h"

#include "pinifile.h"
#include "programfolder.h"

#include <QFileInfo>
#include <QHash>
#include <QDir>

namespace WorkstationRoles {

namespace {

const char *const kKeys[] = {"chefNr", "chefNrLe", "chefNrEZ", "chefNrCopy", "chefNrLeCopy"};

QHash<QString, QString> &roles()
{
    static QHash<QString, QString> held;
    return held;
}

// The roles not chosen anew since a start that could not read vesk.ini.
QStringList &unreadKeys()
{
    static QStringList keys;
    return keys;
}

} // namespace

void pin()
{
    roles().clear();
    unreadKeys().clear();
    PIniFile ini(veskIniPath());
    if (ini.isLoaded())
        ini.setGroup(QStringLiteral("Therapeut"));
    // A file that is not there names no roles (a new installation: therapist 1); one that is
    // there and cannot be read leaves them unknown.
    else if (QFileInfo::exists(veskIniPath()))
        for (const char *key : kKeys)
            unreadKeys() << QLatin1String(key);
    for (const char *key : kKeys)
        roles().insert(QLatin1String(key),
                       ini.isLoaded() ? ini.readEntry(QLatin1String(key), QString()) : QString());
}

void choose(const QStringList &keys, const QString &nr)
{
    if (roles().isEmpty())
        return;
    for (const QString &key : keys) {
        if (roles().contains(key))
            roles().insert(key, nr);
        unreadKeys().removeAll(key);
    }
}

void unpin()
{
    roles().clear();
    unreadKeys().clear();
}

QString unreadRefusal()
{
    if (unreadKeys().isEmpty())
        return QString();
    return QStringLiteral("Die Einstellungsdatei '%1' konnte beim Start des Programms nicht gelesen werden: "
                          "es ist nicht bekannt, als welcher Rechnungssteller und Leistungserbringer "
                          "dieser Arbeitsplatz abrechnet. Es wird keine Rechnung erstellt. Bitte die "
                          "Datei prüfen und das Programm neu starten.")
        .arg(QDir::toNativeSeparators(veskIniPath()));
}

bool pinned(const QString &key, QString *value)
{
    const auto it = roles().constFind(key);
    if (it == roles().constEnd())
        return false;
    *value = it.value();
    return true;
}

} // namespace WorkstationRoles
