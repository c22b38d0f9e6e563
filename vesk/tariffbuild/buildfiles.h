// Files of the tariff database tools: the text lists they write, the folders they read, and the
// place that stands for drive C: of the lists written for the developer.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <vector>

class PSQLiteDatabase;
namespace Platform {
class AtomicWriter;
}

// The 8-bit code page of the tools' text files is the program's one, Windows-1252
// (Platform::ansiCodec): "œ", "’", "–", "…" and "€" are characters of it.
//
// The text written through a temporary file that replaces the file only when all was written.
// A character the code page lacks is never replaced silently: with notes, it is written as "?"
// and named in *notes ("<file>, Zeile 3: ..."); without, the file is not written and *error
// names it. False with a German reason in *error; the file then unchanged.
[[nodiscard]] bool writeAnsiFile(const QString &path, const QString &text, QString *error = nullptr,
                   QStringList *notes = nullptr);

// The text as the code page's bytes; each character it lacks becomes "?" and is named, with
// path and line (counted from firstLine), in *notes.
QByteArray ansiBytes(const QString &path, const QString &text, QStringList *notes,
                     int firstLine = 1);

// The whole file as text: Windows-1252, unless it begins with a byte-order mark (UTF-8, UTF-16,
// UTF-32) or its bytes are valid UTF-8 with characters beyond ASCII, which are read as such (the
// mark dropped). False with a German reason when it cannot be read or holds a NUL byte (binary
// data, UTF-16 without a mark).
bool readAnsiFile(const QString &path, QString *text, QString *error = nullptr);

// List files that belong to a table: written under temporary names first, put in their place
// by commit() once the table is committed, and dropped when the object goes without commit()
// (a table that could not be written leaves the old lists).
class StagedFiles
{
public:
    StagedFiles();
    ~StagedFiles();
    StagedFiles(const StagedFiles &) = delete;
    StagedFiles &operator=(const StagedFiles &) = delete;
    // The text under a temporary name beside path (its folder made when missing); characters
    // outside the code page as in writeAnsiFile with notes. False with a German reason.
    [[nodiscard]] bool stage(const QString &path, const QString &text, QString *error, QStringList *notes);
    // Every staged file in its place; the reasons of those that could not be, in *failures.
    [[nodiscard]] bool commit(QStringList *failures);
    void drop();

private:
    std::vector<std::unique_ptr<Platform::AtomicWriter>> m_files;
};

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
