// The practice's own medicaments in a tariff database.
#include "ownmedicaments.h"
#include "medicamentbuilder.h"
#include "medicamentmonths.h"
#include "textimport.h"

#include "platformnames.h"
#include "psqlitedatabase.h"
#include "sqltransaction.h"

#include <QDateTime>
#include <QSet>
#include <QTextCodec>

#include <algorithm>

namespace {

// The GRUPPE value that separates the practice's rows from the official ones: read, replaceAll and
// federalMedicaments all filter by it. With another value, rows already stored would no longer be
// found as own medicaments and would show up among the federal ones.
const char kOwnGroup[] = "Eigene";

// Goes through values() and fromValues(), so the trimming covers whatever fields those two list.
OwnMedicament strippedMedicament(const OwnMedicament &m)
{
    QStringList v = m.values();
    for (QString &s : v)
        s = s.trimmed();
    return OwnMedicament::fromValues(v);
}

// A backup file is written in the local code page, but a text editor may have saved it again as
// UTF-8 or UTF-16: a byte order mark or valid UTF-8 decides, else the local code page.
QString ownMediBackupText(const QByteArray &bytes)
{
    return TextImport::decodeEightBitFile(bytes);
}

// A stored validity: empty (filled in when saving), the open end, or a real day as yyyyMMdd.
bool ownMediDateOk(const QString &date)
{
    // The open end needs its own test because 99999999 is no calendar day. "20240230" has eight
    // characters but is refused, as there is no 30 February.
    return date.isEmpty() || date == QLatin1String("99999999")
           || (date.size() == 8 && QDate::fromString(date, QStringLiteral("yyyyMMdd")).isValid());
}

// Identity of a row over all eight values, used to find repeats and to compare stored rows with
// intended ones. The separator keeps neighbouring values apart: "ab" and "c" must not give the
// same key as "a" and "bc".
QString ownMediRowKey(const OwnMedicament &m)
{
    return m.values().join(QChar(0x1f));
}

} // namespace

// This order is a contract with fromValues, columnList and editorTitles. A field moved or added
// here must be moved or added there too, or values land in the wrong column.
QStringList OwnMedicament::values() const
{
    return {name, substance, pharmacode, swissmedicNr, price, maker, validFrom, validTo};
}

// value(i) gives an empty string past the end of the list, so a short list leaves the remaining
// fields empty instead of failing.
OwnMedicament OwnMedicament::fromValues(const QStringList &v)
{
    OwnMedicament m;
    m.name = v.value(0);
    m.substance = v.value(1);
    m.pharmacode = v.value(2);
    m.swissmedicNr = v.value(3);
    m.price = v.value(4);
    m.maker = v.value(5);
    m.validFrom = v.value(6);
    m.validTo = v.value(7);
    return m;
}

// Maker and validity do not count: a row holding just a maker or dates is still blank.
bool OwnMedicament::isBlank() const
{
    return name.trimmed().isEmpty() && substance.trimmed().isEmpty()
           && pharmacode.trimmed().isEmpty() && swissmedicNr.trimmed().isEmpty()
           && price.trimmed().isEmpty();
}

