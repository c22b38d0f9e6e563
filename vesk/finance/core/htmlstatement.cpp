// Reading HTML account statements.
#include "htmlstatement.h"

#include "textimport.h"

#include <QDate>
#include <QHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

// c3, c4 or c5 of a row: the text after the first ">", without "&nbsp;", thousands marks and
// the blanks around; empty for a cell that holds nothing else.
QString htmlAmountCell(const QString &cell)
{
    QString s = cell.simplified();
    const int gt = s.indexOf(QLatin1Char('>'));
    s = s.mid(gt + 1);
    s.remove(QLatin1String("&nbsp;"));
    s.remove(QLatin1Char('\''));
    return s.trimmed();
}

// The characters an entity names ("&amp;", "&uuml;", "&#252;", "&#xFC;"); an entity not known
// stays as it is.
QString decodedEntities(const QString &text)
{
    static const QHash<QString, QChar> named{
        {QStringLiteral("amp"), QLatin1Char('&')},     {QStringLiteral("lt"), QLatin1Char('<')},
        {QStringLiteral("gt"), QLatin1Char('>')},      {QStringLiteral("quot"), QLatin1Char('"')},
        {QStringLiteral("apos"), QLatin1Char('\'')},   {QStringLiteral("nbsp"), QLatin1Char(' ')},
        {QStringLiteral("auml"), QChar(0xe4)},         {QStringLiteral("ouml"), QChar(0xf6)},
        {QStringLiteral("uuml"), QChar(0xfc)},         {QStringLiteral("Auml"), QChar(0xc4)},
        {QStringLiteral("Ouml"), QChar(0xd6)},         {QStringLiteral("Uuml"), QChar(0xdc)},
        {QStringLiteral("szlig"), QChar(0xdf)},        {QStringLiteral("eacute"), QChar(0xe9)},
        {QStringLiteral("egrave"), QChar(0xe8)},       {QStringLiteral("ecirc"), QChar(0xea)},
        {QStringLiteral("agrave"), QChar(0xe0)},       {QStringLiteral("acirc"), QChar(0xe2)},
        {QStringLiteral("ccedil"), QChar(0xe7)},       {QStringLiteral("ocirc"), QChar(0xf4)},
        {QStringLiteral("icirc"), QChar(0xee)},        {QStringLiteral("Eacute"), QChar(0xc9)}};
    static const QRegularExpression entity(
        QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6}|[A-Za-z]{2,8});"));
    QString out;
    int from = 0;
    auto it = entity.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += text.midRef(from, m.capturedStart() - from);
        from = m.capturedEnd();
        const QString name = m.captured(1);
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const uint code = name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive)
                                  ? name.mid(2).toUInt(&ok, 16)
                                  : name.mid(1).toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10FFFF) {
                out += QString::fromUcs4(&code, 1);
                continue;
            }
        } else if (named.contains(name)) {
            out += named.value(name);
            continue;
        }
        out += m.captured(0);
    }
    out += text.midRef(from);
    return out;
}

