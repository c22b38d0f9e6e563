// The master-data text files of own tariffs, metatariffs, insurers and therapists.
#include "masterfiles.h"
#include "textfold.h"
#include "outsiderecords.h"
#include "payeridentity.h"
#include "bundleidentity.h"
#include "textimport.h"

#include "masterlists.h"
#include "platformnames.h"
#include "practiceschema.h"
#include "psqlitedatabase.h"
#include "recorddeletions.h"
#include "savefile.h"
#include "sqltransaction.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTextCodec>

#include <algorithm>

namespace MasterFiles {

namespace {

struct MasterFileLine
{
    int number; // counted in the file from 1
    QStringRef text; // in the text being imported, which outlives the lines
};

// The fields of a line between its TABs, as QString::split gives them (an empty field an empty
// text), in one pass over the line: the split's search for its separator costs more than the
// copies of the fields. A field equal to the same field of the line before (a country, a canton,
// a flag, a date most lines share) shares that line's text instead of a copy of its own: the
// many holders of a long list would otherwise keep a copy each.
QStringList tabFields(const QStringRef &line, int expected, const QStringList &before = {})
{
    QStringList fields;
    fields.reserve(expected);
    const QChar *const end = line.constData() + line.size();
    const QChar *from = line.constData();
    for (const QChar *c = from;; ++c) {
        if (c == end || c->unicode() == '\t') {
            const int n = int(c - from);
            const int at = fields.size();
            if (at < before.size() && before.at(at).size() == n
                && std::equal(from, c, before.at(at).constData()))
                fields.append(before.at(at));
            else
                fields.append(QString(from, n));
            if (c == end)
                return fields;
            from = c + 1;
        }
    }
}

QString masterFieldText(const QString &value, bool *flattened)
{
    QString v = value.trimmed();
    for (QChar &c : v) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            c = QLatin1Char(' ');
            *flattened = true;
        }
    }
    return v;
}

QStringList columnsOf(const QString &table)
{
    return tableColumnList(table).split(QLatin1Char(','));
}

// "metaNr", then the position table's columns with its "metaNr" named "text" (the title).
QString metatariffHeader(const QString &positionTable)
{
    QStringList columns = columnsOf(positionTable);
    columns[0] = QStringLiteral("text");
    return QStringLiteral("metaNr\t") + columns.join(QLatin1Char('\t'));
}

QString table(Kind kind)
{
    switch (kind) {
    case Kind::Tariffs:
        return QStringLiteral("tarife_vesk");
    case Kind::Metatariffs:
        return QStringLiteral("metatarife_2_vesk");
    case Kind::Insurers:
        return QStringLiteral("zahler_2_vesk");
    case Kind::Therapists:
        return QStringLiteral("therapeuten_1_vesk");
    }
    return QString();
}

void appendRow(QString &text, const QStringList &row, int from, int count, bool *flattened)
{
    for (int c = from; c < count; ++c) {
        text += masterFieldText(row.value(c), flattened);
        text += c + 1 < count ? QLatin1Char('\t') : QLatin1Char('\n');
    }
}

QString marks(int count)
{
    return QStringLiteral("?,").repeated(count).chopped(1);
}

QVariantList asParams(const QStringList &values)
{
    QVariantList params;
    for (const QString &v : values)
        params << v;
    return params;
}

QSet<QString> storedKeys(PSQLiteDatabase &db, const QString &sql)
{
    QSet<QString> keys;
    db.forEachRow(sql, {}, [&keys](const PSQLiteDatabase::Row &row) {
        QString key = row.value(0);
        for (int c = 1; c < row.columnCount(); ++c)
            key += QLatin1Char('\t') + row.value(c);
        keys.insert(key);
    });
    return keys;
}

