// The text and tax points of the TARMED positions of the metatariffs, brought into line with the
// TARMED list files of the catalogue version in use.
#pragma once

#include <QString>
#include <QStringList>

class PSQLiteDatabase;

namespace MetatariffUpdate {

struct Result
{
    int filesRead = 0;
    int updated = 0; // catalogue lines that changed positions
    bool committed = false;
    QString error; // why the update could not run or be kept ("" when it did, or had nothing to do)
    QStringList refused; // numbers of lines with their text but a tax point empty or no number
};

// Reads the list files in order (a missing or unreadable one is skipped; a later file wins for a
// number in both) and gives every TARMED position (liste "TarM") of metatarife_2_vesk whose
// number a catalogue line names that line's text and its two tax points; a line whose text holds
// "%" changes nothing, nor does a line without its text and both tax-point fields; a line with
// its text but a tax point empty or no number changes nothing and is named in refused. A line is
// TAB-separated: leading empty fields, the number, then text, medical and technical tax points.
// Other columns and other lists stay as they are. Nothing is read when no TARMED position exists;
// all changes go in one transaction.
Result updateFromLists(PSQLiteDatabase &db, const QStringList &listFiles);

} // namespace MetatariffUpdate
