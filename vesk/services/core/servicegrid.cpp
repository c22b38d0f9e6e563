// The position grid's columns and the conversion of stored positions.
#include "servicegrid.h"

#include "basetext.h"
#include "billingsettings.h"
#include "positionamount.h"
#include "positionrow.h"
#include "taxpoints.h"

#include <cmath>

// Lays out the position grid and moves a stored position into it, and also rescales the total of a
// row whose quantity changes. The titles, the alignments and the stored row are three separate
// lists matched only by position, following the numbering of ServiceColumn. Adding or moving a
// column therefore means changing all three together with that enum.
QStringList serviceGridTitles()
{
    return {QStringLiteral("R-Nr"),       QStringLiteral("T-Nr"),
            QStringLiteral("NPL"),        QStringLiteral("Datum   "),
            QStringLiteral("Anz."),       QStringLiteral("Pos.-Nr  "),
            QStringLiteral("Text                    "),
            QStringLiteral("Preis "),     QStringLiteral("TP(AL)"),
            QStringLiteral("TP(TL)"),     QStringLiteral("TPW AL"),
            QStringLiteral("TPW TL"),     QStringLiteral("Total SFr."),
            QStringLiteral("Liste"),      QString(),
            QString(),                    QStringLiteral("Si"),
            QStringLiteral("K"),          QStringLiteral("MwSt "),
            QStringLiteral("RFE"),        QString(),
            QString(),                    QStringLiteral("Bezug"),
            QString(),                    QString(),
            QString(),                    QString(),
            QString(),                    QString(),
            QStringLiteral("fAL"),        QString(),
            QStringLiteral("fTL"),        QString(),
            QString()};
}

QList<int> serviceGridAlignments()
{
    QList<int> a;
    // Filling all columns first gives the indexed assignments below existing elements to
    // overwrite; columns they don't name stay left-aligned.
    for (int dc = 0; dc < ServiceColumn::Count; ++dc)
        a.append(1);
    for (int dc : {0, 1, 2, 4, 16, 17, 19})
        a[dc] = 4;
    // 29 and 31 are the columns titled fAL and fTL, which have no name in ServiceColumn.
    for (int dc : {3, 5, 7, 8, 9, 10, 11, 12, 13, 18, 22, 29, 31})
        a[dc] = 2;
    return a;
}

bool isTarmedLaw(const QString &law)
{
    return isTarmedTaxPointLaw(law);
}

QStringList storedGridRow(const ServicePosition &p)
{
    const QString date = dateToDisplay(dateToStored(p.datum));
    // An older version's "*" shows as today's "#": the one obligation rule decides.
    const bool npl = !Platform::isObligatoryService(p.pflicht);
    // Each entry's place is its column index: p.bezif, the 23rd, lands at 22,
    // ServiceColumn::Reference. A session of 0 or less becomes "1".
    return {p.r_nr,
            p.th_nr,
            npl ? QStringLiteral("#") : QString(),
            date,
            p.anzahl,
            p.pos_nr,
            p.pos_text,
            p.preis,
            p.tpal,
            p.tptl,
            p.tpw,
            p.tpw_tl,
            p.total,
            p.liste,
            p.i,
            QStringLiteral("1"),
            QString::number(qMax(1, p.session)),
            p.koerper,
            p.mwst,
            p.id_nr,
            p.art,
            p.typ,
            p.bezif,
            p.pos_text2,
            p.datumEnde,
            p.aus_ean,
            p.ant_ean,
            p.aus_rol,
            p.ant_rol,
            p.is_al,
            p.es_al,
            p.is_tl,
            p.es_tl,
            p.val};
}

QString ownUnitTotal(const QStringList &rowBefore, const QString &quantity)
{
    bool ok = false;
    const double before = QString(rowBefore.value(ServiceColumn::Quantity)).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    // Written as a negation so that NaN is refused along with zero and negative quantities, which
    // keeps the division below defined.
    if (!ok || !(before > 0))
        return QString();
    const double total = QString(rowBefore.value(ServiceColumn::Total)).trimmed().toDouble(&ok);
    if (!ok)
        return QString();
    const double now = QString(quantity).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || !(now > 0) || !std::isfinite(now))
        return QString();
    // With 10.00 for quantity 3 and a new quantity of 2, 6.666... becomes 667 hundredths and
    // returns "6.67"; only the final result is rounded, not the amount per unit.
    return QString::number(std::round(total / before * now * 100.0) / 100.0, 'f', 2);
}