namespace OwnMedicaments {

QString columnList()
{
    return QStringLiteral("BEZ_D,SUBSTANZ,PHARMACODE,SM_NR,PREIS,HERSTELLER,DAT_VON,DAT_BIS");
}

QStringList editorTitles()
{
    return {QStringLiteral("Bezeichnung"), QStringLiteral("Substanz"),
            QStringLiteral("PharmaCode"),  QStringLiteral("SwissMedic-Nr"),
            QStringLiteral("Preis"),       QStringLiteral("Hersteller"),
            QStringLiteral("Gültig von"),  QStringLiteral("Gültig bis")};
}

// An empty list can mean no own medicaments or a failed statement; *ok, taken from the database's
// last error, tells the two apart. Ordering by rowid keeps the sequence in which replaceAll
// inserted the rows.
QList<OwnMedicament> read(PSQLiteDatabase &db, bool *ok)
{
    QList<OwnMedicament> rows;
    const int n
        = db.forEachRow(QStringLiteral("SELECT ") + columnList()
                            + QStringLiteral(" FROM MEDIKAMENTE WHERE GRUPPE = ? ORDER BY rowid;"),
                        {QString::fromLatin1(kOwnGroup)}, [&rows](const PSQLiteDatabase::Row &r) {
                            QStringList v;
                            // The eight columns of columnList, in the order fromValues expects.
                            for (int c = 0; c < 8; ++c)
                                v << r.value(c);
                            rows << OwnMedicament::fromValues(v);
                        });
    Q_UNUSED(n)
    if (ok)
        *ok = db.lastError().isEmpty();
    return rows;
}

// Unlike forSaving, this keeps rows that lack a name, a code or a price and leaves price and dates
// as they are, so a tariff update loses no unfinished entry. The first of several equal rows
// stays, in its place.
QList<OwnMedicament> forCarrying(const QList<OwnMedicament> &rows)
{
    QList<OwnMedicament> out;
    QSet<QString> seen;
    for (const OwnMedicament &raw : rows) {
        OwnMedicament m = strippedMedicament(raw);
        if (m.isBlank())
            continue;
        // Number and maker are brought into their stored form before the key is built, so rows
        // that differ only there count as repeats: makers "Muster, AG" and "Muster. AG" give one
        // row if the rest is equal.
        m.swissmedicNr = normalisedSwissmedicNumber(m.swissmedicNr);
        m.maker.replace(QLatin1Char(','), QLatin1Char('.'));
        const QString key = ownMediRowKey(m);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out << m;
    }
    return out;
}

// Order of work: begin, compare with expected, delete, insert, read back, commit. Every failure
// returns before the commit. The rows are stored as given, so the caller brings them into their
// final form first, as forSaving or forCarrying does.
bool replaceAll(PSQLiteDatabase &db, const QList<OwnMedicament> &rows, QString *error,
                const QList<OwnMedicament> *expected)
{
    // Sorting makes the comparison independent of row order, while repeats still count: two equal
    // rows are not the same as one.
    const auto sortedKeys = [](const QList<OwnMedicament> &list) {
        QStringList keys;
        for (const OwnMedicament &m : list)
            keys << ownMediRowKey(m);
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    // Adds the database's own error text when there is one, and returns false so that callers can
    // return its result directly.
    auto fail = [&](const QString &text) {
        if (error)
            *error = text
                     + (db.lastError().isEmpty()
                            ? QString()
                            : QStringLiteral(" (") + db.lastError() + QLatin1Char(')'));
        return false;
    };
    // An immediate transaction takes SQLite's write lock at its start. Without it, another program
    // could write between the comparison with expected and the delete.
    SqlTransaction transaction(&db, SqlTransaction::Immediate);
    if (!transaction.isActive())
        return fail(QStringLiteral("Die Tarif-Datenbank kann nicht geändert werden."));
    // A read that fails is treated like a changed table: nothing is replaced unless the stored
    // rows are known to be the expected ones.
    if (expected) {
        bool readOk = false;
        const QList<OwnMedicament> before = read(db, &readOk);
        if (!readOk || sortedKeys(before) != sortedKeys(*expected))
            return fail(QStringLiteral("Die eigenen Medikamente wurden soeben von einem anderen "
                                       "Programm geändert."));
    }
    db.exec(QStringLiteral("DELETE FROM MEDIKAMENTE WHERE GRUPPE = ?;"),
            {QString::fromLatin1(kOwnGroup)});
    if (!db.lastError().isEmpty())
        return fail(
            QStringLiteral("Die bisherigen eigenen Medikamente konnten nicht entfernt werden."));
    // Nine placeholders: the eight of columnList, then GRUPPE. The parameters below are appended
    // in that same order.
    const QString insert = QStringLiteral("INSERT INTO MEDIKAMENTE (") + columnList()
                           + QStringLiteral(",GRUPPE) VALUES (?,?,?,?,?,?,?,?,?);");
    for (const OwnMedicament &m : rows) {
        QVariantList params;
        for (const QString &v : m.values())
            params << v;
        params << QString::fromLatin1(kOwnGroup);
        db.exec(insert, params);
        if (!db.lastError().isEmpty())
            return fail(
                QStringLiteral("Das Medikament '%1' konnte nicht gespeichert werden.").arg(m.name));
    }
    // What is stored must be exactly what was meant, before anything is committed.
    bool ok = false;
    // Read inside the same transaction, so the rows just inserted are visible. The comparison is
    // by text: if the database gave "12.50" back as "12.5", the save would be refused here.
    const QStringList stored = sortedKeys(read(db, &ok));
    if (!ok || stored != sortedKeys(rows))
        return fail(QStringLiteral(
            "Die eigenen Medikamente sind nicht vollständig in der Datenbank angekommen."));
    if (!transaction.commit())
        return fail(QStringLiteral("Die eigenen Medikamente konnten nicht gespeichert werden."));
    return true;
}

// Works by text alone and does not judge the result; checkRows does that afterwards. "1'234,5"
// becomes "1234,5", then "1234.5", then "1234.50". An empty price comes out as "0.00", so callers
// test for empty first.
QString normalisedPrice(const QString &price)
{
    QString p = price.trimmed();
    // 12'345.50: the apostrophe (also the typographic one) only groups the thousands.
    p.remove(QLatin1Char('\''));
    p.remove(QChar(0x2019));
    p.replace(QLatin1Char(','), QLatin1Char('.'));
    // One pass can leave a pair behind: "1...5" becomes "1..5" and needs a second pass to reach
    // "1.5".
    while (p.contains(QLatin1String("..")))
        p.replace(QLatin1String(".."), QLatin1String("."));
    if (!p.contains(QLatin1Char('.')))
        p += QLatin1String(".00");
    // A point in the last place but one means a single decimal: "12.5" becomes "12.50". The size
    // test keeps the index from going below zero.
    if (p.size() >= 2 && p.at(p.size() - 2) == QLatin1Char('.'))
        p += QLatin1Char('0');
    if (p.startsWith(QLatin1Char('.')))
        p.prepend(QLatin1Char('0'));
    return p;
}

// Looks at stripped copies and changes nothing in the caller's rows. The prices are tested in
// normalised form, as storedForm will write them, so "12,5" passes.
QString checkRows(const QList<OwnMedicament> &rows)
{
    QString message;
    for (int i = 0; i < rows.size(); ++i) {
        const OwnMedicament m = strippedMedicament(rows.at(i));
        if (m.isBlank())
            continue;
        // Counts blank rows too, so the number matches the row the user sees.
        const QString n = QString::number(i + 1);
        if (m.name.isEmpty())
            return QStringLiteral("In der ") + n + QStringLiteral(". Zeile fehlt die Bezeichnung.");
        if (m.pharmacode.isEmpty() && m.swissmedicNr.isEmpty())
            return QStringLiteral("In der ") + n
                   + QStringLiteral(
                       ". Zeile fehlt der PharmaCode und die SwissMedic-Nr. vom Medikament [")
                   + m.name + QStringLiteral("]\nEine von beiden muss vorhanden sein.");
        if (m.price.isEmpty())
            return QStringLiteral("In der ") + n + QStringLiteral(". Zeile vom Medikament [")
                   + m.name + QStringLiteral("] fehlt der Preis.");
        for (const auto &date : {qMakePair(m.validFrom, QStringLiteral("Gültig von")),
                                 qMakePair(m.validTo, QStringLiteral("Gültig bis"))}) {
            if (!ownMediDateOk(date.first))
                return QStringLiteral("In der ") + n + QStringLiteral(". Zeile ist das Datum '")
                       + date.second + QStringLiteral("' vom Medikament [") + m.name
                       + QStringLiteral("] nicht korrekt.\nBitte als TT.MM.JJJJ eingeben.");
        }
        // Comparing text is enough: both dates have passed ownMediDateOk, so they have eight
        // digits with the year first, and the open end "99999999" sorts after every real day.
        if (!m.validFrom.isEmpty() && !m.validTo.isEmpty() && m.validFrom > m.validTo)
            return QStringLiteral("In der ") + n + QStringLiteral(". Zeile vom Medikament [")
                   + m.name + QStringLiteral("] liegt 'Gültig von' nach 'Gültig bis'.");
        // More than one point left after normalising means points were used for thousands:
        // "1.234,50" becomes "1.234.50" and is refused, while "1'234.50" becomes "1234.50" and
        // passes.
        const QString p = normalisedPrice(m.price);
        if (p.count(QLatin1Char('.')) > 1)
            return QStringLiteral("In der ") + n
                   + QStringLiteral(". Zeile ist der Preis vom Medikament [") + m.name
                   + QStringLiteral("] nicht korrekt.\nBitte ohne Tausender-Punkte und mit zwei "
                                    "Stellen nach dem Punkt eingeben.");
        // The third character from the end must be the point. "12.345" fails because a 3 stands
        // there, and "5." fails because it is shorter than three characters.
        if (p.contains(QLatin1Char('.'))
            && (p.size() < 3 || p.at(p.size() - 3) != QLatin1Char('.')))
            return QStringLiteral("In der ") + n
                   + QStringLiteral(". Zeile ist der Preis vom Medikament [") + m.name
                   + QStringLiteral(
                       "] nicht korrekt.\nBitte mit zwei Stellen nach dem Punkt eingeben.");
        // Finds what the tests of the points let through: "-5" becomes "-5.00", has its point in
        // the right place and is caught by the minus sign.
        for (const QChar c : p) {
            if (!c.isDigit() && c != QLatin1Char('.')) {
                message = QStringLiteral("In der ") + n
                          + QStringLiteral(". Zeile ist der Preis vom Medikament [") + m.name
                          + QStringLiteral("] nicht korrekt.\nEs gibt darin falsche Zeichen.");
                break;
            }
        }
    }
    return message;
}

// Can be applied to its own result without changing the price or the dates again: "12.50" stays as
// it is, and dates are filled only where empty.
OwnMedicament storedForm(const OwnMedicament &row)
{
    OwnMedicament m = strippedMedicament(row);
    // Stored as the lists store it, so that a scanned pack's eight digits find "1234567".
    m.swissmedicNr = normalisedSwissmedicNumber(m.swissmedicNr);
    m.maker.replace(QLatin1Char(','), QLatin1Char('.'));
    // An empty price must stay empty, since normalisedPrice would make "0.00" of it and a missing
    // price would look like a free medicament.
    if (!m.price.isEmpty())
        m.price = normalisedPrice(m.price);
    if (m.validFrom.isEmpty())
        m.validFrom = QStringLiteral("20000101");
    if (m.validTo.isEmpty())
        m.validTo = QStringLiteral("99999999");
    return m;
}

// Incomplete rows are dropped without a message, so checkRows has to run first if the user is to
// hear of them. The order of the remaining rows is kept.
QList<OwnMedicament> forSaving(const QList<OwnMedicament> &rows)
{
    QList<OwnMedicament> out;
    QSet<QString> seen;
    for (const OwnMedicament &raw : rows) {
        OwnMedicament m = strippedMedicament(raw);
        m.swissmedicNr = normalisedSwissmedicNumber(m.swissmedicNr);
        const QString key = ownMediRowKey(m);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        // Also removes blank rows, as they have no name.
        if (m.name.isEmpty() || (m.pharmacode.isEmpty() && m.swissmedicNr.isEmpty())
            || m.price.isEmpty())
            continue;
        out << storedForm(m);
    }
    return out;
}

// rowsOfBackup accepts a file only if its first line equals this text, so changing it makes
// existing backups unreadable. The titles are separated by commas although the rows below use
// tabs.
QString backupHeader()
{
    return QStringLiteral(
        "Bezeichnung, Substanz, Pharmacode, SwissMedicNr, Preis, Hersteller, Datum_von, Datum_bis");
}

// The year comes first and every part has a fixed width, so sorting by name sorts by time:
// "2024_03_05_140709.txt".
QString backupFileName(const QDateTime &when)
{
    return when.toString(QStringLiteral("yyyy_MM_dd_HHmmss")) + QStringLiteral(".txt");
}

QByteArray backupText(const QList<QStringList> &shownRows)
{
    QStringList lines{backupHeader()};
    for (QStringList row : shownRows) {
        // Tabs and line breaks separate the cells and rows of the file: inside a cell, a space.
        for (QString &cell : row) {
            // Each of the three characters is replaced singly, so a CR LF inside a cell becomes
            // two spaces.
            for (const QChar c : {QLatin1Char('\t'), QLatin1Char('\r'), QLatin1Char('\n')})
                cell.replace(c, QLatin1Char(' '));
        }
        lines << row.join(QLatin1Char('\t'));
    }
    return Platform::ansiCodec()->fromUnicode(lines.join(QStringLiteral("\r\n")));
}

// The counterpart of backupText. It checks no values: the cells come back trimmed, at least eight
// to a row, and further cells are kept.
QList<QStringList> rowsOfBackup(const QByteArray &bytes)
{
    const QString text = ownMediBackupText(bytes);
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.isEmpty())
            lines << line;
    }
    QList<QStringList> rows;
    // The split at LF leaves a CR at the end of the header line, hence the trimming before the
    // comparison.
    if (lines.size() < 2 || lines.first().trimmed() != backupHeader())
        return rows;
    // Only the line end goes: trimming the whole line would drop a leading empty cell's tab and
    // shift every value into the wrong column.
    for (int i = 1; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        QStringList cells = line.split(QLatin1Char('\t'));
        for (QString &c : cells)
            c = c.trimmed();
        // A row whose trailing cells are missing is filled up, so that eight columns can be read
        // by index.
        while (cells.size() < 8)
            cells << QString();
        rows << cells;
    }
    return rows;
}

