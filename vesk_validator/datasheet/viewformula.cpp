// DATA::View: the value a cell shows, with its formula computed.
#include "view.h"

#include "formulaengine.h"

#include <QDate>
#include <QTextDocument>

namespace DATA {

namespace {

// References nested deeper than this are not followed (a chain through a whole sheet would
// otherwise exhaust the stack).
const int kFormulaMaxDepth = 200;

bool formulaIsHtml(const QString &text)
{
    const int lt = text.indexOf(QLatin1Char('<'));
    return lt >= 0 && lt < text.indexOf(QLatin1Char('>'));
}

QString formulaPlainText(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

int formulaLeadingTabs(const QString &text)
{
    int n = 0;
    while (n < text.size() && text.at(n) == QLatin1Char('\t'))
        ++n;
    return n;
}

qint64 formulaCellKey(int row, int column)
{
    return (qint64(row) << 32) | quint32(column);
}

// Expands the ranges of SUMME(#(r1,c1):#(r2,c2);...) into sums of single references.
QString formulaExpandRanges(const QString &text, int rowCount, int columnCount)
{
    QStringList pieces = text.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (int i = 0; i + 1 < pieces.size(); ++i) {
        QString p = pieces.at(i);
        QString q = pieces.at(i + 1);
        const int pOpen = p.lastIndexOf(QLatin1Char('('));
        const int pComma = p.lastIndexOf(QLatin1Char(','));
        const int pClose = p.lastIndexOf(QLatin1Char(')'));
        const int qOpen = q.indexOf(QLatin1Char('('));
        const int qComma = q.indexOf(QLatin1Char(','));
        const int qClose = q.indexOf(QLatin1Char(')'));
        if (pOpen < 0 || pComma < 0 || pClose < 0 || qOpen < 0 || qComma < 0 || qClose < 0)
            continue;
        const int r1 = p.mid(pOpen + 1, pComma - pOpen - 1).toInt();
        const int c1 = p.mid(pComma + 1, pClose - pComma - 1).toInt();
        const int r2 = q.mid(qOpen + 1, qComma - qOpen - 1).toInt();
        const int c2 = q.mid(qComma + 1, qClose - qComma - 1).toInt();
        if (r1 < 1 || r2 < 1 || r1 > rowCount || r2 > rowCount)
            continue;
        // Cells right of the sheet are empty and add nothing; a range of column numbers from a
        // file is not walked beyond the sheet.
        const int cLow = qMin(c1, c2);
        const int cHigh = qMin(qMax(c1, c2), columnCount);
        QString expansion;
        for (int r = qMin(r1, r2); r <= qMax(r1, r2); ++r) {
            for (int c = cLow; c <= cHigh; ++c)
                expansion += QStringLiteral("#(%1,%2)+").arg(r).arg(c);
        }
        if (expansion.isEmpty())
            expansion = QStringLiteral("0+");
        const int hash = p.lastIndexOf(QLatin1Char('#'));
        p = (hash >= 0 ? p.left(hash) : QString()) + expansion;
        const int semicolon = q.indexOf(QLatin1Char(';'));
        if (semicolon >= 0) {
            q = q.mid(semicolon + 1);
        } else {
            q = q.mid(q.indexOf(QLatin1Char(')')) + 1);
            p.chop(1);
        }
        pieces[i] = p;
        pieces[i + 1] = q;
    }
    return pieces.join(QString());
}

} // namespace

QString View::cellValue(int viewRow, int column, bool compute)
{
    const int n = rowCount();
    if (!m_sheet || n == 0 || viewRow < 0 || viewRow >= n || column < 0 || column >= columnCount())
        return QString();
    const int d = dataRow(viewRow);
    if (d < 0 || d >= n)
        return QString();
    return dataCellValue(d, column, compute);
}

QString View::dataCellValue(int row, int column, bool compute)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return QString();
    const QString stored = m_sheet->cellText(row, column);
    QString text = stored;
    if (column == 0)
        text.remove(0, formulaLeadingTabs(text));
    const bool calc = calcColumns.contains(column);
    if (!calc && (!compute || !calculating))
        return text;
    // A cell that is already being computed further up is part of a reference loop.
    const qint64 key = formulaCellKey(row, column);
    if (m_cellsUnderEvaluation.contains(key) || m_cellsUnderEvaluation.size() >= kFormulaMaxDepth)
        return QString();
    m_cellsUnderEvaluation.insert(key);
    const QString value
        = calc ? calculationValue(row, column, text) : ordinaryValue(row, column, text, stored);
    m_cellsUnderEvaluation.remove(key);
    return value;
}

QString View::evaluate(const QString &expression, bool *failed)
{
    const FormulaEngine::Result result = scriptEngine->evaluate(expression);
    if (failed)
        *failed = result.failed;
    if (hideSyntaxErrors && result.text.toLower().contains(QLatin1String("syntaxerror")))
        return QString();
    return result.text;
}

QString View::ordinaryValue(int row, int column, const QString &text, const QString &stored)
{
    const bool rich = columnTypeOf(column) == TypeRichText;
    QString formula = text;
    if (rich && formulaIsHtml(text))
        formula = formulaPlainText(text);
    if (!formula.startsWith(QLatin1Char('=')) || formula.size() == 1)
        return text;
    const QString plain = formula;
    auto wrap = [&](const QString &result) {
        if (!rich || plain.isEmpty())
            return result;
        QString html = stored;
        return html.replace(plain, result);
    };

    QString rest = formula.mid(1);
    if (!rest.contains(QLatin1String("#(")))
        return wrap(evaluate(rest));

    if (rest.startsWith(QLatin1Char('='))) {
        const int open = rest.indexOf(QLatin1Char('('));
        const int comma = rest.indexOf(QLatin1Char(','));
        const int close = rest.indexOf(QLatin1Char(')'));
        if (open < 0 || comma < 0)
            return QLatin1Char('=') + rest;
        const int r = rest.mid(open + 1, comma - open - 1).toInt();
        const int c = rest.mid(comma + 1, close < 0 ? -1 : close - comma - 1).toInt();
        if (r < 1 || c < 1 || (r - 1 == row && c - 1 == column))
            return QLatin1Char('=') + rest;
        return wrap(dataCellValue(r - 1, c - 1, true));
    }

    if (rest.contains(QLatin1String("SUMME("))) {
        rest.replace(QLatin1String("SUMME("), QLatin1String("("));
        if (rest.contains(QLatin1Char(':')))
            rest = formulaExpandRanges(rest, rowCount(), columnCount());
    }

    const QStringList pieces = rest.split(QLatin1String("#("), Qt::SkipEmptyParts);
    const bool startsWithReference = rest.startsWith(QLatin1String("#("));
    QString expression;
    for (int i = 0; i < pieces.size(); ++i) {
        const QString &piece = pieces.at(i);
        const int comma = piece.indexOf(QLatin1Char(','));
        const int close = piece.indexOf(QLatin1Char(')'));
        // Text before the first reference is expression text, whatever it holds.
        if ((i == 0 && !startsWithReference) || comma < 0 || close < 0) {
            expression += piece;
            continue;
        }
        const int r = piece.left(comma).toInt();
        const int c = piece.mid(comma + 1, close - comma - 1).toInt();
        if (r < 1 || c < 1 || (r - 1 == row && c - 1 == column))
            return rest;
        QString value = dataCellValue(r - 1, c - 1, true);
        value.remove(QLatin1Char(' '));
        if (value.isEmpty()) {
            value = QStringLiteral("0");
        } else {
            bool failed = false;
            evaluate(value + QStringLiteral("+1"), &failed);
            if (failed)
                value = QStringLiteral("0");
        }
        expression += value + piece.mid(close + 1);
    }
    expression.replace(QLatin1Char(';'), QLatin1Char('+'));
    return wrap(evaluate(expression));
}

QString View::evaluateRounded(int column, QString expression)
{
    const int index = calcColumns.indexOf(column);
    const int decimals = (index >= 0 && index < calcDecimals.size()) ? calcDecimals.at(index) : -1;
    if (expression.endsWith(QLatin1Char('+')) || expression.endsWith(QLatin1Char('-'))
        || expression.endsWith(QLatin1Char('*')))
        expression += QLatin1Char('0');
    else if (expression.endsWith(QLatin1Char('/')))
        expression += QLatin1Char('1');
    if (decimals >= 0) {
        const QString power = QStringLiteral("Math.pow(10, %1)").arg(decimals);
        expression = QStringLiteral("Math.round((%1) * %2)/%2").arg(expression, power);
    }
    return evaluate(expression);
}

QString View::calculationValue(int row, int column, const QString &cellText)
{
    QString text = cellText;
    if (columnTypeOf(column) == TypeRichText && formulaIsHtml(text))
        text = formulaPlainText(text);
    text.remove(QLatin1Char(' '));
    const int columns = columnCount();
    auto storedText
        = [&](int c) { return (c >= 0 && c < columns) ? m_sheet->cellText(row, c) : QString(); };

    if (text.startsWith(QLatin1String("=XCALC("))) {
        text = text.mid(7);
        text.chop(1);
        const QString scan = text;
        int from = 0;
        for (;;) {
            const int open = scan.indexOf(QLatin1Char('['), from);
            if (open < 0)
                break;
            const int close = scan.indexOf(QLatin1Char(']'), open);
            if (close < 0)
                break;
            const QString token = scan.mid(open, close - open + 1);
            text.replace(token, storedText(scan.mid(open + 1, close - open - 1).toInt()));
            from = close + 1;
        }
        return evaluateRounded(column, text);
    }

    if (levelIndent <= 0) {
        if (!text.startsWith(QLatin1String("=XDAYS(")))
            return text;
        auto between = [&](int open, int close) {
            return (open < 0 || close < open) ? -1 : text.mid(open + 1, close - open - 1).toInt();
        };
        const int a = between(text.indexOf(QLatin1Char('[')), text.indexOf(QLatin1Char(']')));
        const int b
            = between(text.lastIndexOf(QLatin1Char('[')), text.lastIndexOf(QLatin1Char(']')));
        auto dateOf = [&](int c) {
            const QDate date = QDate::fromString(storedText(c), QStringLiteral("yyyyMMdd"));
            return date.isValid() ? date : QDate::currentDate();
        };
        return QString::number(dateOf(b).daysTo(dateOf(a)));
    }

    if (!text.startsWith(QLatin1String("=XSUM_NextLevel()")))
        return QString();
    if (!sumNextLevel)
        return QString();
    const int n = rowCount();
    const int childLevel = formulaLeadingTabs(m_sheet->cellText(row, 0)) + 1;
    QString sum = QStringLiteral("0");
    for (int j = row + 1; j < n; ++j) {
        const int level = formulaLeadingTabs(m_sheet->cellText(j, 0));
        if (level < childLevel)
            break;
        // Deeper rows reach the sum through their own parents.
        if (level != childLevel)
            continue;
        QString value = dataCellValue(j, column, true).trimmed();
        if (value.isEmpty())
            value = QStringLiteral("0");
        sum += QStringLiteral(" + ") + value;
    }
    if (sum == QLatin1String("0"))
        return QString();
    return evaluateRounded(column, sum);
}

} // namespace DATA
