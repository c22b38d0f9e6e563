// What the data sheet's file benchmarks share: a data-sheet widget over its own sheet and view,
// and the input file written before the measuring starts.
#pragma once

#include "sheet.h"
#include "view.h"
#include "widget.h"

#include <QFile>
#include <QFont>

struct BenchSheetWidget
{
    explicit BenchSheetWidget(const QFont &font)
    {
        view.setSheet(&sheet);
        widget.setView(&view, font);
        widget.resize(800, 600);
    }

    DATA::Sheet sheet;
    DATA::View view;
    DATA::Widget widget;
};

inline bool writeBenchFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
