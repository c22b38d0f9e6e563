// The billing values and the validator switch.
#include "billingvalues.h"

#include "pinifile.h"
#include "platformnames.h"
#include "practiceglobals.h"
#include "savefile.h"
#include "settingsfiles.h"

#include <QFile>

namespace BillingValues {

bool normalise(const QStringList &texts, QStringList *out, int *badIndex)
{
    QStringList values;
    for (int i = 0; i < texts.size(); ++i) {
        QString text = texts.at(i).trimmed();
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (!ok || number < 0) {
            if (badIndex)
                *badIndex = i;
            return false;
        }
        values << QString::number(number, 'f', 3);
    }
    if (out)
        *out = values;
    return true;
}

bool write(const QStringList &values)
{
    if (!writeWholeFile(SettingsFiles::inFolder(QStringLiteral("rwerte")),
                        Platform::toAnsi(values.join(QLatin1Char('\n')))))
        return false;
    billingValues = values;
    return true;
}

} // namespace BillingValues

namespace ValidatorSwitch {

bool isOn(const QString &value)
{
    const QString lower = value.toLower();
    return !(lower == QLatin1String("aus") || lower == QLatin1String("off")
             || value == QLatin1String("0"));
}

QString read()
{
    const QString path = SettingsFiles::inFolder(QStringLiteral("vesk.ini"));
    if (!QFile::exists(path))
        return QStringLiteral("EIN");
    PIniFile ini(path);
    ini.setGroup(QStringLiteral("Validatoren"));
    return ini.readEntry(QStringLiteral("VESK"), QStringLiteral("EIN"));
}

bool write(bool on)
{
    PIniFile ini(SettingsFiles::inFolder(QStringLiteral("vesk.ini")));
    if (!ini.isLoaded())
        return false;
    ini.setGroup(QStringLiteral("Validatoren"));
    ini.writeEntry(QStringLiteral("VESK"), on ? QStringLiteral("EIN") : QStringLiteral("AUS"));
    return ini.save();
}

} // namespace ValidatorSwitch