// Whether the table has the column (older databases may carry columns the schema lacks).
bool masterFileHasColumn(PSQLiteDatabase &db, const QString &table, const QString &column)
{
    db.exec(QStringLiteral("SELECT name FROM pragma_table_info(?);"), {table});
    for (const QStringList &row : db.rows()) {
        if (row.value(0).compare(column, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The rows a replacing import must not remove, as a condition on the table's rows with its
// parameters.
QString keptCondition(PSQLiteDatabase &db, Kind kind, const QStringList &roleNumbers,
                      QVariantList *params)
{
    if (kind == Kind::Insurers) {
        QString condition = QStringLiteral("COALESCE(typ, '') = '2'");
        if (db.tableExists(QStringLiteral("patienten_1_vesk")))
            condition += QStringLiteral(
                " OR nr IN (SELECT zahl_nr FROM patienten_1_vesk WHERE zahl_nr IS NOT NULL)");
        return condition;
    }
    if (kind != Kind::Therapists)
        return QString();
    QStringList tests;
    const QList<QPair<QString, QString>> references
        = {{QStringLiteral("rechpos_1_vesk"), QStringLiteral("th_nr")},
           {QStringLiteral("rechpos_1_vesk"), QStringLiteral("chef_nr")},
           {QStringLiteral("patienten_1_vesk"), QStringLiteral("therapeut_E")},
           {QStringLiteral("patienten_1_vesk"), QStringLiteral("therapeut_A")}};
    for (const auto &ref : references) {
        if (masterFileHasColumn(db, ref.first, ref.second))
            tests << QStringLiteral("nr IN (SELECT %1 FROM %2 WHERE %1 IS NOT NULL)")
                         .arg(ref.second, ref.first);
    }
    QStringList marks;
    for (const QString &nr : roleNumbers) {
        if (nr.trimmed().isEmpty())
            continue;
        marks << QStringLiteral("?");
        *params << MasterLists::numberKey(nr);
    }
    if (!marks.isEmpty())
        tests << QStringLiteral("nr IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    if (tests.isEmpty())
        return QString();
    return QStringLiteral("COALESCE(") + tests.join(QStringLiteral(" OR "))
           + QStringLiteral(", 0)");
}

// The key a line's number is looked up by: insurer and therapist numbers as their integer column
// stores them, other keys as they are.
QString masterLineKey(Kind kind, const QString &nr)
{
    return kind == Kind::Insurers || kind == Kind::Therapists ? MasterLists::numberKey(nr) : nr;
}

// Whether a line of that many fields is whole for the layout; a cut one has fewer.
bool completeLine(Kind kind, bool older, int fields)
{
    switch (kind) {
    case Kind::Tariffs:
        return fields >= 4;
    case Kind::Metatariffs:
        // A metatariff without positions is written as number, title and an empty field.
        return fields == 3 || fields >= (older ? 13 : 14);
    case Kind::Insurers:
        return fields >= tableColumnCount(older ? QStringLiteral("zahler_1_vesk")
                                                : QStringLiteral("zahler_2_vesk"));
    case Kind::Therapists:
        return fields >= tableColumnCount(QStringLiteral("therapeuten_1_vesk"));
    }
    return true;
}

bool refuseOnError(PSQLiteDatabase &db, const MasterFileLine &line, Result &r)
{
    if (db.lastError().isEmpty())
        return false;
    r.refused << QStringLiteral("Zeile %1: die Datenbank lehnt sie ab (%2)")
                     .arg(line.number)
                     .arg(db.lastError());
    return true;
}

// The first number after the given one (its digits at the end counted up, "2" appended where
// it ends in none) that is not among the used ones.
QString nextFreeNumber(const QString &number, const QSet<QString> &used)
{
    static const QRegularExpression trailingDigits(QStringLiteral("^(.*?)([0-9]+)$"));
    const QRegularExpressionMatch m = trailingDigits.match(number);
    const QString prefix = m.hasMatch() ? m.captured(1) : number;
    qlonglong n = m.hasMatch() ? m.captured(2).toLongLong() : 1;
    QString candidate;
    do {
        candidate = prefix + QString::number(++n);
    } while (used.contains(candidate));
    return candidate;
}

// "Zeile N" or "Zeilen N–M" for the lines of a bundle.
QString lineNumbers(const QList<int> &numbers)
{
    if (numbers.size() == 1)
        return QStringLiteral("Zeile %1").arg(numbers.first());
    return QStringLiteral("Zeilen %1–%2").arg(numbers.first()).arg(numbers.last());
}

void importMetatariffs(PSQLiteDatabase &db, bool older, const QVector<MasterFileLine> &lines,
                       Result &r)
{
    const QString positions
        = older ? QStringLiteral("metatarife_1_vesk") : QStringLiteral("metatarife_2_vesk");
    const QStringList columns = columnsOf(positions);
    const QString insertPosition = QStringLiteral("INSERT INTO metatarife_2_vesk (")
                                   + columns.join(QLatin1Char(',')) + QStringLiteral(") VALUES (")
                                   + marks(columns.size()) + QStringLiteral(");");
    // A metatariff is its title and all its positions (Platform::BundleIdentity), not its number:
    // another installation numbers its own as it likes, and an own older export gives back
    // positions removed since. One of the file that is stored already, under any number, adds
    // nothing; any other goes in whole, under its number where that is free here, else under the
    // next free one, and one alike to a stored metatariff (its title with other positions, or its
    // positions under another title) is named.
    Platform::BundleIdentity identity;
    {
        // The stored metatariffs by their number without blanks around it, as the service window
        // reads them, in the columns of the file's layout.
        QHash<QString, QVector<QStringList>> storedPositions;
        QStringList positionColumns = columns.mid(1);
        identity.setPositionColumns(positionColumns);
        db.forEachRow(QStringLiteral("SELECT trim(COALESCE(metaNr,'')),")
                          + positionColumns.join(QLatin1Char(','))
                          + QStringLiteral(" FROM metatarife_2_vesk ORDER BY rowid;"),
                      {}, [&storedPositions](const PSQLiteDatabase::Row &row) {
                          QStringList fields;
                          for (int c = 1; c < row.columnCount(); ++c)
                              fields << row.value(c).trimmed();
                          storedPositions[row.value(0)] << fields;
                      });
        QSet<QString> titled;
        db.forEachRow(QStringLiteral("SELECT trim(COALESCE(nr,'')), COALESCE(text,'') FROM "
                                     "metatitel_vesk ORDER BY rowid;"),
                      {}, [&](const PSQLiteDatabase::Row &row) {
                          identity.take({row.value(0), row.value(1),
                                         storedPositions.value(row.value(0))});
                          titled.insert(row.value(0));
                      });
        for (auto it = storedPositions.constBegin(); it != storedPositions.constEnd(); ++it) {
            if (!titled.contains(it.key()))
                identity.take({it.key(), QString(), it.value()});
        }
    }
    // The own tariffs: a position of the own list is billed by its code with the text and price
    // the code has here, so a bundle whose own-list code stands here for another service is
    // another installation's and is not taken.
    if (db.tableExists(QStringLiteral("tarife_vesk"))) {
        db.forEachRow(QStringLiteral("SELECT COALESCE(nr,''), COALESCE(text,''), COALESCE(tp,''), "
                                     "COALESCE(sfr,'') FROM tarife_vesk ORDER BY rowid;"),
                      {}, [&identity](const PSQLiteDatabase::Row &row) {
                          const QString francs = row.value(3).trimmed();
                          const bool inFrancs = !francs.isEmpty() && francs.toDouble() != 0.0;
                          identity.takeOwnCode({row.value(0), row.value(1),
                                                inFrancs ? francs : row.value(2).trimmed()});
                      });
    }
    // The own-list positions of a bundle of the file, in the columns of its layout.
    const auto positionAt = [&columns](const char *column) {
        return int(columns.indexOf(QLatin1String(column))) - 1;
    };
    const int listAt = positionAt("liste"), codeAt = positionAt("nr"),
              textAt = positionAt("text"), priceAt = positionAt("preis"),
              pointsAt = positionAt("tpal");
    const auto ownCodes = [=](const Platform::BundleIdentity::Bundle &bundle) {
        QVector<Platform::BundleIdentity::OwnCode> codes;
        for (const QStringList &p : bundle.positions) {
            if (Platform::TextFold::folded(p.value(listAt).trimmed()) != QLatin1String("talt"))
                continue;
            const QString points = p.value(pointsAt).trimmed();
            const bool byPoints = !points.isEmpty() && points.toDouble() != 0.0;
            codes.append({p.value(codeAt), p.value(textAt), byPoints ? points : p.value(priceAt)});
        }
        return codes;
    };
    // Numbers a metatariff put in under another number must not take: stored, or in the file.
    QSet<QString> usedNumbers;
    db.forEachRow(QStringLiteral("SELECT nr FROM metatitel_vesk UNION SELECT metaNr FROM "
                                 "metatarife_2_vesk;"),
                  {}, [&usedNumbers](const PSQLiteDatabase::Row &row) {
                      usedNumbers.insert(row.value(0));
                      usedNumbers.insert(row.value(0).trimmed());
                  });

    // The file's metatariffs: its lines by number and title, in the order they first stand.
    struct FileBundle
    {
        Platform::BundleIdentity::Bundle bundle;
        QString title;                  // as the file gives it
        QList<QStringList> fields;      // the position lines' fields
        QList<int> lineNumbers;
    };
    QList<FileBundle> bundles;
    QHash<QString, int> bundleAt; // number TAB title -> index
    const int layoutFields = older ? 13 : 14;
    for (const MasterFileLine &line : lines) {
        const QStringList fields = tabFields(line.text, layoutFields);
        // A position line has the header's fields, a title line number and title (and the empty
        // field the export writes): any other count would put values into the wrong columns.
        const bool titleOnly
            = fields.size() == 2 || (fields.size() == 3 && fields.at(2).isEmpty());
        if (!titleOnly && fields.size() != layoutFields) {
            r.refused << QStringLiteral("Zeile %1: %2 Felder, erwartet sind %3 wie in der "
                                        "Kopfzeile (oder Nummer und Titel allein)")
                             .arg(line.number)
                             .arg(fields.size())
                             .arg(layoutFields);
            continue;
        }
        const QString number = fields.value(0);
        usedNumbers.insert(number);
        const QString key = number + QLatin1Char('\t') + fields.value(1).simplified();
        auto at = bundleAt.constFind(key);
        if (at == bundleAt.constEnd()) {
            FileBundle b;
            b.bundle.number = number.trimmed();
            b.bundle.title = fields.value(1);
            b.title = fields.value(1);
            bundles << b;
            at = bundleAt.insert(key, bundles.size() - 1);
        }
        FileBundle &b = bundles[at.value()];
        b.lineNumbers << line.number;
        if (!titleOnly) {
            QStringList position;
            for (int i = 2; i < fields.size(); ++i)
                position << fields.at(i).trimmed();
            b.bundle.positions << position;
            b.fields << fields;
        }
    }
    if (!r.refused.isEmpty())
        return;

    using Identity = Platform::BundleIdentity;
    for (FileBundle &b : bundles) {
        const QString number = b.bundle.number;
        const QString title = b.title.simplified();
        const int first = b.lineNumbers.first();
        const Identity::Decision d = identity.decide(b.bundle);
        if (d.verdict == Identity::Same) {
            r.skipped += b.lineNumbers.size();
            r.skippedLines << QStringLiteral("%1: der Metatarif %2 \"%3\" ist schon gespeichert%4")
                                  .arg(lineNumbers(b.lineNumbers), number, title,
                                       d.number == number
                                           ? QString()
                                           : QStringLiteral(" (als Nr. %1)").arg(d.number));
            continue;
        }
        const QStringList foreign = identity.foreignOwnCodes(ownCodes(b.bundle));
        if (!foreign.isEmpty()) {
            r.skipped += b.lineNumbers.size();
            r.skippedLines << QStringLiteral("%1: der Metatarif %2 \"%3\" der Datei wurde nicht "
                                             "hinzugefügt: %4")
                                  .arg(lineNumbers(b.lineNumbers), number, title,
                                       foreign.join(QStringLiteral("; ")));
            continue;
        }
        const QString here = identity.contains(number)
                                 ? nextFreeNumber(number, usedNumbers)
                                 : number;
        usedNumbers.insert(here);
        QString note;
        if (d.verdict == Identity::Alike && d.sameTitle)
            note = QStringLiteral("Zeile %1: der Metatarif %2 \"%3\" der Datei hat andere "
                                  "Positionen als Nr. %4 \"%5\" hier; als Nr. %6 hinzugefügt")
                       .arg(first)
                       .arg(number, title, d.number, d.title, here);
        else if (d.verdict == Identity::Alike)
            note = QStringLiteral("Zeile %1: der Metatarif %2 \"%3\" der Datei gleicht in allen "
                                  "Positionen Nr. %4 \"%5\" hier; als Nr. %6 hinzugefügt")
                       .arg(first)
                       .arg(number, title, d.number, d.title, here);
        else if (here != number)
            note = QStringLiteral("Zeile %1: der Metatarif %2 \"%3\" der Datei ist ein "
                                  "anderer als \"%4\" mit dieser Nummer hier; als Nr. %5 "
                                  "hinzugefügt")
                       .arg(first)
                       .arg(number, title, identity.titleOf(number), here);
        const QString &stored = here;
        for (int i = 0; i < b.fields.size(); ++i) {
            QStringList values{stored};
            for (int c = 2; c < columns.size() + 1; ++c)
                values << b.fields.at(i).value(c);
            db.exec(insertPosition, asParams(values));
            if (!db.lastError().isEmpty()) {
                r.refused << QStringLiteral("Zeile %1: die Datenbank lehnt sie ab (%2)")
                                 .arg(first)
                                 .arg(db.lastError());
                return;
            }
        }
        db.exec(QStringLiteral("INSERT INTO metatitel_vesk (nr,text) VALUES (?,?);"),
                {stored, b.title});
        if (!db.lastError().isEmpty()) {
            r.refused << QStringLiteral("Zeile %1: die Datenbank lehnt sie ab (%2)")
                             .arg(first)
                             .arg(db.lastError());
            return;
        }
        r.added += b.lineNumbers.size();
        if (!note.isEmpty())
            r.notes << note;
        Identity::Bundle taken = b.bundle;
        taken.number = here;
        identity.take(taken);
    }
}

void importRows(PSQLiteDatabase &db, Kind kind, Mode mode, bool older,
                const QVector<MasterFileLine> &lines, Result &r)
{
    const QString target = table(kind);
    const QStringList columns = kind == Kind::Insurers && older
                                    ? columnsOf(QStringLiteral("zahler_1_vesk"))
                                    : columnsOf(target);
    const QString insert = QStringLiteral("INSERT INTO ") + target + QStringLiteral(" (")
                           + columns.join(QLatin1Char(',')) + QStringLiteral(") VALUES (")
                           + marks(columns.size()) + QStringLiteral(");");
    // An insurer or therapist is known by its EAN, else by all its content
    // (Platform::PayerIdentity): a list of another installation gives its own numbers. A blank
    // cell of such a line keeps the stored value.
    const bool holders = kind == Kind::Insurers || kind == Kind::Therapists;
    QStringList assignments;
    for (int c = 1; c < columns.size(); ++c)
        assignments << columns.at(c)
                           + (holders ? QStringLiteral(" = COALESCE(?, ") + columns.at(c)
                                            + QLatin1Char(')')
                                      : QStringLiteral(" = ?"));
    // Own tariffs are looked up by their number without blanks around it: "B2 " is "B2".
    const QString update = QStringLiteral("UPDATE ") + target + QStringLiteral(" SET ")
                           + assignments.join(QStringLiteral(", "))
                           + (kind == Kind::Tariffs ? QStringLiteral(" WHERE trim(nr) = ?;")
                                                    : QStringLiteral(" WHERE nr = ?;"));

    // New rows wait until an overwrite or the end, then go in by one prepared statement.
    QList<const MasterFileLine *> pendingLines;
    QList<QStringList> pendingRows;
    const auto flush = [&]() {
        if (pendingRows.isEmpty())
            return;
        r.added += db.execEach(insert, pendingRows, [&](int index, const QString &error) {
            r.refused << QStringLiteral("Zeile %1: die Datenbank lehnt sie ab (%2)")
                             .arg(pendingLines.at(index)->number)
                             .arg(error);
        });
        // Emptied in place: the next rows reuse the room.
        pendingLines.erase(pendingLines.begin(), pendingLines.end());
        pendingRows.erase(pendingRows.begin(), pendingRows.end());
    };

    // Numbers stored before the lines are read: overwritten by a line of the same number when
    // replacing or updating, a reason to skip the line when adding.
    QSet<QString> stored = storedKeys(
        db, (kind == Kind::Tariffs ? QStringLiteral("SELECT trim(nr) FROM ")
                                   : QStringLiteral("SELECT nr FROM "))
                + target + QLatin1Char(';'));
    const int keptBefore = mode == Mode::Replace ? stored.size() : 0;
    int keptOverwritten = 0;
    QHash<QString, int> numbersInFile; // number -> its first line
    numbersInFile.reserve(lines.size());
    // The stored insurers or therapists in the columns of the file's layout, and those the run
    // takes: every line is decided against them.
    Platform::PayerIdentity identity;
    if (holders) {
        identity.reserve(lines.size());
        db.forEachRow(QStringLiteral("SELECT ") + columns.join(QLatin1Char(','))
                          + QStringLiteral(" FROM ") + target + QStringLiteral(" ORDER BY nr;"),
                      {}, [&](const PSQLiteDatabase::Row &row) {
                          QStringList values;
                          for (int c = 0; c < row.columnCount(); ++c)
                              values << row.value(c);
                          Platform::PayerIdentity::Holder h
                              = Platform::PayerIdentity::holderOf(columns, values);
                          h.number = masterLineKey(kind, row.value(0));
                          identity.take(h);
                      });
    }
    // Insurers and therapists are decided in the order of their numbers, not of the lines:
    // a line is decided against those the run took before it, and a list holding one payer
    // twice must come out the same in any order of its lines.
    const int refusedBefore = r.refused.size(), skippedBefore = r.skippedLines.size();
    QVector<const MasterFileLine *> ordered;
    ordered.reserve(lines.size());
    for (const MasterFileLine &line : lines)
        ordered << &line;
    if (holders) {
        QVector<QString> keys;
        keys.reserve(lines.size());
        for (const MasterFileLine &line : lines)
            keys << masterLineKey(kind, line.text.left(line.text.indexOf(QLatin1Char('\t'))).toString());
        const auto keyOf = [&lines, &keys](const MasterFileLine *l) -> const QString & {
            return keys.at(int(l - lines.constData()));
        };
        std::stable_sort(ordered.begin(), ordered.end(),
                         [&keyOf](const MasterFileLine *a, const MasterFileLine *b) {
                             const QString &x = keyOf(a), &y = keyOf(b);
                             return x.size() != y.size() ? x.size() < y.size() : x < y;
                         });
    }
    QStringList fieldsBefore;
    for (const MasterFileLine *linePointer : qAsConst(ordered)) {
        const MasterFileLine &line = *linePointer;
        QStringList fields = tabFields(line.text, columns.size(), fieldsBefore);
        fieldsBefore = fields;
        // An insurer or therapist line has the header's fields: with one missing, every value
        // after it would land in the column before its own.
        if (kind != Kind::Tariffs && fields.size() != columns.size()) {
            r.refused << QStringLiteral("Zeile %1: %2 Felder, erwartet sind %3 wie in der "
                                        "Kopfzeile")
                             .arg(line.number)
                             .arg(fields.size())
                             .arg(columns.size());
            continue;
        }
        // An own tariff has number, text, tax points and price: with a field missing, the price
        // would be taken for tax points, and with one more (a TAB in the text) the tax points
        // for the price.
        if (kind == Kind::Tariffs && fields.size() != 4) {
            r.refused << QStringLiteral("Zeile %1: %2 Felder, erwartet sind 4 (Nummer, Text, "
                                        "Taxpunkte, Preis)")
                             .arg(line.number)
                             .arg(fields.size());
            continue;
        }
        if (kind == Kind::Tariffs) {
            fields[0] = fields.first().trimmed();
            // A tariff without a number could be neither found nor billed.
            if (fields.first().isEmpty()) {
                r.refused << QStringLiteral("Zeile %1: Tarif ohne Nummer").arg(line.number);
                continue;
            }
            // Tax points and price are read as plain numbers when a service is priced: anything
            // else ("1'234.50", "50,00", three decimals) would bill another amount.
            static const QRegularExpression amount(QStringLiteral("^\\d{1,12}(\\.\\d{1,2})?$"));
            QString fault;
            for (int f : {2, 3}) {
                const QString value = fields.at(f).trimmed();
                if (fault.isEmpty() && !value.isEmpty() && !amount.match(value).hasMatch())
                    fault = QStringLiteral("Zeile %1: %2 \"%3\" ist keine Zahl mit höchstens zwei "
                                           "Stellen nach dem Punkt (z. B. 1234.50)")
                                .arg(line.number)
                                .arg(f == 2 ? QStringLiteral("die Taxpunktzahl")
                                            : QStringLiteral("der Preis"))
                                .arg(value);
            }
            if (!fault.isEmpty()) {
                r.refused << fault;
                continue;
            }
        }
        // Read through constFirst: the list is shared with the line before's, and first() would
        // copy it.
        const QString key = masterLineKey(kind, fields.constFirst());
        // A record without a whole number could be neither opened nor deleted through the list
        // and the forms, which make whole numbers only.
        if (kind == Kind::Insurers || kind == Kind::Therapists) {
            bool whole = false;
            key.toLongLong(&whole);
            if (fields.constFirst().trimmed().isEmpty()) {
                r.refused << QStringLiteral("Zeile %1: ohne Nummer").arg(line.number);
                continue;
            }
            if (!whole) {
                r.refused << QStringLiteral("Zeile %1: die Nummer \"%2\" ist keine ganze Zahl")
                                 .arg(line.number)
                                 .arg(fields.first());
                continue;
            }
            // One number, one record: a second line of it would make the number ambiguous.
            const auto first = numbersInFile.constFind(key);
            if (first != numbersInFile.constEnd()) {
                r.refused << QStringLiteral("Zeile %1: die Nummer %2 steht schon in Zeile %3")
                                 .arg(line.number)
                                 .arg(key)
                                 .arg(first.value());
                continue;
            }
            numbersInFile.insert(key, line.number);
        } else if (kind == Kind::Tariffs) {
            // The price lookup takes the first tariff of a number: a second one would never be
            // billed.
            const auto first = numbersInFile.constFind(key);
            if (first != numbersInFile.constEnd()) {
                r.refused << QStringLiteral("Zeile %1: die Nummer \"%2\" steht schon in Zeile %3")
                                 .arg(line.number)
                                 .arg(key)
                                 .arg(first.value());
                continue;
            }
            numbersInFile.insert(key, line.number);
        }
        while (fields.size() < columns.size())
            fields << QString();
        if (fields.size() > columns.size())
            fields.erase(fields.begin() + columns.size(), fields.end());
        Platform::PayerIdentity::Holder holder;
        Platform::PayerIdentity::Decision decision;
        if (holders) {
            holder = Platform::PayerIdentity::holderOf(columns, fields);
            holder.number = key;
            decision = identity.decide(holder);
        }
        using Identity = Platform::PayerIdentity;
        if (decision.verdict == Identity::IdElsewhere) {
            r.refused << QStringLiteral("Zeile %1: die EAN %2 ist hier die Nummer %3, %4; die "
                                        "Datei nennt unter der Nummer %5 einen anderen Namen, %6; "
                                        "nicht übernommen")
                             .arg(line.number)
                             .arg(holder.id, decision.stored.number, decision.stored.name, key,
                                  holder.name);
            continue;
        }
        if (decision.verdict == Identity::Alike) {
            ++r.skipped;
            r.skippedLines << QStringLiteral("Zeile %1: die Nummer %2 gleicht in Name und "
                                             "Adresse der gespeicherten Nummer %3 (%4); nicht "
                                             "hinzugefügt")
                                  .arg(line.number)
                                  .arg(key, decision.stored.number, decision.stored.name);
            continue;
        }
        // A line naming another one under a stored number: in no mode does it take the row,
        // whose payer or therapist every patient, case and invoice role of the number means.
        const QString otherOne
            = decision.verdict == Identity::Other
                  ? QStringLiteral("die Nummer %1 ist hier %2, die Datei nennt %3%4")
                        .arg(key, Platform::PayerIdentity::describe(decision.stored),
                             Platform::PayerIdentity::describe(holder),
                             decision.stored.id.isEmpty() || holder.id.isEmpty()
                                 ? QStringLiteral(" (anders: %1)")
                                       .arg(decision.differing.join(QStringLiteral(", ")))
                                 : QString())
                  : QString();
        if (stored.contains(key)) {
            if (mode == Mode::Add) {
                ++r.skipped;
                r.skippedLines << (otherOne.isEmpty()
                                       ? QStringLiteral("Zeile %1: die Nummer \"%2\" ist schon "
                                                        "gespeichert")
                                             .arg(line.number)
                                             .arg(key)
                                       : QStringLiteral("Zeile %1: %2; nicht hinzugefügt")
                                             .arg(line.number)
                                             .arg(otherOne));
                continue;
            }
            if (!otherOne.isEmpty()) {
                r.refused << QStringLiteral("Zeile %1: %2; nicht übernommen")
                                 .arg(line.number)
                                 .arg(otherOne);
                continue;
            }
            flush();
            // The row under this number becomes the line's: a form still open on it, at another
            // workstation, holds the values it loaded and must not write them back over the
            // line's (a renamed holder is refused the same way; nothing goes under another's
            // number).
            if (holders && !RecordDeletions::recordIn(db, target, {key})) {
                r.refused << QStringLiteral("Zeile %1: die Datenbank lehnt sie ab (%2)")
                                 .arg(line.number)
                                 .arg(db.lastError());
                continue;
            }
            QStringList values = fields.mid(1);
            values << key;
            QVariantList params = asParams(values);
            for (int i = 0; holders && i + 1 < params.size(); ++i) {
                if (values.at(i).trimmed().isEmpty())
                    params[i] = QVariant();
            }
            db.exec(update, params);
            if (refuseOnError(db, line, r))
                continue;
            if (holders) {
                // The row as it is now: the line's values, the stored ones where it is blank.
                Platform::PayerIdentity::Holder now = holder;
                if (now.id.isEmpty())
                    now.id = decision.stored.id;
                if (now.name.isEmpty())
                    now.name = decision.stored.name;
                if (now.law.isEmpty())
                    now.law = decision.stored.law;
                for (int i = 0; i < now.nameParts.size(); ++i) {
                    if (now.nameParts.at(i).isEmpty())
                        now.nameParts[i] = decision.stored.nameParts.value(i);
                }
                for (int i = 0; i < now.fields.size(); ++i) {
                    if (now.fields.at(i).isEmpty())
                        now.fields[i] = decision.stored.fields.value(i);
                }
                identity.take(now);
            }
            ++r.changed;
            if (mode == Mode::Replace)
                ++keptOverwritten;
            continue;
        }
        pendingLines << &line;
        pendingRows << fields;
        // In the same transaction a few hundred at a time: the rows waiting stay few.
        if (pendingRows.size() >= 500)
            flush();
        if (holders)
            identity.take(holder);
        if (mode != Mode::Replace)
            stored.insert(key);
    }
    flush();
    r.kept = keptBefore - keptOverwritten;
    // Named in the order of the lines, as the user reads the file.
    const auto lineOf = [](const QString &message) {
        static const QRegularExpression line(QStringLiteral("^Zeile (\\d+)"));
        const QRegularExpressionMatch m = line.match(message);
        return m.hasMatch() ? m.captured(1).toLongLong() : -1;
    };
    const auto byLine = [&lineOf](const QString &a, const QString &b) {
        return lineOf(a) < lineOf(b);
    };
    if (holders) {
        std::stable_sort(r.refused.begin() + refusedBefore, r.refused.end(), byLine);
        std::stable_sort(r.skippedLines.begin() + skippedBefore, r.skippedLines.end(), byLine);
    }
}

} // namespace

QString header(Kind kind)
{
    switch (kind) {
    case Kind::Tariffs:
        return QString();
    case Kind::Metatariffs:
        return metatariffHeader(QStringLiteral("metatarife_2_vesk"));
    default:
        return tableColumnList(table(kind)).replace(QLatin1Char(','), QLatin1Char('\t'));
    }
}

QString olderHeader(Kind kind)
{
    if (kind == Kind::Metatariffs)
        return metatariffHeader(QStringLiteral("metatarife_1_vesk"));
    if (kind == Kind::Insurers)
        return tableColumnList(QStringLiteral("zahler_1_vesk"))
            .replace(QLatin1Char(','), QLatin1Char('\t'));
    return QString();
}

QString exportText(PSQLiteDatabase &db, Kind kind, QString *error, bool *flattened)
{
    QString failure;
    bool changed = false;
    const QString text = [&]() {
        QString text;
        if (kind != Kind::Tariffs)
            text = header(kind) + QLatin1Char('\n');
        if (kind != Kind::Metatariffs) {
            const QString target = table(kind);
            db.exec(QStringLiteral("SELECT ") + tableColumnList(target) + QStringLiteral(" FROM ")
                    + target + QStringLiteral(" ORDER BY nr;"));
            failure = db.lastError();
            const int count = tableColumnCount(target);
            for (const QStringList &row : db.rows())
                appendRow(text, row, 0, count, &changed);
            return text;
        }
        db.exec(QStringLiteral("SELECT nr,text FROM metatitel_vesk ORDER BY text, rowid;"));
        failure = db.lastError();
        const QList<QStringList> titles = db.rows();
        const QString positions
            = QStringLiteral("SELECT ") + tableColumnList(QStringLiteral("metatarife_2_vesk"))
              + QStringLiteral(" FROM metatarife_2_vesk WHERE metaNr = ? ORDER BY rowid;");
        const int count = tableColumnCount(QStringLiteral("metatarife_2_vesk"));
        // Positions whose number has no title are written first, with an empty title, grouped by
        // their number: an import gives them back (with a title of that number and no text).
        db.exec(QStringLiteral("SELECT ") + tableColumnList(QStringLiteral("metatarife_2_vesk"))
                + QStringLiteral(" FROM metatarife_2_vesk WHERE metaNr IS NULL OR metaNr NOT IN "
                                 "(SELECT nr FROM metatitel_vesk WHERE nr IS NOT NULL) "
                                 "ORDER BY rowid;"));
        if (!db.lastError().isEmpty())
            failure = db.lastError();
        QStringList orphanNumbers;
        QHash<QString, QList<QStringList>> orphans;
        for (const QStringList &row : db.rows()) {
            const QString number = masterFieldText(row.value(0), &changed);
            if (!orphans.contains(number))
                orphanNumbers << number;
            orphans[number] << row;
        }
        // The file gives every number trimmed, and the import keys titles and positions by it:
        // a number that stands for two titles, or for a title and positions without one, would
        // come back as one metatariff with the positions of both.
        QHash<QString, int> owners;
        for (const QStringList &title : titles)
            ++owners[masterFieldText(title.value(0), &changed)];
        QSet<QString> orphanValues;
        for (const QStringList &row : db.rows()) {
            if (!orphanValues.contains(row.value(0))) {
                orphanValues.insert(row.value(0));
                ++owners[masterFieldText(row.value(0), &changed)];
            }
        }
        QStringList merged;
        for (auto it = owners.constBegin(); it != owners.constEnd(); ++it) {
            if (it.value() > 1)
                merged << QLatin1Char('"') + it.key() + QLatin1Char('"');
        }
        if (!merged.isEmpty()) {
            merged.sort();
            failure = QStringLiteral("Die Metatarif-Nummer %1 gehört zu mehreren Titeln oder zu "
                                     "Positionen ohne Titel; in der Datei kämen sie zusammen. "
                                     "Bitte zuerst im Metatarif-Fenster bereinigen.")
                          .arg(merged.join(QStringLiteral(", ")));
            return text;
        }
        for (const QString &number : orphanNumbers) {
            for (const QStringList &row : orphans.value(number)) {
                text += number + QStringLiteral("\t\t");
                appendRow(text, row, 1, count, &changed);
            }
        }
        for (const QStringList &title : titles) {
            const QString number = masterFieldText(title.value(0), &changed);
            const QString prefix = number + QLatin1Char('\t')
                                   + masterFieldText(title.value(1), &changed) + QLatin1Char('\t');
            // The positions by the number as stored: trimmed it would miss " M1".
            db.exec(positions, {title.value(0)});
            if (!db.lastError().isEmpty()) {
                failure = db.lastError();
                break;
            }
            if (db.rows().isEmpty()) {
                text += prefix + QLatin1Char('\n');
                continue;
            }
            for (const QStringList &row : db.rows()) {
                text += prefix;
                appendRow(text, row, 1, count, &changed);
            }
        }
        return text;
    }();
    if (error)
        *error = failure;
    if (flattened)
        *flattened = changed;
    return text;
}

QByteArray encode(const QString &text, bool *lossless)
{
    // The program's 8-bit page (Windows-1252, Latin-1 with "–", "€" and the like where Latin-1
    // has control codes).
    if (lossless)
        *lossless = Platform::firstNonAnsi(text) < 0;
    return Platform::toAnsi(text);
}

QStringList unwritableLines(const QString &text)
{
    QStringList lines;
    const QStringList all = text.split(QLatin1Char('\n'));
    for (int i = 0; i < all.size(); ++i) {
        const int at = Platform::firstNonAnsi(all.at(i));
        if (at < 0)
            continue;
        // A letter beyond the basic plane is two code units: both named.
        const int length = all.at(i).at(at).isHighSurrogate() ? 2 : 1;
        lines << QStringLiteral("Zeile %1 (%2)").arg(i + 1).arg(all.at(i).mid(at, length));
    }
    return lines;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    return writeWholeFile(path, bytes);
}

QString readFile(const QString &path, bool *ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    if (!*ok)
        return QString();
    const QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xef\xbb\xbf"))
        return QString::fromUtf8(bytes.mid(3));
    if (TextImport::isUtf8BeyondAscii(bytes))
        return QString::fromUtf8(bytes.constData(), bytes.size());
    // The program's 8-bit page; every byte reads as one character, a NUL included.
    return Platform::fromAnsi(bytes);
}

namespace {

// The non-empty lines of a text with their numbers in the file.
QVector<MasterFileLine> nonEmptyLines(const QString &text)
{
    QVector<MasterFileLine> lines;
    lines.reserve(int(std::count(text.cbegin(), text.cend(), QLatin1Char('\n'))) + 1);
    int number = 1;
    for (int from = 0;; ++number) {
        const int end = text.indexOf(QLatin1Char('\n'), from);
        const int length = (end < 0 ? text.size() : end) - from;
        if (length > 0)
            lines << MasterFileLine{number, text.midRef(from, length)};
        if (end < 0)
            return lines;
        from = end + 1;
    }
}

} // namespace

bool formatAccepted(Kind kind, const QString &text)
{
    if (text.contains(QLatin1Char('\r')) || text.contains(QChar(0)))
        return false;
    // The first line that is not empty decides: the file is not split for it.
    int from = 0;
    while (from < text.size() && text.at(from) == QLatin1Char('\n'))
        ++from;
    // An empty file is no list: replacing with it would remove them all.
    if (from == text.size())
        return false;
    const int end = text.indexOf(QLatin1Char('\n'), from);
    const QStringRef first = text.midRef(from, end < 0 ? -1 : end - from);
    if (kind == Kind::Tariffs) {
        for (Kind other : {Kind::Metatariffs, Kind::Insurers, Kind::Therapists}) {
            if (first == header(other)
                || (!olderHeader(other).isEmpty() && first == olderHeader(other)))
                return false;
        }
        return true;
    }
    return first == header(kind) || (!olderHeader(kind).isEmpty() && first == olderHeader(kind));
}

Platform::RunReport Result::report() const
{
    Platform::RunReport report;
    report.added = added;
    report.changed = changed;
    report.skipped = skippedLines;
    report.refused = refused;
    report.noted = notes;
    return report;
}

Result importText(PSQLiteDatabase &db, Kind kind, Mode mode, const QString &text,
                  const QStringList &roleNumbers)
{
    Result r;
    if (!formatAccepted(kind, text)) {
        r.formatError = true;
        return r;
    }
    QVector<MasterFileLine> lines = nonEmptyLines(text);
    bool older = false;
    if (kind != Kind::Tariffs) {
        older = lines.first().text == olderHeader(kind);
        lines.removeFirst();
    }
    r.lines = lines.size();
    // Replacing with a list that holds no record would remove every stored one not kept.
    if (mode == Mode::Replace && lines.isEmpty()) {
        r.refused << QStringLiteral("die Datei enthält nur die Kopfzeile und keinen Datensatz; "
                                    "Ersetzen hätte alle bisherigen Daten entfernt, es wurde "
                                    "nichts geändert");
        return r;
    }
    if (!lines.isEmpty() && !text.endsWith(QLatin1Char('\n'))
        && !completeLine(kind, older, lines.last().text.split(QLatin1Char('\t')).size())) {
        r.refused << QStringLiteral("Zeile %1: unvollständig, die Datei endet mitten in der Zeile")
                         .arg(lines.last().number);
        return r;
    }

    SqlTransaction transaction(&db, SqlTransaction::Immediate);
    if (!transaction.isActive()) {
        r.refused
            << QStringLiteral("die Datenbank ist nicht beschreibbar (%1)").arg(db.lastError());
        return r;
    }
    QStringList tables{table(kind)};
    if (kind == Kind::Metatariffs)
        tables.prepend(QStringLiteral("metatitel_vesk"));
    for (const QString &t : tables) {
        if (!db.tableExists(t))
            db.exec(createTableSql(t));
    }
    if (mode == Mode::Replace) {
        QVariantList params;
        const QString condition = keptCondition(db, kind, roleNumbers, &params);
        const QString removed = condition.isEmpty() ? QString() : QStringLiteral(" WHERE NOT (") + condition + QLatin1Char(')');
        if (kind == Kind::Insurers || kind == Kind::Therapists) {
            // Their numbers go to the file's records: a form still open on a removed one, at
            // another workstation, must not write into the record that takes its number.
            db.exec(QStringLiteral("SELECT nr FROM ") + table(kind) + removed + QLatin1Char(';'), params);
            bool recorded = db.lastError().isEmpty();
            const QList<QStringList> numbers = db.rows();
            for (const QStringList &row : numbers) {
                if (recorded)
                    recorded = RecordDeletions::recordIn(db, table(kind), {MasterLists::numberKey(row.value(0))});
            }
            if (!recorded) {
                r.refused << QStringLiteral("die bisherigen Daten lassen sich nicht entfernen (%1)")
                                 .arg(db.lastError());
                return r;
            }
        }
        for (const QString &t : tables) {
            db.exec(QStringLiteral("DELETE FROM ") + t + removed + QLatin1Char(';'), params);
            if (!db.lastError().isEmpty()) {
                r.refused << QStringLiteral("die bisherigen Daten lassen sich nicht entfernen (%1)")
                                 .arg(db.lastError());
                return r;
            }
        }
    }
    if (kind == Kind::Metatariffs)
        importMetatariffs(db, older, lines, r);
    else
        importRows(db, kind, mode, older, lines, r);
    if (!r.refused.isEmpty()) {
        // Refusals of the database come when a statement of several lines ran: back in file order.
        const auto lineOf = [](const QString &refusal) {
            return refusal.section(QLatin1Char(' '), 1, 1).section(QLatin1Char(':'), 0, 0).toInt();
        };
        std::stable_sort(
            r.refused.begin(), r.refused.end(),
            [&lineOf](const QString &a, const QString &b) { return lineOf(a) < lineOf(b); });
        return r;
    }
    r.committed = transaction.commit();
    if (!r.committed)
        r.refused
            << QStringLiteral("die Daten liessen sich nicht speichern (%1)").arg(db.lastError());
    return r;
}

} // namespace MasterFiles
