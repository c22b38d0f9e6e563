// Builds the tariff databases and the partner database of a program folder from text lists.
#pragma once

#include <QString>
#include <QStringList>

// Reads every "<database>.<TABLE>.txt" of a source folder and writes the files
// tariffs/tariffs.db, tariffs/tarmed.db, tariffs/tarmed_KVG.db, tariffs/tarmed_UVG.db and
// medidata/medidata.db below a program folder. <database> is "tariffs", "tarmed_KVG",
// "tarmed_UVG" or "medidata"; tarmed.db receives the tables of tarmed_KVG.
//
// A list file is UTF-8 text with TAB-separated fields: lines beginning with "#" are remarks (the
// first one says that the list is sample data), the first other line names the columns, every
// further non-empty line is one row. Columns of the fixed tables may be given in any order and
// subset; a TARMED list defines its table's columns by its header, as a TARMED export does.
//
// Every file is first written under a temporary name and only renamed into place when all of
// them are complete, so a running program never opens half a database. The practice's own
// medicaments (GRUPPE "Eigene") of an existing tariffs.db are carried over. CODE_LISTS and both
// update stamps are written from what was loaded.
class SampleTariffBuilder
{
public:
    bool build(const QString &sourceFolder, const QString &programFolder);

    // German description of what went wrong; "" after success.
    QString errorText() const { return m_error; }
    // The files put in place, relative to the program folder.
    QStringList writtenFiles() const { return m_written; }

private:
    bool buildParts(const QString &sourceFolder, const QString &programFolder);
    bool loadList(const QString &file, const QString &database, const QString &table,
                  const QString &dbPath);
    bool fail(const QString &text);

    QString m_error;
    QStringList m_written;
    QStringList m_parts; // temporary files of the running build
};
