// The TARMED database built from the table exports.
#include "tarmeddatabase.h"

#include "buildfiles.h"
#include "files.h"
#include "tariffschema.h"

#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

namespace {

// One SQLite connection of the builder, with one prepared INSERT reused for a table's rows.
class TarmedBuildConnection
{
public:
    ~TarmedBuildConnection()
    {
        finishInsert();
        if (m_db)
            sqlite3_close(m_db);
    }
    bool open(const QString &path)
    {
        return sqlite3_open(QFile::encodeName(path).constData(), &m_db) == SQLITE_OK;
    }
    bool exec(const QString &sql)
    {
        char *message = nullptr;
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK)
            return true;
        m_error = QString::fromUtf8(message ? message : sqlite3_errmsg(m_db));
        sqlite3_free(message);
        return false;
    }
    bool prepareInsert(const QString &sql)
    {
        finishInsert();
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &m_insert, nullptr) == SQLITE_OK)
            return true;
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    bool insert(const QStringList &values)
    {
        if (values.size() != sqlite3_bind_parameter_count(m_insert)) {
            m_error = QStringLiteral("%1 Werte für %2 Spalten")
                          .arg(values.size())
                          .arg(sqlite3_bind_parameter_count(m_insert));
            return false;
        }
        for (int i = 0; i < values.size(); ++i) {
            const QByteArray bytes = values.at(i).toUtf8();
            sqlite3_bind_text(m_insert, i + 1, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
        }
        const int rc = sqlite3_step(m_insert);
        sqlite3_reset(m_insert);
        if (rc == SQLITE_DONE)
            return true;
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    void finishInsert()
    {
        if (m_insert)
            sqlite3_finalize(m_insert);
        m_insert = nullptr;
    }
    QString error() const { return m_error; }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_insert = nullptr;
    QString m_error;
};

// A name that may stand in a statement unquoted; blanks at its end are allowed (the export
// header is used as it stands, and SQLite takes them as white space).
bool isTarmedIdentifier(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]* *$"));
    return pattern.match(name).hasMatch();
}

// The fields of a record that has more fields than the header, with the TABs inside quoted
// values ("a<TAB>b") put back: a field that begins with a double quote and holds an odd number
// of them is joined to the following ones until the quotes pair up. Unchanged when the quotes do
// not close.
QStringList tarmedJoinQuotedFields(const QStringList &fields)
{
    QStringList joined;
    for (int i = 0; i < fields.size(); ++i) {
        QString field = fields.at(i);
        if (field.startsWith(QLatin1Char('"')) && field.count(QLatin1Char('"')) % 2 == 1) {
            int j = i + 1;
            while (j < fields.size() && field.count(QLatin1Char('"')) % 2 == 1)
                field += QLatin1Char('\t') + fields.at(j++);
            if (field.count(QLatin1Char('"')) % 2 == 1)
                return fields;
            i = j - 1;
        }
        joined.append(field);
    }
    return joined;
}

// The digits of text from `from` on, at most `most` of them; their count in *count.
int tarmedDigits(const QStringRef &text, int from, int most, int *count)
{
    int value = 0;
    int n = 0;
    while (n < most && from + n < text.size() && text.at(from + n).isDigit()) {
        value = value * 10 + text.at(from + n).digitValue();
        ++n;
    }
    *count = n;
    return value;
}

