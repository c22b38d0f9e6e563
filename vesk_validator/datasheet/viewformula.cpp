// DATA::View: the value a cell shows, with its formula computed.
#include "view.h"

#include "formulaengine.h"

#include <QCryptographicHash>
#include <QDate>
#include <QRegularExpression>
#include <QTextDocument>

#include <functional>
#include <limits>

namespace DATA {

namespace {

// References nested deeper than this are not followed (a chain through a whole sheet would
// otherwise exhaust the stack); such a cell shows FormulaEngine::tooDeepText.
const int kFormulaMaxDepth = 200;

// A range sum expands at most this many cells in one formula.
const qint64 kFormulaMaxRangeCells = 250000;

// The results of this many expressions are kept for later paints.
const int kFormulaMaxKeptResults = 100000;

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

// The start of the text a formula shows for a referenced value that looks like a number but is
// none; a formula that references such a cell shows the same text.
const QString kFormulaNoNumber = QStringLiteral("#Keine Zahl: ");

// The start of what a formula shows for a reference that names no cell of the sheet; every
// formula that references such a cell shows the same text.
const QString kFormulaReference = QStringLiteral("#Bezug: ");

// What a formula shows for a reference to row 0: the reference named a row that was removed
// (or a file wrote it so). A formula that references such a cell shows the same text, so a
// total never leaves the removed amount out without a word.
const QString kFormulaRemovedRow = QStringLiteral("#Bezug: Zeile entfernt");

// What the cells of a reference loop show: each one waits for the other, none has a value.
const QString kFormulaLoop = QStringLiteral("#Bezug: Zirkelbezug");

// What a formula shows for a reference beyond the sheet's last row or column: it names no
// cell, and a total over it must not count it as 0 without a word.
QString formulaNoRow(qint64 row)
{
    return kFormulaReference + QStringLiteral("keine Zeile %1").arg(row);
}

QString formulaNoColumn(const QString &column)
{
    return kFormulaReference + QStringLiteral("keine Spalte %1").arg(column);
}

// The start of what a formula shows for a reference that lacks its "#", its "," or its ")".
const QString kFormulaBrokenReference
    = QStringLiteral("#Formelfehler: unvollständiger Bezug ");

// The start of what a formula shows for a reference with no sign between it and the number,
// name or reference next to it.
const QString kFormulaMissingOperator
    = QStringLiteral("#Formelfehler: Rechenzeichen fehlt bei ");

// The start of what a date difference shows for a date that is none ("20260231").
const QString kFormulaNoDate = QStringLiteral("#Kein Datum: ");

// The start of what a formula shows that uses a sign the formulas do not calculate with.
const QString kFormulaBadOperator = QStringLiteral("#Formelfehler: ");

// A value that stands for an error which every formula referencing it passes on.
bool formulaIsError(const QString &value)
{
    return value.startsWith(kFormulaNoNumber) || value.startsWith(kFormulaReference)
           || value.startsWith(kFormulaNoDate) || value.startsWith(kFormulaBadOperator);
}

// What the formulas calculate with: numbers, "+", "-", "*", "/", parentheses, comparisons and
// quoted texts. Everything else would reach the script as something else: a name ("Math.max",
// "summe", "foo") runs the script's own objects or a function nobody meant, and a typing slip
// such as "=summe(...)" must not become a script error that a total reads past; "%" and "^"
// would be the script's remainder and bitwise exclusive or ("=10%3" is 1, "=2^3" is 1 as well)
// where a practice reads a percentage or a power; a "," or ";" left outside a SUMME( would be
// the script's comma operator or a second statement, each of which drops a summand. The
// refusal names what to write instead; empty when the expression holds only what the formulas
// calculate with. Quoted texts are texts, whatever they hold.
QString formulaRefusal(const QString &expression)
{
    const int n = expression.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = expression.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A quoted text runs to its closing quote; a backslash takes the next character.
            for (++i; i < n && expression.at(i) != c; ++i) {
                if (expression.at(i) == QLatin1Char('\\'))
                    ++i;
            }
            continue;
        }
        if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && expression.at(i + 1).isDigit())) {
            // A number with its exponent; letters glued to it are read as a name below.
            while (i + 1 < n && (expression.at(i + 1).isDigit() || expression.at(i + 1) == QLatin1Char('.')))
                ++i;
            if (i + 1 < n && (expression.at(i + 1) == QLatin1Char('e') || expression.at(i + 1) == QLatin1Char('E'))) {
                int j = i + 2;
                if (j < n && (expression.at(j) == QLatin1Char('+') || expression.at(j) == QLatin1Char('-')))
                    ++j;
                if (j < n && expression.at(j).isDigit()) {
                    i = j;
                    while (i + 1 < n && expression.at(i + 1).isDigit())
                        ++i;
                }
            }
            continue;
        }
        if (c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('$')) {
            int end = i;
            while (end < n
                   && (expression.at(end).isLetterOrNumber() || expression.at(end) == QLatin1Char('_')
                       || expression.at(end) == QLatin1Char('$')))
                ++end;
            return kFormulaBadOperator + QStringLiteral("unbekannter Name %1 (die Formeln rechnen "
                                                        "mit Zahlen, Bezügen und SUMME)")
                                             .arg(expression.mid(i, end - i));
        }
        if (c.isSpace())
            continue;
        switch (c.unicode()) {
        case '+':
        case '-':
        case '*':
        case '/':
        case '(':
        case ')':
        case '<':
        case '>':
        case '=':
        case '!':
        case '&':
        case '|':
        case '?':
        case ':':
            continue;
        case '%':
            return kFormulaBadOperator
                   + QStringLiteral("% ist kein Rechenzeichen der Formeln (Prozent: *7.7/100)");
        case '^':
            return kFormulaBadOperator
                   + QStringLiteral("^ ist kein Rechenzeichen der Formeln (Potenz: 2*2*2)");
        case ',':
        case ';':
            return kFormulaBadOperator
                   + QStringLiteral("%1 gehört nur zwischen die Summanden von SUMME( )").arg(c);
        default:
            return kFormulaBadOperator
                   + QStringLiteral("Zeichen %1 gehört nicht in eine Formel").arg(c);
        }
    }
    return QString();
}

