// The medicament table of tariffs.db and its preparation database.
#include "medicamentbuilder.h"

#include "buildfiles.h"
#include "files.h"
#include "psqlitedatabase.h"
#include "tariffschema.h"
#include "textcoding.h"
#include "updatestamp.h"

#include <QDate>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Turns monthly tab-separated medicament lists into the MEDIKAMENTE table. Control runs in three
// steps: the lists are checked and stored row by row in a preparation database, its rows are
// condensed into price periods in tariffs.db, and that table is then rewritten in name order with
// a position per row. Two further functions carry the rows of group 70 out to text and back in.
// Failures leave as a German message and false. This column list is shared by sorting, export and
// import, which match its 16 names to values purely by position.
const char *const medicamentColumnList
    = "BEZ_D,SUBSTANZ,PREIS,PHARMACODE,SELBST,GENER,LIMITATION,LIMIT_P,GRUPPE,SM_NR,E_DATUM,"
      "HERSTELLER,DAT_VON,DAT_BIS,BEZ_F,BEZ_I";

QString medicamentPlaceholders(int n)
{
    QStringList marks;
    for (int i = 0; i < n; ++i)
        marks.append(QStringLiteral("?"));
    return marks.join(QLatin1Char(','));
}

// Returns false in every case, so that a caller can set the message and leave in one statement. A
// null error is allowed and drops the text.
bool medicamentFail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Binds each value as text, prices and dates included, in list order: the position in the list
// decides which question mark, and so which column, a value reaches.
QVariantList medicamentParams(const QStringList &values)
{
    QVariantList params;
    for (const QString &v : values)
        params.append(v);
    return params;
}

} // namespace

// Maps each target to the index of its column in the header, -1 where no heading fits. The tests
// are independent of each other: one heading may fill several targets, and where two headings fit
// the same target the one further right wins. Matching by word parts in lower case lets the lists
// vary their wording and column order.
QVector<int> medicamentTargetColumns(const QStringList &header)
{
    QVector<int> targets(MedicamentTargetCount, -1);
    for (int i = 0; i < header.size(); ++i) {
        const QString h = header.at(i).toLower();
        auto has = [&h](const char *word) { return h.contains(QLatin1String(word)); };
        if (has("hersteller"))
            targets[MediHersteller] = i;
        if (has("pharmacode"))
            targets[MediPharmacode] = i;
        if (has("swissmedic") && has("nr"))
            targets[MediSmNr] = i;
        if (has("datum"))
            targets[MediEDatum] = i;
        if (has("bezeichnung"))
            targets[MediBez] = i;
        // Both words are needed, so that a heading naming another kind of price is not taken for
        // the public one.
        if (has("preis") && has("pub"))
            targets[MediPreis] = i;
        if (has("limitation"))
            targets[MediLimitation] = i;
        if (has("lim") && has("kte"))
            targets[MediLimitP] = i;
        if (has("grupp"))
            targets[MediGruppe] = i;
        if (has("substanz"))
            targets[MediSubstanz] = i;
        if (has("generi"))
            targets[MediGener] = i;
        if (has("selbst"))
            targets[MediSelbst] = i;
    }
    return targets;
}

// Brings a price to a point and at least two decimals without rounding: "7" gives "7.00", "12,5"
// gives "12.50", "7." gives "7.00". What it cannot read it passes on for medicamentPriceIsValid to
// refuse: an empty value becomes ".00", and "1.234,50" ends as "1.234.50" with two points.
QString medicamentPrice(const QString &value)
{
    QString v = value;
    // Thousands separators ("1'234.50"): the readers of PREIS take a plain decimal number.
    v.remove(QLatin1Char('\''));
    v.remove(QChar(0x2019));
    v.replace(QLatin1Char(','), QLatin1Char('.'));
    const int dot = v.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return v + QStringLiteral(".00");
    if (v.count(QLatin1Char('.')) == 1 && dot > 0) {
        const int after = v.size() - dot - 1;
        if (after == 1)
            return v + QLatin1Char('0');
        if (after == 0)
            return v + QStringLiteral("00");
    }
    return v;
}

