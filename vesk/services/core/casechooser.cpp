// The chooser rows of the service window.
#include "casechooser.h"

#include "psqlitedatabase.h"

QList<QStringList> chooserLines(PSQLiteDatabase &db, CaseFilter filter)
{
    QString where;
    if (filter == CaseFilter::InTreatment)
        where = QStringLiteral(" WHERE austritt = '' OR austritt IS NULL");
    else if (filter == CaseFilter::Discharged)
        where = QStringLiteral(" WHERE austritt != ''");
    db.exec(QStringLiteral("SELECT nr,f_nr,name,gname,vorname,geb,strasse,plz,ort,eintritt,austritt "
                           "FROM patienten_1_vesk")
            + where + QStringLiteral(" ORDER BY name,vorname,f_nr;"));
    QList<QStringList> lines;
    for (QStringList r : db.rows()) {
        while (r.size() < 11)
            r.append(QString());
        if (r.at(2).isEmpty())
            r.removeAt(2);
        else
            r.removeAt(3);
        lines.append(r);
    }
    return lines;
}

bool invoiceOpenForChange(const QString &storno, const QString &paidOk, const QString &paidAmount)
{
    const QString amount = paidAmount.trimmed();
    return storno != QLatin1String("1") && paidOk != QLatin1String("1")
           && (amount.isEmpty() || amount == QLatin1String("0"));
}

QString esrCodingLineAmount(const QString &codingLine)
{
    // The first block of a coding line with amount: slip type (2 digits), the amount in Rappen
    // (10 digits) and the check digit, closed by ">". Anything else carries no amount.
    const int end = codingLine.indexOf(QLatin1Char('>'));
    if (end != 13)
        return QString();
    const QString block = codingLine.left(end);
    for (const QChar c : block) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QString();
    }
    const QString digits = block.mid(2, 10);
    QString amount = digits.left(8) + QLatin1Char('.') + digits.right(2);
    while (amount.size() > 1 && amount.at(0) == QLatin1Char('0') && amount.at(1) != QLatin1Char('.'))
        amount.remove(0, 1);
    return amount;
}
