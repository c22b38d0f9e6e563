// The text and tax points of the TARMED positions of the metatariffs, brought into line with the
// TARMED list files of the catalogue version in use.
#pragma once

#include <QDate>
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

// The TARMED list of the practice, whatever list a window shows: the language folder of
// tariffs/tar_list/ that the practice's menu language names ("français" the folder beginning
// "fr", "italiano" "it", any other "deutsch"; "deutsch" when that folder is missing), and in it
// the date folder in force on day (the newest whose date is not after day, else the oldest; a
// "_UVG" folder only when no other folder has that date).
struct PracticeList
{
    QString languageFolder; // "deutsch/"
    QString dateFolder; // "20180101/"; "" when the language folder holds none
    QStringList files; // every "lists/*.txt" of it, by name, "00.txt" last
};
PracticeList practiceList(const QString &tarListFolder, const QString &menuLanguage, const QDate &day);

// The one way the positions are brought up to date: from the practice's list (practiceList of
// programFolder() + "tariffs/tar_list/", [Menus] Sprache of vesk.ini, today). Result.error names
// a list that is not there.
Result updateForPractice(PSQLiteDatabase &db, const QDate &today);

} // namespace MetatariffUpdate
