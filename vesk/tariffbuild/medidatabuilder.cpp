// The MediData partner database built from the partner lists.
#include "medidatabuilder.h"

#include "buildfiles.h"
#include "gln.h"
#include "practiceschema.h"
#include "psqlitedatabase.h"
#include "updatestamp.h"

#include <QDebug>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Double quotes removed, TAB as blank, white space simplified.
QString medidataPlain(const QString &value)
{
    QString v = value;
    v.remove(QLatin1Char('"'));
    v.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return v.simplified();
}

QString medidataCompact(const QString &value)
{
    return medidataPlain(value).remove(QLatin1Char(' '));
}

QString medidataLawCode(const QString &law)
{
    const QString lower = law.toLower();
    static const char *const words[] = {"kvg", "uvg", "ivg", "mvg", "vvg", "and"};
    for (int i = 0; i < 6; ++i) {
        if (lower.contains(QLatin1String(words[i])))
            return QString::number(i);
    }
    return law;
}

// TP and TG by the law and the billing-mode indicator: UVG, IVG and MVG are tiers payant; KVG is
// tiers garant and tiers payant only with indicator J or X; every other law tiers garant.
QStringList medidataTpTg(const QString &law, const QString &indicator, const QString &yes,
                         const QString &no)
{
    const QString l = medidataCompact(law).toLower();
    const QString i = medidataCompact(indicator).toLower();
    if (l == QLatin1String("uvg") || l == QLatin1String("ivg") || l == QLatin1String("mvg"))
        return {yes, no};
    if (l == QLatin1String("kvg"))
        return {(i == QLatin1String("j") || i == QLatin1String("x")) ? yes : no, yes};
    return {no, yes};
}

// The fields of one partner's line: 16 in the partner list, 12 in the older insurer list.
int medidataFieldCount(MedidataListKind kind)
{
    return kind == MedidataListKind::PartnerList ? 16 : 12;
}

// The lines that hold anything: a blank line (also one of CR LF, or of spaces) is no partner.
QStringList medidataLines(const QString &text)
{
    QStringList lines = nonEmptyLines(text);
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const QString &line) { return line.trimmed().isEmpty(); }),
                lines.end());
    return lines;
}

// The number in the file (from 1) of the index-th line that holds anything.
int medidataLineNumber(const QString &text, int index)
{
    int number = 1;
    int seen = -1;
    for (const QStringRef &line : text.splitRef(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty() && ++seen == index)
            return number;
        ++number;
    }
    return number;
}

// What in a line of the partner list does not read as its column expects, or empty: the EAN of
// the partner has 13 digits, that of the receiver 13 digits or none, the billing-mode indicator
// is N, J or X.
QString medidataWrongField(const QString &line)
{
    const QStringList f = line.split(QLatin1Char('\t'));
    const QString ean = medidataCompact(f.value(10));
    if (!Platform::isThirteenDigits(ean))
        return QStringLiteral("ist die EAN „%1“ keine 13-stellige Zahl").arg(ean);
    const QString receiver = medidataCompact(f.value(11));
    if (!receiver.isEmpty() && !Platform::isThirteenDigits(receiver))
        return QStringLiteral("ist die EAN des Empfängers „%1“ keine 13-stellige Zahl")
            .arg(receiver);
    const QString indicator = medidataCompact(f.value(15));
    if (indicator != QLatin1String("N") && indicator != QLatin1String("J")
        && indicator != QLatin1String("X"))
        return QStringLiteral("ist die Angabe TG/TP „%1“ weder N noch J noch X").arg(indicator);
    return QString();
}

} // namespace

QString medidataListFileName(MedidataListKind kind)
{
    return kind == MedidataListKind::PartnerList
               ? QStringLiteral("SuperListe_MediData.txt")
               : QStringLiteral("Versicherer_MediData_20090210.txt");
}

QString medidataListDisplayName(MedidataListKind kind)
{
    return kind == MedidataListKind::PartnerList ? QStringLiteral("SuperListe_MediData.txt")
                                                 : QStringLiteral("Versicherer_MediData.txt");
}

