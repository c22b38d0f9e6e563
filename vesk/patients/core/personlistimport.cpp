// The patient import from a person list.
#include "personlistimport.h"

#include "practiceschema.h"
#include "psqlitedatabase.h"
#include "sqltransaction.h"
#include "textimport.h"

#include <QDebug>
#include <QStringList>

namespace PersonListImport {

bool headerOk(const QString &firstLine)
{
    return firstLine.contains(QLatin1String("perId\tperAnrede\tperFamilienname\tperVorname"));
}

QString countMessage(int added)
{
    if (added == 0)
        return QStringLiteral(" Es wurden keine Patienten hinzugefügt! ");
    if (added == 1)
        return QStringLiteral(" Es wurde ein Patient hinzugefügt! ");
    return QLatin1Char(' ') + QString::number(added) + QStringLiteral(" Patienten wurden erfolgreich hinzugefügt! ");
}

QString reportText(const Result &r, bool *complete)
{
    *complete = r.refused == 0;
    QString text = countMessage(r.added);
    if (r.known > 0)
        text += QStringLiteral("\n ") + QString::number(r.known)
                + QStringLiteral(" Personen waren bereits als Patienten erfasst. ");
    if (r.refused > 0)
        text += QStringLiteral("\n ") + QString::number(r.refused) + QStringLiteral(" von ")
                + QString::number(r.read)
                + QStringLiteral(
                    " Zeilen konnten nicht übernommen werden (ohne Namen oder fehlerhaft)! ");
    return text;
}

QString readFile(const QString &path, bool *ok)
{
    TextImport::Decoded decoded;
    *ok = TextImport::readFile(path, &decoded);
    return decoded.text;
}

Result import(PSQLiteDatabase &db, const QString &text)
{
    Result r;
    QStringList lines = TextImport::lines(text);
    if (lines.isEmpty() || !headerOk(lines.first())) {
        r.formatError = true;
        return r;
    }
    const QString table = QStringLiteral("patienten_1_vesk");
    if (!db.tableExists(table))
        db.exec(createTableSql(table));
    if (!db.tableExists(table)) {
        r.failed = true;
        return r;
    }
    SqlTransaction transaction(&db);
    db.exec(QStringLiteral("SELECT MAX(nr) FROM patienten_1_vesk;"));
    if (!db.lastError().isEmpty()) {
        r.failed = true;
        return r;
    }
    qulonglong next = db.rows().value(0).value(0).toULongLong() + 1;
    qDebug().noquote() << "nrMax:" << next;
    lines.removeFirst();
    r.read = lines.size();
    for (const QString &line : lines) {
        const QStringList raw = line.split(QLatin1Char('\t'));
        QStringList f;
        for (int i = 0; i <= 16; ++i)
            f << raw.value(i).trimmed();
        const QString salutation = f.at(1);
        const QString family = f.at(2);
        const QString first = f.at(3);
        const QString geb = f.at(4).mid(6, 4) + f.at(4).mid(3, 2) + f.at(4).mid(0, 2);
        const QString ean = f.at(13);
        if (family.isEmpty() && first.isEmpty()) {
            ++r.refused;
            continue;
        }

        QStringList payer;
        if (!ean.isEmpty()) {
            const QString head = QStringLiteral("SELECT nr,gesetz,firma_bez,firma_abt,postf,strasse,plz,ort,tel,fax,"
                                                "email,kanton FROM zahler_2_vesk ");
            if (db.exec(head + QStringLiteral("WHERE ean = ? AND nr >= 33000;"), {ean}) > 0)
                payer = db.rows().first();
            else if (db.exec(head + QStringLiteral("WHERE ean = ?;"), {ean}) > 0)
                payer = db.rows().first();
            else
                qDebug().noquote() << "Krankenkasse nicht gefunden:" << ean;
        }
        for (QString &v : payer)
            v = v.trimmed();

        if (db.exec(QStringLiteral("SELECT nr FROM patienten_1_vesk WHERE geb = ? AND vorname = ? "
                                   "AND (name = ? OR gname = ?);"),
                    {geb, first, family, family})
            > 0) {
            ++r.known;
            continue;
        }

        const QString law = payer.value(1);
        QString reason = QStringLiteral("0");
        if (!law.contains(QLatin1Char('0')) && law.contains(QLatin1Char('1')))
            reason = QStringLiteral("1");
        const QString lowerSalutation = salutation.toLower();
        QString sex;
        if (lowerSalutation.contains(QLatin1String("her")))
            sex = QStringLiteral("2");
        else if (lowerSalutation.contains(QLatin1String("fra")))
            sex = QStringLiteral("1");
        const bool found = !payer.isEmpty();
        const QVariantList values{
            QString::number(next), QStringLiteral("1"), QStringLiteral("LU"), QStringLiteral("0"), QStringLiteral("2"),
            reason, salutation, family, first, geb, sex, f.at(5), f.at(6), f.at(7), f.at(8), f.at(9), f.at(10),
            f.at(11).toLower().contains(QLatin1String("pay")) ? QStringLiteral("1") : QStringLiteral("0"), ean,
            found ? payer.value(1) : QString(), found ? payer.value(0) : QString(),
            found ? payer.value(2) : f.at(12), found ? payer.value(3) : QString(), found ? payer.value(4) : QString(),
            found ? payer.value(5) : f.at(14), found ? payer.value(6) : f.at(15), found ? payer.value(7) : f.at(16),
            found ? payer.value(8) : QString(), found ? payer.value(9) : QString(), found ? payer.value(10) : QString(),
            found ? payer.value(11) : QString()};
        db.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,gesetz_kanton,erb_spital,diag_katalog,gesetz_grund,"
                               "anrede,name,vorname,geb,geschlecht,strasse,plz,ort,telP,telG,natel,gesetz_typ,"
                               "zahl_ean,zahl_gesetz,zahl_nr,zahl_firma_bez,zahl_firma_abt,zahl_postf,zahl_strasse,"
                               "zahl_plz,zahl_ort,zahl_tel,zahl_fax,zahl_email,zahl_kanton) VALUES "
                               "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);"),
                values);
        if (db.lastError().isEmpty()) {
            ++r.added;
            ++next;
        } else {
            ++r.refused;
        }
    }
    r.committed = transaction.commit();
    if (!r.committed)
        r.added = 0;
    return r;
}

} // namespace PersonListImport