// The text of a row's text cell as the bank wrote it: its lines (at "<br>" in any form), the
// tags left out, the entities read, the blanks of each line folded.
QString htmlTextCell(const QString &cell)
{
    static const QRegularExpression lineBreak(QStringLiteral("<br\\s*/?>"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString s = cell.simplified();
    s.replace(lineBreak, QStringLiteral("\n"));
    s.remove(tag);
    QStringList lines;
    for (const QString &line : s.split(QLatin1Char('\n'))) {
        const QString text = decodedEntities(line).simplified();
        if (!text.isEmpty())
            lines << text;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

namespace Bookkeeping {

Rows htmlStatementRows(const QString &page, HtmlLayout layout, const QString &fileName,
                       QString *problem)
{
    if (problem)
        problem->clear();
    Rows rows;
    const int open = page.indexOf(QLatin1String("<tbody>"));
    if (open < 0)
        return rows;
    const int start = open + 7;
    const int close = page.indexOf(QLatin1String("</tbody>"), start);
    if (close < 0)
        return rows;
    const QString body = page.mid(start, close - start);
    const bool dateLink = layout == HtmlLayout::DateLink;

    // The table rows, each up to its "</tr>"; a row's cells are the pieces that end with
    // "</td>". What follows the last "</tr>" is a row only when it has all seven cells (the
    // separate-link page ends with a single cell of its own there).
    const QStringList chunks = body.split(QLatin1String("</tr>"));
    static const QRegularExpression number(QStringLiteral("^\\d+(\\.\\d{1,2})?$"));
    static const QRegularExpression balanceNumber(
        QStringLiteral("^[-+]?\\d+(\\.\\d{1,2})?( ?[-+])?$"));
    // A cell's value as the user reads it in a message: without its tags.
    const auto shown = [](QString value) {
        static const QRegularExpression tag(QStringLiteral("<[^>]*>?"));
        return value.remove(tag).simplified().left(40);
    };
    const auto refuse = [&](int tableRow, const QString &why) {
        if (problem)
            *problem = QStringLiteral("die %1. Zeile der Tabelle %2").arg(tableRow).arg(why);
        return Rows();
    };
    int tableRow = 0;
    for (int c = 0; c < chunks.size(); ++c) {
        QStringList cells = chunks.at(c).split(QLatin1String("</td>"));
        cells.removeLast(); // after the row's last cell
        if (cells.isEmpty())
            continue;
        const bool trailing = c == chunks.size() - 1;
        if (trailing && cells.size() != 7)
            continue;
        ++tableRow;
        if (cells.size() != 7)
            return refuse(tableRow,
                          QStringLiteral("hat %1 statt 7 Zellen").arg(cells.size()));
        for (QString &p : cells)
            p = p.trimmed();

        const QString linkCell = cells.at(dateLink ? 1 : 0);
        QString identifier;
        // The identifier is the link's fifth argument, counted by position: an argument the
        // bank leaves empty still takes its place.
        static const QRegularExpression link(QStringLiteral("JavaScript:getEinzel\\(([^)]*)\\)"));
        const QRegularExpressionMatch linked = link.match(linkCell);
        if (linked.hasMatch()) {
            static const QRegularExpression argument(QStringLiteral("'([^']*)'"));
            QStringList arguments;
            auto it = argument.globalMatch(linked.captured(1));
            while (it.hasNext())
                arguments << it.next().captured(1);
            identifier = arguments.value(4).trimmed();
        }
        QString date = cells.at(1).simplified();
        const int a = date.indexOf(QLatin1String("</a>"));
        if (a >= 0)
            date.truncate(a);
        date = date.right(10);
        if (!QDate::fromString(date, QStringLiteral("dd.MM.yyyy")).isValid())
            return refuse(tableRow,
                          QStringLiteral("hat kein Datum (\"%1\")").arg(shown(cells.at(1))));

        const QString text = htmlTextCell(cells.at(2));

        // Each amount from its own cell, whatever the other holds.
        const QString credit = htmlAmountCell(cells.at(3));
        const QString debit = htmlAmountCell(cells.at(4));
        for (const QString &amount : {credit, debit}) {
            if (!amount.isEmpty() && !number.match(amount).hasMatch())
                return refuse(tableRow,
                              QStringLiteral("hat einen Betrag, der keine Zahl ist (\"%1\")")
                                  .arg(shown(amount)));
        }
        Row row{date,      text,       QString(), credit,    debit,
                QString(), identifier, QString(), QString(), QStringLiteral("Auszug"),
                QString(), QString()};
        if (dateLink) {
            row.append(fileName);
        } else {
            QString balance = htmlAmountCell(cells.at(5));
            if (!balance.isEmpty() && !balanceNumber.match(balance).hasMatch())
                return refuse(tableRow,
                              QStringLiteral("hat einen Saldo, der keine Zahl ist (\"%1\")")
                                  .arg(shown(balance)));
            if (balance.contains(QLatin1Char('+'))) {
                balance.remove(QLatin1Char('+'));
                balance += QStringLiteral(" +");
            }
            row[Saldo] = balance;
        }
        rows.append(row);
    }
    // The last table row first.
    std::reverse(rows.begin(), rows.end());
    return rows;
}

bool htmlStatementComplete(const QString &page)
{
    const int open = page.indexOf(QLatin1String("<tbody>"));
    return open >= 0 && page.indexOf(QLatin1String("</tbody>"), open + 7) >= 0;
}

bool readHtmlStatement(const QString &path, HtmlLayout layout, Rows *rows, QString *problem)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString why;
    *rows = htmlStatementRows(TextImport::decode(file.readAll()).text, layout,
                              QFileInfo(path).fileName(), &why);
    if (problem)
        *problem = why;
    return why.isEmpty();
}

} // namespace Bookkeeping
