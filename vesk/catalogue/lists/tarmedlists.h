// The TARMED list folders below tariffs/tar_list/ of the program folder and the program-wide
// choice of language, date folder and chapter list that the catalogue browser, the service window
// and the main window share (held in tarmedListSettings).
//
// Layout: tariffs/tar_list/<language>/<yyyyMMdd[suffix]>/lists/NN*.txt, NN the chapter ("00" the
// basic services). A list file is Latin-1 text, one tree item per line, TAB-separated; the
// number of leading empty fields is the item's depth; then position number, text, AL and TL tax
// points, medical and technical interpretation.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The sub-folders of tariffs/tar_list/ whose names have at least 4 characters, sorted by name.
QStringList tarmedLanguageFolders();
// The sub-folders of tariffs/tar_list/<languageFolder> with at least 8 characters, sorted.
QStringList tarmedDateFolders(const QString &languageFolder);

// The folder (index into folders, sorted by name) for the wanted date yyyyMMdd read as a number:
// at the first folder later than the wanted date the one before it (the first folder when it is
// the first); the last folder when none is later. A name that is not a whole number counts as 0.
// -1 for no folders.
int chooseTarmedDateFolderIndex(const QStringList &folders, qlonglong wantedDate);

// The wanted date of the date-folder choice: today when [Tariflisten] Anzeige of vesk.ini is
// "heute" or empty, else the date of [Tarmed] Datum (default today). Only its leading digits
// count, so a stored folder name such as "20180101/" names its own date.
qlonglong wantedTarmedDate(const QDate &today);

// "yyyyMMdd" + suffix as "dd.MM.yyyy" + suffix (a trailing "/" dropped), and back: a text with
// "." is rebuilt into "yyyyMMdd" + the part after its 10th character; "/" is appended.
QString tarmedDateFolderDisplay(const QString &folder);
QString tarmedDateFolderFromText(const QString &text);

// The TARMED database whose chapter texts name the lists: tariffs/tarmed_UVG.db (relative to the
// program folder) when the case's law code is 1, 2 or 3, else tariffs/tarmed_KVG.db. Without a
// patient and case number the KVG file.
QString tarmedChapterDatabase(const QString &patientNr, const QString &caseNr);

// One entry of the chapter choice: "NN text".
struct TarmedListEntry
{
    QString chapter; // the first two characters of the file name
    QString text;    // BEZ_255 of KAPITEL_TEXT, empty when the database has none
    QString entry() const { return chapter + QLatin1Char(' ') + text; }
};

// Full path of tariffs/tar_list/<language><date>lists/ (both folders with their "/").
QString tarmedListsFolder(const QString &languageFolder, const QString &dateFolder);
// The "*.txt" files of the lists folder sorted by name, with the chapter texts in the language
// (first letter of the language folder, upper-cased) from the chapter database (relative path).
QList<TarmedListEntry> tarmedListEntries(const QString &languageFolder, const QString &dateFolder,
                                         const QString &chapterDatabase);

// The index of the entry whose chapter equals the first two characters of listName; -1 when none.
int tarmedListIndex(const QList<TarmedListEntry> &entries, const QString &listName);

// The validity shown in the TARMED headings: the date folder as dd.MM.yyyy, and when a later
// folder follows (its display form given) " bis " and the day before it.
QString tarmedValidityText(const QString &dateFolder, const QString &nextDisplay);

// Sets the program-wide choice and stores it in [Tarmed] of vesk.ini (created when missing):
// Sprache, Datum and Kapitel (the first two characters of the list name).
void setTarmedLanguageFolder(const QString &folder);
void setTarmedDateFolder(const QString &folder);
void setTarmedListName(const QString &listName);

// Recomputes the list paths of the choice: the chapter file, "00.txt", and the MiGeL, laboratory
// and physiotherapy list files of the language (migel_list/<language>.txt ...).
void updateTarmedListPaths();
