// Reads the programs' C++ sources for the tests that scan them: which files, the text without
// comments, its tokens and a function's body.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace CppSource {

// One lexical piece of C++ source: a string literal (adjacent literals joined, as the compiler
// joins them; raw strings read as written, escapes resolved), a char literal, an identifier or
// number (digit separators kept: 1'000), or an operator; comments are dropped. `line` is where
// the piece starts, counted from 1.
struct Token
{
    enum Kind { String, Char, Word, Operator } kind;
    QString text;
    int line;
};

QList<Token> tokens(const QString &text);
// The string literals alone of tokens(text).
QList<Token> stringLiterals(const QString &text);

// The text with every comment replaced by blanks, line breaks kept, so that offsets and line
// numbers stay those of the file; string and char literals stay as they are.
QString withoutComments(const QString &text);

// The same with the insides of string and char literals blanked too (their quotes stay): the
// code alone, at the offsets and lines of the file.
QString codeOnly(const QString &text);

// A source file under the repository: its full path and its name from the repository ("vesk/...").
struct File
{
    QString path;
    QString name;
};

// The folders of the programs and the platform: what a scan of all the programs' code reads.
QStringList programFolders();

// Every C++ source and header (.cpp .h .hpp .cc .cxx) below the given folders of the repository,
// in a stable order.
QList<File> files(const QStringList &folders);

// A file's text read as UTF-8 (empty when it cannot be read).
QString read(const File &file);

// The tokens between the braces of the first definition of function `name` (a declaration
// without a body is passed over); empty when there is none. `name` may be qualified
// ("Class::function"), matched token by token.
QList<Token> functionBody(const QList<Token> &all, const QString &name);

} // namespace CppSource
