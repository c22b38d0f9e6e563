// The address, referrer and birthday lists of the patient table.
#include "addresslists.h"

#include "psqlitedatabase.h"

namespace AddressLists {

namespace {

// Twelve shown columns in the order of titles(), then nr at index 12, which listRows() compares
// and cuts off. A name that is empty or NULL gives way to gname, since NULL != '' is not true in
// SQL.
const char kPatientHead[] =
    "SELECT anrede,CASE WHEN name!='' THEN name ELSE gname END AS ng,vorname,geb,adr_zus,strasse,plz,ort,kanton,"
    "telP,telG,natel,nr FROM patienten_1_vesk ";

// The date of (year, month, day), the day stepped down while it is no date, not below 28.
QDate birthdayIn(int year, int month, int day)
{
    QDate d(year, month, day);
    // 29 February in a common year becomes the 28th, 31 April the 30th. A month such as 0 or 13
    // stays invalid at any day, so the caller still has to test the result.
    while (!d.isValid() && day > 28) {
        --day;
        d = QDate(year, month, day);
    }
    return d;
}

} // namespace

// Each list has to keep the order of the columns selected in query(), as the rows carry no names
// of their own.
QStringList titles(Content content)
{
    if (content == Content::Referrer)
        return {QStringLiteral("EAN"), QStringLiteral("ZSR"), QStringLiteral("Name "), QStringLiteral("Vorname "),
                QStringLiteral("Strasse+Nr"), QStringLiteral("PLZ"), QStringLiteral("Ort     "), QStringLiteral("Kt."),
                QStringLiteral("Tel   "), QStringLiteral("Tel2   "), QStringLiteral("Fax   "), QStringLiteral("Patient")};
    return {QStringLiteral("Anrede"), QStringLiteral("Name "), QStringLiteral("Vorname "), QStringLiteral("Geb.datum"),
            QStringLiteral("Zus."), QStringLiteral("Strasse+Nr"), QStringLiteral("PLZ"), QStringLiteral("Ort     "),
            QStringLiteral("Kt."), QStringLiteral("Tel P    "), QStringLiteral("Tel G  "), QStringLiteral("Natel ")};
}

QString query(Content content)
{
    switch (content) {
    case Content::All:
        // The order by nr and f_nr puts the cases of a patient side by side with the highest f_nr
        // last, and listRows() needs both.
        return QLatin1String(kPatientHead) + QStringLiteral("ORDER BY nr,f_nr");
    case Content::Therapy:
        return QLatin1String(kPatientHead) + QStringLiteral("WHERE austritt = '' OR austritt IS NULL ORDER BY nr,f_nr");
    case Content::Leave:
        // A NULL austritt fails this comparison too, so this content and Therapy split the
        // patients' rows without overlap.
        return QLatin1String(kPatientHead) + QStringLiteral("WHERE austritt != '' ORDER BY nr,f_nr");
    case Content::Referrer:
        break;
    }
    // Twelve columns, the patient text last at index 11. With aufg_bez filled, the two name
    // columns show it and aufg_abt; otherwise they show the person's name, and the first name with
    // the title.
    return QStringLiteral("SELECT aufg_ean,aufg_zsr,"
                          "CASE WHEN aufg_bez!='' THEN aufg_bez ELSE aufg_name END AS na,"
                          "CASE WHEN aufg_bez!='' THEN aufg_abt ELSE aufg_vorname || ' ' || aufg_titel END AS vna,"
                          "aufg_strasse,aufg_plz,aufg_ort,aufg_kanton,aufg_tel,aufg_tel2,aufg_fax,"
                          "CASE WHEN name!='' THEN name || ' ' || vorname ELSE gname || ' ' || vorname END AS pna "
                          "FROM patienten_1_vesk WHERE aufg_ean != '' ORDER BY aufg_ean");
}

QList<QStringList> listRows(Content content, const QList<QStringList> &result)
{
    QList<QStringList> rows;
    for (int i = 0; i < result.size(); ++i) {
        const QStringList &row = result.at(i);
        // Only the direct neighbour is compared, so the last row of a run survives: patient
        // numbers 5, 5, 7 give the second 5 and the 7. The final row has no successor and always
        // stays.
        if (i + 1 < result.size()) {
            const QStringList &next = result.at(i + 1);
            const bool same = content == Content::Referrer
                                  ? next.value(0) == row.value(0) && next.value(11) == row.value(11)
                                  : next.value(12) == row.value(12);
            if (same)
                continue;
        }
        rows << (content == Content::Referrer ? row : QStringList(row.mid(0, 12)));
    }
    return rows;
}

QList<QStringList> load(PSQLiteDatabase &db, Content content)
{
    db.exec(query(content));
    return listRows(content, db.rows());
}

QStringList birthdayTitles()
{
    return {QStringLiteral("Tage bis Geb."), QStringLiteral("Geb.datum"), QStringLiteral("Alter"),
            QStringLiteral("Name     "), QStringLiteral("Vorname  ")};
}

QString birthdayQuery()
{
    return QStringLiteral("SELECT geb,name,gname,vorname FROM patienten_1_vesk WHERE austritt = '' OR austritt IS NULL "
                          "ORDER BY geb;");
}

QStringList birthdayRow(const QStringList &stored, const QDate &today)
{
    QString name = stored.value(1).trimmed();
    if (name.isEmpty())
        name = stored.value(2).trimmed();
    const QString firstName = stored.value(3);
    const QString g = stored.value(0).trimmed();
    if (g.isEmpty())
        return {QString(), QStringLiteral("?"), QString(), name, firstName};
    // The stored date is read by position as eight digits, year, month, day: "19800315" gives
    // 1980, 3 and 15.
    const int month = g.mid(4, 2).toInt();
    const int day = g.right(2).toInt();
    const int born = g.left(4).toInt();
    const int year = today.year();
    QDate next = birthdayIn(year, month, day);
    // A text that yields no date is still shown as stored, with days and age left empty.
    if (!next.isValid())
        return {QString(), g, QString(), name, firstName};
    // On 10 March 2024, "19800315" gives 5 days and age 43, as the birthday is still ahead.
    // "19800301" has passed: age 44, and 356 days to 1 March 2025. On the day itself it is 0 days
    // with the new age.
    qint64 n = today.daysTo(next);
    int age = year - born;
    if (n > 0) {
        age = year - born - 1;
    } else if (n < 0) {
        // Built anew from the stored day rather than by adding a year, because 29 February may
        // exist in one of the two years and not in the other.
        next = birthdayIn(year + 1, month, day);
        n = today.daysTo(next);
    }
    return {QString::number(n), g, QString::number(age), name, firstName};
}

QString referrerRecord(PSQLiteDatabase &db, const QString &gln, const QString &zsr)
{
    // No matching case and a failed query both end in an empty string. When several cases match,
    // the first row returned is taken.
    if (db.exec(QStringLiteral("SELECT aufg_ean,aufg_zsr,aufg_personJN,aufg_bez,aufg_abt,aufg_div,aufg_sach,aufg_anrede,"
                               "aufg_titel,aufg_name,aufg_vorname,aufg_postf,aufg_strasse,aufg_plz,aufg_ort,aufg_land,"
                               "aufg_kanton,aufg_tel,aufg_tel2,aufg_fax,aufg_email "
                               "FROM patienten_1_vesk WHERE aufg_ean = ? AND aufg_zsr = ?;"),
                {gln, zsr})
        < 1)
        return QString();
    // The text is read by line position, so short rows are filled up to the 21 selected columns;
    // an empty field keeps its line.
    QStringList values = db.rows().first();
    while (values.size() < 21)
        values << QString();
    return values.join(QLatin1Char('\n'));
}

} // namespace AddressLists