namespace {

// A price as medicamentPrice leaves it: digits, a point, digits.
bool medicamentPriceIsValid(const QString &price)
{
    // The digit demanded before the point is what refuses an empty cell, which arrives here as
    // ".00". A sign or a currency text fails as well.
    static const QRegularExpression amount(QStringLiteral("^[0-9]+\\.[0-9]+$"));
    return amount.match(price).hasMatch();
}

// Gives the cell as the list wrote it, so that an error message shows the original and not the
// form medicamentPrice made of it. A column outside the line gives an empty text.
QString medicamentPlainField(const QString &line, int column)
{
    return line.split(QLatin1Char('\t')).value(column).trimmed();
}

} // namespace

// Brings a group code to the dotted form and cuts empty lower levels. Five digits lack their
// leading zero: "70110" becomes "07.01.10.", the same as "070110". Codes of another length without
// a point stay as they are, and codes that already have points only go through the cut.
QString medicamentGroup(const QString &code)
{
    QString g = code;
    if (!g.contains(QLatin1Char('.'))) {
        if (g.size() == 5)
            g = QLatin1Char('0') + g.left(1) + QLatin1Char('.') + g.mid(1, 2) + QLatin1Char('.')
                + g.mid(3, 2) + QLatin1Char('.');
        else if (g.size() == 6)
            g = g.left(2) + QLatin1Char('.') + g.mid(2, 2) + QLatin1Char('.') + g.mid(4, 2)
                + QLatin1Char('.');
    }
    // The cut counts on two digits and a point per level: "07.01.00." is shortened to six
    // characters, "07.01.", and "07.00.00." goes on from "07.00." to "07.".
    if (g.endsWith(QLatin1String("00."))) {
        g = g.left(6);
        if (g.endsWith(QLatin1String("00.")))
            g = g.left(3);
    }
    return g;
}

// Pads a number of digits to eight places, "12345" to "00012345", so that lists with and without
// leading zeros agree. Longer numbers, those with another character and those of zeros only come
// back merely trimmed. The ORDER BY in buildMedicamentTable pads in the same way and has to stay
// in step with this.
QString normalisedSwissmedicNumber(const QString &number)
{
    const QString n = number.trimmed();
    if (n.isEmpty() || n.size() >= 8)
        return n;
    bool zerosOnly = true;
    for (QChar c : n) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return n;
        zerosOnly = zerosOnly && c == QLatin1Char('0');
    }
    return zerosOnly ? n : n.rightJustified(8, QLatin1Char('0'));
}

// Gives one value per target in target order, whatever the order of the list's columns. A target
// without a column still gets an empty entry, because the insert into the preparation table goes
// by position and a gap would shift the values after it.
QStringList medicamentLineValues(const QVector<int> &targets, const QString &line)
{
    const QStringList fields = line.split(QLatin1Char('\t'));
    QStringList values;
    for (int t = 0; t < MedicamentTargetCount; ++t) {
        const int column = targets.value(t, -1);
        if (column < 0) {
            values.append(QString());
            continue;
        }
        QString v = fields.value(column);
        v.remove(QLatin1Char('\n'));
        v.remove(QLatin1Char('\r'));
        v = v.trimmed();
        if (t == MediEDatum) {
            v.remove(QLatin1Char('.'));
            // Turns day, month, year into a sortable date: "01.02.2024" loses its points and
            // becomes "20240201". A date without leading zeros comes out shorter, "1.2.2024" as
            // "242012", and buildMedicamentTable then passes over it because it accepts eight
            // characters only.
            v = v.mid(4, 4) + v.mid(2, 2) + v.mid(0, 2);
        } else if (t == MediPreis) {
            v = medicamentPrice(v);
        } else if (t == MediSmNr) {
            v = normalisedSwissmedicNumber(v);
        }
        values.append(v);
    }
    return values;
}

