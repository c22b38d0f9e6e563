// The table of file types: later rows replace earlier matches, so the order counts.
#include "lexerchoice.h"

#include <QFileInfo>
#include <QStringList>

namespace P5 {

namespace {

// The types are lower-case endings without the dot, separated by single spaces.
struct Row {
    const char *types;
    LexerKind kind;
};

// "*" marks the row that looks for "makefile" anywhere in the path.
const Row kRows[] = {
    {"htm html php zumomod tpl", LexerKind::HTML},
    {"h c cpp cxx", LexerKind::CPP},
    {"css", LexerKind::CSS},
    {"jar jre", LexerKind::Java},
    {"js", LexerKind::JavaScript},
    {"sql", LexerKind::SQL},
    {"xml xsd", LexerKind::XML},
    {"c#", LexerKind::CSharp},
    {"tex", LexerKind::TeX},
    {"ps pdf", LexerKind::PostScript},
    {"*", LexerKind::Makefile},
    {"sh", LexerKind::Bash},
    {"bat", LexerKind::Batch},
    {"tcl", LexerKind::TCL},
};

// Goes through all rows without stopping, so the last match wins: "makefile.sh" first matches
// Makefile and then becomes Bash, while "makefile/main.cpp" goes from CPP to Makefile.
LexerKind choose(const QString &fileName, bool bySuffix)
{
    // Lower-cased once for all comparisons, so "INDEX.HTM" finds the "htm" entry.
    const QString lower = fileName.toLower();
    const QString suffix = QFileInfo(lower).suffix();
    // Stays the result when no row matches.
    LexerKind kind = LexerKind::Properties;
    for (const Row &row : kRows) {
        const QString types = QLatin1String(row.types);
        bool match = false;
        if (types == QLatin1String("*")) {
            match = lower.contains(QLatin1String("makefile"));
        } else {
            const QStringList words = types.split(QLatin1Char(' '));
            for (const QString &w : words) {
                // The two ways differ for "tpl": "page.tpl" is HTML by suffix, but by ending the
                // word is skipped and Properties remains.
                if (bySuffix ? suffix == w
                             : (w != QLatin1String("tpl") && lower.endsWith(QLatin1Char('.') + w)))
                    match = true;
            }
        }
        if (match)
            kind = row.kind;
    }
    return kind;
}

} // namespace

LexerKind lexerBySuffix(const QString &fileName)
{
    return choose(fileName, true);
}

LexerKind lexerByEnding(const QString &fileName)
{
    return choose(fileName, false);
}

} // namespace P5
