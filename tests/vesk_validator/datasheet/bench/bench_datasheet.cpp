// Benchmark of the data sheet's store: sorting 100,000 text rows by one column and setting
// 100,000 x 10 cells, each beside a QStandardItemModel doing the same work (its sort by the
// column, setData on every item). Prints "... = R (goal: at most 2)" per part.
#include "sheet.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <QTextStream>

#include <functional>

namespace {

const int kRows = 100000;
const int kColumns = 10;

double benchBestMs(int rounds, const std::function<void()> &reset,
                   const std::function<void()> &work)
{
    double best = 1e18;
    for (int i = 0; i < rounds; ++i) {
        reset();
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// Street-like texts with numbers and umlauts: "Bahnhofstrasse 12", "Müller Weg 7b".
QList<QStringList> benchRows()
{
    static const char *const words[]
        = {"Bahnhofstrasse", "M\xc3\xbcller", "Zimmer", "Weg",   "Gasse",
           "Platz",          "Z\xc3\xbcrich", "Bern",   "Basel", "Ost"};
    QRandomGenerator random(42);
    QList<QStringList> rows;
    rows.reserve(kRows + 1);
    QStringList titles;
    for (int c = 0; c < kColumns; ++c)
        titles.append(QStringLiteral("Spalte %1").arg(c));
    rows.append(titles);
    for (int r = 0; r < kRows; ++r) {
        QStringList cells;
        for (int c = 0; c < kColumns; ++c) {
            cells.append(QString::fromUtf8(words[random.bounded(10)]) + QLatin1Char(' ')
                         + QString::fromUtf8(words[random.bounded(10)]) + QLatin1Char(' ')
                         + QString::number(random.bounded(1000)));
        }
        rows.append(cells);
    }
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    const QList<QStringList> rows = benchRows();

    // Sorting: the sheet builds column 0's sort index; the model sorts its rows by column 0.
    DATA::Sheet sheet;
    QStandardItemModel model;
    auto loadModel = [&] {
        model.clear();
        model.setColumnCount(kColumns);
        model.setRowCount(kRows);
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c)
                model.setItem(r, c, new QStandardItem(rows.at(r + 1).at(c)));
        }
    };
    const double sheetSort = benchBestMs(
        3, [&] { sheet.setRows(rows, -1, true); }, [&] { sheet.sortColumn(0, DATA::SortText); });
    const double modelSort = benchBestMs(3, loadModel, [&] { model.sort(0); });
    out << "sorting " << kRows << " text rows: sheet " << QString::number(sheetSort, 'f', 1)
        << " ms, QStandardItemModel " << QString::number(modelSort, 'f', 1) << " ms\n";
    out << "sorting / QStandardItemModel = " << QString::number(sheetSort / modelSort, 'f', 2)
        << " (goal: at most 2)\n";

    // Writing: every cell gets a new text, through the sheet's checked write and the model's
    // setData.
    QStringList texts;
    for (int i = 0; i < 1000; ++i)
        texts.append(QStringLiteral("Wert %1").arg(i));
    const double sheetSet = benchBestMs(
        3, [&] { sheet.setRows(rows, -1, true); },
        [&] {
            for (int r = 0; r < kRows; ++r) {
                for (int c = 0; c < kColumns; ++c)
                    sheet.setCellText(r, c, texts.at((r + c) % 1000), false);
            }
        });
    const double modelSet = benchBestMs(3, loadModel, [&] {
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c)
                model.setData(model.index(r, c), texts.at((r + c) % 1000));
        }
    });
    out << "setting " << kRows << " x " << kColumns << " cells: sheet "
        << QString::number(sheetSet, 'f', 1) << " ms, QStandardItemModel "
        << QString::number(modelSet, 'f', 1) << " ms\n";
    out << "setting cells / QStandardItemModel = " << QString::number(sheetSet / modelSet, 'f', 2)
        << " (goal: at most 2)\n";
    return 0;
}
