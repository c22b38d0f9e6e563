// Reading of the tab-indented outline texts that trees are built from.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One line of an outline: its depth (the number of leading empty fields) and the fields after
// them.
struct OutlineLine {
    int depth = 0;
    QStringList fields;
};

// Lines at LF (a CR before the LF is dropped), fields at TAB. Empty lines and lines of nothing
// but tabs are skipped.
QList<OutlineLine> parseOutline(const QString &text);

// The text of an outline file, read as Latin-1. `ok` is false (and the result empty) when the
// file cannot be opened.
QString readOutlineFile(const QString &path, bool *ok = nullptr);
