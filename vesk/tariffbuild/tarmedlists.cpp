// The TARMED list files written from the TARMED database.
#include "tarmedlists.h"

#include "buildfiles.h"
#include "psqlitedatabase.h"

#include <QDate>
#include <QDebug>
#include <QDir>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// One service of LEISTUNG with its text in the language, valid at the key date.
struct TarmedListService
{
    QString number;
    QString chapter;
    QString name;
    QStringList values;
    QString medical;
    QString technical;
};

// The line carries neither indentation nor a line end: the walk puts one TAB per tree level in
// front and an LF behind, so one service can stand at different depths. The closing TAB leaves an
// empty last field.
QString tarmedServiceLine(const TarmedListService &s)
{
    return s.number + QLatin1Char('\t') + s.name + QLatin1Char('\t') + s.values.value(0)
           + QLatin1Char('\t') + s.values.value(1) + QLatin1Char('\t') + s.medical
           + QLatin1Char('\t') + s.technical + QLatin1Char('\t');
}

// The flat counterpart of tarmedServiceLine: without the two interpretations, and already ended
// with an LF because the walk appends it unindented to the code list.
QString tarmedCodeLine(const TarmedListService &s)
{
    return s.number + QLatin1Char('\t') + s.name + QLatin1Char('\t') + s.values.value(0)
           + QLatin1Char('\t') + s.values.value(1) + QLatin1Char('\t') + QLatin1Char('\n');
}

// A number as exported: decimal comma or point, thousands separated by "'" or not.
double tarmedNumber(const QString &text, bool *ok = nullptr)
{
    // For example "1'234,5" becomes "1234.5" and reads as 1234.5. Text that is still no number,
    // such as "1.234,5" with its two points after the replacement, gives 0 and sets *ok to false.
    QString t = text.trimmed();
    t.remove(QLatin1Char('\''));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t.toDouble(ok);
}

} // namespace

QString TarmedVersion::label() const
{
    // A start that is no valid yyyyMMdd date is shown as it is stored instead of as an empty
    // string, so the entry can still be told apart in the choice.
    const QDate date = QDate::fromString(validFrom, QStringLiteral("yyyyMMdd"));
    return (date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : validFrom)
           + QStringLiteral(" Version: ") + name;
}

QList<TarmedVersion> tarmedVersions(PSQLiteDatabase &db)
{
    QList<TarmedVersion> versions;
    // A version that starts and ends on the same day has no span a key date could lie in beyond
    // that day, and is left out.
    db.exec(QStringLiteral("SELECT GUELTIG_VON,VERSIONS_NAMEN FROM VERSION WHERE GUELTIG_BIS != "
                           "GUELTIG_VON AND VERSIONS_NR > 7;"));
    for (const QStringList &row : db.rows())
        versions.append({row.value(0), row.value(1)});
    return versions;
}

TarmedListLanguage tarmedListLanguage(int choice)
{
    // Any other number, also a negative one, falls back to German, so a caller has to handle a
    // cancelled choice (-1) before it comes here.
    switch (choice) {
    case 1:
        return {QStringLiteral("F"), QStringLiteral("français")};
    case 2:
        return {QStringLiteral("I"), QStringLiteral("italiano")};
    default:
        return {QStringLiteral("D"), QStringLiteral("deutsch")};
    }
}

int tarmedChapterDepth(const QString &chapter)
{
    // The limits follow the pattern of two-character groups with one separator: "00" has 2
    // characters, "00.01" has 5 and "00.01.02" has 8, giving depths 0, 1 and 2.
    const int n = chapter.size();
    if (n <= 2)
        return 0;
    if (n <= 5)
        return 1;
    if (n <= 8)
        return 2;
    return 3;
}

QList<QStringList> tarmedChaptersInOrder(const QList<QStringList> &chapters)
{
    QList<QStringList> ordered;
    QSet<QString> seen;
    for (const QStringList &chapter : chapters) {
        // The first row of a number wins, so the title shown is that of the row the table hands
        // out first.
        if (!seen.contains(chapter.value(0))) {
            seen.insert(chapter.value(0));
            ordered.append(chapter);
        }
    }
    // Comparing as text puts a number before the longer ones that begin with it: "01", "00.01",
    // "00" becomes "00", "00.01", "01". Each top-level chapter is thus directly followed by its
    // sub-chapters, which the walk relies on to fill the right file.
    std::stable_sort(
        ordered.begin(), ordered.end(),
        [](const QStringList &a, const QStringList &b) { return a.value(0) < b.value(0); });
    return ordered;
}