// Builds the database under a temporary name and puts it in place of prepPath only when all lists
// have passed, so that one refused list leaves the former file as it was. The lists are read in
// one transaction. progress may be empty; otherwise it gets the month of each list before that
// list is read.
bool buildMedicamentPreparation(const QString &listFolder, const QString &prepPath, QString *error,
                                const std::function<void(const QString &)> &progress)
{
    const QString built = buildingName(prepPath);
    QFile::remove(built);
    // A journal left by an interrupted run must go together with its database: SQLite could
    // otherwise take it for the new file's own and play it back.
    QFile::remove(built + QStringLiteral("-journal"));
    QString failure;
    {
        // The block ends the life of the connection before the file is renamed or removed below;
        // Windows refuses both while a file is open.
        PSQLiteDatabase db(built);
        if (!db.open())
            return medicamentFail(
                error, QStringLiteral("Die Datenbank %1 kann nicht erstellt werden.").arg(built));
        BuildStatements sql(db);
        int rowsWritten = 0;
        sql.run(QStringLiteral("BEGIN;"));
        sql.run(tariffTableSql(TariffDatabaseKind::MedicamentPreparation,
                               QStringLiteral("MEDIKAMENTE")));
        // The two extra marks are for the month and one empty value, which are appended to the
        // target values of each line. The statement names no columns, so their order in the table
        // must be the order of the targets.
        const QString insert = QStringLiteral("INSERT INTO MEDIKAMENTE VALUES (")
                               + medicamentPlaceholders(MedicamentTargetCount + 2)
                               + QStringLiteral(");");
        for (const QString &path : listFiles(listFolder, QStringLiteral(".txt"))) {
            if (!sql.ok())
                break;
            // Only the part before the first point counts: a file 202401.neu.txt would also stand
            // for January 2024.
            const QString base = QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0);
            // The name gives every row its month (DAT_JM, then DAT_VON and DAT_BIS): a name that
            // is no month would store text in the date columns.
            if (!QDate::fromString(base + QStringLiteral("01"), QStringLiteral("yyyyMMdd"))
                     .isValid()) {
                failure = QStringLiteral("Der Name der Liste %1 nennt keinen Monat in der Form "
                                         "JJJJMM (etwa 202401.txt).")
                              .arg(QFileInfo(path).fileName());
                break;
            }
            qDebug().noquote()
                << QStringLiteral("--------------- Datei: %1 ------------------").arg(base);
            if (progress)
                progress(base);
            QString text;
            if (!readAnsiFile(path, &text, &failure))
                break;
            const QStringList lines = nonEmptyLines(text);
            // An empty list or one with its header only (a download that failed) would leave its
            // month without medicaments while the run says it worked.
            if (lines.size() < 2) {
                failure = QStringLiteral("Die Liste %1 enthält kein Medikament (sie ist leer oder "
                                         "hat nur die Kopfzeile). Die Medikamente bleiben "
                                         "unverändert.")
                              .arg(QFileInfo(path).fileName());
                break;
            }
            const QStringList header = lines.first().split(QLatin1Char('\t'));
            const QVector<int> targets = medicamentTargetColumns(header);
            // Without a price column every medicament of the list would cost nothing, without a
            // name or a number none could be found: the header names the columns a list needs.
            QStringList missing;
            if (targets.value(MediBez, -1) < 0)
                missing << QStringLiteral("Bezeichnung");
            if (targets.value(MediPreis, -1) < 0)
                missing << QStringLiteral("Preis PUB");
            // One of the two numbers is enough, because buildMedicamentTable falls back from the
            // Swissmedic number to the pharmacode when it groups the rows.
            if (targets.value(MediPharmacode, -1) < 0 && targets.value(MediSmNr, -1) < 0)
                missing << QStringLiteral("Pharmacode oder Swissmedic-Nr.");
            if (!missing.isEmpty()) {
                failure = QStringLiteral("In der Kopfzeile der Liste %1 fehlt die Spalte %2. "
                                         "Die Medikamente bleiben unverändert.")
                              .arg(QFileInfo(path).fileName(),
                                   missing.join(QStringLiteral(" und die Spalte ")));
                break;
            }
            for (int i = 1; i < lines.size() && sql.ok(); ++i) {
                // A line with fewer fields than the header (a list cut inside it) or without a
                // price would store a medicament that costs nothing, one with more (a tab in a
                // field) would read the price from another column: the list is refused.
                const int fields = lines.at(i).count(QLatin1Char('\t')) + 1;
                if (fields < header.size()) {
                    failure = QStringLiteral("Die Liste %1 ist unvollständig: Zeile %2 hat %3 "
                                             "statt %4 Felder (die Liste ist wohl abgeschnitten). "
                                             "Die Medikamente bleiben unverändert.")
                                  .arg(QFileInfo(path).fileName())
                                  .arg(i + 1)
                                  .arg(fields)
                                  .arg(header.size());
                    break;
                }
                if (fields > header.size()) {
                    failure = QStringLiteral("Die Liste %1, Zeile %2: die Zeile hat %3 statt %4 "
                                             "Felder (ein Tabulator in einem Feld?). Die "
                                             "Medikamente bleiben unverändert.")
                                  .arg(QFileInfo(path).fileName())
                                  .arg(i + 1)
                                  .arg(fields)
                                  .arg(header.size());
                    break;
                }
                QStringList values = medicamentLineValues(targets, lines.at(i));
                // A medicament without a name could be found by no one and is left out of the
                // table: the list is refused rather than losing it unseen.
                if (values.value(MediBez).trimmed().isEmpty()) {
                    failure = QStringLiteral("Die Liste %1, Zeile %2: das Medikament hat keine "
                                             "Bezeichnung. Die Medikamente bleiben unverändert.")
                                  .arg(QFileInfo(path).fileName())
                                  .arg(i + 1);
                    break;
                }
                if (!medicamentPriceIsValid(values.value(MediPreis))) {
                    failure = QStringLiteral("Die Liste %1, Zeile %2: der Preis „%3“ ist kein "
                                             "Betrag. Die Medikamente bleiben unverändert.")
                                  .arg(QFileInfo(path).fileName())
                                  .arg(i + 1)
                                  .arg(medicamentPlainField(lines.at(i), targets.value(MediPreis)));
                    break;
                }
                // The month is stored as its first day, 202401 as "20240101". buildMedicamentTable
                // sorts by this value and takes it as the start of a period.
                values << base + QStringLiteral("01") << QString();
                ++rowsWritten;
                // The database's own message does not know the list, so the file and line are put
                // in front of it.
                if (!sql.run(insert, medicamentParams(values)))
                    failure = QStringLiteral("Datei %1, Zeile %2: %3")
                                  .arg(base)
                                  .arg(i + 1)
                                  .arg(sql.failure());
            }
            // The lists end with a line feed: a last line without one is cut, even where it
            // still has all its fields (the last one shortened).
            if (failure.isEmpty() && !text.endsWith(QLatin1Char('\n')))
                failure = QStringLiteral("Die Liste %1 endet nicht mit einem Zeilenumbruch: "
                                         "Zeile %2 ist wohl abgeschnitten. Die Medikamente "
                                         "bleiben unverändert.")
                              .arg(QFileInfo(path).fileName())
                              .arg(lines.size());
            // The breaks above leave only the loop over the lines; this one stops the remaining
            // lists as well.
            if (!failure.isEmpty())
                break;
        }
        // Without a single medicament (the lists missing or empty) step 2 would empty the table.
        if (failure.isEmpty() && sql.ok() && rowsWritten == 0)
            sql.fail(QStringLiteral("In %1 liegt keine Monatsliste mit Medikamenten; die "
                                    "Vorbereitungs-Datei bleibt unverändert.")
                         .arg(listFolder));
        // After a refused list finish() is not called at all: the open transaction ends with the
        // connection and the unfinished file is deleted below.
        if (failure.isEmpty() && !sql.finish())
            failure = sql.failure();
        db.close();
    }
    if (!failure.isEmpty()) {
        QFile::remove(built);
        return medicamentFail(error, failure);
    }
    if (!replaceByBuiltFile(prepPath, error)) {
        QFile::remove(built);
        return false;
    }
    qDebug().noquote() << QStringLiteral("Datenbank Verbindung geschlossen. ---- ENDE ----");
    return true;
}

