// The medicament list of the catalogue browser.
#include "medicamentlist.h"

#include "invoicecount.h"
#include "medicamentmonths.h"
#include "practicedatabase.h"
#include "programfolder.h"
#include "psqlitedatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextCodec>

// The starting text is the first of fixedMedicamentChapters(); medicamentQueries() answers it with
// every medicament valid on the day except the practice's own.
QString mediKapitel = QStringLiteral("Alle Medikamente");

namespace {

// The position gives the month, index 0 being January. Each name must have three letters, as
// medicamentHeading() cuts the month off with right(3), and must be unique for
// medicamentMonthDate() to turn it back.
const char *const monthNames[] = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun",
                                  "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};

// Rows are handed on as plain text lists, so a column is known only by its position. SORT_ID is
// added behind these eight and does not shift them; the billed query repeats the same order.
const QString columnsSelect = QStringLiteral(
    "SELECT BEZ_D,SUBSTANZ,PREIS,SM_NR,GENER,SELBST,(LIMITATION || ' ' || LIMIT_P) AS LIMI,PHARMACODE");
// Leaves out rows whose two numbers are both empty or both "0". It already contains the WHERE, so
// further conditions are added with AND. The billed query cuts the text at " WHERE" to reuse the
// table name.
const QString numbered = QStringLiteral(
    " FROM MEDIKAMENTE WHERE (SM_NR!='' OR PHARMACODE!='') AND (SM_NR!='0' OR PHARMACODE!='0')");

// Values per statement in an IN list: far below SQLite's limit of bound variables.
const int inChunk = 400;

// A count of 3 gives "?,?,?", a count of 0 an empty text.
QString placeholders(int count)
{
    QString marks;
    for (int i = 0; i < count; ++i)
        marks += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    return marks;
}

MedicamentQuery query(const QString &sql, const QVariantList &params)
{
    return MedicamentQuery{sql, params};
}

// Decides by exclusion: any text that is not one of the fixed chapters counts as numbered, even
// without a number in front. "verrechnet" covers both billed chapters.
bool isNumberedChapter(const QString &text)
{
    return text != QLatin1String("Alle Medikamente") && text != QLatin1String("Generika")
           && text != QLatin1String("Eigene Medikamente") && !text.contains(QLatin1String("verrechnet"));
}

} // namespace

// The texts double as keys: other functions here compare them literally or look for "verrechnet"
// and "Patient" in them. A changed wording has to be followed there.
QStringList fixedMedicamentChapters()
{
    return {QStringLiteral("Alle Medikamente"), QStringLiteral("Generika"),
            QStringLiteral("Eigene Medikamente"), QStringLiteral("Alle verrechneten Medikamente"),
            QStringLiteral("Diesem Patienten verrechnete Medikamente")};
}

// A file that cannot be opened gives an empty list, not an error. The first line is taken as the
// header, and lines with fewer than two fields are passed over.
QList<MedicamentChapter> readMedicamentChapters()
{
    QList<MedicamentChapter> chapters;
    QFile file(programFolder() + QStringLiteral("medi_list/medi_kapitel.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return chapters;
    QTextCodec *codec = QTextCodec::codecForName("Windows-1252");
    // Only one of the two branches reads the file; Latin-1 stands in when Qt does not offer the
    // codec.
    const QString text = codec ? codec->toUnicode(file.readAll()) : QString::fromLatin1(file.readAll());
    QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        lines.removeFirst(); // header
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() < 2)
            continue;
        chapters.append({fields.at(0), fields.at(1)});
    }
    return chapters;
}

// "20250301" gives "2025", two blanks and "Mrz". If the month is not 1 to 12, only the year and
// the blanks remain, which medicamentMonthDate() answers with an empty text.
QString medicamentMonthText(const QString &yyyyMMdd)
{
    const int month = yyyyMMdd.mid(4, 2).toInt();
    if (month < 1 || month > 12)
        return yyyyMMdd.left(4) + QStringLiteral("  ");
    return yyyyMMdd.left(4) + QStringLiteral("  ") + QLatin1String(monthNames[month - 1]);
}