// Opens every "SUMME(" into a plain parenthesis and makes each ";" inside it a "+": the
// summands of a sum. A ";" elsewhere stays, for the refusal above.
QString formulaOpenSums(const QString &text)
{
    static const QString sum = QStringLiteral("SUMME(");
    QString out;
    out.reserve(text.size());
    int depth = 0; // open parentheses of the sums the scan is in
    QChar quote;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            out += c;
            if (c == QLatin1Char('\\') && i + 1 < text.size())
                out += text.at(++i);
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (text.midRef(i, sum.size()) == sum) {
            out += QLatin1Char('(');
            ++depth;
            i += sum.size() - 1;
            continue;
        } else if (depth > 0 && c == QLatin1Char('(')) {
            ++depth;
        } else if (depth > 0 && c == QLatin1Char(')')) {
            --depth;
        } else if (depth > 0 && c == QLatin1Char(';')) {
            out += QLatin1Char('+');
            continue;
        }
        out += c;
    }
    return out;
}

// The row number of a reference as written ("0", " +0 "), -1 when it is no number.
int formulaReferenceRow(const QString &text)
{
    bool ok = false;
    const int r = text.trimmed().toInt(&ok);
    return ok ? r : -1;
}

// What a value is to a formula.
enum FormulaNumberKind {
    FormulaNumber,    // a number: its canonical form is what goes into an expression
    FormulaText,      // a text (or nothing): counts as 0
    FormulaNotNumber, // digits and marks in none of the forms numbers are written in here
};

