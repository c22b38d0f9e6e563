// Reading HTML account statements.
#include "htmlstatement.h"

#include "textimport.h"

#include <QFile>
#include <QFileInfo>

namespace {

// c3, c4 or c5 of a row: the text after the first ">", empty when it holds only "&nbsp;".
QString htmlAmountCell(const QString &cell, bool *isEmpty)
{
    QString s = cell.simplified();
    const int gt = s.indexOf(QLatin1Char('>'));
    s = s.mid(gt + 1);
    *isEmpty = s.contains(QLatin1String("nbsp"));
    s.remove(QLatin1Char('\''));
    return s;
}

} // namespace

namespace Bookkeeping {

Rows htmlStatementRows(const QString &page, HtmlLayout layout, const QString &fileName)
{
    Rows rows;
    const int open = page.indexOf(QLatin1String("<tbody>"));
    if (open < 0)
        return rows;
    const int start = open + 7;
    const int close = page.indexOf(QLatin1String("</tbody>"), start);
    if (close < 0)
        return rows;
    // The 8 characters in front of "</tbody>" close the last row ("</tr>" and its line break).
    const QString body = page.mid(start, qMax(0, close - 8 - start));
    QStringList cells = body.split(QLatin1String("</td>"), Qt::SkipEmptyParts);
    for (QString &p : cells)
        p = p.trimmed();
    const int n = cells.size();
    const bool dateLink = layout == HtmlLayout::DateLink;
    for (int first = n - (dateLink ? 7 : 8); first >= 0; first -= 7) {
        const QString linkCell = cells.at(first + (dateLink ? 1 : 0));
        QString identifier;
        if (linkCell.contains(QLatin1String("JavaScript:getEinzel"))) {
            const QStringList fields = linkCell.split(QLatin1String("','"), Qt::SkipEmptyParts);
            identifier = fields.value(4);
        }
        QString date = cells.at(first + 1).simplified();
        const int a = date.indexOf(QLatin1String("</a>"));
        if (a >= 0)
            date.truncate(a);
        date = date.right(10);

        QString textCell = cells.at(first + 2);
        textCell.remove(QLatin1String("<td>"));
        const QString text = textCell.simplified()
                                 .split(QLatin1String("<br/>"), Qt::SkipEmptyParts)
                                 .join(QLatin1Char('\n'));

        bool empty = false;
        QString credit = htmlAmountCell(cells.at(first + 3), &empty);
        QString debit;
        if (empty) {
            credit.clear();
            debit = htmlAmountCell(cells.at(first + 4), &empty);
            if (empty)
                debit.clear();
        }
        Row row{date,      text,       QString(), credit,    debit,
                QString(), identifier, QString(), QString(), QStringLiteral("Auszug"),
                QString(), QString()};
        if (dateLink) {
            row.append(fileName);
        } else {
            QString balance = htmlAmountCell(cells.at(first + 5), &empty);
            if (empty)
                balance.clear();
            if (balance.contains(QLatin1Char('+'))) {
                balance.remove(QLatin1Char('+'));
                balance += QStringLiteral(" +");
            }
            row[Saldo] = balance;
        }
        rows.append(row);
    }
    return rows;
}

bool htmlStatementComplete(const QString &page)
{
    const int open = page.indexOf(QLatin1String("<tbody>"));
    return open >= 0 && page.indexOf(QLatin1String("</tbody>"), open + 7) >= 0;
}

bool readHtmlStatement(const QString &path, HtmlLayout layout, Rows *rows)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *rows = htmlStatementRows(TextImport::decode(file.readAll()).text, layout,
                              QFileInfo(path).fileName());
    return true;
}

} // namespace Bookkeeping
