// The therapists' roles on the invoice and the reduction factor of the service provider.
#include "therapistroles.h"

#include "workstationroles.h"

#include "invoicesettings.h"
#include "pinifile.h"
#include "programfolder.h"
#include "settingsave.h"

#include <QFileInfo>

namespace TherapistRoles {

QStringList keys()
{
    return {QStringLiteral("chefNr"), QStringLiteral("chefNrLe"), QStringLiteral("chefNrCopy"),
            QStringLiteral("chefNrLeCopy"), QStringLiteral("chefNrEZ")};
}

QStringList roleNumbers()
{
    const QString biller
        = therapistSetting(QStringLiteral("chefNr"), QStringLiteral("1")).trimmed();
    const QString provider = therapistSetting(QStringLiteral("chefNrLe"), biller).trimmed();
    QStringList numbers{biller, provider,
                        therapistSetting(QStringLiteral("chefNrCopy"), biller).trimmed(),
                        therapistSetting(QStringLiteral("chefNrLeCopy"), provider).trimmed(),
                        therapistSetting(QStringLiteral("chefNrEZ"), biller).trimmed()};
    numbers.removeDuplicates();
    return numbers;
}

bool store(const QStringList &roleKeys, const QString &nr)
{
    if (!QFileInfo::exists(veskIniPath()))
        return false;
    PIniFile ini(veskIniPath());
    if (!ini.isLoaded())
        return false;
    ini.setGroup(QStringLiteral("Therapeut"));
    for (const QString &key : roleKeys)
        ini.writeEntry(key, nr);
    if (!ini.save(veskIniPath()))
        return false;
    // This workstation works in the role from now on, whatever another one chooses.
    WorkstationRoles::choose(roleKeys, nr);
    return true;
}

int reductionWanted(const QString &ean)
{
    if (ean.isEmpty())
        return -1;
    PIniFile ini(veskIniPath());
    QStringList list;
    if (ini.isLoaded()) {
        ini.setGroup(QStringLiteral("DavUzodo"));
        list = ini.readListEntry(QStringLiteral("Reduktion_EAN_Liste"), QLatin1Char(';'));
    }
    return list.contains(ean) ? 1 : 0;
}

bool storeReduction(bool on)
{
    PIniFile ini(veskIniPath());
    if (!ini.isLoaded())
        return false;
    ini.setGroup(QStringLiteral("DavUzodo"));
    ini.writeEntry(QStringLiteral("Reduktionsfaktor"),
                   on ? QStringLiteral("Ein") : QStringLiteral("Aus"));
    return saveSettingOrTell(ini, veskIniPath());
}

QString providerCaption(const QString &caption, const QString &name)
{
    QString t = caption;
    const int stop = t.indexOf(QLatin1String(". "));
    if (stop >= 0)
        t.truncate(stop);
    const QString marker = QStringLiteral("Leistungserbringer: ");
    const int at = t.indexOf(marker);
    if (at >= 0)
        t = t.left(at + marker.size()) + name;
    else
        t += QStringLiteral(" -- Leistungserbringer: ") + name;
    return t + QStringLiteral(". ");
}

} // namespace TherapistRoles
