// The values of one stored invoice for the 4.40 writer: archive rows, dialog values, settings.
#pragma once

#include "xmlvalue.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace P5 {
class Database;
}

namespace Z5 {

using RowMap = QMap<QString, QString>;

// The archive rows of one invoice; an absent row is an empty map.
struct InvoiceRows
{
    RowMap invoice;   // r_vesk
    RowMap patient;   // r_patienten_1_vesk
    RowMap biller;    // r_therapeuten_1_vesk, role other than "Leistungserbringer"
    RowMap provider;  // r_therapeuten_1_vesk, role "Leistungserbringer"
    QList<RowMap> therapists; // every r_therapeuten_1_vesk row of the invoice (delegated ones too)
    RowMap payer;     // r_zahler_1_vesk
    RowMap option;    // r_opt_vesk
    RowMap options;   // option name to value, from option.opt
    QList<RowMap> positions; // r_rechpos_1_vesk
    QStringList notices;     // what fillValueMap took from elsewhere than the archive, named
};

// The create dialog's values by field name (combo fields as their chosen text).
struct DialogValues
{
    QString numbers, role, eanTransmitter, eanIntermediate, printMedidata, sentTrustcenter, type,
        canton, trustcenter, nif, esrNumber, prefix, setPrefix;
};

// What the transfer window knows from its start arguments.
struct CreationContext
{
    QString baseFolder;        // the folder of vesk, without a final "/"
    QString targetName = QStringLiteral("MediData");
    QString languageText = QStringLiteral("D");
    QString createdFolder, transmittedFolder, archiveFolder;
    QString databaseFile;
    QString settingsFile;
    QString versionText;
};

// Splits the stored option text (records separated by LF "£££" LF, fields by tabs).
RowMap parseOptions(const QString &opt);

// The file-name prefix made from the "Prefix" setting: marks removed, umlauts replaced, at most
// six characters, "_" appended when not empty.
QString cleanPrefix(const QString &prefix);

// Whether the run writes reminders ("1. Mahnung", "Kopie der 2. Mahnung"). A reminder is written
// as its invoice is, asking what is still open after the payments received.
bool isReminderType(const QString &type);

// Why no reminder of the invoice may be written ("" when one may), as for every reminder of the
// practice: not in the database, cancelled, paid in full, or nothing left due after the payments.
QString reminderRefusalOf(const InvoiceRows &rows, int number);

// Fills the value map of one invoice. db is an opened connection of the practice database or
// null; it serves the look-up of the recipient EAN.
XmlValueMap fillValueMap(InvoiceRows &rows, const DialogValues &dialog, const CreationContext &context,
                         bool drugCodeFlag, P5::Database *db);

// A stored date (yyyyMMdd or dd.MM.yyyy) as "yyyy-MM-ddT00:00:00"; "" when it is empty or no
// date.
QString xmlDate(const QString &stored);

} // namespace Z5
