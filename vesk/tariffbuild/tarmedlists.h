// The TARMED list files of one language and key date, written from the TARMED database
// tarmed_mdb/tarmed.db: hierarchy, chapter index, service list, one chapter list per top-level
// chapter, their collections and the flat code list.
#pragma once

#include <QString>
#include <QStringList>

class PSQLiteDatabase;

// A version of the catalogue the user can choose: its start "yyyyMMdd" and name.
struct TarmedVersion
{
    QString validFrom;
    QString name;
    // "dd.MM.yyyy Version: " + name, as the choice lists it.
    QString label() const;
};

// The versions of table VERSION that the lists can be made for (GUELTIG_BIS != GUELTIG_VON and
// VERSIONS_NR > 7), in table order.
QList<TarmedVersion> tarmedVersions(PSQLiteDatabase &db);

// A language of the lists: "D", "F" or "I", and its folder name ("deutsch", "français",
// "italiano").
struct TarmedListLanguage
{
    QString code;
    QString folder;
};
TarmedListLanguage tarmedListLanguage(int choice); // 0 German, 1 French, 2 Italian

// The depth of a chapter number in the tree: 0 up to 2 characters, 1 for 3 to 5, 2 for 6 to 8,
// 3 for more.
int tarmedChapterDepth(const QString &chapter);

// Chapters (their number first) each once and by number: the walk writes every position into
// the file of the top-level chapter before it, so a sub-chapter handed out after another
// top-level chapter would land in that one's file, and a repeated one would be written twice.
QList<QStringList> tarmedChaptersInOrder(const QList<QStringList> &chapters);

// The two values of a service line: the factors as percentages ("50.00%") when either factor is
// neither 0 nor 1, else the tax points with two decimals. Values may have a decimal comma and
// "'" between thousands.
QStringList tarmedServiceValues(const QString &tpMedical, const QString &tpTechnical,
                                const QString &factorMedical, const QString &factorTechnical);

// A name or interpretation on one line: TAB, LF and CR removed, white space simplified.
QString tarmedListText(const QString &text);

// The output folder of the lists below base: base + "/tariffs/tar_list/" + language folder +
// "/" + key date + "/" (with its sub-folder "lists/").
QString tarmedListFolder(const QString &base, const TarmedListLanguage &language,
                         const QString &keyDate);

// Writes all list files for the language and the key date "yyyyMMdd" into outputFolder (made
// with its "lists/" when missing). Every file is written whole or not at all; a file that cannot
// be written is named in *failures and the others are still written; so is a query that fails
// (a table missing, the database locked), and the files made from it keep their old contents
// (for the hierarchy, the chapters or the services: all chapter lists). Entries the database
// cannot complete (a slave without a service row, a chapter without a title) are passed over.
// A character the 8-bit code page (Windows-1252) lacks is written as "?" and named, with file
// and line, in *failures (without failures such a file is not written). False when the folders
// cannot be made.
bool writeTarmedLists(PSQLiteDatabase &db, const TarmedListLanguage &language,
                      const QString &keyDate, const QString &outputFolder,
                      QStringList *failures = nullptr);
