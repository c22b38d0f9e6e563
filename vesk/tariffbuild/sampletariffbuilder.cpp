// Builds the tariff databases and the partner database of a program folder from text lists.
#include "sampletariffbuilder.h"

#include "codelistbuilder.h"
#include "medicamentbuilder.h"
#include "psqlitedatabase.h"
#include "savefile.h"
#include "tariffschema.h"
#include "updatestamp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

namespace {

// The databases a list may name, with their file below the program folder and their layout.
struct Target
{
    // Matched against the part of a list's file name before the first dot, and used as the key of
    // this database in partPaths.
    const char *database;
    const char *relativePath;
    // Decides in loadList where a table's columns come from: for Tarmed the list's header defines
    // them, for the other kinds the table must already exist in the fresh file.
    TariffDatabaseKind kind;
};

const Target targets[] = {
    {"tariffs", "tariffs/tariffs.db", TariffDatabaseKind::Tariffs},
    {"tarmed_KVG", "tariffs/tarmed_KVG.db", TariffDatabaseKind::Tarmed},
    {"tarmed_UVG", "tariffs/tarmed_UVG.db", TariffDatabaseKind::Tarmed},
    {"medidata", "medidata/medidata.db", TariffDatabaseKind::Medidata},
};

// Kept out of targets, so a list named "tarmed.X.txt" is refused; buildParts makes this file by
// copying the finished tarmed_KVG part.
const char tarmedCopy[] = "tariffs/tarmed.db";
// Appended to the full target path, so a temporary file lies in the same folder as the file it
// replaces, and cutting the suffix off again gives the target.
const char partSuffix[] = ".part";

// The match is exact, including case, and an unknown name gives nullptr. buildParts tests for that
// before calling loadList, which dereferences the result untested.
const Target *targetOf(const QString &database)
{
    for (const Target &t : targets) {
        if (database == QLatin1String(t.database))
            return &t;
    }
    return nullptr;
}

// The columns of a table as the database declares them.
QStringList tableColumns(PSQLiteDatabase &db, const QString &table)
{
    db.exec(QStringLiteral("PRAGMA table_info(") + table + QStringLiteral(");"));
    QStringList names;
    for (const QStringList &row : db.rows())
        names.append(row.value(1));
    return names;
}

// Table and column names are joined into SQL text unquoted, since a bound parameter cannot stand
// for an identifier. Only ASCII letters, digits and the underscore pass; the limit of 128 is
// needed because isLetterOrNumber also accepts letters such as "ä".
bool isPlainName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_'))
            return false;
    }
    return true;
}

// "?,?,...,?" with count marks.
QString placeholders(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks.append(QStringLiteral("?"));
    return marks.join(QLatin1Char(','));
}

} // namespace

// Returns false in every case, so that a caller can store the reason and leave in one statement.
bool SampleTariffBuilder::fail(const QString &text)
{
    m_error = text;
    return false;
}

bool SampleTariffBuilder::build(const QString &sourceFolder, const QString &programFolder)
{
    m_error.clear();
    m_written.clear();
    m_parts.clear();
    // buildParts returns from many places, so the temporary files are removed here, once for all
    // of them. After a success they have already been renamed and the removal finds nothing.
    const bool ok = buildParts(sourceFolder, programFolder);
    // What was not put in place is of no use; the installed files stay as they were.
    for (const QString &part : qAsConst(m_parts))
        QFile::remove(part);
    if (!ok)
        m_written.clear();
    return ok;
}