// Reads a value as a number in the forms numbers are written in here: blanks anywhere, a sign
// ("-", "+" or the minus sign "−"), thousands marks ("1'234.50", "1’234.50"), a decimal point or
// comma ("12,50"), whole francs with a dash ("12.-", "12.--", "12.–", "12.—"), an exponent, and
// leading zeros ("0100" is a hundred). A number is written back canonically into *canonical:
// no marks, no leading zeros, a point for the decimals, in brackets when negative, so that
// nothing of the cell's own text ever reaches the script. A value of digits, signs, dashes, marks
// and currency signs in none of these forms ("1,234.50", "12.50-", "12.5%", "CHF 12.50") is no
// number: read in any way it would give a wrong sum. Any other text is a text.
FormulaNumberKind formulaReadNumber(const QString &value, QString *canonical)
{
    QString s;
    s.reserve(value.size());
    for (const QChar ch : value) {
        if (!ch.isSpace())
            s += ch;
    }
    if (s.isEmpty())
        return FormulaText;
    bool negative = false;
    QString body = s;
    const QChar first = body.at(0);
    if (first == QLatin1Char('-') || first == QChar(0x2212) || first == QLatin1Char('+')) {
        negative = first != QLatin1Char('+');
        body.remove(0, 1);
    }
    QString number;
    // What the script writes for a value that is no number is none here either.
    if (body == QLatin1String("Infinity") || body == QLatin1String("NaN")) {
        return FormulaNotNumber;
    } else {
        static const QRegularExpression wholeFrancs(
            QStringLiteral("^([0-9]+|[0-9]{1,3}(?:['’][0-9]{3})+)\\.[-–—]{1,2}$"));
        static const QRegularExpression decimal(QStringLiteral(
            "^([0-9]+|[0-9]{1,3}(?:['’][0-9]{3})+)?(?:([.,])([0-9]*))?([eE][+-]?[0-9]+)?$"));
        QString whole;
        QString fraction;
        QString exponent;
        bool read = false;
        const QRegularExpressionMatch francs = wholeFrancs.match(body);
        if (francs.hasMatch()) {
            whole = francs.captured(1);
            read = true;
        } else {
            const QRegularExpressionMatch m = decimal.match(body);
            // A comma is a decimal comma only without an exponent; some digit is needed.
            if (m.hasMatch() && !(m.captured(2) == QLatin1String(",") && !m.captured(4).isEmpty())
                && (!m.captured(1).isEmpty() || !m.captured(3).isEmpty())) {
                whole = m.captured(1);
                fraction = m.captured(3);
                exponent = m.captured(4);
                read = true;
            }
        }
        if (!read) {
            // Digits with nothing but signs, dashes, marks, brackets (an accountant's negative
            // "(12.50)") and currency signs around them look like a number; anything else is a
            // text.
            static const QRegularExpression currency(
                QStringLiteral("CHF|SFr\\.?|Fr\\.?|EUR|€|\\$"), QRegularExpression::CaseInsensitiveOption);
            static const QRegularExpression numberish(
                QStringLiteral("^[0-9+\\-−–—.,'’%/()]*$"));
            static const QRegularExpression digit(QStringLiteral("[0-9]"));
            QString bare = s;
            bare.remove(currency);
            if (bare.contains(digit) && numberish.match(bare).hasMatch())
                return FormulaNotNumber;
            return FormulaText;
        }
        whole.remove(QLatin1Char('\''));
        whole.remove(QChar(0x2019));
        int zeros = 0;
        while (zeros + 1 < whole.size() && whole.at(zeros) == QLatin1Char('0'))
            ++zeros;
        whole.remove(0, zeros);
        if (whole.isEmpty())
            whole = QStringLiteral("0");
        number = whole;
        if (!fraction.isEmpty())
            number += QLatin1Char('.') + fraction;
        number += exponent;
    }
    if (canonical)
        *canonical = negative ? QStringLiteral("(-%1)").arg(number) : number;
    return FormulaNumber;
}

// A referenced value or a value summed: a number (its canonical form in *canonical) or a
// label without any digit (counts as 0, *canonical untouched); false for anything else. A text
// with digits that is no number ("8O" for 80, "ca. 80", "80 CHF") is a slip that must not
// count as 0 without a word.
bool formulaReadSummand(const QString &value, QString *canonical)
{
    switch (formulaReadNumber(value, canonical)) {
    case FormulaNumber:
        return true;
    case FormulaNotNumber:
        return false;
    case FormulaText:
        break;
    }
    for (const QChar ch : value) {
        if (ch.isDigit())
            return false;
    }
    return true;
}