QStringList tarmedServiceValues(const QString &tpMedical, const QString &tpTechnical,
                                const QString &factorMedical, const QString &factorTechnical)
{
    // A factor that is empty or unreadable becomes 0 and so counts as plain, which leads to the
    // tax points and not to percentages.
    const double fm = tarmedNumber(factorMedical);
    const double ft = tarmedNumber(factorTechnical);
    auto isPlain = [](double f) { return f == 0.0 || f == 1.0; };
    // One unusual factor switches both values: "0,5" and "1" give "50.00%" and "100.00%". The tax
    // points are then not shown at all.
    if (!isPlain(fm) || !isPlain(ft))
        return {QString::number(fm * 100.0, 'f', 2) + QLatin1Char('%'),
                QString::number(ft * 100.0, 'f', 2) + QLatin1Char('%')};
    // Stored amounts come back without their trailing zeros; the lists show two decimals.
    auto points = [](const QString &tp) {
        bool ok = false;
        // "9,5" becomes "9.50". The ok flag is needed here because a failed conversion also yields
        // 0; text that is no number is passed on unchanged instead of appearing as "0.00".
        const double v = tarmedNumber(tp, &ok);
        return ok ? QString::number(v, 'f', 2) : tp;
    };
    return {points(tpMedical), points(tpTechnical)};
}

QString tarmedListText(const QString &text)
{
    QString t = text;
    // These characters separate fields and lines in the list files, so one left inside a text
    // would shift the columns. They are removed before simplified(), which would turn them into
    // spaces: a break between two words without a space joins the words.
    t.remove(QLatin1Char('\t'));
    t.remove(QLatin1Char('\n'));
    t.remove(QLatin1Char('\r'));
    return t.simplified();
}

QString tarmedListFolder(const QString &base, const TarmedListLanguage &language,
                         const QString &keyDate)
{
    return base + QStringLiteral("/tariffs/tar_list/") + language.folder + QLatin1Char('/')
           + keyDate + QLatin1Char('/');
}