// Condenses the monthly rows of the preparation file into periods and replaces MEDIKAMENTE in
// tariffs.db with them. Reading and grouping are complete before the first change to the target,
// so an unreadable or empty preparation file leaves the table alone. rows may be null; otherwise
// it gets the number of periods on success.
bool buildMedicamentTable(const QString &prepPath, const QString &tariffsPath, const QString &stamp,
                          QString *error, int *rows)
{
    // Opening a missing database would create an empty one, as buildMedicamentPreparation relies
    // on, so the file is looked for first.
    if (!QFile::exists(prepPath))
        return medicamentFail(error, QStringLiteral("Die Datei %1 fehlt.").arg(prepPath));
    PSQLiteDatabase prep(prepPath);
    PSQLiteDatabase tariffs(tariffsPath);
    if (!prep.open() || !tariffs.open())
        return medicamentFail(error, QStringLiteral("Die Datenbanken lassen sich nicht öffnen."));

    // One pass in time order over the rows of one medicament as the service window looks it up:
    // by its Swissmedic number, else its pharmacode, else its name. Within it a period is one
    // price of one pack (pharmacode), so that two packs of one Swissmedic number keep their own
    // rows, a month whose list spells the name differently makes no second medicament, and the
    // lookup by the Swissmedic number never finds two periods where the pharmacode changed. A
    // period goes on while the medicament's next listed month holds it again (a month in which
    // the medicament is missing from the lists is bridged); once a month lists the medicament
    // without it, it ends, so that A, B, A are three periods and the months of B keep the
    // price B.
    struct Combination
    {
        // The 13 values of the period's earliest row, in the order of the SELECT. Name, substance,
        // group and the other details are therefore those of the first month, and value 12 is the
        // start of the period.
        QStringList first;
        // The first date of eight characters found in any row of the period; it stays empty if
        // there is none.
        QString eDate;
        // The month of the latest row so far, from which the end of the period is worked out.
        QString lastMonth;
    };
    // Only ever appended to, so that the positions kept in openByValue remain valid.
    QList<Combination> combinations;
    QString currentKey;
    QString currentMonth;
    QString previousMonth; // the current medicament's listed month before currentMonth
    QMap<QString, int> openByValue; // price and pharmacode -> its period of the current medicament
    // The CASE must group rows as the key in the callback does: a medicament whose rows were
    // scattered would start afresh at each return, and its periods would break up. The letters S,
    // P and B keep a pharmacode from meeting an equal Swissmedic number. Within a medicament the
    // rows come by month, and rowid keeps the order in which they were stored.
    prep.forEachRow(
        QStringLiteral("SELECT BEZ,SUBSTANZ,PREIS,PHARMACODE,SELBST,GENER,LIMITATION,LIMIT_P,"
                       "GRUPPE,SM_NR,E_DATUM,HERSTELLER,DAT_JM FROM MEDIKAMENTE WHERE BEZ != '' "
                       "ORDER BY CASE WHEN LTRIM(TRIM(SM_NR), '0') != '' THEN 'S' || "
                       "CASE WHEN LENGTH(TRIM(SM_NR)) < 8 THEN SUBSTR('00000000' || TRIM(SM_NR), "
                       "-8, 8) ELSE TRIM(SM_NR) END "
                       "WHEN LTRIM(TRIM(PHARMACODE), '0') != '' THEN 'P' || TRIM(PHARMACODE) "
                       "ELSE 'B' || BEZ END, DAT_JM, rowid;"),
        {}, [&](const PSQLiteDatabase::Row &row) {
            QStringList values;
            for (int c = 0; c < 13; ++c)
                values.append(row.value(c));
            // A number of zeros only ("0") stands for none.
            const auto given = [](const QString &number) {
                return std::any_of(number.cbegin(), number.cend(),
                                   [](QChar c) { return c != QLatin1Char('0'); });
            };
            // One list writes a Swissmedic number with its leading zeros, another without them:
            // both are the same medicament, grouped and stored as the number reads padded (a
            // preparation file of an older version may still hold it as the list wrote it).
            const QString smNr = normalisedSwissmedicNumber(values.value(9));
            values[9] = smNr;
            const QString pharmacode = values.value(3).trimmed();
            const QString key = given(smNr)         ? QLatin1Char('S') + smNr
                                : given(pharmacode) ? QLatin1Char('P') + pharmacode
                                                    : QLatin1Char('B') + values.value(0);
            const QString month = values.value(12);
            if (key != currentKey || combinations.isEmpty()) {
                // A new medicament starts without months or open periods; otherwise a row with the
                // same price and pharmacode could extend a period of the medicament before it.
                currentKey = key;
                currentMonth = month;
                previousMonth.clear();
                openByValue.clear();
            } else if (month != currentMonth) {
                // Moves on only when the month changes, so several rows of one month share the
                // same predecessor. For a medicament listed in January, February and April,
                // previousMonth is February when April is read, and March is bridged.
                previousMonth = currentMonth;
                currentMonth = month;
            }
            const QString value = values.value(2) + QLatin1Char('\t') + pharmacode;
            int index = openByValue.value(value, -1);
            if (index >= 0) {
                const QString last = combinations.at(index).lastMonth;
                // The period goes on if it was last seen in this month (a second row with the same
                // value) or in the one listed before. With price A in January, B in February and A
                // in March, A was last seen in January while previousMonth is February: a new
                // period begins.
                if (last != currentMonth && last != previousMonth)
                    index = -1;
            }
            if (index < 0) {
                combinations.append({values, QString(), QString()});
                index = combinations.size() - 1;
                // Replaces the position of an ended period with the same price and pharmacode, so
                // later rows extend the new one.
                openByValue.insert(value, index);
            }
            // The reference is taken after the append, which may move the elements of the list.
            Combination &c = combinations[index];
            if (c.eDate.isEmpty() && values.value(10).size() == 8)
                c.eDate = values.value(10);
            c.lastMonth = month;
        });
    // A query that broke off would leave a shorter but plausible set of periods, so its error has
    // to be checked before anything is written.
    const QString prepError = prep.lastError();
    prep.close();
    if (!prepError.isEmpty())
        return medicamentFail(error, prepError);
    qDebug().noquote() << QStringLiteral("data Zeilen: %1").arg(combinations.size());
    if (combinations.isEmpty()) {
        tariffs.close();
        return medicamentFail(error, QStringLiteral("Die Vorbereitungs-Datei %1 enthält keine "
                                                    "Medikamente; die Tabelle MEDIKAMENTE bleibt "
                                                    "unverändert.")
                                         .arg(prepPath));
    }

    BuildStatements sql(tariffs);
    // Drop, new table, rows and stamp share one transaction. SQLite treats DROP and CREATE as part
    // of it, so the old table can still be restored until the commit.
    sql.run(QStringLiteral("BEGIN;"));
    if (tariffs.tableExists(QStringLiteral("MEDIKAMENTE")))
        sql.run(QStringLiteral("DROP TABLE MEDIKAMENTE;"));
    sql.run(tariffTableSql(TariffDatabaseKind::Tariffs, QStringLiteral("MEDIKAMENTE")));
    const QString insert = QStringLiteral("INSERT INTO MEDIKAMENTE VALUES (")
                           + medicamentPlaceholders(17) + QStringLiteral(");");
    for (const Combination &c : combinations) {
        if (!sql.ok())
            break;
        // Leaves out value 12, the month. The twelve values here plus start, end and three empty
        // ones make up the 17 of the insert.
        QStringList values = c.first.mid(0, 12);
        values[8] = medicamentGroup(values.at(8));
        if (c.eDate.isEmpty())
            qDebug().noquote() << QStringLiteral("Falsches Datum '%1' in der Liste. Ein leeres "
                                                 "Datum wird eingesetzt.")
                                      .arg(c.first.value(10));
        values[10] = c.eDate;
        // The end is the last day of the last month: "20240201" gives 29 days and so "20240229". A
        // value that is no month is stored as it stands.
        const QDate month = QDate::fromString(c.lastMonth.left(6) + QStringLiteral("01"),
                                              QStringLiteral("yyyyMMdd"));
        const QString until = month.isValid()
                                  ? c.lastMonth.left(6) + QString::number(month.daysInMonth())
                                  : c.lastMonth;
        values << c.first.value(12) << until << QString() << QString() << QString();
        sql.run(insert, medicamentParams(values));
    }
    QString stampError;
    // The stamp is written before finish() so that it belongs to the same transaction as the
    // table. Its error is handed to sql, which then reports it like a failed statement.
    if (sql.ok()
        && !writeUpdateStamp(tariffs, QStringLiteral("UPDATE_TARIFFS_VESK"), stamp, &stampError))
        sql.fail(stampError);
    const bool ok = sql.finish();
    tariffs.close();
    if (!ok)
        return medicamentFail(
            error, QStringLiteral("Die Tabelle MEDIKAMENTE konnte nicht erstellt werden: ")
                       + sql.failure());
    if (rows)
        *rows = combinations.size();
    return true;
}