QStringList medidataColumns(MedidataListKind kind)
{
    if (kind == MedidataListKind::PartnerList)
        return QStringLiteral("nr,firma_bez,firma_abt,strasse,postf,plz,ort,tel,email,gesetz,"
                              "TGTP,MP,PR,TP,TG,ean,ean_r,typ,valid_from,valid_to")
            .split(QLatin1Char(','));
    return QStringLiteral("nr,firma_bez,strasse,postf,plz,ort,gesetz,TGTP,MP,PR,TP,TG,ean,ean_r,"
                          "typ,valid_from,valid_to")
        .split(QLatin1Char(','));
}

QStringList medidataRowValues(MedidataListKind kind, const QString &line, int lineIndex)
{
    const QChar separator
        = kind == MedidataListKind::PartnerList ? QLatin1Char('\t') : QLatin1Char(';');
    const QStringList f = line.split(separator);
    auto col = [&f](int n) { return f.value(n - 1); }; // columns counted from 1
    const QString receiver = QStringLiteral("2099999999998");

    if (kind == MedidataListKind::PartnerList) {
        QString tgtp = medidataCompact(col(16));
        if (tgtp == QLatin1String("N"))
            tgtp = QStringLiteral("0");
        else if (tgtp == QLatin1String("J"))
            tgtp = QStringLiteral("1");
        else if (tgtp == QLatin1String("X"))
            tgtp = QStringLiteral("2");
        const QStringList tpTg
            = medidataTpTg(col(14), col(16), QStringLiteral("1"), QStringLiteral("0"));
        return {QString::number(32999 + lineIndex),
                medidataPlain(col(2)),
                medidataPlain(col(3)),
                medidataPlain(col(4)),
                medidataPlain(col(5)),
                medidataPlain(col(6)),
                medidataPlain(col(7)),
                medidataPlain(col(8)),
                medidataPlain(col(10)),
                medidataLawCode(col(14)),
                tgtp,
                medidataCompact(col(15)).toLower() == QLatin1String("xml") ? QStringLiteral("1")
                                                                           : QStringLiteral("0"),
                medidataCompact(col(12)) == receiver ? QStringLiteral("1") : QStringLiteral("0"),
                tpTg.value(0),
                tpTg.value(1),
                medidataCompact(col(11)),
                medidataCompact(col(12)),
                QStringLiteral("2"),
                QStringLiteral("20080101"),
                QStringLiteral("99991231")};
    }
    const QStringList tpTg
        = medidataTpTg(col(7), col(10), QStringLiteral("J"), QStringLiteral("N"));
    return {QString::number(33000 + lineIndex),
            medidataPlain(col(1)),
            medidataPlain(col(2)),
            medidataPlain(col(3)),
            medidataPlain(col(4)),
            medidataPlain(col(5)),
            medidataPlain(col(7)),
            medidataCompact(col(10)),
            medidataCompact(col(8)).toLower() == QLatin1String("xml") ? QStringLiteral("J")
                                                                      : QStringLiteral("N"),
            medidataCompact(col(12)) == receiver ? QStringLiteral("J") : QStringLiteral("N"),
            tpTg.value(0),
            tpTg.value(1),
            medidataCompact(col(11)),
            medidataCompact(col(12)),
            QStringLiteral("MDP"),
            QStringLiteral("20080101"),
            QStringLiteral("99991231")};
}