// Reverse of medicamentMonthText(), always giving the first of the month: "2025  Mrz" loses its
// blanks, becomes "202503" and then "20250301".
QString medicamentMonthDate(const QString &monthText)
{
    QString text = monthText;
    text.remove(QLatin1Char(' '));
    for (int i = 0; i < 12; ++i)
        text.replace(QLatin1String(monthNames[i]), QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')));
    // Four digits of year and two of month must remain; a year alone or an unknown month name does
    // not give six characters.
    if (text.size() != 6)
        return QString();
    return text + QStringLiteral("01");
}

QStringList medicamentMonths(PSQLiteDatabase &tariffs)
{
    QStringList months;
    tariffs.exec(QStringLiteral("SELECT DISTINCT DAT_VON FROM MEDIKAMENTE WHERE GRUPPE != 'Eigene' ORDER BY DAT_VON;"));
    for (const QStringList &row : tariffs.rows()) {
        // Several start days can fall in one month. They come sorted, so comparing with the last
        // entry is enough: "20250301" and "20250315" give one month.
        const QString month = medicamentMonthText(row.value(0));
        if (months.isEmpty() || months.last() != month)
            months.append(month);
    }
    return months;
}

// Gives the beginning that the group numbers of a chapter share, for a LIKE search. "01.02. Text"
// is filled up to "01.02.00." and cut back to "01.02."; "01. Text" ends as "01.", which takes in
// all its subgroups. A text without a point at one of the three places gives an empty key.
QString medicamentGroupKey(const QString &chapterText)
{
    QString key;
    if (chapterText.size() >= 9 && chapterText.at(8) == QLatin1Char('.'))
        key = chapterText.left(9);
    else if (chapterText.size() >= 6 && chapterText.at(5) == QLatin1Char('.'))
        key = chapterText.left(6) + QStringLiteral("00.");
    else if (chapterText.size() >= 3 && chapterText.at(2) == QLatin1Char('.'))
        key = chapterText.left(3) + QStringLiteral("00.00.");
    // Two rounds at most, so the first group always stays: "00.00.00." becomes "00." and not an
    // empty key, which would stand for no group at all.
    for (int i = 0; i < 2 && key.endsWith(QLatin1String("00.")); ++i)
        key.chop(3);
    return key;
}

// "2025  Mrz" becomes "Mrz 2025". A numbered chapter is shortened to its number, "Alle
// Medikamente" shows the month alone, and other fixed chapters appear in full.
QString medicamentHeading(const QString &monthText, const QString &chapterText)
{
    QString month = monthText.right(3) + QLatin1Char(' ') + monthText.left(4);
    QString chapter = chapterText;
    if (chapter == QLatin1String("Alle Medikamente")) {
        chapter.clear();
    } else if (isNumberedChapter(chapter)) {
        if (chapter.size() >= 9 && chapter.at(8) == QLatin1Char('.'))
            chapter = chapter.left(9);
        else if (chapter.size() >= 6 && chapter.at(5) == QLatin1Char('.'))
            chapter = chapter.left(6);
        else if (chapter.size() >= 3 && chapter.at(2) == QLatin1Char('.'))
            chapter = chapter.left(3);
    }
    // The colon is added before the length is measured, so it counts towards the limit.
    if (!chapter.isEmpty())
        month += QLatin1Char(':');
    // A long heading becomes a table, in which the chapter can wrap beside the month instead of
    // below it. The longest fixed chapter does not reach this: 40 characters and "Mrz 2025:" make
    // 49.
    if (month.size() + chapter.size() > 65) {
        return QStringLiteral("<table border=0 cellspacing=0 cellpadding=0><tr><td height=0><nobr><b>"
                              "<font color=#500000>Medikamentenliste vom ")
               + month
               + QStringLiteral("</b></nobr></td><td height=0><b><font color=#500000>") + chapter
               + QStringLiteral("</b></td></tr></table>");
    }
    return QStringLiteral("<b>&nbsp;&nbsp;<font color=#500000>Medikamentenliste vom ") + month
           + QLatin1Char(' ') + chapter + QStringLiteral("</b>");
}

// Builds the statements without running them. The order of the parameters must follow the question
// marks in the text, and the date is bound twice, against the start and the end of validity. Only
// the billed chapters can give several statements, or none when no number was billed.
QList<MedicamentQuery> medicamentQueries(const QString &chapterText, const QString &date,
                                         bool sortColumn, const QStringList &billedNumbers)
{
    const QString sortSelect = sortColumn ? QStringLiteral(",SORT_ID") : QString();
    const QString order = sortColumn ? QStringLiteral(" ORDER by SORT_ID") : QString();
    const QString validity = QStringLiteral(" AND DAT_VON <= ? AND DAT_BIS >= ?");

    if (chapterText == QLatin1String("Generika")) {
        return {query(columnsSelect + sortSelect + numbered + QStringLiteral(" AND GRUPPE != 'Eigene'")
                          + validity + QStringLiteral(" AND GENER = 'G'") + order + QLatin1Char(';'),
                      {date, date})};
    }
    // Own medicaments are listed whatever the date, without validity and without sorting by
    // SORT_ID.
    if (chapterText == QLatin1String("Eigene Medikamente"))
        return {query(columnsSelect + numbered + QStringLiteral(" AND GRUPPE = 'Eigene';"), {})};
    if (chapterText.contains(QLatin1String("verrechnet"))) {
        QStringList swissmedic, pharmacodes;
        // Eight characters are looked up as SM_NR, any other length as PHARMACODE.
        for (const QString &n : billedNumbers)
            (n.size() == 8 ? swissmedic : pharmacodes).append(n);
        QList<MedicamentQuery> queries;
        auto addChunks = [&](const QStringList &numbers, const QString &column) {
            // 900 numbers give three statements with 400, 400 and 100 values. The same medicament
            // can turn up in more than one of them, so loadMedicaments() removes the repeats.
            for (int from = 0; from < numbers.size(); from += inChunk) {
                const QStringList part = numbers.mid(from, inChunk);
                MedicamentQuery q;
                q.sql = QStringLiteral("SELECT DISTINCT BEZ_D,SUBSTANZ,PREIS,SM_NR,GENER,SELBST,"
                                       "(LIMITATION || ' ' || LIMIT_P) AS LIMI,PHARMACODE")
                        + numbered.mid(0, numbered.indexOf(QLatin1String(" WHERE")))
                        + QStringLiteral(" WHERE ") + column + QStringLiteral(" IN (")
                        + placeholders(part.size())
                        + QStringLiteral(") AND (SM_NR!='' OR PHARMACODE!='') AND (SM_NR!='0' OR "
                                         "PHARMACODE!='0') AND GRUPPE != 'Eigene'")
                        + validity + QLatin1Char(';');
                for (const QString &n : part)
                    q.params.append(n);
                // The dates follow the numbers because the validity condition stands behind the IN
                // list.
                q.params << date << date;
                queries.append(q);
            }
        };
        addChunks(swissmedic, QStringLiteral("SM_NR"));
        addChunks(pharmacodes, QStringLiteral("PHARMACODE"));
        return queries;
    }
    if (isNumberedChapter(chapterText)) {
        const QString key = medicamentGroupKey(chapterText);
        // With an empty key the code goes on to the last statement, so a chapter without a group
        // number shows the whole list.
        if (!key.isEmpty()) {
            return {query(columnsSelect + sortSelect + numbered + validity
                              + QStringLiteral(" AND GRUPPE != 'Eigene' AND GRUPPE LIKE ?") + order
                              + QLatin1Char(';'),
                          {date, date, QString(key + QLatin1Char('%'))})};
        }
    }
    return {query(columnsSelect + sortSelect + numbered + QStringLiteral(" AND GRUPPE != 'Eigene'")
                      + validity + order + QLatin1Char(';'),
                  {date, date})};
}

// Fixes the day first, then collects the billed numbers if the chapter needs them, and finally
// runs the statements. status is set only when something stops the load; otherwise it keeps its
// initial value.
MedicamentLoad loadMedicaments(const QString &chapterText, const QString &monthText,
                               const QString &patientNr, const QString &caseNr, const QDate &today)
{
    MedicamentLoad load;
    const QString path = programFolder() + QStringLiteral("tariffs/tariffs.db");
    if (!QFileInfo(path).isFile()) {
        load.status = MedicamentLoad::NoDatabase;
        return load;
    }
    PSQLiteDatabase db(path);
    if (!db.open()) {
        load.status = MedicamentLoad::NotOpened;
        return load;
    }
    // An unreadable month gives an empty date, which counts as 0 below and is raised to the oldest
    // day.
    QString date = monthText.isEmpty() ? today.toString(QStringLiteral("yyyyMMdd"))
                                       : medicamentMonthDate(monthText);
    db.exec(QStringLiteral("SELECT MIN(DAT_VON) FROM MEDIKAMENTE;"));
    const QString oldest = db.rows().value(0).value(0);
    // The newest month is that of the official lists: own medicaments are often valid for ever.
    db.exec(newestOfficialMedicamentMonthSql());
    const QString newest = db.rows().value(0).value(0);
    // Keeps the day within the stored lists. If the newest month starts on 20250301, a request for
    // 20250615 is answered with 20250301. An empty table gives no limits and the day stays as it
    // is.
    if (!oldest.isEmpty() && date.toLongLong() < oldest.toLongLong())
        date = oldest;
    if (!newest.isEmpty() && date.toLongLong() > newest.toLongLong())
        date = newest;
    // The day actually used, which can differ from the month asked for.
    load.date = date;

    // A trial query: it fails when the table has no SORT_ID, and the later statements then leave
    // the column out. SQLite ignores case in the table name.
    db.exec(QStringLiteral("SELECT SORT_ID FROM Medikamente LIMIT 3;"));
    const bool sortColumn = db.lastError().isEmpty();

    QStringList billed;
    const bool billedList = chapterText.contains(QLatin1String("verrechnet"));
    if (billedList) {
        // The practice database is opened only for the billed chapters; the other lists need the
        // tariff database alone.
        PSQLiteDatabase practice;
        if (!connectDatabase(&practice)) {
            db.close();
            load.status = MedicamentLoad::NotOpened;
            return load;
        }
        // Billed: on an invoice that counts, never on a cancelled one.
        const QString counts = QStringLiteral(" AND ")
                               + Platform::invoiceOfNumberCountsSql(QStringLiteral("h.r_nr"));
        // "Patient" occurs in only one of the two billed chapters. That one is limited to the
        // patient and case, the other to the last year.
        if (chapterText.contains(QLatin1String("Patient"))) {
            practice.exec(QStringLiteral("SELECT DISTINCT h.pos_nr FROM r_rechpos_1_vesk h WHERE "
                                         "h.liste='Medi' AND h.k_nr=? AND h.k_f_nr=?")
                              + counts + QLatin1Char(';'),
                          {patientNr, caseNr});
        } else {
            // The year is counted back from today, not from the chosen month: on 15 June 2025 only
            // days after 20240615 count.
            practice.exec(QStringLiteral("SELECT DISTINCT h.pos_nr FROM r_rechpos_1_vesk h WHERE "
                                         "h.liste='Medi' AND h.datum>?")
                              + counts + QLatin1Char(';'),
                          {today.addYears(-1).toString(QStringLiteral("yyyyMMdd"))});
        }
        for (const QStringList &row : practice.rows())
            billed.append(row.value(0));
        practice.close();
        // Reported separately, because without numbers no statement would be built and the list
        // would just be empty.
        if (billed.isEmpty()) {
            db.close();
            load.status = MedicamentLoad::NoneBilled;
            return load;
        }
    }
    // Marks the lists that medicamentQueries() builds without ORDER BY in any case.
    load.keySorted = billedList || chapterText == QLatin1String("Eigene Medikamente");

    QSet<QString> seen;
    for (const MedicamentQuery &q : medicamentQueries(chapterText, date, sortColumn, billed)) {
        db.exec(q.sql, q.params);
        if (!db.lastError().isEmpty()) {
            db.close();
            // Rows from earlier statements are dropped as well, so a partial list is not taken for
            // the whole one.
            load.rows.clear();
            load.status = MedicamentLoad::QueryFailed;
            return load;
        }
        const QList<QStringList> rows = db.rows();
        if (!billedList) {
            load.rows += rows;
            continue;
        }
        // The billed list is distinct over all its statements.
        for (const QStringList &row : rows) {
            // The whole row is the key, so entries that differ only in price, for example, both
            // stay.
            const QString key = row.join(QLatin1Char('\t'));
            if (!seen.contains(key)) {
                seen.insert(key);
                load.rows.append(row);
            }
        }
    }
    db.close();
    return load;
}