// Builds a key that plain text comparison sorts as a reader expects: case, punctuation and German
// umlauts do not count, and numbers go by size. The row number at the end makes each key unique,
// so that medicaments with the same name do not replace each other in the map of sortMedicaments.
QString medicamentSortKey(const QString &name, int row, int rowCount)
{
    QString t = name.left(400).toLower();
    static const QString blanks = QStringLiteral(",;.:-()/\\'\"+?![]{}");
    for (QChar &c : t) {
        if (blanks.contains(c))
            c = QLatin1Char(' ');
    }
    QString joined;
    for (QString word : t.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = word.toInt(&ok);
        // Padding makes text order equal number order: "20" comes before "100", although "1" is
        // less than "2". Words with a leading zero and numbers too large for an int stay as they
        // are.
        if (ok && n > 0 && word.at(0) >= QLatin1Char('1') && word.at(0) <= QLatin1Char('9'))
            word = word.rightJustified(40, QLatin1Char('0'));
        joined += word + QLatin1Char(' ');
    }
    joined.replace(QChar(0xe4), QLatin1Char('a'));
    joined.replace(QChar(0xf6), QLatin1Char('o'));
    joined.replace(QChar(0xfc), QLatin1Char('u'));
    joined.replace(QChar(0xdf), QLatin1Char('s'));
    // All names get the same length, so that the row number begins at the same place in each key
    // and decides only between equal names. It is padded with blanks to the width of rowCount: row
    // 7 of 12000 takes five places.
    joined = joined.left(400).leftJustified(400, QLatin1Char(' '));
    return joined
           + QString::number(row).rightJustified(QString::number(rowCount).size(),
                                                 QLatin1Char(' '));
}