// Limits today to the span the lists cover, so that a database that is older or newer than today
// still shows medicaments. With first 20240401, 10 March 2024 becomes 20240401; with last
// 20240531, 10 June 2024 becomes 20240531.
QString federalKeyDate(PSQLiteDatabase &db, const QDate &today)
{
    QString key = today.toString(QStringLiteral("yyyyMMdd"));
    // The months of the official lists: own medicaments and remedies are valid for ever.
    const QString first = db.firstRow(QStringLiteral("SELECT MIN(DAT_VON) FROM MEDIKAMENTE WHERE ")
                                      + officialMedicamentRows() + QLatin1Char(';'))
                              .value(0)
                              .trimmed();
    const QString last = db.firstRow(newestOfficialMedicamentMonthSql()).value(0).trimmed();
    bool ok = false;
    // ok is false when the table gave no number, for instance for a table without official rows;
    // that limit is then ignored and the date stays.
    if (const qlonglong f = first.toLongLong(&ok); ok && key.toLongLong() < f)
        key = first;
    if (const qlonglong l = last.toLongLong(&ok); ok && key.toLongLong() > l)
        key = last;
    return key;
}

// Both ends of the validity count: a row whose DAT_VON or DAT_BIS equals the key date is included.
// The result holds six columns, without the dates.
QList<QStringList> federalMedicaments(PSQLiteDatabase &db, const QString &keyDate)
{
    db.exec(
        QStringLiteral("SELECT BEZ_D,SUBSTANZ,PHARMACODE,SM_NR,PREIS,HERSTELLER FROM MEDIKAMENTE "
                       "WHERE GRUPPE != ? AND DAT_VON <= ? AND DAT_BIS >= ?;"),
        {QString::fromLatin1(kOwnGroup), keyDate.toLongLong(), keyDate.toLongLong()});
    return db.rows();
}

} // namespace OwnMedicaments
