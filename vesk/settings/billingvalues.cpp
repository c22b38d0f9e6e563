// The billing values and the validator switch.
#include "billingvalues.h"

#include "mainsettings.h"
#include "platformnames.h"
#include "practiceglobals.h"
#include "savefile.h"
#include "settingsfiles.h"
#include "inilines.h"
#include "taxpoints.h"

#include <QDir>

namespace BillingValues {

namespace {

// The ten values (file order), then the lines beyond them as the file held them, joined by line
// feeds into rwerte, replacing the file as a whole (temporary file and rename); on success
// billingValues takes the values. False (file and billingValues unchanged) when the file cannot
// be written.
bool write(const QStringList &values, const QStringList &beyond, QString *error)
{
    if (!writeWholeFile(SettingsFiles::inFolder(QStringLiteral("rwerte")),
                        Platform::toAnsi((values + beyond).join(QLatin1Char('\n'))), error))
        return false;
    billingValues = MainSettings::pricedBillingValues(values);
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

QString unreadableFileRefusal()
{
    return QStringLiteral("Die Datei '")
           + QDir::toNativeSeparators(SettingsFiles::inFolder(QStringLiteral("rwerte")))
           + QStringLiteral("' kann nicht gelesen werden; sie wird nicht überschrieben.");
}

bool isTaxPointLine(int fileLine)
{
    return fileLine == 0 || fileLine == 1 || fileLine >= 7;
}

QString valueRefusal(int fileLine, const QString &text)
{
    if (isTaxPointLine(fileLine)) {
        QString reason;
        return readTaxPointValue(text, nullptr, &reason) ? QString() : reason;
    }
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double rate = t.toDouble(&ok);
    if (t.isEmpty() || !ok || !qIsFinite(rate))
        return QStringLiteral("'") + text.trimmed()
               + QStringLiteral("' ist keine Zahl. Bitte den Satz in Prozent eingeben, z.B. 8.1.");
    if (rate < 0)
        return QStringLiteral("'") + text.trimmed()
               + QStringLiteral("' ist kein gültiger Mehrwertsteuersatz: er kann nicht negativ sein.");
    if (rate > kVatRateMax)
        return QStringLiteral("'") + text.trimmed()
               + QStringLiteral("' ist als Mehrwertsteuersatz zu gross (in Prozent, höchstens %1). "
                                "Ist ein Dezimalpunkt vergessen, z.B. 8.1 statt 81 oder 2.6 statt 26?")
                     .arg(QString::number(kVatRateMax, 'f', 1));
    if (rate > 0 && rate < kVatRateMin)
        return QStringLiteral("'") + text.trimmed()
               + QStringLiteral("' ist als Mehrwertsteuersatz zu klein (in Prozent, 0 oder ab %1). "
                                "Steht der Dezimalpunkt richtig, z.B. 2.6 statt 0.26?")
                     .arg(QString::number(kVatRateMin, 'f', 1));
    return QString();
}

Save saveChanges(const QStringList &loaded, const QMap<int, QString> &changed)
{
    Save result;
    // A value out of bounds (a point forgotten: "080", "81") is stored nowhere.
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        const QString why = valueRefusal(it.key(), it.value());
        if (!why.isEmpty()) {
            result.refusedLine = it.key();
            result.refusal = why;
            return result;
        }
    }
    // Read, merge and replace under the lock every save of a settings file of the folder takes:
    // two workstations saving one line each would otherwise each write what it read before the
    // other's replace.
    const QString file = SettingsFiles::inFolder(QStringLiteral("rwerte"));
    IniLine::SaveLock lock(file);
    if (!lock.isHeld()) {
        result.error = lock.errorString();
        return result;
    }
    bool fileRead = false;
    QStringList beyond; // lines this version does not read: written back as they are
    result.storedNow = MainSettings::storedBillingValues(nullptr, &fileRead, &beyond);
    if (!fileRead) {
        // The other lines are unknown: the defaults in their place would be written over them.
        result.error = unreadableFileRefusal();
        result.storedNow.clear();
        return result;
    }
    QStringList out = result.storedNow;
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        const int line = it.key();
        if (line < 0 || line >= out.size())
            continue;
        if (result.storedNow.at(line) != loaded.value(line)) {
            result.changedElsewhere = line;
            billingValues = MainSettings::pricedBillingValues(result.storedNow);
            return result;
        }
        out[line] = it.value();
    }
    result.written = write(out, beyond, &result.error);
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

bool write(bool on, bool shownOn)
{
    const auto word = [](bool state) { return state ? QStringLiteral("EIN") : QStringLiteral("AUS"); };
    return SettingsFiles::writeChangedIniEntries(QStringLiteral("Validatoren"), {QStringLiteral("VESK")},
                                                 {word(shownOn)}, {word(on)});
}

} // namespace ValidatorSwitch
