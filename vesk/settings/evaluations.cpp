// Billed services and the diagnoses statistics.
#include "evaluations.h"

#include "invoicecount.h"
#include "psqlitedatabase.h"
#include "reminderstate.h"

#include <QDate>
#include <QHash>
#include <QSet>

namespace {

// The positions of invoices that count: a cancelled invoice keeps its archive rows, but neither
// its services nor its diagnoses count. Both evaluations read through this one view.
QString validPositions()
{
    return QStringLiteral("(SELECT * FROM r_rechpos_1_vesk WHERE %1)")
        .arg(Platform::invoiceOfNumberCountsSql(QStringLiteral("r_rechpos_1_vesk.r_nr")));
}

// The separator of the amounts a group collects: no stored amount holds it.
const QChar kAmountSeparator(0x1f);

} // namespace

namespace BilledServices {

QStringList titles()
{
    return {QStringLiteral("Von"),          QStringLiteral("Bis"),
            QStringLiteral("Typ"),          QStringLiteral("Menge"),
            QStringLiteral("AL Punkte"),    QStringLiteral("TL Punkte"),
            QStringLiteral("AL+TL Punkte"), QStringLiteral("Total CHF")};
}

QList<QStringList> rows(PSQLiteDatabase &db)
{
    // Per month and tariff type: the first and the last day with positions, the quantity, the
    // points (each position's points times its quantity) and the amount in CHF. Amounts are
    // read as stored ("4,82" is 4.82, not 4) and summed in Rappen, so that 120 times 21.20 is
    // 2544.00 and not a sum of rounding rests.
    db.query(QStringLiteral(
        "SELECT min(substr(datum,1,8)), max(substr(datum,1,8)), liste, total(anzahl), "
        "printf('%.2f', total(anzahl * tpal)), printf('%.2f', total(anzahl * tptl)), "
        "printf('%.2f', total(anzahl * (tpal + tptl))), "
        "group_concat(COALESCE(total,''), char(31)) "
        "FROM %1 GROUP BY substr(datum,1,6), liste "
        "ORDER BY substr(datum,1,6), liste;").arg(validPositions()));
    QList<QStringList> rows = db.rows();
    for (QStringList &row : rows) {
        // (A table without positions gives one empty row.)
        if (row.size() > 7 && !row.join(QString()).isEmpty()) {
            qint64 rappen = 0;
            for (const QString &amount : row.at(7).split(kAmountSeparator))
                rappen += Platform::storedRappen(amount);
            const qint64 magnitude = rappen < 0 ? -rappen : rappen;
            row[7] = QStringLiteral("%1%2.%3")
                         .arg(rappen < 0 ? QStringLiteral("-") : QString())
                         .arg(magnitude / 100)
                         .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
        }
        for (int c = 0; c < 2 && c < row.size(); ++c) {
            const QDate day = QDate::fromString(row.at(c), QStringLiteral("yyyyMMdd"));
            if (day.isValid())
                row[c] = day.toString(QStringLiteral("dd.MM.yyyy"));
        }
    }
    return rows;
}

} // namespace BilledServices