// The numbers typed into a formula's own text, read as cell values are read: "12,50" is twelve
// and a half (never the script's comma operator), "1'200" twelve hundred, "0100" a hundred. Each
// run of digits and number marks is replaced by its canonical form; false (with the run in
// *bad) when a run is in none of the forms of formulaReadNumber ("1,234.50", "1,2,3"). Parts of
// a name ("atan2") and of an exponent ("1e5") stay as they are.
bool formulaReadLiterals(QString &expression, QString *bad)
{
    QString out;
    out.reserve(expression.size());
    const int n = expression.size();
    int i = 0;
    const auto isMark = [](QChar ch) {
        return ch == QLatin1Char(',') || ch == QLatin1Char('.') || ch == QLatin1Char('\'')
               || ch == QChar(0x2019);
    };
    while (i < n) {
        const QChar ch = expression.at(i);
        const bool inName = i > 0
                            && (expression.at(i - 1).isLetter()
                                || expression.at(i - 1) == QLatin1Char('_'));
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            // A string of the script goes as it is.
            const int close = expression.indexOf(ch, i + 1);
            const int end = close < 0 ? n : close + 1;
            out += expression.midRef(i, end - i);
            i = end;
            continue;
        }
        if (!ch.isDigit() || inName) {
            // The rest of a name, digits included.
            if (ch.isLetter() || ch == QLatin1Char('_') || (ch.isDigit() && inName)) {
                while (i < n
                       && (expression.at(i).isLetterOrNumber()
                           || expression.at(i) == QLatin1Char('_')))
                    out += expression.at(i++);
                continue;
            }
            out += ch;
            ++i;
            continue;
        }
        int end = i;
        while (end < n && (expression.at(end).isDigit() || isMark(expression.at(end))))
            ++end;
        // A comma or an apostrophe that ends the run belongs to the expression ("f(1, 2)",
        // "x == 1'" ...).
        int runEnd = end;
        while (runEnd > i
               && (expression.at(runEnd - 1) == QLatin1Char(',')
                   || expression.at(runEnd - 1) == QLatin1Char('\'')
                   || expression.at(runEnd - 1) == QChar(0x2019)))
            --runEnd;
        const QString run = expression.mid(i, runEnd - i);
        QString canonical;
        if (!run.contains(QLatin1Char(',')) && !run.contains(QLatin1Char('\''))
            && !run.contains(QChar(0x2019)) && run.count(QLatin1Char('.')) <= 1) {
            // Plain digits and a point: only leading zeros change.
            if (formulaReadNumber(run, &canonical) != FormulaNumber)
                canonical = run;
        } else if (formulaReadNumber(run, &canonical) != FormulaNumber) {
            if (bad)
                *bad = run;
            return false;
        }
        out += canonical;
        i = runEnd;
    }
    expression = out;
    return true;
}

// A reference written without its "#" ("(2,2)", "+(2,2" at the end): its two numbers would
// read as the decimal number 2.2 and go into a total without a word. In a formula that
// references cells, a bare "(" (not "#(", not a function's "SUMME(") followed by two whole
// numbers with a comma between them, closed by ")" or by the end of the text, is such a
// reference and never an amount.
bool formulaHasBrokenReference(const QString &text, QString *bad)
{
    static const QRegularExpression reference(
        QStringLiteral("(?<![#\\w.])\\(\\s*[+-]?\\s*\\d+\\s*,\\s*[+-]?\\s*\\d+\\s*(\\)|$)"));
    const QRegularExpressionMatch match = reference.match(text);
    if (!match.hasMatch())
        return false;
    if (bad)
        *bad = match.captured(0);
    return true;
}

// A value put next to a number or a name without a sign between them ("#(1,2)#(2,2)",
// "#(1,2)5") would glue into one number: 1600 and 80 give 160080.
bool formulaGluesTo(QChar ch)
{
    return ch.isLetterOrNumber() || ch == QLatin1Char('_') || ch == QLatin1Char('.');
}

// A row or column number of a range as written, digits with a sign; a number too large to read
// lies beyond any sheet on its side.
qint64 formulaReferenceNumber(const QString &number)
{
    bool ok = false;
    const qint64 n = number.toLongLong(&ok);
    if (ok)
        return n;
    return number.startsWith(QLatin1Char('-')) ? std::numeric_limits<qint64>::min() / 2
                                               : std::numeric_limits<qint64>::max() / 2;
}

