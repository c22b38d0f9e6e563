// DATA::View: the value a cell shows, with its formula computed.
#include "view.h"

#include "formulaengine.h"

#include <QDate>
#include <QRegularExpression>
#include <QTextDocument>

#include <functional>

namespace DATA {

namespace {

// References nested deeper than this are not followed (a chain through a whole sheet would
// otherwise exhaust the stack); such a cell shows FormulaEngine::tooDeepText.
const int kFormulaMaxDepth = 200;

// A range sum expands at most this many cells in one formula.
const qint64 kFormulaMaxRangeCells = 250000;

// An =XCALC( text may grow to this many characters when the columns are put in.
const int kFormulaMaxCalcLength = 1000000;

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

// A number as ECMAScript writes it: adding 1 to it always works, so it needs no test.
bool formulaIsNumberLiteral(const QString &value)
{
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?$|^[+-]?Infinity$|^NaN$"));
    return number.match(value).hasMatch();
}

// The start of the text a formula shows for a referenced value that looks like a number but is
// none; a formula that references such a cell shows the same text.
const QString kFormulaNoNumber = QStringLiteral("#Keine Zahl: ");

// How a value (blanks removed) reads as a number in the forms numbers are written in here.
enum FormulaNumberForm {
    FormulaPlainForm,  // a number as the script writes it, or a text: left as it is
    FormulaSwissForm,  // made one an expression takes (see formulaNumberForm)
    FormulaBrokenForm, // digits and marks in none of the forms
};

// Makes a value written in the forms numbers are written in here one an expression takes:
// whole francs lose their dash ("12.-", "12.--"), thousands marks go ("1'234.50", "1’234.50"),
// a decimal comma becomes a point ("12,50"). A value of digits and such marks in none of these
// forms ("1,234.50", "1,2,3", "1'00.-") is broken: read as an expression it would give a wrong
// sum (a comma is the script's comma operator, "12.-+1" is 11). Other texts are left as they are.
FormulaNumberForm formulaNumberForm(QString &value)
{
    const QChar apostrophe(0x2019);
    static const QRegularExpression wholeFrancs(QStringLiteral("^([+-]?[0-9'’.,]+)\\.-{1,2}$"));
    const QRegularExpressionMatch francs = wholeFrancs.match(value);
    const bool dashed = francs.hasMatch();
    QString number = dashed ? francs.captured(1) : value;
    if (!dashed && !number.contains(QLatin1Char('\'')) && !number.contains(apostrophe)
        && !number.contains(QLatin1Char(',')))
        return FormulaPlainForm;
    static const QRegularExpression numberish(QStringLiteral("^[+-]?[0-9'’.,]+$"));
    if (!numberish.match(number).hasMatch())
        return FormulaPlainForm;
    static const QRegularExpression thousands(
        QStringLiteral("^[+-]?[0-9]{1,3}(?:['’][0-9]{3})+(?:[.,][0-9]+)?$"));
    static const QRegularExpression decimalComma(QStringLiteral("^[+-]?[0-9]*,[0-9]+$"));
    static const QRegularExpression whole(
        QStringLiteral("^[+-]?[0-9]+$|^[+-]?[0-9]{1,3}(?:['’][0-9]{3})+$"));
    if (dashed) {
        // Francs without centimes: the number before the dash is whole.
        if (!whole.match(number).hasMatch())
            return FormulaBrokenForm;
    } else if (!thousands.match(number).hasMatch() && !decimalComma.match(number).hasMatch()) {
        return FormulaBrokenForm;
    }
    number.remove(QLatin1Char('\''));
    number.remove(apostrophe);
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    value = number;
    return FormulaSwissForm;
}

// False for a value that looks like a number in none of the forms (see formulaNumberForm).
bool formulaReadNumber(QString &value)
{
    return formulaNumberForm(value) != FormulaBrokenForm;
}

// Expands the ranges of SUMME(#(r1,c1):#(r2,c2);...) into sums of single references. Columns
// outside the sheet are not walked; false when the ranges hold too many cells.
bool formulaExpandRanges(QString &text, int rowCount, int columnCount)
{
    QStringList pieces = text.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    qint64 cells = 0;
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
        // Cells left or right of the sheet hold nothing; a range of column numbers from a file
        // is walked over the sheet's columns only.
        const int cLow = qMax(qMin(c1, c2), 1);
        const int cHigh = qMin(qMax(c1, c2), columnCount);
        const int rLow = qMin(r1, r2);
        const int rHigh = qMax(r1, r2);
        if (cHigh >= cLow)
            cells += qint64(rHigh - rLow + 1) * (cHigh - cLow + 1);
        if (cells > kFormulaMaxRangeCells)
            return false;
        QString expansion;
        for (int r = rLow; r <= rHigh; ++r) {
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
    text = pieces.join(QString());
    return true;
}

// Puts the stored column texts in for the [n] of an =XCALC( text, in one pass over the text as
// written: inserted texts are never scanned again. False when the text grows too long.
bool formulaFillColumns(QString &text, const std::function<QString(int)> &storedText)
{
    // The tokens as the scan from the start finds them: from a "[" to the first "]" after it.
    QHash<QString, QString> tokens;
    for (int from = 0;;) {
        const int open = text.indexOf(QLatin1Char('['), from);
        if (open < 0)
            break;
        const int close = text.indexOf(QLatin1Char(']'), open);
        if (close < 0)
            break;
        const QString token = text.mid(open, close - open + 1);
        if (!tokens.contains(token))
            tokens.insert(token, storedText(text.mid(open + 1, close - open - 1).toInt()));
        from = close + 1;
    }
    if (tokens.isEmpty())
        return true;
    // Every occurrence of a token is replaced, also one that the scan stepped over.
    QString result;
    qint64 length = 0;
    for (int i = 0; i < text.size();) {
        if (text.at(i) == QLatin1Char('[')) {
            const int close = text.indexOf(QLatin1Char(']'), i);
            if (close >= 0) {
                const auto it = tokens.constFind(text.mid(i, close - i + 1));
                if (it != tokens.constEnd()) {
                    length += it.value().size();
                    if (length > kFormulaMaxCalcLength)
                        return false;
                    result += it.value();
                    i = close + 1;
                    continue;
                }
            }
        }
        if (++length > kFormulaMaxCalcLength)
            return false;
        result += text.at(i);
        ++i;
    }
    text = result;
    return true;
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
    const FormulaRound round(this, -1);
    return dataCellValue(d, column, compute).text;
}

void View::beginFormulaRound(int budgetMs)
{
    if (m_formulaRoundDepth++ > 0)
        return;
    m_formulaBudgetMs = budgetMs;
    m_formulaClock.start();
}

void View::endFormulaRound()
{
    if (--m_formulaRoundDepth > 0)
        return;
    m_formulaValues.clear();
    m_formulaUsableReferences.clear();
}

bool View::formulaBudgetSpent() const
{
    return m_formulaBudgetMs >= 0 && m_formulaClock.elapsed() >= m_formulaBudgetMs;
}

View::FormulaValue View::dataCellValue(int row, int column, bool compute)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return FormulaValue();
    const QString stored = m_sheet->cellText(row, column);
    QString text = stored;
    if (column == 0)
        text.remove(0, formulaLeadingTabs(text));
    const bool calc = calcColumns.contains(column);
    if (!calc && (!compute || !calculating))
        return FormulaValue{text};
    const qint64 key = formulaCellKey(row, column);
    const auto known = m_formulaValues.constFind(key);
    if (known != m_formulaValues.constEnd())
        return known.value();
    // A cell that is already being computed further up is part of a reference loop.
    if (m_cellsUnderEvaluation.contains(key))
        return FormulaValue();
    if (m_cellsUnderEvaluation.size() >= kFormulaMaxDepth)
        return FormulaValue{FormulaEngine::tooDeepText(), FormulaTooDeep};
    m_cellsUnderEvaluation.insert(key);
    const FormulaValue value
        = calc ? calculationValue(row, column, text) : ordinaryValue(row, column, text, stored);
    m_cellsUnderEvaluation.remove(key);
    m_formulaValues.insert(key, value);
    return value;
}

View::FormulaValue View::evaluate(const QString &expression, bool *failed)
{
    if (formulaBudgetSpent()) {
        if (failed)
            *failed = true;
        return FormulaValue{FormulaEngine::notComputedText(), FormulaNotComputed};
    }
    const FormulaEngine::Result result = scriptEngine->evaluate(expression);
    if (failed)
        *failed = result.failed;
    if (hideSyntaxErrors && result.text.toLower().contains(QLatin1String("syntaxerror")))
        return FormulaValue();
    return FormulaValue{result.text};
}

// Whether a referenced value can stand in an expression: a test evaluation of value + "+1" must
// not fail. Numbers pass without a test; other texts are tested once per round.
bool View::referencedValueUsable(const QString &value, int *state)
{
    if (formulaIsNumberLiteral(value))
        return true;
    const auto known = m_formulaUsableReferences.constFind(value);
    if (known != m_formulaUsableReferences.constEnd())
        return known.value();
    bool failed = false;
    const FormulaValue test = evaluate(value + QStringLiteral("+1"), &failed);
    if (test.state != FormulaDone) {
        *state = test.state;
        return false;
    }
    m_formulaUsableReferences.insert(value, !failed);
    return !failed;
}

View::FormulaValue View::ordinaryValue(int row, int column, const QString &text,
                                       const QString &stored)
{
    const bool rich = columnTypeOf(column) == TypeRichText;
    QString formula = text;
    if (rich && formulaIsHtml(text))
        formula = formulaPlainText(text);
    if (!formula.startsWith(QLatin1Char('=')) || formula.size() == 1)
        return FormulaValue{text};
    const QString plain = formula;
    auto wrap = [&](const FormulaValue &result) {
        if (!rich || plain.isEmpty() || result.state != FormulaDone)
            return result;
        QString html = stored;
        return FormulaValue{html.replace(plain, result.text)};
    };

    QString rest = formula.mid(1);
    if (!rest.contains(QLatin1String("#(")))
        return wrap(evaluate(rest));

    if (rest.startsWith(QLatin1Char('='))) {
        const int open = rest.indexOf(QLatin1Char('('));
        const int comma = rest.indexOf(QLatin1Char(','));
        const int close = rest.indexOf(QLatin1Char(')'));
        if (open < 0 || comma < 0)
            return FormulaValue{QLatin1Char('=') + rest};
        const int r = rest.mid(open + 1, comma - open - 1).toInt();
        const int c = rest.mid(comma + 1, close < 0 ? -1 : close - comma - 1).toInt();
        if (r < 1 || c < 1 || (r - 1 == row && c - 1 == column))
            return FormulaValue{QLatin1Char('=') + rest};
        return wrap(dataCellValue(r - 1, c - 1, true));
    }

    if (rest.contains(QLatin1String("SUMME("))) {
        rest.replace(QLatin1String("SUMME("), QLatin1String("("));
        if (rest.contains(QLatin1Char(':'))
            && !formulaExpandRanges(rest, rowCount(), columnCount()))
            return FormulaValue{FormulaEngine::rangeTooLargeText()};
    }

    // Every reference is resolved here, each cell once per round; the expression that comes
    // out is evaluated once.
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
            return FormulaValue{rest};
        const FormulaValue referenced = dataCellValue(r - 1, c - 1, true);
        // A value that is not known yet is never counted as 0.
        if (referenced.state != FormulaDone)
            return referenced;
        if (referenced.text.startsWith(kFormulaNoNumber))
            return referenced;
        QString value = referenced.text;
        value.remove(QLatin1Char(' '));
        if (!formulaReadNumber(value))
            return FormulaValue{kFormulaNoNumber + referenced.text.trimmed()};
        int state = FormulaDone;
        if (value.isEmpty() || !referencedValueUsable(value, &state))
            value = QStringLiteral("0");
        if (state != FormulaDone)
            return FormulaValue{FormulaEngine::notComputedText(), state};
        // A signed number is put in brackets: "10-#(1,1)" over "-5" is 10-(-5).
        if (value.startsWith(QLatin1Char('-')) || value.startsWith(QLatin1Char('+')))
            value = QLatin1Char('(') + value + QLatin1Char(')');
        expression += value + piece.mid(close + 1);
    }
    expression.replace(QLatin1Char(';'), QLatin1Char('+'));
    return wrap(evaluate(expression));
}

View::FormulaValue View::evaluateRounded(int column, QString expression)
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

View::FormulaValue View::calculationValue(int row, int column, const QString &cellText)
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
        // A column holding a number as written here goes in as the script writes it; one that
        // looks like a number in none of these forms would give a wrong result.
        QString broken;
        auto columnText = [&](int c) {
            const QString stored = storedText(c);
            QString number = stored.trimmed();
            switch (formulaNumberForm(number)) {
            case FormulaSwissForm:
                return number;
            case FormulaBrokenForm:
                if (broken.isEmpty())
                    broken = stored.trimmed();
                return stored;
            case FormulaPlainForm:
                break;
            }
            return stored;
        };
        if (!formulaFillColumns(text, columnText))
            return FormulaValue{FormulaEngine::tooLongText()};
        if (!broken.isEmpty())
            return FormulaValue{kFormulaNoNumber + broken};
        return evaluateRounded(column, text);
    }

    if (levelIndent <= 0) {
        if (!text.startsWith(QLatin1String("=XDAYS(")))
            return FormulaValue{text};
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
        return FormulaValue{QString::number(dateOf(b).daysTo(dateOf(a)))};
    }

    if (!text.startsWith(QLatin1String("=XSUM_NextLevel()")))
        return FormulaValue();
    if (!sumNextLevel)
        return FormulaValue();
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
        const FormulaValue child = dataCellValue(j, column, true);
        if (child.state != FormulaDone)
            return child;
        if (child.text.startsWith(kFormulaNoNumber))
            return child;
        QString value = child.text.trimmed();
        if (!formulaReadNumber(value))
            return FormulaValue{kFormulaNoNumber + value};
        if (value.isEmpty())
            value = QStringLiteral("0");
        sum += QStringLiteral(" + ") + value;
    }
    if (sum == QLatin1String("0"))
        return FormulaValue();
    return evaluateRounded(column, sum);
}

} // namespace DATA
