// The syntax colouring an editor sheet chooses for a file.
#pragma once

#include <QString>

namespace P5 {

enum class LexerKind {
    None, Bash, Batch, CPP, CSharp, CSS, HTML, Java, JavaScript, Makefile, PostScript, Properties,
    SQL, TCL, TeX, XML
};

// By the file type after the last dot (a file opened through the file dialog).
LexerKind lexerBySuffix(const QString &fileName);
// By the end of the file name with the dot (a loaded or dropped file): ".tpl" is not known here.
LexerKind lexerByEnding(const QString &fileName);

} // namespace P5
