/*
 * Collects the start values of the create dialog and returns them twice, as texts for the creation
 * and as a form row with list indexes. createDialogStart() reads the database first, then lets the
 * settings file override the role and the EANs, and takes two lines from an option file. The
 * choice functions are the shared key between both results: an index computed here is a position
 * in their lists, so reordering a list changes what an index means.
 */
#include "dialogstart.h"

#include "creationhelpers.h"
#include "database.h"
#include "databasefactory.h"
#include "inifile.h"

#include <QFile>

#include <memory>

namespace Z5 {

QStringList roleChoices() { return {QStringLiteral("TEST"), QStringLiteral("Produktion")}; }
QStringList printChoices() { return {QStringLiteral("Nein"), QStringLiteral("Ja, per A-Post"), QStringLiteral("Ja, per B-Post")}; }
QStringList trustModeChoices() { return {QStringLiteral("Nein"), QStringLiteral("Ja")}; }
QStringList typeChoices() { return {QStringLiteral("Original"), QStringLiteral("Kopie vom Original")}; }
// The empty first entry makes index 0 mean that nothing is chosen; createDialogStart() falls back
// to it for an unknown canton.
QStringList cantonChoices() { return QStringList{QString()} + cantonCodes(); }
QStringList trustCenterChoices() { return QStringList{QString()} + trustCenterList(); }
QStringList prefixModeChoices()
{
    return {QStringLiteral("Präfix nur beim Dateinamen setzen"), QStringLiteral("Präfix bei Dateinamen u. in XML-Datei setzen")};
}

QString createDialogTitle(const QString &targetName)
{
    const QString t = targetName.toLower();
    QString label;
    // Two separate tests, not an else: a name that contains both words gets the second label.
    if (t.contains(QLatin1String("trustcenter")))
        label = QStringLiteral("TrustCenter");
    if (t.contains(QLatin1String("medidata")))
        label = QStringLiteral("MediData");
    return label.isEmpty() ? QStringLiteral("Rechnungen als XML-Dateien erstellen")
                           : QStringLiteral("Rechnungen als XML-Dateien für ") + label + QStringLiteral(" erstellen");
}

DialogStart createDialogStart(const CreationContext &context)
{
    // Only the MediData target gets start values; for any other nothing is read.
    const QString target = context.targetName.toLower();
    const bool medidata = target.contains(QLatin1String("medidata"));
    if (!medidata)
        return DialogStart();
    // This text is not in cantonChoices(), so if no therapist row is read the index falls back to
    // 0, the empty entry.
    QString canton = QStringLiteral("Nicht eingestellt");
    QString nif, esrNumber, eanA, eanB;
    std::unique_ptr<P5::Database> db(P5::createDatabase(QStringLiteral("sqlite2"), context.databaseFile));
    if (db && db->open(true)) {
        const QString first = therapistSetting(QStringLiteral("chefNr"), QStringLiteral("1"), context.settingsFile);
        if (db->execBound(QStringLiteral("SELECT ean FROM therapeuten_1_vesk WHERE nr = ?;"), {first})
            && !db->resultRows().isEmpty())
            eanA = db->resultRows().first().value(0);
        // The second number defaults to the first, so without its own setting both queries read
        // the same therapist.
        const QString second = therapistSetting(QStringLiteral("chefNrLe"), first, context.settingsFile);
        if (db->execBound(QStringLiteral("SELECT nif,kanton,plz,ean FROM therapeuten_1_vesk WHERE nr = ?;"), {second})
            && !db->resultRows().isEmpty()) {
            // The indexes follow the column order of the SELECT: nif, kanton, plz, ean.
            const QStringList row = db->resultRows().first();
            nif = row.value(0).simplified();
            canton = cantonCode(row.value(1).simplified());
            // cantonCode() returns an unknown name unchanged, so only a blank canton is looked up
            // by postal code. That look-up assumes four digits, hence the length test.
            if (canton.isEmpty() && row.value(2).trimmed().size() == 4)
                canton = cantonForPostalCode(row.value(2), context.baseFolder);
            eanB = row.value(3);
        }
        db->close();
    }
    QString role = QStringLiteral("TEST");
    // The first therapist's EAN stands in when the second has none. This must come before sender
    // is set from it.
    if (eanB.trimmed().isEmpty())
        eanB = eanA;
    QString sender = eanB;
    QString intermediate = QStringLiteral("7601001304307");
    const QString label = QStringLiteral("MediData");
    {
        P5::IniFile ini(context.settingsFile, false);
        if (ini.isLoaded()) {
            ini.setGroup(QStringLiteral("XML-Dateien"));
            // The value found so far is passed as the default, so a missing key keeps it.
            role = ini.readEntry(QStringLiteral("Rolle"), role);
            sender = ini.readEntry(QStringLiteral("EAN_Sender"), sender.trimmed());
            intermediate = ini.readEntry(label + QStringLiteral("_EAN_Intermediate"), intermediate.trimmed());
        }
    }
    QString trustText;
    {
        const QStringList lines = readTextLines(context.baseFolder + QStringLiteral("/pmargins"));
        // A missing file gives an empty list, so the size is tested before the third and seventh
        // lines are read.
        if (lines.size() > 2)
            esrNumber = lines.at(2);
        if (lines.size() > 6)
            trustText = lines.at(6);
    }
    QString prefix, prefixMode = QStringLiteral("Nein"), printMode = QStringLiteral("Nein"), trustMode = QStringLiteral("Nein");
    {
        P5::IniFile ini(context.settingsFile, false);
        if (ini.isLoaded()) {
            ini.setGroup(QStringLiteral("XML-Dateien"));
            prefix = ini.readEntry(QStringLiteral("Prefix"), prefix);
            prefixMode = ini.readEntry(QStringLiteral("PrefixXML"), prefixMode);
            printMode = ini.readEntry(QStringLiteral("MedidataPrint"), printMode);
            trustMode = ini.readEntry(QStringLiteral("MedidataTrustcenter"), trustMode);
        }
    }
    // Any stored text without "nein", in either case, selects the second entry.
    const QString prefixIndex = prefixMode.toLower().contains(QLatin1String("nein")) ? QStringLiteral("0") : QStringLiteral("1");
    // "Ja" is matched with its capital. "Ja, per B-Post" then contains a "b" and gives 2, while
    // "Ja, per A-Post" has none and gives 1.
    const QString printIndex = !printMode.contains(QLatin1String("Ja")) ? QStringLiteral("0")
                               : printMode.toLower().contains(QLatin1Char('b')) ? QStringLiteral("2")
                                                                                : QStringLiteral("1");
    const QString trustIndex = trustMode == QLatin1String("Ja") ? QStringLiteral("1") : QStringLiteral("0");
    // The role follows the stored setting (TEST unless "Produktion" was chosen before).
    const QString roleIndex = role.toLower() == QLatin1String("test") || role.trimmed().isEmpty() ? QStringLiteral("0")
                                                                                                  : QStringLiteral("1");
    // indexOf() gives -1 for an unknown text, which qMax() turns into the empty entry; "AG" gives
    // 1.
    const int cantonIndex = qMax(0, cantonChoices().indexOf(canton));
    const int trustCenterIndex = qMax(0, trustCenterChoices().indexOf(trustText));

    DialogStart start;
    start.filled = true;
    // The first entry is empty, so the role sits at index 1. The fixed "0" at index 6 is the type
    // and must agree with typeChoices().first() below.
    start.formRow = QStringList{QString(), roleIndex, sender, intermediate, printIndex, trustIndex, QStringLiteral("0"),
                                QString::number(cantonIndex), QString::number(trustCenterIndex), nif, esrNumber, prefix,
                                prefixIndex};
    // Combo texts are read back through the same indexes as the row, so both results describe the
    // same choice.
    DialogValues &v = start.values;
    v.role = roleChoices().value(roleIndex.toInt());
    v.eanTransmitter = sender;
    v.eanIntermediate = intermediate;
    v.printMedidata = printChoices().value(printIndex.toInt());
    v.sentTrustcenter = trustModeChoices().value(trustIndex.toInt());
    v.type = typeChoices().first();
    v.canton = cantonChoices().value(cantonIndex);
    v.trustcenter = trustCenterChoices().value(trustCenterIndex);
    v.nif = nif;
    v.esrNumber = esrNumber;
    v.prefix = prefix;
    v.setPrefix = prefixModeChoices().value(prefixIndex.toInt());
    return start;
}

} // namespace Z5