bool SampleTariffBuilder::buildParts(const QString &sourceFolder, const QString &programFolder)
{
    const QDir source(sourceFolder);
    if (!source.exists())
        return fail(QStringLiteral("Der Ordner %1 mit den Tariflisten fehlt.").arg(sourceFolder));
    const QDir folder(programFolder);

    // Fresh, empty files of every layout under temporary names.
    QMap<QString, QString> partPaths;
    for (const Target &t : targets) {
        const QString part
            = folder.filePath(QLatin1String(t.relativePath)) + QLatin1String(partSuffix);
        // Noted before the file is created, so that one left half made by a failure is removed as
        // well.
        m_parts.append(part);
        QString error;
        if (!createTariffDatabase(t.kind, part, &error))
            return fail(error);
        partPaths.insert(QLatin1String(t.database), part);
    }

    const QStringList lists = source.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QString &name : lists) {
        // "tariffs.MEDIKAMENTE.txt" gives database "tariffs" and table "MEDIKAMENTE" and has two
        // dots; "tariffs.A.B.txt" has three and is refused.
        const QString database = name.section(QLatin1Char('.'), 0, 0);
        const QString table = name.section(QLatin1Char('.'), 1, 1);
        if (!targetOf(database) || !isPlainName(table) || name.count(QLatin1Char('.')) != 2)
            return fail(QStringLiteral("Die Liste %1 passt zu keiner Tarifdatenbank "
                                       "(erwartet: <Datenbank>.<TABELLE>.txt).")
                            .arg(name));
        if (!loadList(source.filePath(name), database, table, partPaths.value(database)))
            return false;
    }

    // Own medicaments of the installed file stay, as with every tariff update.
    const QString installedTariffs = folder.filePath(QStringLiteral("tariffs/tariffs.db"));
    const QString tariffsPart = partPaths.value(QStringLiteral("tariffs"));
    PSQLiteDatabase tariffs(tariffsPart);
    if (!tariffs.open())
        return fail(QStringLiteral("Die Datei %1 kann nicht geöffnet werden.").arg(tariffsPart));
    if (QFileInfo::exists(installedTariffs)) {
        // The new layout's columns serve both the SELECT and the INSERT, so each value returns to
        // its own column whatever the order in the installed file.
        const QStringList columnNames = tableColumns(tariffs, QStringLiteral("MEDIKAMENTE"));
        const QString columns = columnNames.join(QLatin1Char(','));
        // Kept as a save stores them: an older file may hold a Swissmedic number unpadded.
        const int smNr = columnNames.indexOf(QStringLiteral("SM_NR"));
        PSQLiteDatabase installed(installedTariffs);
        if (installed.open()) {
            installed.exec(QStringLiteral("SELECT ") + columns
                           + QStringLiteral(" FROM MEDIKAMENTE WHERE GRUPPE = 'Eigene';"));
            const QList<QStringList> own = installed.rows();
            installed.close();
            const QString marks = placeholders(columns.count(QLatin1Char(',')) + 1);
            for (const QStringList &row : own) {
                QVariantList values;
                // Only SM_NR is rewritten, e.g. "12345" to "00012345". Without such a column smNr
                // is -1 and every value passes unchanged.
                for (int c = 0; c < row.size(); ++c)
                    values.append(c == smNr ? normalisedSwissmedicNumber(row.at(c)) : row.at(c));
                tariffs.exec(QStringLiteral("INSERT INTO MEDIKAMENTE (") + columns
                                 + QStringLiteral(") VALUES (") + marks + QStringLiteral(");"),
                             values);
            }
        }
    }

    // tarmed.db is the TARMED catalogue itself; here it holds the KVG tables.
    const QString tarmedPart
        = folder.filePath(QLatin1String(tarmedCopy)) + QLatin1String(partSuffix);
    m_parts.append(tarmedPart);
    // QFile::copy does not overwrite, so a part left by an interrupted run would make the copy
    // fail.
    QFile::remove(tarmedPart);
    if (!QFile::copy(partPaths.value(QStringLiteral("tarmed_KVG")), tarmedPart))
        return fail(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(tarmedPart));
    // Adding the copy to the map lets the final loop put it in place with the other four files.
    partPaths.insert(QStringLiteral("tarmed"), tarmedPart);

    QString error;
    PSQLiteDatabase tarmed(tarmedPart);
    const bool tarmedOpen = tarmed.open();
    const bool codesOk = tarmedOpen && buildCodeLists(tariffs, tarmed, &error);
    tarmed.close();
    // Taken once, so that both databases carry the same stamp.
    const QString stamp = updateStampText();
    const bool stampOk
        = codesOk
          && writeUpdateStamp(tariffs, QStringLiteral("UPDATE_TARIFFS_VESK"), stamp, &error);
    // Closed ahead of the test, so that success and failure both release the file; Windows does
    // not let an open database be replaced.
    tariffs.close();
    if (!codesOk || !stampOk)
        return fail(QStringLiteral("Die Datei %1 kann nicht fertiggestellt werden: %2")
                        .arg(tariffsPart, error));

    const QString medidataPart = partPaths.value(QStringLiteral("medidata"));
    PSQLiteDatabase medidata(medidataPart);
    const bool medidataOk
        = medidata.open()
          && writeUpdateStamp(medidata, QStringLiteral("UPDATE_MEDIDATA_VESK"), stamp, &error);
    medidata.close();
    if (!medidataOk)
        return fail(QStringLiteral("Die Datei %1 kann nicht fertiggestellt werden: %2")
                        .arg(medidataPart, error));

    // Only now, with every file complete, replace the installed ones.
    for (const QString &part : qAsConst(partPaths)) {
        // Cuts the five characters of ".part": "tariffs/tarmed.db.part" becomes
        // "tariffs/tarmed.db".
        const QString target = part.left(part.size() - int(qstrlen(partSuffix)));
        if (!renameOver(part, target))
            return fail(QStringLiteral("Die Datei %1 kann nicht ersetzt werden.").arg(target));
        m_written.append(folder.relativeFilePath(target));
    }
    m_written.sort();
    return true;
}