// Expands every range #(r1,c1):#(r2,c2) of a SUMME( formula (blanks and a sign before the numbers
// allowed) into the sum of the cells of its rectangle, in parentheses, and leaves everything else
// as it is: a ":" that is no range stays for the script to refuse, never to glue two numbers.
// Cells beyond the sheet's last row or column and left of its first column hold nothing; a
// range that keeps no cell of the sheet names none. False with the text to show in *error for
// a range over a removed row (row 0) or a row before the first, over no cell of the sheet, or
// over more cells than a formula expands.
bool formulaExpandRanges(QString &text, int rowCount, int columnCount, QString *error)
{
    static const QRegularExpression range(
        QStringLiteral("#\\(\\s*([+-]?)\\s*(\\d+)\\s*,\\s*([+-]?)\\s*(\\d+)\\s*\\)\\s*:"
                       "\\s*#\\(\\s*([+-]?)\\s*(\\d+)\\s*,\\s*([+-]?)\\s*(\\d+)\\s*\\)"));
    QString out;
    qint64 cells = 0;
    int from = 0;
    QRegularExpressionMatchIterator it = range.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const auto number = [&m](int n) {
            return formulaReferenceNumber(m.captured(2 * n - 1) + m.captured(2 * n));
        };
        const qint64 r1 = number(1);
        const qint64 c1 = number(2);
        const qint64 r2 = number(3);
        const qint64 c2 = number(4);
        if (r1 == 0 || r2 == 0) {
            *error = kFormulaRemovedRow;
            return false;
        }
        if (r1 < 0 || r2 < 0) {
            *error = formulaNoRow(qMin(r1, r2));
            return false;
        }
        const qint64 rLow = qMin(r1, r2);
        const qint64 rHigh = qMin(qMax(r1, r2), qint64(rowCount));
        const qint64 cLow = qMax(qMin(c1, c2), qint64(1));
        const qint64 cHigh = qMin(qMax(c1, c2), qint64(columnCount));
        if (rLow > rHigh) {
            *error = formulaNoRow(rLow);
            return false;
        }
        if (cLow > cHigh) {
            *error = formulaNoColumn(QString::number(cLow > columnCount ? cLow : qMax(c1, c2)));
            return false;
        }
        cells += (rHigh - rLow + 1) * (cHigh - cLow + 1);
        if (cells > kFormulaMaxRangeCells) {
            *error = FormulaEngine::rangeTooLargeText();
            return false;
        }
        out += text.midRef(from, m.capturedStart() - from);
        out += QLatin1Char('(');
        for (qint64 r = rLow; r <= rHigh; ++r) {
            for (qint64 c = cLow; c <= cHigh; ++c) {
                if (r > rLow || c > cLow)
                    out += QLatin1Char('+');
                out += QStringLiteral("#(%1,%2)").arg(r).arg(c);
            }
        }
        out += QLatin1Char(')');
        from = m.capturedEnd();
    }
    out += text.midRef(from);
    text = out;
    return true;
}

// A text written as the inside of a script string closed by `quote`: nothing in it can end
// the string.
QString formulaEscaped(const QString &text, QChar quote)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') || c == quote)
            out += QLatin1Char('\\') + QString(c);
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c.unicode() == 0x2028 || c.unicode() == 0x2029)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16);
        else if (quote == QLatin1Char('`') && c == QLatin1Char('$'))
            out += QLatin1String("\\$");
        else
            out += c;
    }
    return out;
}

