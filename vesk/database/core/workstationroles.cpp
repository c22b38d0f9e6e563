// The roles this workstation works as.
#include "workstationroles.h"

#include "pinifile.h"
#include "programfolder.h"

#include <QHash>

namespace WorkstationRoles {

namespace {

const char *const kKeys[] = {"chefNr", "chefNrLe", "chefNrEZ", "chefNrCopy", "chefNrLeCopy"};

QHash<QString, QString> &roles()
{
    static QHash<QString, QString> held;
    return held;
}

} // namespace

void pin()
{
    roles().clear();
    PIniFile ini(veskIniPath());
    if (ini.isLoaded())
        ini.setGroup(QStringLiteral("Therapeut"));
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
    }
}

void unpin()
{
    roles().clear();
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