namespace DiagnosisStatistics {

namespace {

const char *const kAgeGroups[]
    = {"0 bis 9",   "10 bis 19", "20 bis 29", "30 bis 39", "40 bis 49",   "50 bis 59",
       "60 bis 69", "70 bis 79", "80 bis 89", "90 bis 99", "100 bis 109", "110 bis ..."};
const int kAgeGroupCount = int(sizeof(kAgeGroups) / sizeof(kAgeGroups[0]));

// The label of the patients whose age in the statistics year is not known.
const char kUnknownAgeGroup[] = "Alter unbekannt";

// The age in the statistics year; -1 when the birth date gives none: empty, without a year, or
// after the statistics year (an age of 2012 or of -3 would be counted as if it were one).
int ageOf(const QString &year, const QString &birth)
{
    bool ok = false;
    const int born = birth.trimmed().left(4).toInt(&ok);
    if (!ok || born <= 0)
        return -1;
    const int age = year.toInt() - born;
    return age < 0 ? -1 : age;
}

// The slot of an age in the per-code counts: the age groups, then the unknown ages.
int ageSlot(int age)
{
    return age < 0 ? kAgeGroupCount : qMin(age / 10, kAgeGroupCount - 1);
}

QString ageSlotLabel(int slot)
{
    return QString::fromLatin1(slot < kAgeGroupCount ? kAgeGroups[slot] : kUnknownAgeGroup);
}

QStringList statisticsRow(const QString &a, const QString &b = QString(),
                          const QString &c = QString(), const QString &d = QString(),
                          const QString &e = QString(), const QString &f = QString())
{
    return {a, b, c, d, e, f};
}

} // namespace

QString ageGroup(int age)
{
    if (age < 0)
        return QString();
    return QString::fromLatin1(kAgeGroups[qMin(age / 10, kAgeGroupCount - 1)]);
}

QStringList codesOf(const QString &codeText, const QString &separators)
{
    const QString text = codeText.simplified();
    if (text.size() <= 1)
        return {};
    if (text.size() == 2)
        return {text};
    QString spaced = text;
    for (const QChar c : separators)
        spaced.replace(c, QLatin1Char(' '));
    QStringList codes;
    for (const QString &word : spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString code = word.trimmed();
        if (!code.isEmpty())
            codes << code;
    }
    return codes;
}

QStringList titles()
{
    return {QStringLiteral("Diagnose"), QStringLiteral("Anzahl"), QStringLiteral("Altersgruppe"),
            QStringLiteral("Pat.-Nr"),  QStringLiteral("Alter"),  QStringLiteral("Jahr")};
}

QList<QStringList> queryRows(PSQLiteDatabase &db, const QString &year)
{
    db.exec(QStringLiteral(
                "SELECT r.diag_code,COUNT(r.diag_code),COUNT(r.nr),CASE WHEN r.name!='' THEN "
                "r.name ELSE r.gname END,r.vorname AS ng,r.nr,r.geb FROM r_patienten_1_vesk r, "
                "%1 p WHERE r.r_nr = p.r_nr AND SUBSTR(p.datum,1,4)=? GROUP BY "
                "r.diag_code,r.nr ORDER BY r.nr;").arg(validPositions()),
            {year});
    return db.rows();
}

QList<QStringList> build(const QList<QStringList> &queryRows, const QString &year,
                         const QString &separators)
{
    // Counting: a code once per patient (the rows of one patient are adjacent).
    QStringList distinct;
    QHash<QString, int> totals;
    QHash<QString, QVector<int>> perGroup;
    QSet<QString> countedForPatient;
    QString previousPatient;
    bool first = true;
    for (const QStringList &row : queryRows) {
        const QString patient = row.value(5);
        if (first || patient != previousPatient)
            countedForPatient.clear();
        first = false;
        previousPatient = patient;
        const int age = ageOf(year, row.value(6));
        for (const QString &code : codesOf(row.value(0), separators)) {
            if (countedForPatient.contains(code))
                continue;
            countedForPatient.insert(code);
            auto total = totals.find(code);
            if (total == totals.end()) {
                distinct << code;
                totals.insert(code, 1);
                perGroup.insert(code, QVector<int>(kAgeGroupCount + 1, 0));
            } else {
                ++*total;
            }
            // Every counted code has its group, so the groups add up to the total.
            ++perGroup[code][ageSlot(age)];
        }
    }

    QList<QStringList> out;
    out << statisticsRow(QString()) << statisticsRow(QString());
    out << statisticsRow(QStringLiteral("Auflistung der Diagnosen pro Altersgruppe vom Jahr: ")
                         + year);
    out << statisticsRow(QStringLiteral("Diagnose Code"), QStringLiteral("Anzahl"),
                         QStringLiteral("Altersgruppe"), QString(), QString(),
                         QStringLiteral("Jahr"));
    for (const QString &code : distinct) {
        const QVector<int> &groups = perGroup.value(code);
        for (int g = 0; g < groups.size(); ++g) {
            if (groups.at(g) > 0)
                out << statisticsRow(code, QString::number(groups.at(g)), ageSlotLabel(g),
                                     QString(), QString(), year);
        }
        out << statisticsRow(QStringLiteral("Total: "), QString::number(totals.value(code)),
                             QStringLiteral("Alle"), QString(), QString(), year);
        out << statisticsRow(QString());
    }
    out << statisticsRow(QStringLiteral("Auflistung der Totale vom Jahr: ") + year);
    for (const QString &code : distinct)
        out << statisticsRow(code, QString::number(totals.value(code)), QStringLiteral("Alle"),
                             QString(), QString(), year);
    out << statisticsRow(QString());
    out << statisticsRow(QStringLiteral("Auflistung pro Patient und Diagnose vom Jahr: ") + year);
    out << statisticsRow(QStringLiteral("Diagnose"), QStringLiteral("Name"),
                         QStringLiteral("Vorname"), QStringLiteral("Pat.-Nr"),
                         QStringLiteral("Alter"), QStringLiteral("Jahr"));
    for (const QStringList &row : queryRows) {
        const int age = ageOf(year, row.value(6));
        out << statisticsRow(row.value(0), row.value(3), row.value(4), row.value(5),
                             age < 0 ? QString() : QString::number(age), year);
    }
    return out;
}

} // namespace DiagnosisStatistics
