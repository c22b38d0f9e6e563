// Building the clipboard text of billed services.
#include "billedservicesclip.h"

#include "psqlitedatabase.h"

namespace BilledServicesClip {

QString text(PSQLiteDatabase *db, const QString &invoiceNumber)
{
    QStringList lines;
    db->forEachRow(
        QStringLiteral(
            "SELECT pflicht,datum,anzahl,pos_nr,liste,session,koerper,bezif FROM r_rechpos_1_vesk "
            "WHERE r_nr = ? ORDER BY rowid;"),
        {invoiceNumber.trimmed()}, [&lines](const PSQLiteDatabase::Row &r) {
            QStringList fields{QString()};
            for (int c = 0; c < 8; ++c) {
                QString v = r.value(c).trimmed();
                if (c == 1 && v.size() == 8 && !v.contains(QLatin1Char('.')))
                    v = v.right(2) + QLatin1Char('.') + v.mid(4, 2) + QLatin1Char('.') + v.left(4);
                fields << v;
            }
            lines << fields.join(QLatin1Char('\t'));
        });
    if (lines.isEmpty())
        return QString();
    lines.prepend(QStringLiteral("Therapeut-Nr\tNPL\tDatum\tAnzahl\tPosition-"
                                 "Nr\tListentyp\tSession\tKoerperseite\tBezugsziffer"));
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

} // namespace BilledServicesClip
