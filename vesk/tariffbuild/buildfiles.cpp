// Files of the tariff database tools.
#include "buildfiles.h"

#include "platformconfig.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "textcoding.h"
#include "textimport.h"

#include <QFile>
#include <QTextCodec>

#include <algorithm>

bool writeLatin1File(const QString &path, const QString &text, QString *error)
{
    QString reason;
    if (TextCoding::writeAtomically(path, text.toLatin1(), &reason))
        return true;
    if (error)
        *error
            = QStringLiteral("Die Datei %1 konnte nicht geschrieben werden: %2").arg(path, reason);
    return false;
}

bool readLatin1File(const QString &path, QString *text, QString *error)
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
    // read as Latin-1 their umlauts would be stored as two foreign characters each.
    TextCoding::Encoding encoding;
    if (!TextCoding::byteOrderMark(bytes, &encoding))
        encoding = TextImport::isUtf8BeyondAscii(bytes) ? TextCoding::Encoding::utf8(false)
                                                        : TextCoding::Encoding{"ISO-8859-1", false};
    QString reason;
    if (!TextCoding::decode(bytes, encoding, text, &reason)) {
        if (error)
            *error
                = QStringLiteral("Die Datei %1 ist keine lesbare Textdatei: %2").arg(path, reason);
        return false;
    }
    return true;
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
    QFile::remove(path + QStringLiteral(".old"));
    const bool hadOld = QFile::exists(path);
    if (hadOld && !QFile::rename(path, path + QStringLiteral(".old"))) {
        if (error)
            *error = QStringLiteral("Die Datei %1 kann nicht ersetzt werden.").arg(path);
        return false;
    }
    // A journal left beside the old file would be played back into the new one.
    QFile::remove(path + QStringLiteral("-journal"));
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
    if (!ok())
        m_db.exec(QStringLiteral("ROLLBACK;"));
    return ok();
}