bool buildMedidataDatabase(MedidataListKind kind, const QString &listText, const QString &dbPath,
                           const QString &stamp, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QStringList lines = medidataLines(listText);
    const QStringList columns = medidataColumns(kind);
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks.append(QStringLiteral("?"));
    const QString insert = QStringLiteral("INSERT INTO zahler_2_vesk (")
                           + columns.join(QLatin1Char(',')) + QStringLiteral(") VALUES(")
                           + marks.join(QLatin1Char(',')) + QStringLiteral(");");

    // A line with fewer fields than a partner has (the list cut inside it) would store a
    // partner without EANs and law under a newer stamp, and the practice would take it over; a
    // list with its header only would empty the table. Either is refused before anything is
    // changed.
    const int first = kind == MedidataListKind::PartnerList ? 1 : 0;
    const int fields = medidataFieldCount(kind);
    const QChar separator
        = kind == MedidataListKind::PartnerList ? QLatin1Char('\t') : QLatin1Char(';');
    if (lines.size() <= first)
        return fail(QStringLiteral("Die Partnerliste %1 enthält keinen einzigen Partner; die "
                                   "Datenbank bleibt unverändert.")
                        .arg(medidataListDisplayName(kind)));
    for (int i = first; i < lines.size(); ++i) {
        const int count = lines.at(i).count(separator) + 1;
        if (count < fields)
            return fail(QStringLiteral("Die Partnerliste %1 ist unvollständig: Zeile %2 hat %3 "
                                       "statt %4 Felder (die Liste ist wohl abgeschnitten). Die "
                                       "Datenbank bleibt unverändert.")
                            .arg(medidataListDisplayName(kind))
                            .arg(medidataLineNumber(listText, i))
                            .arg(count)
                            .arg(fields));
        // Every line of the list ends with a line feed: a last line without one is cut, even
        // where the cut falls just after a separator and the field count still holds.
        if (i == lines.size() - 1 && !listText.endsWith(QLatin1Char('\n')))
            return fail(QStringLiteral("Die Partnerliste %1 ist unvollständig: die letzte Zeile "
                                       "(Zeile %2) endet nicht mit einem Zeilenumbruch (die Liste "
                                       "ist wohl abgeschnitten). Die Datenbank bleibt "
                                       "unverändert.")
                            .arg(medidataListDisplayName(kind))
                            .arg(medidataLineNumber(listText, i)));
        // The practice takes no partner list that holds a partner without EAN or law: such a
        // list would be built and stamped, and then kept out of every practice without a word.
        if (kind != MedidataListKind::PartnerList)
            continue;
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringList values = medidataRowValues(kind, line, i);
        if (values.value(columns.indexOf(QLatin1String("ean"))).trimmed().isEmpty()
            || values.value(columns.indexOf(QLatin1String("gesetz"))).trimmed().isEmpty())
            return fail(QStringLiteral("Die Partnerliste %1: dem Partner „%2“ in Zeile %3 fehlen "
                                       "die EAN oder das Gesetz; die Praxen würden die Liste "
                                       "nicht übernehmen. Die Datenbank bleibt unverändert.")
                            .arg(medidataListDisplayName(kind), values.value(1))
                            .arg(medidataLineNumber(listText, i)));
        const QString wrong = medidataWrongField(line);
        if (!wrong.isEmpty())
            return fail(QStringLiteral("Die Partnerliste %1: beim Partner „%2“ in Zeile %3 %4. "
                                       "Die Datenbank bleibt unverändert.")
                            .arg(medidataListDisplayName(kind), values.value(1))
                            .arg(medidataLineNumber(listText, i))
                            .arg(wrong));
    }

    PSQLiteDatabase db(dbPath);
    if (!db.open())
        return fail(QStringLiteral("Die Datenbank %1 lässt sich nicht öffnen.").arg(dbPath));

    BuildStatements sql(db);
    sql.run(QStringLiteral("BEGIN;"));
    if (db.tableExists(QStringLiteral("zahler_2_vesk")))
        sql.run(QStringLiteral("DROP TABLE zahler_2_vesk;"));
    sql.run(createTableSql(QStringLiteral("zahler_2_vesk")));
    for (int i = first; i < lines.size() && sql.ok(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        sql.runValues(insert, medidataRowValues(kind, line, i));
    }
    QString stampError;
    if (sql.ok() && kind == MedidataListKind::PartnerList
        && !writeUpdateStamp(db, QStringLiteral("UPDATE_MEDIDATA_VESK"), stamp, &stampError))
        sql.fail(stampError);
    sql.finish();
    const QString failure = sql.failure();
    db.close();
    if (!failure.isEmpty())
        return fail(QStringLiteral("Die Partnerliste konnte nicht gespeichert werden: ") + failure);
    qDebug().noquote()
        << (kind == MedidataListKind::PartnerList
                ? QStringLiteral("------ MediData SuperListe in Datenbank gespeichert ------")
                : QStringLiteral(
                    "------ MediData Versichererliste in Datenbank gespeichert ------"));
    qDebug().noquote() << QStringLiteral("Datei: ") + dbPath;
    return true;
}
