/*
 * Splits C++ text into tokens, or blanks its comments and literals, with two hand-written scanners
 * that share the helpers for finding where words, quoted literals and raw strings end. The token
 * list from tokens() is what stringLiterals() filters and functionBody() searches, while
 * withoutComments() and codeOnly() go through blanked() and return text of unchanged length.
 * Nothing is preprocessed: macros and inactive #if branches are scanned like other code. A change
 * to where a literal ends belongs in the shared helpers, or tokens and blanked text would
 * disagree.
 */
#include "cppsource.h"
#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <algorithm>

namespace CppSource {

namespace {

// Digits count too, so a number is lexed as a word.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Where a quoted literal ends (one past the closing quote); `quote` is the opening one. An
// unterminated literal ends at its line.
int literalEnd(const QString &text, int quote, QString *value, int *lines)
{
    // If the text ends before the closing quote, the result is one past text.size(), so a caller
    // must compare it before indexing with it. For "ab" with its opening quote at 0 the loop stops
    // at 3 and the result is 4.
    int i = quote + 1;
    const QChar q = text.at(quote);
    while (i < text.size() && text.at(i) != q) {
        // The backslash and the character after it are taken as a pair, so an escaped quote or
        // backslash cannot end the literal.
        if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size()) {
            // This line break is stepped over here and never reaches the caller's own count, so it
            // is counted through `lines`.
            if (text.at(i + 1) == QLatin1Char('\n'))
                ++*lines;
            // Just \n becomes its control character; another escape leaves the character after the
            // backslash, so \t yields t and \" yields a quote.
            if (value)
                value->append(text.at(i + 1) == QLatin1Char('n') ? QStringLiteral("\n")
                                                                 : QString(text.at(i + 1)));
            i += 2;
            continue;
        }
        if (text.at(i) == QLatin1Char('\n'))
            return i; // the line break is left to the caller, which counts it
        if (value)
            value->append(text.at(i));
        ++i;
    }
    return i + 1;
}

bool isRawPrefix(const QString &word)
{
    // The whole word must match, so an identifier that merely ends in R does not start a raw
    // string.
    static const QStringList prefixes{QStringLiteral("R"), QStringLiteral("u8R"),
                                      QStringLiteral("LR"), QStringLiteral("uR"),
                                      QStringLiteral("UR")};
    return prefixes.contains(word);
}

// The end of the word starting at `i`: a number keeps its digit separators (1'000).
int wordEnd(const QString &text, int i)
{
    int j = i;
    // A single quote belongs to the word just when the word began with a digit: 1'000 stays whole,
    // while in u'x' the word ends after u and the char literal starts there.
    while (j < text.size()
           && (isWordChar(text.at(j))
               || (text.at(j) == QLatin1Char('\'') && text.at(i).isDigit())))
        ++j;
    return j;
}

// A raw string R"delim( ... )delim" whose quote is at `quote`: its value and where it ends.
int rawStringEnd(const QString &text, int quote, QString *value)
{
    const int open = text.indexOf(QLatin1Char('('), quote);
    if (open < 0) {
        if (value)
            value->clear();
        return text.size();
    }
    // The parenthesis, the delimiter and the quote are searched for as one piece, because the
    // value may hold quotes and parentheses itself: in R"x(a)b)x" the value is a)b.
    const QString close = QLatin1Char(')') + text.mid(quote + 1, open - quote - 1) + QLatin1Char('"');
    const int end = text.indexOf(close, open);
    const int stop = end < 0 ? text.size() : end;
    if (value)
        *value = text.mid(open + 1, stop - open - 1);
    // An unterminated raw string takes the rest of the text.
    return end < 0 ? text.size() : stop + close.size();
}

} // namespace

