// The tables and lists copied out of the Sumex tariff components.
#include "componenttariffs.h"

#include "buildfiles.h"
#include "comobject.h"
#include "psqlitedatabase.h"
#include "tariffschema.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

const char *const migelClassId = "{8E8CD8D9-54D2-11D5-B1A5-006097170BBA}";
const char *const laborClassId = "{BB668C47-5BDF-11D5-B1AB-006097170BBA}";
const char *const physioClassId = "{BB668C49-5BDF-11D5-B1AB-006097170BBA}";
const char *const tarmedTpvClassId = "{381C8921-A81E-4696-89B5-26A8C9FC57F6}";

struct ComponentLanguage
{
    const char *letter;
    const char *open;
};
const ComponentLanguage componentLanguages[]
    = {{"D", "enGerman"}, {"F", "enFrench"}, {"I", "enItalian"}};

bool componentFail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

QString componentText(Platform::ComObject *object, const char *property)
{
    return object->property(property).toString();
}

// "yyyyMMdd" from the text form of a date property, which begins "yyyy-MM-dd".
QString componentDate(const QString &text)
{
    return text.mid(0, 4) + text.mid(5, 2) + text.mid(8, 2);
}

// A value on one line: CR, LF and TAB as blanks, white space simplified.
QString componentOneLine(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    t.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return t.simplified();
}

QString notInstalled(const QString &name)
{
    return QStringLiteral(" Die Sumex-Komponente '%1' ist nicht installiert! ").arg(name);
}

QString notOpening(const QString &name)
{
    return QStringLiteral(" Die Sumex-Komponente '%1' lässt sich nicht öffnen. ").arg(name);
}

QString noSearch(const QString &name)
{
    return QStringLiteral(" Die Sumex-Komponente '%1' liefert kein Suchobjekt. ").arg(name);
}

// The end of a run whose table is committed: true when its lists are in place as they are;
// otherwise false, naming the lists that are missing and the characters that stand as "?".
bool listsWritten(const QString &table, const QStringList &failures, const QStringList &notes,
                  QString *error)
{
    if (failures.isEmpty() && notes.isEmpty())
        return true;
    return componentFail(error, QStringLiteral("Die Tabelle %1 ist gespeichert, aber nicht jede "
                                               "Liste ist vollständig:\n")
                                        .arg(table)
                                    + (failures + notes).join(QLatin1Char('\n')));
}

// The languages of which table holds rows (those of where, when given); an empty set when the
// table does not exist.
QSet<QString> componentTableLanguages(PSQLiteDatabase &db, const QString &table,
                                      const QString &where = QString())
{
    QSet<QString> letters;
    if (!db.tableExists(table))
        return letters;
    db.exec(QStringLiteral("SELECT DISTINCT LANGUAGE FROM ") + table
            + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where)
            + QLatin1Char(';'));
    for (const QStringList &row : db.rows())
        letters.insert(row.value(0).trimmed());
    return letters;
}

// The refusal of a run in which the component delivers nothing in a language the table holds:
// the table and every list of that language would be emptied.
QString languageGone(const QString &name, const QString &letter)
{
    return QStringLiteral("Die Sumex-Komponente '%1' liefert keine Position in der Sprache %2 "
                          "mehr, die Tabelle enthält aber Positionen dieser Sprache; die Tabelle "
                          "und die Listen bleiben unverändert.")
        .arg(name, letter);
}

// The refusal of a run in which the component delivers a position whose points are no number
// (a damaged data file): stored, the position would cost nothing.
QString pointsNoNumber(const QString &name, const QString &code, const QString &points)
{
    return QStringLiteral("Die Sumex-Komponente '%1' liefert für die Position %2 statt Taxpunkten "
                          "„%3“; die Tabelle und die Listen bleiben unverändert.")
        .arg(name, code, points);
}

QString noStart(const QString &name, const QString &code)
{
    return QStringLiteral("Die Sumex-Komponente '%1' liefert die Position %2 ohne Beginn ihrer "
                          "Gültigkeit; die Tabelle und die Listen bleiben unverändert.")
        .arg(name, code);
}

QString deliveredTwice(const QString &name, const QString &code, const QString &from)
{
    return QStringLiteral("Die Sumex-Komponente '%1' liefert die Position %2 ab %3 zweimal; die "
                          "Tabelle und die Listen bleiben unverändert.")
        .arg(name, code, from);
}

QString olderRelease(const QString &name, const QString &code, const QString &from)
{
    return QStringLiteral("Die Sumex-Komponente '%1' kennt den Preis der Position %2 ab %3 nicht, "
                          "den die Tabelle schon hat: sie ist älter als die zuletzt eingelesene. "
                          "Die Tabelle und die Listen bleiben unverändert.")
        .arg(name, code, from);
}

// The table holds a period that starts later than every period the component delivers (for
// any position): it was filled from a newer release, whose positions this one does not know.
QString olderReleaseWithout(const QString &name, const QString &code, const QString &from)
{
    return QStringLiteral("Die Tabelle führt die Position %2 ab %3, doch die Sumex-Komponente "
                          "'%1' liefert keine Position, die so spät beginnt: sie ist älter als "
                          "die zuletzt eingelesene. Die Tabelle und die Listen bleiben "
                          "unverändert.")
        .arg(name, code, from);
}

// A period as the catalogue rows hold it: from and to as "yyyyMMdd".
using ComponentPeriod = QPair<QString, QString>;

