// Files of the tariff database tools: the text lists they write, the folders they read, and the
// place that stands for drive C: of the lists written for the developer.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

class PSQLiteDatabase;

// The text in the 8-bit code page (Latin-1), written through a temporary file that replaces the
// file only when all was written. False with a German reason in *error; the file then unchanged.
bool writeLatin1File(const QString &path, const QString &text, QString *error = nullptr);

// The whole file as text: Latin-1, unless it begins with a byte-order mark (UTF-8, UTF-16,
// UTF-32) or its bytes are valid UTF-8 with characters beyond ASCII, which are read as such (the
// mark dropped). False with a German reason when it cannot be read or holds a NUL byte (binary
// data, UTF-16 without a mark).
bool readLatin1File(const QString &path, QString *text, QString *error = nullptr);

// A file the tools name "c:/" + name: [Paths] DriveC of platform.ini (VESK_DRIVE_C), by default
// the program folder + "c/", followed by name.
QString driveCPath(const QString &name);

// The text cut at LF with empty lines dropped; a CR before each LF is kept.
QStringList nonEmptyLines(const QString &text);

// The temporary name under which a database file is built before it takes the place of path.
QString buildingName(const QString &path);
// Puts the file built under buildingName(path) in the place of path (the old file, with its
// journal, removed only then). False with a German reason; the old file then stays.
bool replaceByBuiltFile(const QString &path, QString *error = nullptr);

// The statements of one rebuild, run until one fails (the first failure is kept); finish()
// commits when all went well and rolls back otherwise.
class BuildStatements
{
public:
    explicit BuildStatements(PSQLiteDatabase &db);
    bool run(const QString &sql, const QVariantList &params = {});
    // The same with text values, bound in order.
    bool runValues(const QString &sql, const QStringList &values);
    // Marks the rebuild as failed for a reason of the caller's.
    void fail(const QString &text);
    bool ok() const { return m_failure.isEmpty(); }
    QString failure() const { return m_failure; }
    bool finish();

private:
    PSQLiteDatabase &m_db;
    QString m_failure;
};