// "d.M.yyyy" or "yyyy-MM-dd", each perhaps followed by a time, as "yyyyMMdd" (done by hand: the
// export has a few hundred thousand of them).
bool tarmedDateFromExport(const QStringRef &text, QString *date)
{
    int n1 = 0;
    int n2 = 0;
    int n3 = 0;
    int day = 0;
    int month = 0;
    int year = tarmedDigits(text, 0, 4, &n1);
    int end = 0;
    if (n1 == 4 && text.size() > 4 && text.at(4) == QLatin1Char('-')) {
        month = tarmedDigits(text, 5, 2, &n2);
        if (n2 != 2 || text.size() < 8 || text.at(7) != QLatin1Char('-'))
            return false;
        day = tarmedDigits(text, 8, 2, &n3);
        if (n3 != 2)
            return false;
        end = 10;
    } else if (n1 >= 1 && n1 <= 2 && text.size() > n1 && text.at(n1) == QLatin1Char('.')) {
        day = year;
        month = tarmedDigits(text, n1 + 1, 2, &n2);
        const int yearAt = n1 + 1 + n2 + 1;
        if (n2 < 1 || text.size() < yearAt || text.at(yearAt - 1) != QLatin1Char('.'))
            return false;
        year = tarmedDigits(text, yearAt, 4, &n3);
        if (n3 != 4)
            return false;
        end = yearAt + 4;
    } else {
        return false;
    }
    if (end < text.size() && !text.at(end).isSpace() && text.at(end) != QLatin1Char('T'))
        return false;
    *date = QStringLiteral("%1%2%3")
                .arg(year, 4, 10, QLatin1Char('0'))
                .arg(month, 2, 10, QLatin1Char('0'))
                .arg(day, 2, 10, QLatin1Char('0'));
    return true;
}

// Whether a stored date value is a day of the calendar ("yyyyMMdd").
bool isTarmedStoredDate(const QString &value)
{
    if (value.size() != 8)
        return false;
    int n = 0;
    const QStringRef ref(&value);
    const int year = tarmedDigits(ref, 0, 4, &n);
    if (n != 4)
        return false;
    const int month = tarmedDigits(ref, 4, 2, &n);
    if (n != 2)
        return false;
    const int day = tarmedDigits(ref, 6, 2, &n);
    return n == 2 && QDate::isValid(year, month, day);
}

} // namespace

QList<QStringList> tarmedExportRecords(const QString &text)
{
    QStringList lines = nonEmptyLines(text);
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    QList<QStringList> records;
    if (lines.isEmpty())
        return records;
    const int columnCount = lines.first().split(QLatin1Char('\t')).size();
    records.append(lines.first().split(QLatin1Char('\t')));
    for (int i = 1; i < lines.size(); ++i) {
        QString record = lines.at(i);
        QStringList fields = record.split(QLatin1Char('\t'));
        while (fields.size() < columnCount && i + 1 < lines.size()) {
            record += QLatin1Char('\n') + lines.at(++i);
            fields = record.split(QLatin1Char('\t'));
        }
        // A last column whose quoted text is still open had a line break: the next line without
        // a TAB goes on it (a line of its own without a TAB stays a record cut short).
        const auto openQuote = [](const QString &field) {
            return field.startsWith(QLatin1Char('"')) && field.count(QLatin1Char('"')) % 2 == 1;
        };
        while (columnCount > 1 && fields.size() == columnCount && i + 1 < lines.size()
               && openQuote(fields.last()) && !lines.at(i + 1).contains(QLatin1Char('\t'))) {
            record += QLatin1Char('\n') + lines.at(++i);
            fields = record.split(QLatin1Char('\t'));
        }
        if (fields.size() > columnCount) {
            const QStringList joined = tarmedJoinQuotedFields(fields);
            if (joined.size() == columnCount)
                fields = joined;
        }
        records.append(fields);
    }
    return records;
}

bool isTarmedDateColumn(const QString &column)
{
    return tarmedColumnType(column) == QLatin1String("INTEGER");
}

QString tarmedExportValue(const QString &value, bool dateColumn)
{
    QString v = value;
    if (dateColumn) {
        // Quotes first, and days and months without their leading zero or an ISO date: read by
        // their characters only, they would give a date that is none.
        QStringRef bare = QStringRef(&value).trimmed();
        if (bare.startsWith(QLatin1Char('"')))
            bare = bare.mid(1);
        if (bare.endsWith(QLatin1Char('"')))
            bare.chop(1);
        QString date;
        if (tarmedDateFromExport(bare, &date))
            return date;
        if (bare.size() == 8 && isTarmedStoredDate(bare.toString()))
            return bare.toString(); // exported in the stored form already
        v.remove(QLatin1Char('.'));
        v = v.mid(4, 4) + v.mid(2, 2) + v.mid(0, 2);
    }
    if (v.startsWith(QLatin1Char('"')))
        v.remove(0, 1);
    if (v.endsWith(QLatin1Char('"')))
        v.chop(1);
    return v.simplified();
}