QString shiftedDay(const QString &day, int days)
{
    return QDate::fromString(day, QStringLiteral("yyyyMMdd"))
        .addDays(days)
        .toString(QStringLiteral("yyyyMMdd"));
}

// What is left of an older period of a code beside the periods the component delivers for it
// now (sorted by their start): a delivered period takes its days, so that no service date finds
// two prices; the older one keeps the days before the first delivered period that starts inside
// it. False where nothing is left.
bool periodLeftBeside(QString *from, QString *to, const QList<ComponentPeriod> &delivered)
{
    for (const ComponentPeriod &period : delivered) {
        if (period.first > *to || period.second < *from)
            continue;
        if (period.first > *from) {
            *to = shiftedDay(period.first, -1);
            break;
        }
        if (period.second >= *to)
            return false;
        *from = shiftedDay(period.second, 1);
    }
    return !from->isEmpty() && !to->isEmpty() && *from <= *to;
}

// The laboratory's list: the lines of this run, then the lines of the previous list that this
// run does not deliver again (the same code from the same day), so that ended entries the
// component no longer delivers are kept and a run over unchanged data changes nothing. An
// open-ended line of a code this run delivers no more is closed on closedOn ("yyyyMMdd"), as its
// row in the table; one of a code it delivers from a later day is closed the day before that, so
// that its period stays priced; one of a code it delivers from no later day gives way to that.
QString mergedLaborList(const QString &text, const QString &old, const QString &closedOn)
{
    auto key = [](const QStringList &f) -> QString {
        return f.value(0).trimmed() + QLatin1Char('\t') + f.value(5).trimmed();
    };
    QSet<QString> delivered;
    QHash<QString, QStringList> deliveredStarts;
    QHash<QString, QList<ComponentPeriod>> deliveredPeriods;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        delivered.insert(key(f));
        deliveredStarts[f.value(0).trimmed()].append(f.value(5).trimmed());
        deliveredPeriods[f.value(0).trimmed()].append({f.value(5).trimmed(), f.value(6).trimmed()});
    }
    for (QList<ComponentPeriod> &periods : deliveredPeriods)
        std::sort(periods.begin(), periods.end());
    QString merged = text;
    if (!merged.isEmpty() && !merged.endsWith(QLatin1Char('\n')))
        merged += QLatin1Char('\n');
    for (QString line : old.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        QStringList f = line.split(QLatin1Char('\t'));
        if (line.trimmed().isEmpty() || delivered.contains(key(f)))
            continue;
        if (f.size() > 6 && f.at(6).trimmed() == QLatin1String("99991231")) {
            const QString code = f.value(0).trimmed();
            if (deliveredStarts.contains(code)) {
                const QString start = f.value(5).trimmed();
                QString next;
                for (const QString &s : deliveredStarts.value(code))
                    if (s > start && (next.isEmpty() || s < next))
                        next = s;
                if (next.isEmpty())
                    continue;
                f[6] = QDate::fromString(next, QStringLiteral("yyyyMMdd"))
                           .addDays(-1)
                           .toString(QStringLiteral("yyyyMMdd"));
            } else {
                f[6] = closedOn;
            }
            line = f.join(QLatin1Char('\t'));
        }
        // An older line whose days the component now delivers otherwise (a start moved
        // earlier) keeps only the days left, as its row in the table.
        if (f.size() > 6 && deliveredPeriods.contains(f.value(0).trimmed())) {
            QString from = f.value(5).trimmed();
            QString to = f.value(6).trimmed();
            if (!periodLeftBeside(&from, &to, deliveredPeriods.value(f.value(0).trimmed())))
                continue;
            if (from != f.value(5).trimmed() || to != f.value(6).trimmed()) {
                f[5] = from;
                f[6] = to;
                line = f.join(QLatin1Char('\t'));
            }
        }
        delivered.insert(key(f));
        merged += line + QLatin1Char('\n');
    }
    return merged;
}

void trimOlderRows(PSQLiteDatabase &db, BuildStatements &sql, const QString &table,
                   qlonglong rowsBefore)
{
    QHash<QString, QList<ComponentPeriod>> deliveredPeriods;
    const QString select = QStringLiteral("SELECT rowid, CODE, LANGUAGE, VALID_FROM, VALID_TO FROM ")
                           + table;
    if (db.exec(select + QStringLiteral(" WHERE rowid > ?;"), QVariantList{rowsBefore}) < 0
        || !db.lastError().isEmpty()) {
        sql.fail(db.lastError());
        return;
    }
    for (const QStringList &row : db.rows())
        deliveredPeriods[row.value(1) + QLatin1Char('\t') + row.value(2)].append(
            {row.value(3), row.value(4)});
    for (QList<ComponentPeriod> &periods : deliveredPeriods)
        std::sort(periods.begin(), periods.end());
    if (db.exec(select + QStringLiteral(" WHERE rowid <= ?;"), QVariantList{rowsBefore}) < 0
        || !db.lastError().isEmpty()) {
        sql.fail(db.lastError());
        return;
    }
    const QList<QStringList> older = db.rows();
    for (const QStringList &row : older) {
        const auto delivered = deliveredPeriods.constFind(row.value(1) + QLatin1Char('\t')
                                                          + row.value(2));
        if (delivered == deliveredPeriods.constEnd() || !sql.ok())
            continue;
        QString from = row.value(3);
        QString to = row.value(4);
        if (!periodLeftBeside(&from, &to, *delivered))
            sql.run(QStringLiteral("DELETE FROM %1 WHERE rowid = ?;").arg(table), {row.value(0)});
        else if (from != row.value(3) || to != row.value(4))
            sql.run(QStringLiteral("UPDATE %1 SET VALID_FROM = ?, VALID_TO = ? WHERE rowid = ?;")
                        .arg(table),
                    {from, to, row.value(0)});
    }
}

