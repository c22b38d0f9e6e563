// Service position record: filling from a result row and the listing order.
#include "serviceposition.h"

#include <tuple>

namespace {

// Position and reference numbers are written with separators ("00.0010", "39.0020"); the order
// compares their digits as one number. Catalogue numbers may exceed int (13-digit codes).
qlonglong codeNumber(const QString &code)
{
    // "00.0010" gives 10 and "39.0020" gives 390020. An empty code or one with letters gives 0, so
    // such codes tie and come before positive ones.
    QString digits = code.trimmed();
    digits.remove(QLatin1Char(','));
    digits.remove(QLatin1Char('.'));
    return digits.toLongLong();
}

} // namespace

void ServicePosition::setFromList(const QStringList &v)
{
    // The order of these arrays is the column order and must match toList(): 17 texts at 0 to 16,
    // session at 17, then 17 more texts at 18 to 34.
    QString *const texts[] = {&i, &k_nr, &k_f_nr, &r_nr, &th_nr, &pflicht, &datum, &anzahl,
                              &pos_nr, &pos_text, &preis, &tpal, &tptl, &tpw, &tpw_tl, &total,
                              &liste};
    int index = 0;
    for (QString *field : texts)
        *field = v.value(index++);
    session = v.value(index++).trimmed().toInt();
    QString *const rest[] = {&koerper, &mwst, &id_nr, &art, &typ, &bezif, &pos_text2,
                             &datumEnde, &aus_ean, &ant_ean, &aus_rol, &ant_rol, &is_al,
                             &es_al, &is_tl, &es_tl, &val};
    for (QString *field : rest)
        *field = v.value(index++);

    // Only the exact text "0" is cleared, and toList() then returns it as empty, so a row read and
    // written back may differ here.
    if (r_nr == QLatin1String("0"))
        r_nr.clear();
    if (th_nr == QLatin1String("0"))
        th_nr.clear();
    // Text that is no number also reads as 0 and so becomes session 1.
    if (session == 0)
        session = 1;
}

QStringList ServicePosition::toList() const
{
    return {i,      k_nr,    k_f_nr,    r_nr,    th_nr,   pflicht,   datum,
            anzahl, pos_nr,  pos_text,  preis,   tpal,    tptl,      tpw,
            tpw_tl, total,   liste,     QString::number(session),    koerper,
            mwst,   id_nr,   art,       typ,     bezif,   pos_text2, datumEnde,
            aus_ean, ant_ean, aus_rol,  ant_rol, is_al,   es_al,     is_tl,
            es_tl,  val};
}

qlonglong ServicePosition::dateNumber() const
{
    // Both spellings lead to the same number: "05.03.2024 10:15" splits into 05, 03 and "2024
    // 10:15", whose first four characters are the year, giving 20240305, as "20240305" does. The
    // parts are not checked against the calendar.
    const QString text = datum.trimmed();
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() >= 3) {
        // dd.MM.yyyy, possibly followed by a time after the year
        const qlonglong day = parts.at(0).toLongLong();
        const qlonglong month = parts.at(1).toLongLong();
        const qlonglong year = parts.at(2).left(4).toLongLong();
        return year * 10000 + month * 100 + day;
    }
    return text.left(8).toLongLong();
}

bool ServicePosition::operator<(const ServicePosition &other) const
{
    const qlonglong date = dateNumber();
    const qlonglong otherDate = other.dateNumber();
    if (date != otherDate)
        return date < otherDate;
    if (session != other.session)
        return session < other.session;
    // Reversed on purpose of the descending order: a liste of "B" comes before "A".
    if (liste != other.liste)
        return liste > other.liste;
    // Positions equal in these numbers too count as equivalent, so their relative order is up to
    // the sort used.
    return std::make_tuple(codeNumber(pos_nr), codeNumber(bezif))
           < std::make_tuple(codeNumber(other.pos_nr), codeNumber(other.bezif));
}