bool buildTarmedDatabase(const QString &exportFolder, const QString &dbPath, QString *error,
                         const std::function<void(const QString &)> &progress)
{
    const QString built = buildingName(dbPath);
    QFile::remove(built);
    QFile::remove(built + QStringLiteral("-journal"));
    QDir().mkpath(QFileInfo(dbPath).absolutePath());

    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };

    QStringList files;
    for (const QString &path : listFiles(exportFolder, QString())) {
        if (QFileInfo(path).fileName().endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
            files.append(path);
    }
    // An export the listing passes over (unreadable, or a link) would leave its table out of
    // the new database unseen.
    const QFileInfoList all = QDir(exportFolder).entryInfoList(QDir::Files | QDir::System);
    for (const QFileInfo &info : all) {
        if (info.fileName().endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)
            && !files.contains(info.absoluteFilePath()))
            return fail(QStringLiteral("Die Datei %1 lässt sich nicht lesen oder ist eine "
                                       "Verknüpfung; ihre Tabelle fehlte in der neuen Datenbank. "
                                       "Die bisherige Datenbank bleibt unverändert.")
                            .arg(info.absoluteFilePath()));
    }

    // The tables the program and the list tools read: without the export of one of them, the
    // new database would lack it while the build said it worked.
    QStringList tablesFound;
    for (const QString &path : qAsConst(files))
        tablesFound.append(QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0).toUpper());
    QStringList missing;
    for (const char *required :
         {"KAPITEL_TEXT", "LEISTUNG", "LEISTUNG_HIERARCHIE", "LEISTUNG_TEXT", "VERSION"}) {
        if (!tablesFound.contains(QLatin1String(required)))
            missing.append(QLatin1String(required) + QStringLiteral(".txt"));
    }
    if (!missing.isEmpty())
        return fail(QStringLiteral("In %1 fehlt die Exportdatei %2: ihre Tabelle fehlte in der "
                                   "neuen Datenbank. Die bisherige Datenbank bleibt unverändert.")
                        .arg(exportFolder, missing.join(QStringLiteral(", "))));

    bool ok = true;
    int tables = 0;
    {
        TarmedBuildConnection db;
        if (!db.open(built))
            return fail(QStringLiteral("Die Datenbank %1 kann nicht erstellt werden.").arg(built));
        db.exec(QStringLiteral("PRAGMA journal_mode=OFF;"));
        db.exec(QStringLiteral("PRAGMA synchronous=OFF;"));

        for (const QString &path : files) {
            const QString fileName = QFileInfo(path).fileName();
            const QString table = fileName.section(QLatin1Char('.'), 0, 0);
            qDebug().noquote()
                << QStringLiteral("--------------- Datei: %1 ------------------").arg(table);
            if (progress)
                progress(table);

            QString text;
            QString readError;
            if (!readAnsiFile(path, &text, &readError)) {
                ok = fail(readError);
                break;
            }
            const QList<QStringList> records = tarmedExportRecords(text);
            // An empty export (no header line) would leave its table out of the new database.
            if (records.isEmpty()) {
                ok = fail(QStringLiteral("Die Exportdatei %1 ist leer (keine Kopfzeile): ihre "
                                         "Tabelle fehlte in der neuen Datenbank. Die bisherige "
                                         "Datenbank bleibt unverändert.")
                              .arg(fileName));
                break;
            }
            // An export with its header only would replace its table by an empty one.
            if (records.size() < 2) {
                ok = fail(QStringLiteral("Die Exportdatei %1 enthält nur ihre Kopfzeile, keinen "
                                         "Datensatz: ihre Tabelle wäre in der neuen Datenbank "
                                         "leer. Die bisherige Datenbank bleibt unverändert.")
                              .arg(fileName));
                break;
            }
            // The export ends with a line feed: a last record without one is cut, even where
            // it still has all its fields (the last one shortened).
            if (!text.endsWith(QLatin1Char('\n'))) {
                ok = fail(QStringLiteral("Die Exportdatei %1 endet nicht mit einem "
                                         "Zeilenumbruch: der letzte Datensatz ist wohl "
                                         "abgeschnitten. Die bisherige Datenbank bleibt "
                                         "unverändert.")
                              .arg(fileName));
                break;
            }
            if (!isTarmedIdentifier(table)) {
                ok = fail(QStringLiteral("Der Dateiname %1 ergibt keinen gültigen Tabellennamen.")
                              .arg(fileName));
                break;
            }
            const QStringList columns = records.first();
            QList<bool> dateColumns;
            bool namesOk = true;
            for (const QString &column : columns) {
                namesOk = namesOk && isTarmedIdentifier(column);
                dateColumns.append(isTarmedDateColumn(column));
            }
            if (!namesOk) {
                ok = fail(QStringLiteral("Die Kopfzeile der Datei %1 enthält einen ungültigen "
                                         "Spaltennamen.")
                              .arg(fileName));
                break;
            }

            QStringList marks;
            for (int c = 0; c < columns.size(); ++c)
                marks.append(QStringLiteral("?"));
            if (!db.exec(QStringLiteral("BEGIN;")) || !db.exec(tarmedTableSql(table, columns))
                || !db.prepareInsert(QStringLiteral("INSERT INTO ") + table
                                     + QStringLiteral(" VALUES (") + marks.join(QLatin1Char(','))
                                     + QStringLiteral(");"))) {
                ok = fail(QStringLiteral("Tabelle %1: %2").arg(table, db.error()));
                break;
            }
            for (int r = 1; r < records.size() && ok; ++r) {
                QStringList values = records.at(r);
                if (values.size() != columns.size()) {
                    ok = fail(QStringLiteral("Tabelle %1, Datensatz %2: %3 statt %4 Felder. Die "
                                             "bisherige Datenbank bleibt unverändert.")
                                  .arg(table)
                                  .arg(r)
                                  .arg(values.size())
                                  .arg(columns.size()));
                    break;
                }
                for (int c = 0; c < values.size() && ok; ++c) {
                    values[c] = tarmedExportValue(values.at(c), dateColumns.value(c));
                    // The list tools compare these as yyyyMMdd: another text would shift rows
                    // in or out of a version unseen.
                    if (dateColumns.value(c) && !values.at(c).isEmpty()
                        && !isTarmedStoredDate(values.at(c)))
                        ok = fail(QStringLiteral("Tabelle %1, Datensatz %2: das Datum „%3“ in der "
                                                 "Spalte %4 ist nicht lesbar.")
                                      .arg(table)
                                      .arg(r)
                                      .arg(records.at(r).at(c).trimmed(), columns.at(c)));
                }
                if (ok && !db.insert(values))
                    ok = fail(QStringLiteral("Tabelle %1, Datensatz %2: %3")
                                  .arg(table)
                                  .arg(r)
                                  .arg(db.error()));
            }
            db.finishInsert();
            if (!ok || !db.exec(QStringLiteral("COMMIT;"))) {
                if (ok)
                    ok = fail(QStringLiteral("Tabelle %1: %2").arg(table, db.error()));
                break;
            }
            ++tables;
        }
    }
    // No export at all (the folder empty or moved): a database without tables would replace the
    // old one.
    if (ok && tables == 0)
        ok = fail(QStringLiteral("Im Ordner %1 liegt keine Exportdatei (*.txt) mit Inhalt; die "
                                 "bisherige Datenbank bleibt unverändert.")
                      .arg(exportFolder));
    if (!ok) {
        QFile::remove(built);
        return false;
    }
    if (!replaceByBuiltFile(dbPath, error)) {
        QFile::remove(built);
        return false;
    }
    qDebug().noquote() << QStringLiteral("--------Fertig gestellt: ") + dbPath;
    return true;
}