// The catalogue of the laboratory or physiotherapy component into its table.
bool buildComponentCatalogue(PSQLiteDatabase &db, bool labor, QString *error)
{
    const QString name = labor ? QStringLiteral("Labor") : QStringLiteral("Physio");
    const QString table = labor ? QStringLiteral("LABOR") : QStringLiteral("PHYSIO");
    Platform::ComObject component;
    component.setObjectName(name);
    if (!component.setControl(QLatin1String(labor ? laborClassId : physioClassId)))
        return componentFail(error, notInstalled(name));

    BuildStatements sql(db);
    sql.run(QStringLiteral("BEGIN;"));
    const bool exists = db.tableExists(table);
    const QSet<QString> heldLanguages = componentTableLanguages(db, table);
    // The rows before this run: the open-ended ones are replaced or closed by what the
    // component delivers now, or closed where it no longer delivers their code.
    qlonglong rowsBefore = 0;
    const QString closedOn = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyyMMdd"));
    if (exists) {
        db.exec(QStringLiteral("SELECT IFNULL(MAX(rowid), 0) FROM ") + table + QLatin1Char(';'));
        if (!db.lastError().isEmpty())
            sql.fail(db.lastError());
        else
            rowsBefore = db.rows().value(0).value(0).toLongLong();
    } else {
        sql.run(tariffTableSql(TariffDatabaseKind::Tariffs, table));
    }
    const QString insert
        = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" VALUES (?,?,?,?,?,?,?,?);");
    if (labor) {
        QVariantList args{QStringLiteral("enPlacePractice")};
        component.dynamicCall(QStringLiteral("SetPlaceType(PlaceType)"), args);
    }
    QStringList lists;
    for (const ComponentLanguage &language : componentLanguages) {
        if (!sql.ok())
            break;
        QVariantList open{QLatin1String(language.open)};
        if (!component.dynamicCall(QStringLiteral("Open(LanguageType)"), open).toBool()) {
            sql.fail(notOpening(name));
            break;
        }
        Platform::ComObject *search = component.querySubObject(QStringLiteral("CreateSearch"));
        if (!search) {
            sql.fail(noSearch(name));
            break;
        }
        QVariantList pattern{QStringLiteral("*")};
        if (labor) {
            search->dynamicCall(QStringLiteral("SearchCode(const QString&)"), pattern);
        } else {
            pattern.append(QStringLiteral("enYes"));
            search->dynamicCall(QStringLiteral("SearchCode(const QString&,YesNoType)"), pattern);
        }
        bool current = search->dynamicCall(QStringLiteral("MoveFirst()")).toBool();
        qDebug().noquote() << QStringLiteral("res: %1").arg(current ? 1 : 0);
        QString text;
        QSet<QString> delivered; // code and start of this language
        while (current && sql.ok()) {
            const QString code = componentText(search, "Code").simplified();
            const QString title = componentText(search, "Name").simplified();
            const QString points = tariffTaxPoints(componentText(search, "TP").simplified());
            const QString third
                = componentText(search, labor ? "AnonymousCode" : "Limitation").simplified();
            const QString fourth
                = componentText(search, labor ? "Limitation" : "Interpretation").simplified();
            const QString from = componentDate(componentText(search, "ValidFrom"));
            QString toText = componentText(search, "ValidTo").trimmed();
            if (toText.isEmpty())
                toText = QStringLiteral("9999-12-31");
            const QString to = componentDate(toText);
            if (!tariffTaxPointsAreValid(points)) {
                sql.fail(pointsNoNumber(name, code, componentText(search, "TP").simplified()));
                break;
            }
            // A row without a start no dated lookup finds (and a later run drops it while the
            // list keeps it); a second row of one code and start would replace the first unseen.
            if (from.isEmpty()) {
                sql.fail(noStart(name, code));
                break;
            }
            if (delivered.contains(code + QLatin1Char('\t') + from)) {
                sql.fail(deliveredTwice(name, code, from));
                break;
            }
            delivered.insert(code + QLatin1Char('\t') + from);
            if (points.isEmpty())
                qDebug().noquote() << QStringLiteral("Position %1 ohne Taxpunkte").arg(code);
            sql.run(insert,
                    {code, title, points, third, fourth, from, to, QLatin1String(language.letter)});
            text
                += QStringList{code, title, points, third, fourth, from, to}.join(QLatin1Char('\t'))
                   + QLatin1Char('\n');
            current = search->dynamicCall(QStringLiteral("MoveNext()")).toBool();
        }
        if (labor) {
            text.replace(QStringLiteral(" Limitation:"), QStringLiteral(". Limitation:"));
            text.replace(QStringLiteral(".."), QStringLiteral("."));
        }
        lists.append(text);
        component.dynamicCall(QStringLiteral("close()"));
        delete search;
    }
    // A component without data (its files missing or empty) would empty the table.
    if (sql.ok() && std::all_of(lists.cbegin(), lists.cend(), [](const QString &text) {
            return text.isEmpty();
        }))
        sql.fail(
            QStringLiteral("Die Sumex-Komponente '%1' liefert keine einzige Position.").arg(name));
    for (int i = 0; i < lists.size() && sql.ok(); ++i) {
        const QString letter = QLatin1String(componentLanguages[i].letter);
        if (lists.at(i).isEmpty() && heldLanguages.contains(letter))
            sql.fail(languageGone(name, letter));
    }
    // The rows before this run: an open-ended one is closed the day before the first later
    // start the component now delivers for its code, so that the services of its period keep
    // their price; it gives way to the rows of its code that start no later; where the component
    // delivers the code no more, the row is closed the day before the run instead of staying
    // valid for ever (or vanishing with the services it priced). An ended row the component
    // still delivers was inserted again, perhaps with its end and points corrected: each code of
    // a language once from each day, the data of this run kept. Ended rows it no longer delivers
    // stay, so that the services of their periods keep their price; a row without a period,
    // which no dated lookup finds, goes. (The table's name is one of ours.)
    // An older release run after a newer one: an open period of the table starts after every
    // start the component delivers for its code, at another price. Replacing it would take the
    // newer price back for the services of that period.
    if (sql.ok() && rowsBefore > 0) {
        db.exec(QStringLiteral("SELECT o.CODE, o.VALID_FROM FROM %1 o WHERE o.rowid <= ? AND "
                               "o.VALID_TO = '99991231' AND o.VALID_FROM > (SELECT MAX(n.VALID_FROM) "
                               "FROM %1 n WHERE n.rowid > ? AND n.CODE = o.CODE AND n.LANGUAGE = "
                               "o.LANGUAGE) AND EXISTS (SELECT 1 FROM %1 n WHERE n.rowid > ? AND "
                               "n.CODE = o.CODE AND n.LANGUAGE = o.LANGUAGE AND n.VALID_FROM <= "
                               "o.VALID_FROM AND n.VALID_TO >= o.VALID_FROM AND IFNULL(n.TP, '') "
                               "<> IFNULL(o.TP, '')) LIMIT 1;")
                    .arg(table),
                {rowsBefore, rowsBefore, rowsBefore});
        if (!db.lastError().isEmpty())
            sql.fail(db.lastError());
        else if (!db.rows().isEmpty())
            sql.fail(olderRelease(name, db.rows().first().value(0), db.rows().first().value(1)));
    }
    // The same for a position the older release lacks altogether: its period would be closed
    // yesterday as if a newer release had dropped it.
    if (sql.ok() && rowsBefore > 0) {
        db.exec(QStringLiteral("SELECT CODE, VALID_FROM FROM %1 WHERE rowid <= ? AND VALID_FROM > "
                               "(SELECT MAX(VALID_FROM) FROM %1 WHERE rowid > ?) ORDER BY "
                               "VALID_FROM DESC, CODE LIMIT 1;")
                    .arg(table),
                {rowsBefore, rowsBefore});
        if (!db.lastError().isEmpty())
            sql.fail(db.lastError());
        else if (!db.rows().isEmpty())
            sql.fail(olderReleaseWithout(name, db.rows().first().value(0),
                                         db.rows().first().value(1)));
    }
    sql.run(QStringLiteral("DELETE FROM %1 WHERE rowid <= ? AND (IFNULL(VALID_FROM, '') = '' OR "
                           "IFNULL(VALID_TO, '') = '');")
                .arg(table),
            {rowsBefore});
    sql.run(QStringLiteral("UPDATE %1 SET VALID_TO = (SELECT strftime('%Y%m%d', date(substr(MIN("
                           "n.VALID_FROM), 1, 4) || '-' || substr(MIN(n.VALID_FROM), 5, 2) || '-' "
                           "|| substr(MIN(n.VALID_FROM), 7, 2), '-1 day')) FROM %1 n WHERE "
                           "n.rowid > ? AND n.CODE = %1.CODE AND n.LANGUAGE = %1.LANGUAGE AND "
                           "n.VALID_FROM > %1.VALID_FROM) WHERE rowid <= ? AND VALID_TO = "
                           "'99991231' AND EXISTS (SELECT 1 FROM %1 n WHERE n.rowid > ? AND "
                           "n.CODE = %1.CODE AND n.LANGUAGE = %1.LANGUAGE AND n.VALID_FROM > "
                           "%1.VALID_FROM);")
                .arg(table),
            {rowsBefore, rowsBefore, rowsBefore});
    sql.run(QStringLiteral("DELETE FROM %1 WHERE rowid <= ? AND VALID_TO = '99991231' AND EXISTS "
                           "(SELECT 1 FROM %1 n WHERE n.rowid > ? AND n.CODE = %1.CODE AND "
                           "n.LANGUAGE = %1.LANGUAGE);")
                .arg(table),
            {rowsBefore, rowsBefore});
    sql.run(QStringLiteral("UPDATE %1 SET VALID_TO = ? WHERE rowid <= ? AND VALID_TO = '99991231';")
                .arg(table),
            {closedOn, rowsBefore});
    sql.run(QStringLiteral("DELETE FROM %1 WHERE rowid NOT IN (SELECT MAX(rowid) FROM %1 GROUP BY "
                           "CODE, LANGUAGE, VALID_FROM);")
                .arg(table));
    // An older row whose days the component now delivers otherwise (its start moved earlier
    // into that row's period) keeps only the days left, or goes: periods never overlap.
    if (sql.ok() && rowsBefore > 0)
        trimOlderRows(db, sql, table, rowsBefore);

    // The lists are written under temporary names before the table is committed and put in
    // place after it: a list that cannot be written leaves the table as it was. The
    // laboratory's newest list stands before the older ones.
    StagedFiles files;
    QStringList notes;
    for (int i = 0; i < lists.size() && sql.ok(); ++i) {
        const QString letter = QLatin1String(componentLanguages[i].letter);
        const QString path
            = driveCPath((labor ? QStringLiteral("labList_") : QStringLiteral("physioList_"))
                         + letter + QStringLiteral(".txt"));
        QString text = lists.at(i);
        QString old;
        QString readError;
        if (labor && QFile::exists(path) && !readAnsiFile(path, &old, &readError)) {
            // Written over, the older entries it holds would be gone.
            sql.fail(readError + QStringLiteral(" Sie bleibt unverändert."));
            break;
        }
        if (labor && !old.trimmed().isEmpty())
            text = mergedLaborList(text, old, closedOn);
        QString writeError;
        if (!files.stage(path, text, &writeError, &notes))
            sql.fail(writeError);
    }
    if (!sql.finish())
        return componentFail(
            error,
            QStringLiteral("Die Tabelle %1 wurde nicht geändert: %2").arg(table, sql.failure()));
    QStringList failures;
    for (int i = 0; files.commit(&failures) && i < lists.size(); ++i)
        qDebug().noquote() << (labor ? QStringLiteral("laborliste erstellt in c:/labList_")
                                     : QStringLiteral("physioliste erstellt in c:/physioList_"))
                                  + QLatin1String(componentLanguages[i].letter)
                                  + QStringLiteral(".txt");
    return listsWritten(table, failures, notes, error);
}

} // namespace