QList<Token> tokens(const QString &text)
{
    QList<Token> out;
    int line = 1;
    int i = 0;
    // A string that follows a string token extends it and keeps the line of the first piece. White
    // space and comments yield no token, so they do not keep two pieces apart.
    const auto addString = [&out](const Token &t) {
        if (!out.isEmpty() && out.last().kind == Token::String)
            out.last().text += t.text;
        else
            out << t;
    };
    while (i < text.size()) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        if (c == QLatin1Char('\n')) {
            ++line;
            ++i;
        } else if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            while (i < text.size() && text.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int end = text.indexOf(QStringLiteral("*/"), i + 2);
            const int stop = end < 0 ? text.size() : end + 2;
            line += text.midRef(i, stop - i).count(QLatin1Char('\n'));
            i = stop;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // The token is made before literalEnd() runs, which may raise `line`; it must carry
            // the line where the literal starts.
            Token t{c == QLatin1Char('"') ? Token::String : Token::Char, QString(), line};
            i = literalEnd(text, i, &t.text, &line);
            if (t.kind == Token::String)
                addString(t);
            else
                out << t;
        } else if (isWordChar(c)) {
            const int j = wordEnd(text, i);
            const QString word = text.mid(i, j - i);
            // A raw-string prefix is swallowed with its string. Other prefixes, such as L or u8,
            // come out as a Word token before the String.
            if (j < text.size() && text.at(j) == QLatin1Char('"') && isRawPrefix(word)) {
                Token t{Token::String, QString(), line};
                i = rawStringEnd(text, j, &t.text);
                line += t.text.count(QLatin1Char('\n'));
                addString(t);
                continue;
            }
            out << Token{Token::Word, word, line};
            i = j;
        } else {
            // Operators outside this list come out one character at a time, so >> gives two >
            // tokens and nested template brackets need no special case.
            static const QStringList pairs{
                QStringLiteral("=="), QStringLiteral("!="), QStringLiteral("<="),
                QStringLiteral(">="), QStringLiteral("&&"), QStringLiteral("||"),
                QStringLiteral("::"), QStringLiteral("->")};
            const QString two = text.mid(i, 2);
            if (pairs.contains(two)) {
                out << Token{Token::Operator, two, line};
                i += 2;
            } else {
                out << Token{Token::Operator, QString(c), line};
                ++i;
            }
        }
    }
    return out;
}

QList<Token> stringLiterals(const QString &text)
{
    QList<Token> out;
    for (const Token &t : tokens(text)) {
        if (t.kind == Token::String)
            out << t;
    }
    return out;
}

namespace {

// The text with its comments blanked and, unless `keepLiterals`, the insides of its string and
// char literals too (quotes and raw-string delimiters stay); line breaks always stay.
QString blanked(const QString &text, bool keepLiterals)
{
    // Characters are overwritten in place and none is inserted or removed; this keeps the offsets
    // equal to those of the file.
    QString out = text;
    const auto blank = [&out](int from, int to) {
        for (int k = from; k < to; ++k) {
            if (out.at(k) != QLatin1Char('\n'))
                out[k] = QLatin1Char(' ');
        }
    };
    int i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            int end = text.indexOf(QLatin1Char('\n'), i);
            if (end < 0)
                end = text.size();
            blank(i, end);
            i = end;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int end = text.indexOf(QStringLiteral("*/"), i + 2);
            const int stop = end < 0 ? text.size() : end + 2;
            blank(i, stop);
            i = stop;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            int lines = 0;
            const int end = literalEnd(text, i, nullptr, &lines);
            // A closed literal keeps its closing quote; an open one ends at its line.
            const bool closed = end <= text.size() && text.at(end - 1) == c && end - 1 > i;
            if (!keepLiterals)
                blank(i + 1, closed ? end - 1 : std::min<int>(end, text.size()));
            i = end;
        } else if (isWordChar(c)) {
            // Words are stepped over whole: otherwise the separator in 1'000 would be taken for
            // the start of a char literal.
            const int j = wordEnd(text, i);
            if (j < text.size() && text.at(j) == QLatin1Char('"') && isRawPrefix(text.mid(i, j - i))) {
                const int open = text.indexOf(QLatin1Char('('), j);
                i = rawStringEnd(text, j, nullptr);
                // The closing sequence is open - j + 1 characters long, which leads back from `i`
                // to the end of the value. For R"x(ab)x" with j = 1 and open = 3, `i` is 9 and the
                // characters 4 and 5 are blanked.
                if (!keepLiterals && open >= 0)
                    blank(open + 1, std::max(open + 1, i - (open - j) - 1));
            } else {
                i = j;
            }
        } else {
            ++i;
        }
    }
    return out;
}

} // namespace

