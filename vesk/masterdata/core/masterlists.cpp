// The insurer and therapist lists and the checks before a deletion.
#include "masterlists.h"

#include "psqlitedatabase.h"
#include "recorddeletions.h"
#include "sqltransaction.h"
#include "textfold.h"

#include <QVector>

#include <cmath>

namespace MasterLists {

namespace {

const char kInsurerListColumns[]
    = "nr,ean,gesetz,firma_bez,firma_abt,postf,strasse,plz,ort,tel,fax";

// The column names of a table as the database has them (older databases may carry more).
QStringList masterTableColumns(PSQLiteDatabase &db, const QString &table)
{
    QStringList names;
    db.exec(QStringLiteral("SELECT name FROM pragma_table_info(?);"), {table});
    for (const QStringList &row : db.rows())
        names << row.value(0);
    return names;
}

// True when a row of table has one of the columns equal to nr (only the columns the table has).
bool referencedIn(PSQLiteDatabase &db, const QString &table, const QStringList &columns,
                  const QString &nr)
{
    const QStringList present = masterTableColumns(db, table);
    QStringList tests;
    QVariantList params;
    for (const QString &c : columns) {
        if (present.contains(c, Qt::CaseInsensitive)) {
            tests << c + QStringLiteral(" = ?");
            params << nr;
        }
    }
    if (tests.isEmpty())
        return false;
    return db.exec(QStringLiteral("SELECT 1 FROM ") + table + QStringLiteral(" WHERE ")
                       + tests.join(QStringLiteral(" OR ")) + QStringLiteral(" LIMIT 1;"),
                   params)
           > 0;
}

QList<QStringList> withLawNames(const QList<QStringList> &rows, int lawColumn)
{
    QList<QStringList> out = rows;
    for (QStringList &row : out) {
        if (lawColumn < row.size())
            row[lawColumn] = lawName(row.at(lawColumn));
    }
    return out;
}

} // namespace

QString lawName(const QString &code)
{
    static const char *const names[] = {"KVG", "UVG", "IVG", "MVG", "VVG", "Andere"};
    bool ok = false;
    const int index = code.trimmed().toInt(&ok, 10);
    if (!ok)
        return QLatin1String(names[0]);
    if (index < 0 || index > 5)
        return code;
    return QLatin1String(names[index]);
}

QStringList insurerListTypeNames()
{
    return {QStringLiteral("Eigene Liste"), QStringLiteral("MediData Versicherer"),
            QStringLiteral("Alle Versicherer"), QStringLiteral("Favoriten")};
}

InsurerListType insurerListType(const QString &text)
{
    const QString lower = text.toLower();
    InsurerListType type = InsurerListType::All;
    const QList<QPair<const char *, InsurerListType>> words
        = {{"eigene", InsurerListType::Own},
           {"standard", InsurerListType::Standard},
           {"medidata", InsurerListType::MediData},
           {"alle", InsurerListType::All},
           {"favorit", InsurerListType::Favourites}};
    for (const auto &w : words) {
        if (lower.contains(QLatin1String(w.first)))
            type = w.second;
    }
    return type;
}

QList<QStringList> insurerRows(PSQLiteDatabase &db, InsurerListType type)
{
    QString sql;
    if (type == InsurerListType::Favourites) {
        sql = QStringLiteral(
            "SELECT DISTINCT a.nr,a.ean,a.gesetz,a.firma_bez,a.firma_abt,a.postf,a.strasse,a.plz,"
            "a.ort,a.tel,a.fax FROM zahler_2_vesk a,patienten_1_vesk b WHERE a.nr = b.zahl_nr "
            "ORDER BY a.firma_bez;");
    } else {
        QString condition;
        switch (type) {
        case InsurerListType::Own:
            condition = QStringLiteral(" WHERE typ IS NULL OR typ = '' OR typ = '0'");
            break;
        case InsurerListType::Standard:
            condition = QStringLiteral(" WHERE typ = '1'");
            break;
        case InsurerListType::MediData:
            condition = QStringLiteral(" WHERE typ = '2'");
            break;
        default:
            break;
        }
        sql = QStringLiteral("SELECT ") + QLatin1String(kInsurerListColumns)
              + QStringLiteral(" FROM zahler_2_vesk") + condition
              + QStringLiteral(" ORDER BY firma_bez;");
    }
    db.exec(sql);
    return withLawNames(db.rows(), 2);
}

QList<QStringList> therapistRows(PSQLiteDatabase &db)
{
    db.exec(QStringLiteral(
        "SELECT nr,ean,zsr,name,vorname,postf,strasse,plz,ort,tel,fax FROM therapeuten_1_vesk "
        "ORDER BY nr;"));
    return db.rows();
}

QList<QStringList> medidataRows(PSQLiteDatabase &db, PSQLiteDatabase *practice)
{
    db.exec(QStringLiteral(
        "SELECT nr,ean,ean_r,gesetz,firma_bez,firma_abt,postf,strasse,plz,ort,tel,fax FROM "
        "zahler_2_vesk ORDER BY firma_bez;"));
    QList<QStringList> rows = db.rows();
    QList<QStringList> partners; // nr, ean, law, name of the practice's partners
    if (practice) {
        practice->exec(QStringLiteral("SELECT nr, ean, gesetz, firma_bez FROM zahler_2_vesk "
                                      "WHERE typ = '2' OR typ = 'MDP' ORDER BY nr;"));
        if (practice->lastError().isEmpty())
            partners = practice->rows();
    }
    // From the closest likeness down (EAN, law and name; EAN and law; EAN alone), each of the
    // practice's partners given to one row only, as the take-over matches them.
    QVector<bool> taken(partners.size(), false);
    QVector<QString> numbers(rows.size());
    QVector<bool> found(rows.size(), false);
    for (int level = 2; level >= 0; --level) {
        for (int n = 0; n < rows.size(); ++n) {
            const QString ean = rows.at(n).value(1).trimmed();
            if (found.at(n) || ean.isEmpty())
                continue;
            for (int p = 0; p < partners.size(); ++p) {
                const QStringList &partner = partners.at(p);
                if (taken.at(p) || partner.value(1).trimmed() != ean
                    || (level >= 1 && partner.value(2).trimmed() != rows.at(n).value(3).trimmed())
                    || (level == 2
                        && partner.value(3).trimmed() != rows.at(n).value(4).trimmed()))
                    continue;
                taken[p] = true;
                found[n] = true;
                numbers[n] = partner.value(0).trimmed();
                break;
            }
        }
    }
    for (int n = 0; n < rows.size(); ++n)
        rows[n][0] = numbers.at(n);
    return withLawNames(rows, 3);
}

QString numberKey(const QString &nr)
{
    const QString t = nr.trimmed();
    // Plain digits without a leading zero (most numbers) are their own key: no reading and
    // writing anew.
    bool plain = !t.isEmpty() && t.size() <= 18 && (t.at(0) != QLatin1Char('0') || t.size() == 1);
    for (int i = 0; plain && i < t.size(); ++i)
        plain = t.at(i) >= QLatin1Char('0') && t.at(i) <= QLatin1Char('9');
    if (plain)
        return t;
    bool ok = false;
    const qlonglong whole = t.toLongLong(&ok, 10);
    if (ok)
        return QString::number(whole);
    // "1.0" or "1e0" is stored as the integer 1, "1.5" as a real number.
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return nr;
    if (value == std::floor(value) && std::fabs(value) < 9.0e18)
        return QString::number(qlonglong(value));
    return QString::number(value, 'g', 15);
}

bool numberExists(PSQLiteDatabase &db, const QString &table, const QString &nr)
{
    return db.exec(QStringLiteral("SELECT nr FROM ") + table + QStringLiteral(" WHERE nr = ?;"),
                   {nr})
           > 0;
}

Use insurerUse(PSQLiteDatabase &db, const QString &nr)
{
    if (referencedIn(db, QStringLiteral("patienten_1_vesk"), {QStringLiteral("zahl_nr")}, nr))
        return Use::Patient;
    return numberExists(db, QStringLiteral("zahler_2_vesk"), nr) ? Use::Free : Use::Missing;
}

Use therapistUse(PSQLiteDatabase &db, const QString &nr, const QStringList &roleNumbers)
{
    if (referencedIn(db, QStringLiteral("rechpos_1_vesk"),
                     {QStringLiteral("th_nr"), QStringLiteral("chef_nr")}, nr))
        return Use::Service;
    if (referencedIn(db, QStringLiteral("patienten_1_vesk"),
                     {QStringLiteral("therapeut_E"), QStringLiteral("therapeut_A")}, nr))
        return Use::Patient;
    if (!numberExists(db, QStringLiteral("therapeuten_1_vesk"), nr))
        return Use::Missing;
    for (const QString &role : roleNumbers) {
        if (!role.trimmed().isEmpty() && numberKey(role.trimmed()) == numberKey(nr.trimmed()))
            return Use::Role;
    }
    return Use::Free;
}

QString insurerRefusal(Use use)
{
    if (use == Use::Patient)
        return QStringLiteral("Dieser Kostenträger kann nicht gelöscht werden, weil er für einen "
                              "Patienten gebraucht wurde.");
    return QString();
}

QString therapistRefusal(Use use)
{
    switch (use) {
    case Use::Service:
        return QStringLiteral(
            "Diese/r Therapeut/in kann nicht gelöscht werden, weil sie/er bereits für die "
            "Verrechnung gebraucht wurde.");
    case Use::Patient:
        return QStringLiteral("Diese/r Therapeut/in kann nicht gelöscht werden, weil sie/er für "
                              "einen Patienten gebraucht wurde.");
    case Use::Role:
        return QStringLiteral(
            "Diese/r Therapeut/in kann nicht gelöscht werden, weil sie/er als Rechnungssteller, "
            "Leistungserbringer oder Zahlungsempfänger ausgewählt ist.");
    default:
        return QString();
    }
}

ListedRecord listedRecord(bool therapist, const QStringList &listRow)
{
    ListedRecord r;
    r.therapist = therapist;
    r.nr = listRow.value(0).trimmed();
    r.ean = listRow.value(1).trimmed();
    r.name = therapist ? QString(listRow.value(4).trimmed() + QLatin1Char(' ')
                                 + listRow.value(3).trimmed())
                             .trimmed()
                       : listRow.value(3).trimmed();
    return r;
}

ListedRecord storedRecord(PSQLiteDatabase &db, bool therapist, const QString &nr)
{
    db.exec(therapist ? QStringLiteral("SELECT nr,ean,zsr,name,vorname FROM therapeuten_1_vesk "
                                       "WHERE nr = ?;")
                      : QStringLiteral("SELECT nr,ean,gesetz,firma_bez FROM zahler_2_vesk "
                                       "WHERE nr = ?;"),
            {nr});
    const QList<QStringList> rows = db.rows();
    if (!db.lastError().isEmpty() || rows.isEmpty()) {
        ListedRecord none;
        none.therapist = therapist;
        return none;
    }
    return listedRecord(therapist, rows.first());
}

namespace {

bool sameRecord(const ListedRecord &listed, const ListedRecord &stored)
{
    // A changed address or a corrected EAN typed where none was is still the same partner; another
    // name, or another EAN where both have one, is not.
    if (Platform::TextFold::nameFolded(listed.name) != Platform::TextFold::nameFolded(stored.name))
        return false;
    return listed.ean.isEmpty() || stored.ean.isEmpty() || listed.ean == stored.ean;
}

QString recordNoun(const ListedRecord &r)
{
    return r.therapist ? QStringLiteral("Der Therapeut Nr ") : QStringLiteral("Der Kostenträger Nr ");
}

QString quoted(const QString &name)
{
    return QStringLiteral("«") + (name.isEmpty() ? QStringLiteral("ohne Namen") : name)
           + QStringLiteral("»");
}

} // namespace

Deletion deletionRefusal(PSQLiteDatabase &db, const ListedRecord &listed,
                         const QStringList &roleNumbers)
{
    Deletion result;
    const ListedRecord stored = storedRecord(db, listed.therapist, listed.nr);
    if (!db.lastError().isEmpty()) {
        result.refusal = QStringLiteral("Die Datenbank konnte nicht gelesen werden.");
        return result;
    }
    if (stored.nr.isEmpty()) {
        result.stale = true;
        result.refusal = recordNoun(listed) + listed.nr + QStringLiteral(" ") + quoted(listed.name)
                         + QStringLiteral(" ist inzwischen gelöscht worden.");
        return result;
    }
    if (!sameRecord(listed, stored)) {
        result.stale = true;
        result.refusal = recordNoun(listed) + listed.nr + QStringLiteral(" ist jetzt als ")
                         + quoted(stored.name) + QStringLiteral(" gespeichert, nicht mehr als ")
                         + quoted(listed.name)
                         + QStringLiteral(
                             " wie in der Liste (geändert an einem anderen Arbeitsplatz oder "
                             "durch einen Import).\nEs wurde nichts gelöscht. Die Liste zeigt "
                             "jetzt die gespeicherten Einträge.");
        return result;
    }
    const Use use = listed.therapist ? therapistUse(db, listed.nr, roleNumbers)
                                     : insurerUse(db, listed.nr);
    if (use != Use::Free)
        result.refusal = listed.therapist ? therapistRefusal(use) : insurerRefusal(use);
    return result;
}

Deletion deleteListed(PSQLiteDatabase &db, const ListedRecord &listed,
                      const QStringList &roleNumbers)
{
    const QString table = listed.therapist ? QStringLiteral("therapeuten_1_vesk")
                                           : QStringLiteral("zahler_2_vesk");
    // Immediate: between the comparison and the deletion no other workstation or import may give
    // the number to another record or a patient to it.
    SqlTransaction transaction(&db, SqlTransaction::Immediate);
    if (!transaction.isActive())
        return Deletion();
    Deletion result = deletionRefusal(db, listed, roleNumbers);
    if (!result.refusal.isEmpty())
        return result;
    db.exec(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE nr = ?;"), {listed.nr});
    // The number may be given to the next new record: forms still open on this one, here or at
    // another workstation, must not write into that one.
    result.deleted = db.lastError().isEmpty()
                     && RecordDeletions::recordIn(db, table, {numberKey(listed.nr)})
                     && transaction.commit();
    return result;
}

} // namespace MasterLists