QString tariffTaxPoints(const QString &value)
{
    QString v = value;
    // No points stay none: ".00" would be read as a position that costs nothing.
    if (v.trimmed().isEmpty())
        return QString();
    v.replace(QLatin1Char(','), QLatin1Char('.'));
    const int dot = v.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return v + QStringLiteral(".00");
    const int tail = v.size() - dot;
    if (tail == 1)
        return v + QStringLiteral("00");
    if (tail == 2)
        return v + QLatin1Char('0');
    return v;
}

bool tariffTaxPointsAreValid(const QString &points)
{
    static const QRegularExpression amount(QStringLiteral("^[0-9]+\\.[0-9]+$"));
    return points.isEmpty() || amount.match(points).hasMatch();
}

QStringList migelReferenceDates()
{
    return {QStringLiteral("2018-12-30"), QStringLiteral("2018-10-10"),
            QStringLiteral("2018-01-10"), QStringLiteral("2017-07-10"),
            QStringLiteral("2017-01-10"), QStringLiteral("2016-08-10"),
            QStringLiteral("2016-01-10"), QStringLiteral("2015-07-20"),
            QStringLiteral("2015-01-10"), QStringLiteral("2014-07-10")};
}

bool buildMigelTable(PSQLiteDatabase &db, QString *error)
{
    Platform::ComObject component;
    component.setObjectName(QStringLiteral("MiGeL"));
    if (!component.setControl(QLatin1String(migelClassId)))
        return componentFail(error, notInstalled(QStringLiteral("MiGeL")));

    BuildStatements sql(db);
    sql.run(QStringLiteral("BEGIN;"));
    const QSet<QString> heldLanguages
        = componentTableLanguages(db, QStringLiteral("MIGEL"), QStringLiteral("DEPTH = 2"));
    // The item of the table whose period starts last: a release that delivers nothing starting
    // as late is older than the one the table was filled from, and rebuilt from it the table
    // would lose the newer periods and leave the older ones open.
    QStringList newestHeld;
    if (db.tableExists(QStringLiteral("MIGEL"))) {
        db.exec(QStringLiteral("SELECT CODE, VALID_FROM FROM MIGEL WHERE DEPTH = 2 ORDER BY "
                               "VALID_FROM DESC, CODE LIMIT 1;"));
        if (!db.lastError().isEmpty())
            sql.fail(db.lastError());
        else if (!db.rows().isEmpty())
            newestHeld = db.rows().first();
    }
    if (db.tableExists(QStringLiteral("MIGEL")))
        sql.run(QStringLiteral("DROP TABLE MIGEL;"));
    sql.run(tariffTableSql(TariffDatabaseKind::Tariffs, QStringLiteral("MIGEL")));
    const QString insert
        = QStringLiteral("INSERT INTO MIGEL VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?);");
    const QStringList dates = migelReferenceDates();
    QStringList lists;
    int items = 0;
    QString newestDelivered;
    QStringList emptyLanguages;
    for (const ComponentLanguage &language : componentLanguages) {
        if (!sql.ok())
            break;
        const QString letter = QLatin1String(language.letter);
        QVariantList open{QLatin1String(language.open)};
        if (!component.dynamicCall(QStringLiteral("Open(LanguageType)"), open).toBool()) {
            sql.fail(notOpening(QStringLiteral("MiGeL")));
            break;
        }

        const QString titlePath
            = driveCPath(QStringLiteral("migel_titel_") + letter + QStringLiteral(".txt"));
        QString titleText;
        QString titleError;
        if (!QFile::exists(titlePath)) {
            qDebug().noquote() << QStringLiteral("c:/migel_titel_") + letter
                                      + QStringLiteral(
                                          ".txt fehlt!! Bitte erstellen aus migel100.chm");
            // Without its titles the language would lose every row and its list.
            sql.fail(QStringLiteral("Die Titelliste c:/migel_titel_%1.txt fehlt (%2); bitte "
                                    "erstellen aus migel100.chm.")
                         .arg(letter, titlePath));
            break;
        }
        if (!readAnsiFile(titlePath, &titleText, &titleError)) {
            // Read as empty, the language's rows would be dropped from the table.
            sql.fail(titleError);
            break;
        }
        if (titleText.trimmed().isEmpty()) {
            sql.fail(QStringLiteral("Die Titelliste c:/migel_titel_%1.txt (%2) ist leer.")
                         .arg(letter, titlePath));
            break;
        }
        QStringList titles = nonEmptyLines(titleText);
        for (QString &line : titles) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
        }

        QString text;
        // An item is stored once per period it was valid in (its code and first day): a price
        // that changed keeps its older period for the services dated in it.
        QSet<QString> stored;
        QSet<QString> outside;
        // The passes: today, the reference dates, the first day of every quarter since the
        // oldest of them (a release takes effect on one), and then the day before each period
        // found and the day after each that ended, so that an item valid only after the
        // reference dates or between them and every earlier or later period of an item are
        // found. Newest first; each date one pass.
        const QDate today = QDate::currentDate();
        QSet<QDate> planned;
        QList<QDate> pending;
        const auto plan = [&](const QDate &day) {
            if (!day.isValid() || day > today || day.year() < 1990 || planned.contains(day))
                return;
            planned.insert(day);
            pending.append(day);
        };
        plan(today);
        for (const QString &d : dates)
            plan(QDate::fromString(d, Qt::ISODate));
        for (QDate quarter(QDate::fromString(dates.constLast(), Qt::ISODate).year(), 1, 1);
             quarter <= today; quarter = quarter.addMonths(3))
            plan(quarter);
        const auto planAround = [&](Platform::ComObject *found) {
            const QDate from = QDate::fromString(
                componentDate(componentText(found, "ValidFrom").trimmed()),
                QStringLiteral("yyyyMMdd"));
            const QDate to = QDate::fromString(
                componentDate(componentText(found, "ValidTo").trimmed()),
                QStringLiteral("yyyyMMdd"));
            if (from.isValid())
                plan(from.addDays(-1));
            if (to.isValid())
                plan(to.addDays(1));
        };
        const auto periodKey = [](Platform::ComObject *found, const QString &code) -> QString {
            return code + QLatin1Char('\t')
                   + componentDate(componentText(found, "ValidFrom").trimmed());
        };
        while (!pending.isEmpty() && sql.ok()) {
            std::sort(pending.begin(), pending.end());
            const QDate day = pending.takeLast();
            QVariantList date{QDateTime(day, QTime(0, 0))};
            component.dynamicCall(QStringLiteral("SetDate(const QDateTime&)"), date);
            Platform::ComObject *search = component.querySubObject(QStringLiteral("CreateSearch"));
            if (!search) {
                sql.fail(noSearch(QStringLiteral("MiGeL")));
                break;
            }
            // The list holds the titles of a pass with the items first found at its date; a pass
            // that finds none leaves no copy of the titles.
            QString passText;
            bool passFound = false;
            for (const QString &line : titles) {
                if (!sql.ok())
                    break;
                if (!line.startsWith(QLatin1Char('\t'))) {
                    passText += line + QLatin1Char('\n');
                    continue;
                }
                const QString stripped = line.trimmed();
                passText += QLatin1Char('\t') + stripped + QLatin1Char('\n');
                const QString pattern
                    = stripped.section(QLatin1Char('\t'), 0, 0).trimmed() + QLatin1Char('*');
                qDebug().noquote() << QStringLiteral("search Number: ") + pattern;
                QVariantList searchArgs{pattern};
                search->dynamicCall(QStringLiteral("SearchCode(const QString&)"), searchArgs);
                bool current = search->dynamicCall(QStringLiteral("MoveFirst()")).toBool();
                qDebug().noquote() << QStringLiteral("res: %1").arg(current ? 1 : 0);
                while (current && sql.ok()) {
                    const QString code = componentOneLine(componentText(search, "Code"));
                    const QString key = periodKey(search, code);
                    if (!stored.contains(key)) {
                        stored.insert(key);
                        planAround(search);
                        QString interpretation = componentText(search, "Interpretation");
                        interpretation.replace(QLatin1Char('\t'), QLatin1Char(' '));
                        interpretation.remove(QLatin1Char('\n'));
                        interpretation.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
                        QString limitation = componentText(search, "Limitation");
                        limitation.replace(QLatin1Char('\t'), QLatin1Char('*'));
                        limitation.replace(QLatin1Char('\n'), QLatin1Char('*'));
                        limitation.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
                        QString to = componentText(search, "ValidTo").trimmed();
                        if (to.isEmpty())
                            to = QStringLiteral("9999-12-31");
                        const QStringList values{
                            code,
                            componentOneLine(componentText(search, "Name")),
                            componentOneLine(componentText(search, "Quantity")),
                            componentOneLine(componentText(search, "Unit")),
                            tariffTaxPoints(componentOneLine(componentText(search, "TP"))),
                            interpretation,
                            limitation,
                            componentOneLine(componentText(search, "OldCode")),
                            componentDate(componentText(search, "ValidFrom")),
                            componentDate(to)};
                        if (!tariffTaxPointsAreValid(values.at(4))) {
                            sql.fail(pointsNoNumber(QStringLiteral("MiGeL"), code,
                                                    componentOneLine(componentText(search, "TP"))));
                            break;
                        }
                        sql.runValues(insert, QStringList{QStringLiteral("2"), pattern.left(2),
                                                          pattern.chopped(1)}
                                                  + values + QStringList{letter});
                        newestDelivered = qMax(newestDelivered, values.at(8));
                        passText += QString(code.size() > 8 ? 2 : 1, QLatin1Char('\t'))
                                    + values.join(QLatin1Char('\t')) + QLatin1Char('\n');
                        passFound = true;
                    }
                    current = search->dynamicCall(QStringLiteral("MoveNext()")).toBool();
                }
            }
            if (passFound)
                text += passText;
            // An item of a chapter the titles do not name is searched by none of them: it
            // would be missing from the table unseen.
            if (sql.ok()) {
                QVariantList all{QStringLiteral("*")};
                search->dynamicCall(QStringLiteral("SearchCode(const QString&)"), all);
                bool current = search->dynamicCall(QStringLiteral("MoveFirst()")).toBool();
                while (current) {
                    const QString code = componentOneLine(componentText(search, "Code"));
                    if (!stored.contains(periodKey(search, code)))
                        outside.insert(code);
                    current = search->dynamicCall(QStringLiteral("MoveNext()")).toBool();
                }
            }
            delete search;
        }
        // A language without items keeps its titles in its list.
        if (text.isEmpty()) {
            for (const QString &line : titles) {
                if (line.startsWith(QLatin1Char('\t')))
                    text += QLatin1Char('\t') + line.trimmed() + QLatin1Char('\n');
                else
                    text += line + QLatin1Char('\n');
            }
        }
        // The chapter titles, once per language.
        for (const QString &line : titles) {
            if (!sql.ok())
                break;
            const QStringList fields = line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
            const int tabs = line.count(QLatin1Char('\t'));
            if (fields.size() >= 2 && tabs <= 2) {
                const QString code = fields.at(0);
                sql.runValues(insert,
                              {tabs == 1 ? QStringLiteral("0") : QStringLiteral("1"),
                               tabs == 1 ? code : code.left(2), tabs == 1 ? QString() : code,
                               QString(), fields.at(1), QString(), QString(), QString(),
                               QString(), QString(), QString(), QStringLiteral("20000101"),
                               QStringLiteral("99991231"), letter});
            }
        }
        if (sql.ok() && !outside.isEmpty()) {
            QStringList codes = outside.values();
            std::sort(codes.begin(), codes.end());
            sql.fail(QStringLiteral("Die Titelliste c:/migel_titel_%1.txt nennt das Kapitel "
                                    "dieser %2 MiGeL-Positionen nicht: %3. Bitte die Titelliste "
                                    "ergänzen.")
                         .arg(letter)
                         .arg(codes.size())
                         .arg(codes.join(QStringLiteral(", "))));
        }
        lists.append(text);
        items += stored.size();
        if (stored.isEmpty())
            emptyLanguages.append(letter);
        component.dynamicCall(QStringLiteral("close()"));
    }
    // A component without data (its files missing or empty) would leave the titles alone.
    if (sql.ok() && items == 0)
        sql.fail(QStringLiteral("Die Sumex-Komponente 'MiGeL' liefert keine einzige Position."));
    if (sql.ok() && newestHeld.size() == 2 && newestHeld.at(1) > newestDelivered)
        sql.fail(olderReleaseWithout(QStringLiteral("MiGeL"), newestHeld.at(0), newestHeld.at(1)));
    for (const QString &letter : qAsConst(emptyLanguages)) {
        if (sql.ok() && heldLanguages.contains(letter))
            sql.fail(languageGone(QStringLiteral("MiGeL"), letter));
    }
    // The lists under temporary names before the commit, in place after it.
    StagedFiles files;
    QStringList notes;
    for (int i = 0; i < lists.size() && sql.ok(); ++i) {
        QString writeError;
        if (!files.stage(driveCPath(QStringLiteral("migel_")
                                    + QLatin1String(componentLanguages[i].letter)
                                    + QStringLiteral(".txt")),
                         lists.at(i), &writeError, &notes))
            sql.fail(writeError);
    }
    if (!sql.finish())
        return componentFail(error, QStringLiteral("Die Tabelle MIGEL wurde nicht geändert: ")
                                        + sql.failure());
    QStringList failures;
    for (int i = 0; files.commit(&failures) && i < lists.size(); ++i)
        qDebug().noquote() << QStringLiteral("migelliste erstellt in c:/migel_")
                                  + QLatin1String(componentLanguages[i].letter)
                                  + QStringLiteral(".txt");
    qDebug().noquote() << QStringLiteral(
        "Datenbank gechlossen. Daten in tariffs/tariffs.db transferiert.");
    return listsWritten(QStringLiteral("MIGEL"), failures, notes, error);
}

