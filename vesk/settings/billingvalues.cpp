// The billing values and the validator switch.
#include "billingvalues.h"

#include "platformnames.h"
#include "practiceglobals.h"
#include "savefile.h"
#include "settingsfiles.h"

namespace BillingValues {

bool normalise(const QStringList &texts, QStringList *out, int *badIndex)
{
    QStringList values;
    for (int i = 0; i < texts.size(); ++i) {
        QString text = texts.at(i).trimmed();
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (!ok || number < 0 || !qIsFinite(number)) {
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
    return SettingsFiles::iniEntry(QStringLiteral("Validatoren"), QStringLiteral("VESK"),
                                   QStringLiteral("EIN"));
}

bool write(bool on)
{
    return SettingsFiles::writeIniEntries(QStringLiteral("Validatoren"), {QStringLiteral("VESK")},
                                          {on ? QStringLiteral("EIN") : QStringLiteral("AUS")});
}

} // namespace ValidatorSwitch
