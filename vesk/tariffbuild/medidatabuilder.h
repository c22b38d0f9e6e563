// The MediData partner database medidata/medidata.db (table zahler_2_vesk and its update stamp)
// built from the partner lists of the MediData network.
#pragma once

#include <QString>
#include <QStringList>

// The two source lists: the partner list (TAB, header line, 16 columns, flags "1"/"0") and the
// older insurer list (";", no header, 12 columns, flags "J"/"N").
enum class MedidataListKind { PartnerList, OlderInsurerList };

// The columns written for one line, in the order of medidataColumns(kind), values unquoted.
QStringList medidataColumns(MedidataListKind kind);
QStringList medidataRowValues(MedidataListKind kind, const QString &line, int lineIndex);

// Rebuilds zahler_2_vesk of dbPath from the list text in one transaction (a failure leaves the
// table as it was); the partner list also writes the update stamp stamp. A list without a
// partner line, or with a line of fewer fields than a partner has (16, or 12 in the older list:
// the list cut inside it), is refused before the database is opened. False with a German
// reason in *error (naming such a line by its number in the file).
bool buildMedidataDatabase(MedidataListKind kind, const QString &listText, const QString &dbPath,
                           const QString &stamp, QString *error = nullptr);

// The file name of each list in the medidata folder, as the messages name it.
QString medidataListFileName(MedidataListKind kind);
QString medidataListDisplayName(MedidataListKind kind);
