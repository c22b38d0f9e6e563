// Files of the tariff database tools.
#include "buildfiles.h"
#include "atomicwriter.h"

#include "platformconfig.h"
#include "platformnames.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "textcoding.h"
#include "textimport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <algorithm>

// Converts text to and from 8-bit files and swaps finished lists and databases into place, keeping
// the old ones until the new are fully written. ansiBytes serves both writers: writeAnsiFile
// replaces one file at once, while StagedFiles holds several back until commit(). BuildStatements
// carries the database side, where the first failure stops later statements and makes finish()
// roll back. Callers stage their lists before finish() and commit them after it, so that no new
// list appears for a table that was rolled back.
QByteArray ansiBytes(const QString &path, const QString &text, QStringList *notes, int firstLine)
{
    const QByteArray bytes = Platform::toAnsi(text);
    if (Platform::firstNonAnsi(text) < 0)
        return bytes;
    // One byte per character: a pair of surrogates is one character and one byte.
    int line = firstLine;
    // b counts bytes and i UTF-16 units, which drift apart after a surrogate pair: in "a", a pair,
    // "b", the last letter is at i = 3 but at byte 2.
    int b = 0;
    for (int i = 0; i < text.size(); ++i, ++b) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n'))
            ++line;
        // A "?" byte marks a lost character only where the text has no question mark of its own.
        if (bytes.at(b) != '?' || c == QLatin1Char('?'))
            continue;
        const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const uint code = pair ? QChar::surrogateToUcs4(c, text.at(i + 1)) : c.unicode();
        if (pair)
            ++i;
        if (notes)
            notes->append(QStringLiteral("%1, Zeile %2: Das Zeichen „%3“ (U+%4) gibt es in ANSI "
                                         "(Windows-1252) nicht; es steht dort als „?“.")
                              .arg(path)
                              .arg(line)
                              .arg(QString::fromUcs4(&code, 1),
                                   QStringLiteral("%1").arg(code, 4, 16, QLatin1Char('0')).toUpper()));
    }
    return bytes;
}

bool writeAnsiFile(const QString &path, const QString &text, QString *error, QStringList *notes)
{
    QStringList missing;
    const QByteArray bytes = ansiBytes(path, text, &missing);
    // Without notes nobody would learn of the lost characters, so the file is refused before
    // anything is written.
    if (!notes && !missing.isEmpty()) {
        if (error)
            *error = QStringLiteral("Die Datei %1 wurde nicht geschrieben: %2")
                         .arg(path, missing.join(QLatin1Char(' ')));
        return false;
    }
    if (!TextCoding::writeAtomically(path, bytes, error))
        return false;
    // Added only after the write succeeded, so a failed call leaves *notes as it was.
    if (notes)
        *notes += missing;
    return true;
}

bool readAnsiFile(const QString &path, QString *text, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.exists()
                         ? QStringLiteral("Die Datei %1 lässt sich nicht öffnen.").arg(path)
                         : QStringLiteral("Die Datei %1 fehlt.").arg(path);
        return false;
    }
    const QByteArray bytes = file.readAll();
    // Exports saved by another tool come in UTF-8 (often with a byte-order mark) or UTF-16:
    // read as 8-bit text their umlauts would be stored as two foreign characters each.
    TextCoding::Encoding encoding;
    // Plain ASCII without a mark falls through to ANSI, which reads those bytes the same way.
    if (!TextCoding::byteOrderMark(bytes, &encoding))
        encoding = TextImport::isUtf8BeyondAscii(bytes) ? TextCoding::Encoding::utf8(false)
                                                        : TextCoding::Encoding::ansi();
    QString reason;
    if (!TextCoding::decode(bytes, encoding, text, &reason)) {
        if (error)
            *error
                = QStringLiteral("Die Datei %1 ist keine lesbare Textdatei: %2").arg(path, reason);
        return false;
    }
    return true;
}

StagedFiles::StagedFiles() = default;

StagedFiles::~StagedFiles()
{
    // Does nothing after commit(), which empties the list; on an early return it cancels what was
    // staged.
    drop();
}

bool StagedFiles::stage(const QString &path, const QString &text, QString *error,
                        QStringList *notes)
{
    auto file = std::make_unique<Platform::AtomicWriter>(path);
    const QByteArray bytes = ansiBytes(path, text, notes);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!file->open() || !file->write(bytes)) {
        if (error)
            *error = file->errorString();
        return false;
    }
    m_files.push_back(std::move(file));
    return true;
}

bool StagedFiles::commit(QStringList *failures)
{
    bool all = true;
    // One failure does not stop the others, and files already in place are not taken back.
    for (const auto &file : m_files) {
        if (file->commit())
            continue;
        all = false;
        if (failures)
            failures->append(file->errorString());
    }
    // Emptied even after failures, so a further call finds nothing to do and returns true. The
    // table builders rely on this: they call commit() in a loop condition, once per round.
    m_files.clear();
    return all;
}

void StagedFiles::drop()
{
    for (const auto &file : m_files)
        file->cancel();
    m_files.clear();
}

QString driveCPath(const QString &name)
{
    QString folder = Platform::setting(QStringLiteral("Paths"), QStringLiteral("DriveC"),
                                       "VESK_DRIVE_C", programFolder() + QStringLiteral("c/"));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + name;
}

QStringList nonEmptyLines(const QString &text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString buildingName(const QString &path)
{
    return path + QStringLiteral(".building");
}

bool replaceByBuiltFile(const QString &path, QString *error)
{
    const QString built = buildingName(path);
    // QFile::rename does not overwrite, so a leftover .old would keep the current file from being
    // moved aside.
    QFile::remove(path + QStringLiteral(".old"));
    const bool hadOld = QFile::exists(path);
    if (hadOld && !QFile::rename(path, path + QStringLiteral(".old"))) {
        if (error)
            *error = QStringLiteral("Die Datei %1 kann nicht ersetzt werden.").arg(path);
        return false;
    }
    // A journal left beside the old file would be played back into the new one.
    QFile::remove(path + QStringLiteral("-journal"));
    // If the built file is missing or cannot be moved, the old one gets its name back; on a first
    // build there is none to restore.
    if (!QFile::rename(built, path)) {
        if (hadOld)
            QFile::rename(path + QStringLiteral(".old"), path);
        if (error)
            *error = QStringLiteral("Die neue Datei %1 kann nicht an ihren Platz gestellt werden.")
                         .arg(path);
        return false;
    }
    QFile::remove(path + QStringLiteral(".old"));
    return true;
}

BuildStatements::BuildStatements(PSQLiteDatabase &db) : m_db(db) {}

bool BuildStatements::run(const QString &sql, const QVariantList &params)
{
    // Lets callers chain statements without testing each one: after a failure the rest are
    // skipped.
    if (!ok())
        return false;
    m_db.exec(sql, params);
    if (m_db.lastError().isEmpty())
        return true;
    m_failure = m_db.lastError();
    return false;
}

bool BuildStatements::runValues(const QString &sql, const QStringList &values)
{
    QVariantList params;
    for (const QString &v : values)
        params.append(v);
    return run(sql, params);
}

void BuildStatements::fail(const QString &text)
{
    if (ok())
        m_failure = text;
}

bool BuildStatements::finish()
{
    run(QStringLiteral("COMMIT;"));
    // Sent past run(), which refuses everything after a failure. It also covers a COMMIT that
    // itself failed, since run() has then recorded the error.
    if (!ok())
        m_db.exec(QStringLiteral("ROLLBACK;"));
    return ok();
}
