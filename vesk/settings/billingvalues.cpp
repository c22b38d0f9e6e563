// The billing values and the validator switch.
#include "billingvalues.h"

#include "mainsettings.h"
#include "platformnames.h"
#include "practiceglobals.h"
#include "savefile.h"
#include "settingsfiles.h"

namespace BillingValues {

namespace {

// The ten values (file order) joined by line feeds into rwerte, replacing the file as a whole
// (temporary file and rename); on success billingValues takes them. False (file and
// billingValues unchanged) when the file cannot be written.
bool write(const QStringList &values)
{
    if (!writeWholeFile(SettingsFiles::inFolder(QStringLiteral("rwerte")),
                        Platform::toAnsi(values.join(QLatin1Char('\n')))))
        return false;
    billingValues = values;
    return true;
}

} // namespace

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

Save saveChanges(const QStringList &loaded, const QMap<int, QString> &changed)
{
    Save result;
    result.storedNow = MainSettings::storedBillingValues();
    QStringList out = result.storedNow;
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        const int line = it.key();
        if (line < 0 || line >= out.size())
            continue;
        if (result.storedNow.at(line) != loaded.value(line)) {
            result.changedElsewhere = line;
            billingValues = result.storedNow;
            return result;
        }
        out[line] = it.value();
    }
    result.written = write(out);
    return result;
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