// Rewrites the table in the order of medicamentSortKey and numbers the rows in SORT_ID. The table
// is dropped on the way, so all its rows are held in memory first. rows may be null.
bool sortMedicaments(PSQLiteDatabase &db, QString *error, int *rows)
{
    QList<QStringList> all;
    db.forEachRow(QStringLiteral("SELECT ") + QLatin1String(medicamentColumnList)
                      + QStringLiteral(" FROM MEDIKAMENTE ORDER BY BEZ_D;"),
                  {}, [&all](const PSQLiteDatabase::Row &row) {
                      QStringList values;
                      // 16 is the number of names in medicamentColumnList; a column added there
                      // has to be counted here too, and in the marks of the inserts. The old
                      // SORT_ID is not read because it is given anew.
                      for (int c = 0; c < 16; ++c)
                          values.append(row.value(c));
                      all.append(values);
                  });
    if (!db.lastError().isEmpty())
        return medicamentFail(error, db.lastError());
    qDebug().noquote() << QStringLiteral("%1 Medikamente werden sortiert ...").arg(all.size());
    // Stops before the drop, so a table that is too short stays unsorted but otherwise as it was.
    // Exactly 5000 rows are enough.
    if (all.size() < 5000)
        return medicamentFail(
            error, QStringLiteral("Die Medikamentenliste ist nicht vollständig (unter 5000)."));

    // The map keeps its keys sorted, so walking through it gives the positions in all in their new
    // order.
    QMap<QString, int> order;
    for (int i = 0; i < all.size(); ++i)
        order.insert(medicamentSortKey(all.at(i).value(0), i, all.size()), i);

    BuildStatements sql(db);
    sql.run(QStringLiteral("BEGIN;"));
    sql.run(QStringLiteral("DROP TABLE MEDIKAMENTE;"));
    sql.run(tariffTableSql(TariffDatabaseKind::Tariffs, QStringLiteral("MEDIKAMENTE")));
    const QString insert = QStringLiteral("INSERT INTO MEDIKAMENTE (")
                           + QLatin1String(medicamentColumnList)
                           + QStringLiteral(",SORT_ID) VALUES (") + medicamentPlaceholders(17)
                           + QStringLiteral(");");
    int position = 0;
    for (const int index : order) {
        if (!sql.ok())
            break;
        QVariantList params = medicamentParams(all.at(index));
        // Positions start at 0 and have no gaps; after the loop the counter is also the number of
        // rows.
        params.append(QString::number(position++));
        sql.run(insert, params);
    }
    if (!sql.finish())
        return medicamentFail(error, sql.failure());
    if (rows)
        *rows = position;
    return true;
}