QString withoutComments(const QString &text)
{
    return blanked(text, true);
}

QString codeOnly(const QString &text)
{
    return blanked(text, false);
}

QStringList programFolders()
{
    return {QStringLiteral("vesk"),          QStringLiteral("vesk_transfer"),
            QStringLiteral("vesk_validator"), QStringLiteral("vesk_card"),
            QStringLiteral("vesk_print"),    QStringLiteral("platform")};
}

QList<File> files(const QStringList &folders)
{
    const QString root = TestSupport::sourceDir() + QLatin1Char('/');
    QList<File> out;
    for (const QString &folder : folders) {
        QStringList paths;
        QDirIterator it(root + folder,
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.hpp"),
                         QStringLiteral("*.cc"), QStringLiteral("*.cxx")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
        // QDirIterator promises no order, so the paths are sorted, within each folder; the folders
        // themselves keep the order given.
        paths.sort();
        for (const QString &path : paths)
            out << File{path, path.mid(root.size())};
    }
    return out;
}

QString read(const File &file)
{
    QFile f(file.path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

QList<Token> functionBody(const QList<Token> &all, const QString &name)
{
    const QStringList parts = name.split(QStringLiteral("::"));
    const auto isOp = [&all](int k, const char *op) {
        return k >= 0 && k < all.size() && all.at(k).kind == Token::Operator
               && all.at(k).text == QLatin1String(op);
    };
    // The index one past the bracket that closes the one at `open`.
    const auto closing = [&](int open, const char *in, const char *out) {
        // `open` must be the index of the opening bracket itself. Without a matching close the
        // result is the end of the list.
        int depth = 0;
        for (int k = open; k < all.size(); ++k) {
            if (isOp(k, in))
                ++depth;
            else if (isOp(k, out) && --depth == 0)
                return k + 1;
        }
        return int(all.size());
    };
    // The parts of a qualified name alternate with ::, so part p stands 2 * p tokens after the
    // first.
    const auto namedAt = [&](int i) {
        for (int p = 0; p < parts.size(); ++p) {
            const int at = i + 2 * p;
            if (at >= all.size() || all.at(at).kind != Token::Word || all.at(at).text != parts.at(p))
                return false;
            if (p + 1 < parts.size() && !isOp(at + 1, "::"))
                return false;
        }
        return true;
    };
    for (int i = 0; i < all.size(); ++i) {
        // A plain name must not stand after another qualifier (Other::name).
        if (!namedAt(i) || (parts.size() == 1 && isOp(i - 1, "::")))
            continue;
        // The token after the name: for Class::function found at `i` the parenthesis is expected
        // at i + 3.
        int k = i + 2 * (parts.size() - 1) + 1;
        if (!isOp(k, "("))
            continue;
        k = closing(k, "(", ")");
        // After the parameters come qualifiers, a trailing return type or an initializer list
        // up to the body; a ";" first makes it a declaration or a call.
        int open = -1;
        // A brace opens the body unless a plain word stands before it, as in m_x{1}. Words such as
        // const or override, and a type directly after ->, may precede the body and are excepted
        // from that.
        while (k < all.size() && open < 0) {
            // Skipped as a whole, so that the closing parenthesis of noexcept(...) or m_x(1) does
            // not end the search as that of an enclosing call would.
            if (isOp(k, "("))
                k = closing(k, "(", ")");
            else if (isOp(k, ";") || isOp(k, "}") || isOp(k, ")"))
                break;
            else if (isOp(k, "{") && k > 0 && all.at(k - 1).kind == Token::Word && !isOp(k - 2, "->")
                     && !QStringList({"const", "override", "final", "noexcept", "mutable"})
                             .contains(all.at(k - 1).text))
                k = closing(k, "{", "}"); // a member initialised with braces: m_x{1}
            else if (isOp(k, "{"))
                open = k;
            else
                ++k;
        }
        if (open < 0)
            continue;
        const int end = closing(open, "{", "}");
        // Both braces are left out: with `open` at 5 and the closing brace at 9, `end` is 10 and
        // the 3 tokens from 6 to 8 are returned.
        return all.mid(open + 1, std::max(0, end - open - 2));
    }
    return {};
}

} // namespace CppSource