bool writeTarmedLists(PSQLiteDatabase &db, const TarmedListLanguage &language,
                      const QString &keyDate, const QString &outputFolder, QStringList *failures)
{
    // The names are appended directly, so outputFolder has to end in "/", as tarmedListFolder
    // returns it. Making "lists" also makes the folders above it.
    if (!QDir().mkpath(outputFolder + QStringLiteral("lists")))
        return false;
    // Writes one file and carries on after a failure, so one file that cannot be written does not
    // hold up the rest. The reason is dropped when the caller gave no failures list.
    auto write = [&](const QString &name, const QString &text) {
        QString error;
        if (writeAnsiFile(outputFolder + name, text, &error, failures)) {
            qDebug().noquote() << QString(52, QLatin1Char('*'));
            qDebug().noquote() << name + QStringLiteral(" erstellt");
        } else if (failures) {
            failures->append(error);
        }
    };
    // A query that fails (a table missing, the database locked) or finds nothing (no text in
    // the language, nothing valid at the key date) would give empty lists: the files made from
    // it keep their old contents, and what is missing is named.
    const QString displayDate = QDate::fromString(keyDate, QStringLiteral("yyyyMMdd"))
                                    .toString(QStringLiteral("dd.MM.yyyy"));
    // True only when the query ran and found at least one row. The rows stay in db.rows() for the
    // caller, who must use them before the next read replaces them.
    auto read = [&](const QString &sql, const QVariantList &params, const QString &what,
                    const QString &files) {
        db.exec(sql, params);
        if (db.lastError().isEmpty() && !db.rows().isEmpty())
            return true;
        if (!failures)
            return false;
        if (!db.lastError().isEmpty())
            failures->append(QStringLiteral("%1 lässt sich aus der Datenbank nicht lesen (%2); "
                                            "unverändert bleiben: %3")
                                 .arg(what, db.lastError(), files));
        else
            failures->append(QStringLiteral("%1 enthält für die Sprache %2 am %3 keinen "
                                            "Eintrag; unverändert bleiben: %4")
                                 .arg(what, language.code, displayDate, files));
        return false;
    };
    const QString walkFiles
        = QStringLiteral("lists/, tarmedG.txt, tarmedPsy.txt, tarmedAll.txt, tar_code");
    // One key date bound twice: an entry counts when it ends on or after that day and starts on or
    // before it, both days included. The yyyyMMdd form makes this comparison follow the calendar.
    const QVariantList dateParams{keyDate, keyDate};

    // Hierarchy valid at the key date.
    QString text;
    // Master number to its slave numbers in row order; the walk writes the slaves below their
    // master in this order.
    QHash<QString, QStringList> slavesOf;
    const bool hierarchyRead
        = read(QStringLiteral("SELECT LNR_SLAVE,LNR_MASTER FROM LEISTUNG_HIERARCHIE WHERE "
                              "GUELTIG_BIS >= ? AND GUELTIG_VON <= ?;"),
               dateParams, QStringLiteral("Die Hierarchie (LEISTUNG_HIERARCHIE)"),
               QStringLiteral("mast_sl.txt, ") + walkFiles);
    for (const QStringList &row : db.rows()) {
        text += row.value(0) + QLatin1Char('\t') + row.value(1) + QLatin1Char('\n');
        slavesOf[row.value(1)].append(row.value(0));
    }
    // The flag, not the text, decides about writing, so a failed read leaves the old file alone.
    if (hierarchyRead)
        write(QStringLiteral("mast_sl.txt"), text);

    // Chapter index.
    text.clear();
    QList<QStringList> chapters;
    const bool chaptersRead
        = read(QStringLiteral("SELECT KNR,SPRACHE,BEZ_255 FROM KAPITEL_TEXT WHERE SPRACHE = ? AND "
                              "GUELTIG_BIS >= ? AND GUELTIG_VON <= ?;"),
               QVariantList{language.code, keyDate, keyDate},
               QStringLiteral("Das Kapitelverzeichnis (KAPITEL_TEXT)"),
               QStringLiteral("KPtarmed.txt, ") + walkFiles);
    // By number, as the walk needs them (the table may hold them in any order).
    chapters = tarmedChaptersInOrder(db.rows());
    for (const QStringList &row : qAsConst(chapters))
        text += row.join(QLatin1Char('\t')) + QLatin1Char('\n');
    if (chaptersRead)
        write(QStringLiteral("KPtarmed.txt"), text);

    // Service list.
    text.clear();
    // The walk does not use this query, so its failure costs only chapter.txt and is not part of
    // the test that stops the walk.
    if (read(QStringLiteral("SELECT LNR,KNR,SEITE,F_AL,F_TL,BEHANDLUNGSART FROM LEISTUNG WHERE "
                            "GUELTIG_BIS >= ? AND GUELTIG_VON <= ?;"),
             dateParams, QStringLiteral("Die Leistungsliste (LEISTUNG)"),
             QStringLiteral("chapter.txt"))) {
        for (const QStringList &row : db.rows())
            text += row.join(QLatin1Char('\t')) + QLatin1Char('\n');
        write(QStringLiteral("chapter.txt"), text);
    }

    // Every service with its text, read once in table order: by chapter for the walk, and the
    // first row of each number for the slave lines.
    QHash<QString, QList<TarmedListService>> servicesOf;
    // The join can give several rows for one number, one for each matching pair of service and
    // text. Sorting by both rowids fixes which of them comes first, so repeated runs pick the same
    // one.
    QHash<QString, TarmedListService> firstByNumber;
    const bool servicesRead = read(
        QStringLiteral(
            "SELECT a.LNR,a.KNR,a.TP_AL,a.TP_TL,a.F_AL,a.F_TL,b.BEZ_255,b.MED_INTERPRET,"
            "b.TECH_INTERPRET FROM LEISTUNG a, LEISTUNG_TEXT b WHERE a.LNR = b.LNR AND "
            "b.SPRACHE = ? AND a.GUELTIG_BIS >= ? AND a.GUELTIG_VON <= ? AND b.GUELTIG_BIS "
            ">= ? AND b.GUELTIG_VON <= ? ORDER BY a.rowid, b.rowid;"),
        QVariantList{language.code, keyDate, keyDate, keyDate, keyDate},
        QStringLiteral("Die Leistungen mit ihren Texten (LEISTUNG, LEISTUNG_TEXT)"), walkFiles);
    // The walk needs all three results; with one missing it would write lists with gaps over good
    // ones. The return value is still true, since false stands only for folders that could not be
    // made; the caller learns of this from failures.
    if (!hierarchyRead || !chaptersRead || !servicesRead) {
        qDebug().noquote() << QStringLiteral("FERTIG");
        return true;
    }
    // No query has run since the service read, so these are still its rows; the column numbers
    // follow its SELECT list.
    for (const QStringList &row : db.rows()) {
        TarmedListService s;
        s.number = row.value(0);
        s.chapter = row.value(1);
        s.values = tarmedServiceValues(row.value(2), row.value(3), row.value(4), row.value(5));
        s.name = tarmedListText(row.value(6));
        s.medical = tarmedListText(row.value(7));
        s.technical = tarmedListText(row.value(8));
        servicesOf[s.chapter].append(s);
        if (!firstByNumber.contains(s.number))
            firstByNumber.insert(s.number, s);
    }

    // The walk over the chapter index.
    QString listText;
    // Text of all finished top-level chapters one after the other, for tarmedAll.txt; listText
    // holds only the current one.
    QString allLists;
    QString codeList;
    QString topLevel;
    // The files of the walk, written once it has found services.
    QList<QPair<QString, QString>> walkLists;
    // Closes the current top-level chapter: its text goes to its own file, for 00 and 02 also to a
    // second one, and to the overall list. Clearing listText is what starts the next chapter
    // empty. A top-level number of one character gets no file under lists/, but its text still
    // reaches allLists.
    auto finishList = [&]() {
        if (topLevel.size() == 2)
            walkLists.append({QStringLiteral("lists/") + topLevel + QStringLiteral(".txt"), listText});
        if (topLevel == QLatin1String("00"))
            walkLists.append({QStringLiteral("tarmedG.txt"), listText});
        if (topLevel == QLatin1String("02"))
            walkLists.append({QStringLiteral("tarmedPsy.txt"), listText});
        allLists += listText;
        listText.clear();
    };
    for (const QStringList &chapter : chapters) {
        const QString number = chapter.value(0).trimmed();
        const QString title = chapter.value(2);
        // An entry without number or title cannot make a heading.
        if (number.isEmpty() || title.trimmed().isEmpty()
            || chapter.value(1).trimmed() != language.code)
            continue;
        // The list before has to be closed before topLevel changes, because finishList takes the
        // file name from it. On the first chapter there is nothing to close. With "00", "00.01",
        // "01" the list for 00 is finished on reaching "01" and holds the first two headings.
        if (number.size() <= 2) {
            if (!listText.isEmpty())
                finishList();
            topLevel = number;
        }
        // The heading is written even when the chapter has no services. For "00.01" the depth is
        // 1: one TAB before the heading, two before its services and three before their slaves.
        const int depth = tarmedChapterDepth(number);
        listText += QString(depth, QLatin1Char('\t')) + number + QLatin1Char('\t') + title
                    + QLatin1Char('\n');

        // Both start empty for each chapter, so a slave written under a master elsewhere does not
        // suppress its own line here.
        QString lastSlave;
        QStringList slaveList;
        for (const TarmedListService &s : servicesOf.value(number)) {
            // Skips a service that already stands below a master of this chapter. slaveList covers
            // the slaves of the last written service, lastSlave the last slave line even after
            // slaveList was replaced. With M owning S1 and S2 and the order M, S1, X, S2, both
            // slaves are skipped: S1 by the list, S2 by lastSlave. Had S1 come after X, it would
            // get a line of its own as well.
            if (s.number == lastSlave || slaveList.contains(s.number))
                continue;
            listText
                += QString(depth + 1, QLatin1Char('\t')) + tarmedServiceLine(s) + QLatin1Char('\n');
            codeList += tarmedCodeLine(s);
            // Replaced at each written service, also by an empty list when it has no slaves.
            slaveList = slavesOf.value(s.number);
            for (const QString &slaveNumber : slaveList) {
                // Looked up over all chapters, so a slave appears below its master even when it
                // belongs to another chapter.
                const auto found = firstByNumber.constFind(slaveNumber);
                if (found == firstByNumber.constEnd())
                    continue; // no text in the language or not valid at the key date
                listText += QString(depth + 2, QLatin1Char('\t')) + tarmedServiceLine(*found)
                            + QLatin1Char('\n');
                codeList += tarmedCodeLine(*found);
                lastSlave = slaveNumber;
            }
        }
    }
    // The last chapter's list, with its collection where it is chapter 00 or 02.
    if (topLevel.size() == 2)
        finishList();
    // No service under any chapter of the index: the collections would be emptied.
    if (codeList.isEmpty()) {
        if (failures)
            failures->append(QStringLiteral("Keine Leistung der Sprache %1 steht am %2 unter "
                                            "einem Kapitel des Kapitelverzeichnisses; "
                                            "unverändert bleiben: %3")
                                 .arg(language.code, displayDate, walkFiles));
    } else {
        // Only now are files replaced, so a walk without any service leaves all the old ones in
        // place.
        for (const auto &file : qAsConst(walkLists))
            write(file.first, file.second);
        write(QStringLiteral("tarmedAll.txt"), allLists);
        write(QStringLiteral("tar_code"), codeList);
    }
    qDebug().noquote() << QStringLiteral("FERTIG");
    return true;
}