// Writes the rows of group 70 as a line of column names and one line per remedy, in the form
// importHomeopathy reads. text must not be null and is set only on success. Without any remedy it
// holds just the heading line.
bool homeopathyTransferText(PSQLiteDatabase &db, QString *text, QString *error)
{
    db.exec(QStringLiteral("SELECT ") + QLatin1String(medicamentColumnList)
            + QStringLiteral(" FROM MEDIKAMENTE WHERE GRUPPE LIKE '70%';"));
    if (!db.lastError().isEmpty())
        return medicamentFail(error, db.lastError());
    QString out;
    // Each name is followed by a tab, the last one too, so this line has one field more than the
    // rows. The import skips it without counting.
    for (const QString &name : db.columnNames())
        out += name + QLatin1Char('\t');
    out += QLatin1Char('\n');
    for (const QStringList &row : db.rows()) {
        QStringList values;
        for (const QString &v : row) {
            // The import takes a line per remedy and a TAB between values: a value with either
            // would come back split up or not at all.
            if (v.contains(QLatin1Char('\t')) || v.contains(QLatin1Char('\n'))
                || v.contains(QLatin1Char('\r')))
                return medicamentFail(
                    error, QStringLiteral("Das Mittel „%1“ enthält einen Tabulator oder "
                                          "Zeilenumbruch in einem Wert und lässt sich so nicht "
                                          "übertragen.")
                               .arg(row.value(0).simplified()));
            values.append(v.trimmed());
        }
        out += values.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    // The file is written in the 8-bit code page: a character it lacks would come back as "?".
    const QString missing = TextCoding::missingMessage(out, TextCoding::Encoding::ansi());
    if (!missing.isEmpty())
        return medicamentFail(error, missing);
    *text = out;
    return true;
}

// Replaces all remedies of group 70 with those of the text. Every line is checked before the
// database is touched, so one with a wrong number of values changes nothing. rows may be null; it
// gets the number of remedies read, before they are written.
bool importHomeopathy(PSQLiteDatabase &db, const QString &text, QString *error, int *rows)
{
    const QStringList lines = nonEmptyLines(text);
    QList<QStringList> remedies;
    for (int i = 1; i < lines.size(); ++i) {
        QString line = lines.at(i);
        // A file saved with CR LF would otherwise leave the CR in the last value, BEZ_I.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringList values = line.split(QLatin1Char('\t'));
        // Empty values count, since split keeps them: a line ending in tabs still has its 16.
        if (values.size() != 16)
            return medicamentFail(error, QStringLiteral("Zeile %1 der Datei hat %2 statt 16 Werte; "
                                                        "es wurde nichts importiert.")
                                             .arg(i + 1)
                                             .arg(values.size()));
        remedies.append(values);
    }
    if (rows)
        *rows = remedies.size();
    // Without this return the DELETE below would clear the group for a file that has only a
    // heading.
    if (remedies.isEmpty())
        return true;
    BuildStatements sql(db);
    sql.run(QStringLiteral("BEGIN;"));
    // Delete and inserts belong to one transaction. A remedy missing from the file is gone
    // afterwards, since nothing is merged.
    sql.run(QStringLiteral("DELETE FROM MEDIKAMENTE WHERE GRUPPE LIKE '70%';"));
    const QString insert = QStringLiteral("INSERT INTO MEDIKAMENTE (")
                           + QLatin1String(medicamentColumnList) + QStringLiteral(") VALUES (")
                           + medicamentPlaceholders(16) + QStringLiteral(");");
    // SORT_ID is not among the 16 columns, so new rows get that column's default until
    // sortMedicaments numbers the table again.
    for (const QStringList &values : remedies)
        sql.run(insert, medicamentParams(values));
    if (!sql.finish())
        return medicamentFail(error, sql.failure());
    return true;
}