// Puts the column texts in for the [n] of an =XCALC( text, in one pass over the text as
// written: inserted texts are never scanned again. `columnText` gives what goes in for column n,
// standing inside a string closed by the given quote or (a null quote) in the expression itself.
// False when the text grows too long.
bool formulaFillColumns(QString &text, const std::function<QString(int, QChar)> &columnText)
{
    // The tokens as the scan from the start finds them: from a "[" to the first "]" after it.
    QHash<QString, int> tokens;
    for (int from = 0;;) {
        const int open = text.indexOf(QLatin1Char('['), from);
        if (open < 0)
            break;
        const int close = text.indexOf(QLatin1Char(']'), open);
        if (close < 0)
            break;
        const QString token = text.mid(open, close - open + 1);
        if (!tokens.contains(token))
            tokens.insert(token, text.mid(open + 1, close - open - 1).toInt());
        from = close + 1;
    }
    if (tokens.isEmpty())
        return true;
    // Every occurrence of a token is replaced, also one that the scan stepped over.
    QHash<QString, QString> filled;
    QString result;
    qint64 length = 0;
    QChar quote; // the quote of the string the scan is in, null outside strings
    for (int i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('[')) {
            const int close = text.indexOf(QLatin1Char(']'), i);
            if (close >= 0) {
                const QString token = text.mid(i, close - i + 1);
                const auto it = tokens.constFind(token);
                if (it != tokens.constEnd()) {
                    const QString key = token + QString(quote.isNull() ? QChar(0x20) : quote);
                    auto known = filled.constFind(key);
                    if (known == filled.constEnd())
                        known = filled.insert(key, columnText(it.value(), quote));
                    length += known.value().size();
                    if (length > kFormulaMaxCalcLength)
                        return false;
                    result += known.value();
                    i = close + 1;
                    continue;
                }
            }
        }
        if (quote.isNull()) {
            if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`'))
                quote = c;
        } else if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            length += 2;
            if (length > kFormulaMaxCalcLength)
                return false;
            result += c;
            result += text.at(i + 1);
            i += 2;
            continue;
        } else if (c == quote) {
            quote = QChar();
        }
        if (++length > kFormulaMaxCalcLength)
            return false;
        result += c;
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
    const FormulaValue value = dataCellValue(d, column, compute);
    // Hidden only where it is shown: a formula that uses the cell still fails with it.
    if (hideSyntaxErrors && value.error
        && value.text.toLower().contains(QLatin1String("syntaxerror")))
        return QString();
    return value.text;
}

void View::beginFormulaRound(int budgetMs)
{
    if (m_formulaRoundDepth++ > 0)
        return;
    m_formulaBudgetMs = budgetMs;
    m_formulaClock.start();
    m_formulasLeftOver = false;
    m_formulasStarted = 0;
}

void View::endFormulaRound()
{
    if (--m_formulaRoundDepth > 0)
        return;
    m_formulaValues.clear();
}

bool View::formulaBudgetSpent() const
{
    return m_formulaBudgetMs >= 0 && m_formulasStarted > 0
           && m_formulaClock.elapsed() >= m_formulaBudgetMs;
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
        return FormulaValue{kFormulaLoop, FormulaDone, true};
    if (m_cellsUnderEvaluation.size() >= kFormulaMaxDepth)
        return FormulaValue{FormulaEngine::tooDeepText(), FormulaTooDeep, true};
    m_cellsUnderEvaluation.insert(key);
    const FormulaValue value
        = calc ? calculationValue(row, column, text) : ordinaryValue(row, column, text, stored);
    m_cellsUnderEvaluation.remove(key);
    m_formulaValues.insert(key, value);
    return value;
}

View::FormulaValue View::evaluate(const QString &expression, int decimals)
{
    const QString refused = formulaRefusal(expression);
    if (!refused.isEmpty())
        return FormulaValue{refused, FormulaDone, true};
    // The rounding of a calculation column is the view's own script around the checked
    // expression. An expression that ends with its operator ("[1]*") lacks a number: the script
    // refuses it, never completed into a product with 0.
    QString script = expression;
    if (decimals >= 0) {
        const QString power = QStringLiteral("Math.pow(10, %1)").arg(decimals);
        script = QStringLiteral("Math.round((%1) * %2)/%2").arg(expression, power);
    }
    const QByteArray digest
        = QCryptographicHash::hash(script.toUtf8(), QCryptographicHash::Sha256);
    auto known = m_scriptResults.constFind(digest);
    if (known == m_scriptResults.constEnd()) {
        if (formulaBudgetSpent()) {
            m_formulasLeftOver = true;
            return FormulaValue{FormulaEngine::notComputedText(), FormulaNotComputed};
        }
        ++m_formulasStarted;
        const FormulaEngine::Result computed = scriptEngine->evaluate(script);
        // Not run at all (a given-up worker still busy): asked again later.
        if (computed.notRun)
            return FormulaValue{computed.text, FormulaNotComputed};
        if (m_scriptResults.size() >= kFormulaMaxKeptResults)
            m_scriptResults.clear();
        known = m_scriptResults.insert(digest, ScriptResult{computed.text, computed.failed});
    }
    const ScriptResult &result = known.value();
    if (result.failed) {
        // Every failure reads as one ("#..."), so a formula that uses the cell fails with it.
        const QString text = result.text.startsWith(QLatin1Char('#'))
                                 ? result.text
                                 : kFormulaBadOperator + result.text;
        return FormulaValue{text, FormulaDone, true};
    }
    return FormulaValue{result.text};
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
        if (!rich || plain.isEmpty() || result.state != FormulaDone || result.error)
            return result;
        QString html = stored;
        return FormulaValue{html.replace(plain, result.text), result.state, result.error};
    };
    const auto failure = [](const QString &message) {
        return FormulaValue{message, FormulaDone, true};
    };
    // The value of an ordinary formula is a number: a result that is none ("", a text, true)
    // shows as no number, and every formula that uses it fails with it instead of counting it
    // as 0.
    const auto numberResult = [&failure](const FormulaValue &value) {
        if (value.state != FormulaDone || value.error
            || formulaReadNumber(value.text, nullptr) == FormulaNumber)
            return value;
        return failure(kFormulaNoNumber
                       + (value.text.trimmed().isEmpty() ? QStringLiteral("leeres Ergebnis")
                                                         : value.text.trimmed()));
    };

    QString rest = formula.mid(1);
    if (!rest.contains(QLatin1String("#("))) {
        // A sum of typed numbers reads as one over references does: "SUMME(1,5;2)" is 3.5.
        rest = formulaOpenSums(rest);
        QString bad;
        if (!formulaReadLiterals(rest, &bad))
            return failure(kFormulaNoNumber + bad);
        return wrap(numberResult(evaluate(rest)));
    }

    if (rest.startsWith(QLatin1Char('='))) {
        // A copy of one cell's value: the rest is one whole reference and nothing else.
        static const QRegularExpression copy(QStringLiteral(
            "^=\\s*#\\(\\s*([+-]?\\s*\\d+)\\s*,\\s*([+-]?\\s*\\d+)\\s*\\)\\s*$"));
        const QRegularExpressionMatch m = copy.match(rest);
        if (!m.hasMatch())
            return failure(kFormulaBrokenReference + rest);
        QString rowText = m.captured(1);
        QString columnText = m.captured(2);
        rowText.remove(QLatin1Char(' '));
        columnText.remove(QLatin1Char(' '));
        const qint64 r = formulaReferenceNumber(rowText);
        const qint64 c = formulaReferenceNumber(columnText);
        if (r == 0)
            return failure(kFormulaRemovedRow);
        if (r < 1 || c < 1 || (r - 1 == row && c - 1 == column))
            return failure(QLatin1Char('=') + rest);
        if (r > rowCount())
            return failure(formulaNoRow(r));
        if (c > columnCount())
            return failure(formulaNoColumn(QString::number(c)));
        return wrap(dataCellValue(int(r - 1), int(c - 1), true));
    }

    QString broken;
    if (formulaHasBrokenReference(rest, &broken))
        return failure(kFormulaBrokenReference + broken);

    if (rest.contains(QLatin1String("SUMME("))) {
        rest = formulaOpenSums(rest);
        QString error;
        if (rest.contains(QLatin1Char(':'))
            && !formulaExpandRanges(rest, rowCount(), columnCount(), &error))
            return failure(error);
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
        QString bad;
        // Text before the first reference is expression text, whatever it holds.
        if (i == 0 && !startsWithReference) {
            QString text = piece;
            if (!formulaReadLiterals(text, &bad))
                return failure(kFormulaNoNumber + bad);
            expression += text;
            continue;
        }
        // Every other piece follows a "#(": a reference without its "," or its ")" names no
        // cell, and its numbers are no amount.
        if (comma < 0 || close < 0 || close < comma)
            return failure(kFormulaBrokenReference + QStringLiteral("#(") + piece);
        const int r = piece.left(comma).toInt();
        const int c = piece.mid(comma + 1, close - comma - 1).toInt();
        if (formulaReferenceRow(piece.left(comma)) == 0)
            return failure(kFormulaRemovedRow);
        if (r < 1 || c < 1 || (r - 1 == row && c - 1 == column))
            return failure(rest);
        if (r > rowCount())
            return failure(formulaNoRow(r));
        if (c > columnCount())
            return failure(formulaNoColumn(QString::number(c)));
        const FormulaValue referenced = dataCellValue(r - 1, c - 1, true);
        // A value that is not known yet is never counted as 0.
        if (referenced.state != FormulaDone)
            return referenced;
        if (referenced.error || formulaIsError(referenced.text))
            return FormulaValue{referenced.text, FormulaDone, true};
        // Only a number read here goes into the expression, a label counts as 0.
        QString value = QStringLiteral("0");
        if (!formulaReadSummand(referenced.text, &value))
            return failure(kFormulaNoNumber + referenced.text.trimmed());
        QString after = piece.mid(close + 1);
        const QString before = expression.trimmed();
        const QString next = after.trimmed();
        if ((!before.isEmpty() && formulaGluesTo(before.back()))
            || (!next.isEmpty() && formulaGluesTo(next.front())))
            return failure(kFormulaMissingOperator + QStringLiteral("#(")
                           + piece.left(close + 1));
        if (!formulaReadLiterals(after, &bad))
            return failure(kFormulaNoNumber + bad);
        expression += value + after;
    }
    return wrap(numberResult(evaluate(expression)));
}

View::FormulaValue View::evaluateRounded(int column, QString expression)
{
    const int index = calcColumns.indexOf(column);
    const int decimals = (index >= 0 && index < calcDecimals.size()) ? calcDecimals.at(index) : -1;
    return evaluate(expression, decimals);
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
        // A column holding a number goes in as the number read here, written canonically, an
        // empty one as 0; one that looks like a number in none of the forms would give a wrong
        // result. Other texts go in as script strings, and inside a string of the formula
        // (a formula may quote a column) as its text: never as script of their own.
        QString broken;
        QString missing;
        auto columnText = [&](int c, QChar quote) -> QString {
            if ((c < 0 || c >= columns) && missing.isEmpty())
                missing = formulaNoColumn(QStringLiteral("[%1]").arg(c));
            const QString stored = storedText(c);
            if (!quote.isNull())
                return formulaEscaped(stored, quote);
            QString number;
            switch (formulaReadNumber(stored, &number)) {
            case FormulaNumber:
                return number;
            case FormulaNotNumber:
                if (broken.isEmpty())
                    broken = stored.trimmed();
                return QStringLiteral("0");
            case FormulaText:
                break;
            }
            if (stored.trimmed().isEmpty())
                return QStringLiteral("0");
            return QLatin1Char('"') + formulaEscaped(stored, QLatin1Char('"')) + QLatin1Char('"');
        };
        if (!formulaFillColumns(text, columnText))
            return FormulaValue{FormulaEngine::tooLongText(), FormulaDone, true};
        if (!missing.isEmpty())
            return FormulaValue{missing, FormulaDone, true};
        if (!broken.isEmpty())
            return FormulaValue{kFormulaNoNumber + broken, FormulaDone, true};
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
        // An empty date is today; a text that is no date in the form the sheet stores
        // ("20260231", "31.02.2026") would count as today and give a wrong number of days.
        QString failure;
        auto dateOf = [&](int c) {
            if (c < 0 || c >= columns) {
                if (failure.isEmpty())
                    failure = formulaNoColumn(QStringLiteral("[%1]").arg(c));
                return QDate();
            }
            const QString stored = storedText(c).trimmed();
            if (stored.isEmpty())
                return QDate::currentDate();
            const QDate date = QDate::fromString(stored, QStringLiteral("yyyyMMdd"));
            if (!date.isValid() && failure.isEmpty())
                failure = kFormulaNoDate + stored;
            return date;
        };
        const QDate to = dateOf(a);
        const QDate from = dateOf(b);
        if (!failure.isEmpty())
            return FormulaValue{failure, FormulaDone, true};
        return FormulaValue{QString::number(from.daysTo(to))};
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
        if (child.error || formulaIsError(child.text))
            return FormulaValue{child.text, FormulaDone, true};
        QString value = QStringLiteral("0");
        if (!formulaReadSummand(child.text, &value))
            return FormulaValue{kFormulaNoNumber + child.text.trimmed(), FormulaDone, true};
        sum += QStringLiteral(" + ") + value;
    }
    if (sum == QLatin1String("0"))
        return FormulaValue();
    return evaluateRounded(column, sum);
}

} // namespace DATA