// The whole list is read and its field counts checked before the database is opened, so a
// malformed list changes nothing in it.
bool SampleTariffBuilder::loadList(const QString &file, const QString &database,
                                   const QString &table, const QString &dbPath)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Die Liste %1 kann nicht gelesen werden.").arg(file));
    const QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));

    QStringList header;
    QList<QStringList> rows;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        // In a file with CR LF line ends the CR would otherwise stick to the last column name,
        // which isPlainName would then refuse, or to the last value of a row.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // The blank after the last line feed is skipped here too. A row whose first value begins
        // with "#" counts as a remark, and one of TABs only as blank.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Empty fields are kept, so "a", TAB, TAB, "b" counts as three and an empty value still
        // needs its TAB.
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (header.isEmpty()) {
            header = fields;
            for (const QString &column : header) {
                if (!isPlainName(column))
                    return fail(
                        QStringLiteral("%1: ungültiger Spaltenname \"%2\".").arg(file, column));
            }
            continue;
        }
        // i counts remarks and blank lines as well, so i + 1 is the line number an editor shows.
        if (fields.size() != header.size())
            return fail(QStringLiteral("%1, Zeile %2: %3 Felder statt %4.")
                            .arg(file)
                            .arg(i + 1)
                            .arg(fields.size())
                            .arg(header.size()));
        rows.append(fields);
    }
    // A header without rows is accepted and leaves the table empty.
    if (header.isEmpty())
        return fail(QStringLiteral("%1: die Zeile mit den Spaltennamen fehlt.").arg(file));

    PSQLiteDatabase db(dbPath);
    if (!db.open())
        return fail(QStringLiteral("Die Datei %1 kann nicht geöffnet werden.").arg(dbPath));

    const TariffDatabaseKind kind = targetOf(database)->kind;
    QString error;
    // Must come before the INSERT below, which needs the table; the rows themselves are stored
    // there for every kind.
    if (kind == TariffDatabaseKind::Tarmed) {
        // As a TARMED export: the header names the table's columns.
        if (!rebuildTable(db, table, tarmedTableSql(table, header), {}, &error)) {
            db.close();
            return fail(QStringLiteral("%1: %2").arg(file, error));
        }
    } else {
        const QStringList known = tableColumns(db, table);
        if (known.isEmpty()) {
            db.close();
            return fail(QStringLiteral("%1: die Tabelle %2 gehört nicht in %3.")
                            .arg(file, table, database));
        }
        // The comparison is case-sensitive, and an unknown column is reported by name before any
        // row is written.
        for (const QString &column : header) {
            if (!known.contains(column)) {
                db.close();
                return fail(QStringLiteral("%1: die Tabelle %2 hat keine Spalte %3.")
                                .arg(file, table, column));
            }
        }
    }

    // Columns are named in header order, so the values of a row bind by position; a table column
    // the list leaves out gets its declared default or NULL.
    const QString insert = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (")
                           + header.join(QLatin1Char(',')) + QStringLiteral(") VALUES (")
                           + placeholders(header.size()) + QStringLiteral(");");
    // One transaction for all rows: a failing row takes back those before it, and SQLite need not
    // commit each INSERT separately.
    db.exec(QStringLiteral("BEGIN;"));
    for (const QStringList &row : qAsConst(rows)) {
        QVariantList values;
        for (const QString &v : row)
            values.append(v);
        db.exec(insert, values);
        if (!db.lastError().isEmpty()) {
            // Copied before the ROLLBACK, which is a statement of its own and may replace the last
            // error.
            error = db.lastError();
            db.exec(QStringLiteral("ROLLBACK;"));
            db.close();
            return fail(QStringLiteral("%1: %2").arg(file, error));
        }
    }
    db.exec(QStringLiteral("COMMIT;"));
    // COMMIT can fail by itself, for instance on a full disk, so it is checked like the inserts.
    if (!db.lastError().isEmpty()) {
        error = db.lastError();
        db.exec(QStringLiteral("ROLLBACK;"));
        db.close();
        return fail(QStringLiteral("%1: %2").arg(file, error));
    }
    db.close();
    return true;
}
