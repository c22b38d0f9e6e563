// Benchmark of the data sheet's work that must grow with its input, not faster: pasting 50,000
// lines into a sheet of 50,000 rows and into a tree of 50,000 rows, and loading a CSV file
// 200,000 columns wide and fitting its columns. Each beside a linear floor on the same data:
// splitting the pasted text into rows of cells, and reading, splitting and measuring every cell
// of the wide file. A paste that inserts line by line, or a column count taken anew for every
// cell, shows as a ratio in the hundreds.
// Prints "... = R (goal: at most G)".
#include "benchmeasures.h"
#include "sheetbench.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdlib>

namespace {

const int kPasteRows = 50000;
const int kWideColumns = 200000;

QList<QStringList> growthRows(int count)
{
    QList<QStringList> rows{{"Name", "Datum", "Betrag", "Ort"}};
    for (int r = 0; r < count; ++r)
        rows.append({QStringLiteral("Name %1").arg(r), QStringLiteral("01.02.2026"),
                     QString::number(r % 1000) + QStringLiteral(".05"), QStringLiteral("Bern")});
    return rows;
}

QString growthPasteText(int count)
{
    QString text;
    for (int r = 0; r < count; ++r)
        text += QStringLiteral("Kopie %1\t02.03.2026\t%2.10\tThun\n").arg(r).arg(r % 700);
    return text;
}

// Lines as wide as the tree of growthTreeText: a name and an amount.
QString growthTreePasteText(int count)
{
    QString text;
    for (int r = 0; r < count; ++r)
        text += QStringLiteral("Kopie %1\t%2.10\n").arg(r).arg(r % 700);
    return text;
}

// The text of a tree of `count` rows under a title line: parents with two children, the first
// of which has a child of its own.
QString growthTreeText(int count)
{
    QString text = QStringLiteral("Name\tBetrag\n");
    for (int r = 0; r < count; ++r) {
        const int level = r % 4 == 0 ? 0 : r % 4 == 2 ? 2 : 1;
        text += QString(level, QLatin1Char('\t'))
                + QStringLiteral("Knoten %1\t%2.05\n").arg(r).arg(r % 1000);
    }
    return text;
}

// Title line and two rows, kWideColumns cells each.
QByteArray growthWideCsv()
{
    QByteArray bytes;
    for (int line = 0; line < 3; ++line) {
        for (int c = 0; c < kWideColumns; ++c) {
            if (c > 0)
                bytes += ';';
            bytes += line == 0 ? "S" : "v";
            bytes += QByteArray::number(c % 997);
        }
        bytes += "\r\n";
    }
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);

    // --- Paste -----------------------------------------------------------------------------
    const QList<QStringList> rows = growthRows(kPasteRows);
    const QString pasted = growthPasteText(kPasteRows);
    DATA::Sheet sheet;
    DATA::View view;
    view.setSheet(&sheet);
    int pastedRows = 0;
    const double pasteMs = TestSupport::bestMs(
        3, [&] { pastedRows = view.insertRowsFromText(kPasteRows / 2, pasted); },
        [&] {
            sheet.setRows(rows, -1, true);
            view.setSheet(&sheet);
        });
    if (pastedRows != kPasteRows || sheet.rowCount() != 2 * kPasteRows)
        return 1;
    qsizetype splitCells = 0;
    const double splitMs = TestSupport::bestMs(3, [&] {
        QList<QStringList> split;
        for (const QString &line : pasted.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            split.append(line.split(QLatin1Char('\t')));
        splitCells = split.size();
    });
    out << "pasting " << kPasteRows << " lines into " << kPasteRows << " rows: data sheet "
        << QString::number(pasteMs, 'f', 1) << " ms, splitting the text into rows of cells "
        << QString::number(splitMs, 'f', 1) << " ms (" << splitCells << " rows)\n";
    out << "paste of 50,000 lines / split = " << QString::number(pasteMs / splitMs, 'f', 2)
        << " (goal: at most 5)\n";

    // --- Paste into a tree -------------------------------------------------------------------
    // Into a parent in the middle, so that the first lines go behind subtrees and the rest
    // follow a row without children.
    const QString treeText = growthTreeText(kPasteRows);
    const QString treePaste = growthTreePasteText(kPasteRows);
    DATA::Sheet tree;
    DATA::View treeView;
    int treePasted = 0;
    const double treeMs = TestSupport::bestMs(
        3, [&] { treePasted = treeView.insertRowsFromText(kPasteRows / 2, treePaste); },
        [&] {
            QString text = treeText;
            tree.setText(text, true, app.font(), 16);
            treeView.setSheet(&tree);
            treeView.setLevelIndent(16);
        });
    if (treePasted != kPasteRows || tree.rowCount() != 2 * kPasteRows)
        return 1;
    const double treeSplitMs = TestSupport::bestMs(3, [&] {
        QList<QStringList> split;
        for (const QString &line : treePaste.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            split.append(line.split(QLatin1Char('\t')));
        splitCells = split.size();
    });
    out << "pasting " << kPasteRows << " lines into a tree of " << kPasteRows
        << " rows: data sheet " << QString::number(treeMs, 'f', 1)
        << " ms, splitting the text into rows of cells " << QString::number(treeSplitMs, 'f', 1)
        << " ms\n";
    out << "paste of 50,000 lines into a tree / split = "
        << QString::number(treeMs / treeSplitMs, 'f', 2) << " (goal: at most 5)\n";

    // --- Wide CSV --------------------------------------------------------------------------
    QTemporaryDir dir;
    const QString widePath = dir.filePath(QStringLiteral("breit.csv"));
    const QByteArray wide = growthWideCsv();
    if (!writeBenchFile(widePath, wide))
        return 1;
    BenchSheetWidget bench(app.font());
    DATA::Sheet &wideSheet = bench.sheet;
    DATA::Widget &widget = bench.widget;
    const double wideMs = TestSupport::bestMs(3, [&] {
        widget.loadFromFile(widePath, false);
        widget.optimizeAllColWidths();
    });
    if (wideSheet.columnCount() != kWideColumns)
        return 1;
    const QFontMetrics metrics(app.font());
    qint64 measured = 0;
    const double floorMs = TestSupport::bestMs(3, [&] {
        QFile in(widePath);
        if (!in.open(QIODevice::ReadOnly))
            return;
        const QString text = QString::fromLatin1(in.readAll());
        measured = 0;
        for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            for (const QString &cell : line.split(QLatin1Char(';')))
                measured += metrics.horizontalAdvance(cell);
        }
    });
    out << "loading and fitting a CSV of " << kWideColumns << " columns: data sheet "
        << QString::number(wideMs, 'f', 1) << " ms, reading, splitting and measuring its cells "
        << QString::number(floorMs, 'f', 1) << " ms\n";
    out << "wide CSV load and fit / split and measure = "
        << QString::number(wideMs / floorMs, 'f', 2) << " (goal: at most 8)\n";
    out.flush();
    std::_Exit(0);
}
