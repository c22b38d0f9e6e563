// vCard 2.1 files of the address list's rows and the web phone-directory searches of a row.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace VCard {

// The person of one list row.
struct Person {
    QString name;
    QString firstName;
    QString birthDate; // yyyyMMdd
    QString street;
    QString postalCode;
    QString place;
    QString canton;
    QString phonePrivate;
    QString phoneBusiness;
    QString phoneMobile;
    QString fax;
};

// Whether a row is a referrer row: its first data column begins with "760".
bool isReferrerRow(const QStringList &cells);
// The person of a row of cell values (data columns, stripped); patient or referrer positions.
// The first name keeps its first word; a dotted birth date becomes yyyyMMdd. With digitsOnly the
// phone and fax numbers keep only their digits.
Person personOfRow(const QStringList &cells, bool digitsOnly);

// The vCard text: lines end with LF, the last line "END:VCARD" without one.
QString text(const Person &person);

// first name + " " + name + ".vcf" (name + ".vcf" without a first name), made safe for a file
// name: path separators, control characters and the characters Windows refuses become "_", and
// a name that would be "." or ".." or start with a dot gets a leading "_".
QString fileName(const Person &person);
// fileName(), or with " (2)", " (3)", ... before ".vcf" when taken already holds it (compared
// without regard to case, as the folder may lie on a Windows share); the name returned is added to
// taken. One export gives two people of the same name two files.
QString uniqueFileName(const Person &person, QSet<QString> *taken);

// Writes the vCard into folder (ending with "/") atomically in UTF-8 (its name and address
// properties say CHARSET=UTF-8, so address books read "Petrović" as written); false when it
// cannot be written or the name is empty (*error then gets its message).
// With taken (the file names one export has written so far, see uniqueFileName()) it never
// overwrites a file of the same export.
bool write(const QString &folder, const Person &person, QString *error = nullptr, QSet<QString> *taken = nullptr);

// The path and query of the second web phone directory: "/?was=" + name + "," + first name, then
// "&wo=" + postal code or place when one of them is longer than one character.
QString secondDirectorySearch(const QString &firstName, const QString &name, const QString &postalCode,
                              const QString &place);

} // namespace VCard