bool buildLaborTable(PSQLiteDatabase &db, QString *error)
{
    return buildComponentCatalogue(db, true, error);
}

bool buildPhysioTable(PSQLiteDatabase &db, QString *error)
{
    return buildComponentCatalogue(db, false, error);
}

QStringList taxPointCantons()
{
    QStringList cantons;
    for (const QString &c :
         QStringLiteral("CantonUndefined AG AI AR BE BL BS FR GE GL GR JU LU NE NW OW SG SH SO SZ "
                        "TG TI UR VD VS ZG ZH Liechtenstein Germany Italy France")
             .split(QLatin1Char(' ')))
        cantons.append(QStringLiteral("en") + c);
    return cantons;
}

QStringList taxPointLaws()
{
    return {QStringLiteral("enKVG"), QStringLiteral("enUVG"), QStringLiteral("enMVG"),
            QStringLiteral("enIVG"), QStringLiteral("enVVG")};
}

bool writeTaxPointList(TaxPointSource source, QString *error, QString *documentation)
{
    const bool tarmed = source == TaxPointSource::Tarmed;
    const QString name = source == TaxPointSource::Labor    ? QStringLiteral("Labor")
                         : source == TaxPointSource::Physio ? QStringLiteral("Physio")
                                                            : QStringLiteral("TarmedTPV");
    Platform::ComObject component;
    component.setObjectName(name);
    const char *classId = source == TaxPointSource::Labor    ? laborClassId
                          : source == TaxPointSource::Physio ? physioClassId
                                                             : tarmedTpvClassId;
    if (!component.setControl(QLatin1String(classId)))
        return componentFail(error, notInstalled(name));
    auto number = [](const QVariant &v) { return QString::number(v.toDouble(), 'g', 15); };
    auto day
        = [](const QVariant &v) { return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy")); };

    QString text;
    if (tarmed) {
        if (documentation)
            *documentation = component.generateDocumentation();
        if (!component.dynamicCall(QStringLiteral("Open()")).toBool())
            return componentFail(
                error,
                QStringLiteral(" Die Sumex-Komponente 'TarmedTPV' lässt sich nicht öffnen. "));
    } else {
        QVariantList open{QStringLiteral("enGerman")};
        if (!component.dynamicCall(QStringLiteral("Open(LanguageType)"), open).toBool())
            return componentFail(error, notOpening(name));
        if (source == TaxPointSource::Physio) {
            QVariantList role{QStringLiteral("enRolePhysiotherapist ")};
            component.dynamicCall(QStringLiteral("SetRoleType(RoleType)"), role);
        }
        QVariantList place{QStringLiteral("enPlacePractice")};
        component.dynamicCall(QStringLiteral("SetPlaceType(PlaceType)"), place);
    }
    const QString settlement = source == TaxPointSource::Labor
                                   ? QStringLiteral("enSettlementPaper")
                                   : QStringLiteral("enSettlementElectronic");
    for (const QString &law : taxPointLaws()) {
        for (const QString &canton : taxPointCantons()) {
            const QString line = law.mid(2) + QLatin1Char('\t') + canton.mid(2);
            const QDateTime now = QDateTime::currentDateTime();
            if (tarmed) {
                QVariantList search{QString(), law, canton, 2.0, 100000.0, 0};
                if (!component
                         .dynamicCall(
                             QStringLiteral("SearchTPVPhysician(const "
                                            "QString&,LawType,CantonType,double,double,int&)"),
                             search)
                         .toBool())
                    continue;
                QVariantList values{0.0, 0.0, QString(), now, now};
                bool more
                    = component
                          .dynamicCall(
                              QStringLiteral(
                                  "GetFirstTPV(double&,double&,QString&,QDateTime&,QDateTime&)"),
                              values)
                          .toBool();
                while (more) {
                    text += line + QLatin1Char('\t') + number(values.at(0)) + QLatin1Char('\t')
                            + number(values.at(1)) + QLatin1Char('\t') + day(values.at(3))
                            + QLatin1Char('\t') + day(values.at(4)) + QLatin1Char('\n');
                    more
                        = component
                              .dynamicCall(
                                  QStringLiteral(
                                      "GetNextTPV(double&,double&,QString&,QDateTime&,QDateTime&)"),
                                  values)
                              .toBool();
                }
                continue;
            }
            QVariantList treatment{canton, law, settlement};
            if (!component
                     .dynamicCall(QStringLiteral("SetTreatment(CantonType,LawType,SettlementType)"),
                                  treatment)
                     .toBool())
                continue;
            QVariantList values{0.0, now, now};
            bool more
                = component
                      .dynamicCall(QStringLiteral("GetFirstTPValue(double&,QDateTime&,QDateTime&)"),
                                   values)
                      .toBool();
            while (more) {
                text += line + QLatin1Char('\t') + number(values.at(0)) + QLatin1Char('\t')
                        + day(values.at(1)) + QLatin1Char('\t') + day(values.at(2))
                        + QLatin1Char('\n');
                more = component
                           .dynamicCall(
                               QStringLiteral("GetNextTPValue(double&,QDateTime&,QDateTime&)"),
                               values)
                           .toBool();
            }
        }
    }
    component.dynamicCall(QStringLiteral("Close()"));
    const QString file = source == TaxPointSource::Labor    ? QStringLiteral("tpwList_labor.txt")
                         : source == TaxPointSource::Physio ? QStringLiteral("tpwList_physio.txt")
                                                            : QStringLiteral("tpwList.txt");
    // A component without values (its data missing) would empty the list of the last run.
    if (text.isEmpty())
        return componentFail(error, QStringLiteral(" Die Sumex-Komponente '%1' liefert keinen "
                                                   "Taxpunktwert; c:/%2 bleibt unverändert. ")
                                        .arg(name, file));
    QString writeError;
    QStringList notes;
    const bool written = writeAnsiFile(driveCPath(file), text, &writeError, &notes);
    qDebug().noquote() << QStringLiteral("--------------------------------------");
    qDebug().noquote() << (source == TaxPointSource::Labor ? QStringLiteral(
                               "TPW-Liste für Labor ist erstellt: c:/tpwList_labor.txt")
                           : source == TaxPointSource::Physio
                               ? QStringLiteral(
                                   "TPW-Liste für Physio ist erstellt: c:/tpwList_physio.txt")
                               : QStringLiteral("TPW-Liste ist erstellt: c:/tpwList.txt"));
    qDebug().noquote() << QStringLiteral("--------------------------------------");
    if (!written)
        return componentFail(error, writeError);
    if (!notes.isEmpty())
        return componentFail(error, notes.join(QLatin1Char('\n')));
    return true;
}
