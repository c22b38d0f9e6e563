// Benchmark of one scroll step of the data-sheet widget over 100,000 rows x 10 columns beside a
// QTableView on a table model over the same rows, both 800 x 600 on the offscreen platform with
// columns 160 pixels wide. A
// step is a scroll bar value one row further, including the repaint it causes. Prints
// "... = R (goal: at most 2)".
#include "sheet.h"
#include "sheetscrollbar.h"
#include "view.h"
#include "widget.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace {

const int kScrollRows = 100000;
const int kScrollColumns = 10;
const int kSteps = 200;
const int kStartRow = 50000;
// Wide enough for the texts on one line in both.
const int kColumnWidth = 160;

QList<QStringList> scrollRows()
{
    QList<QStringList> rows;
    rows.reserve(kScrollRows + 1);
    QStringList titles;
    for (int c = 0; c < kScrollColumns; ++c)
        titles.append(QStringLiteral("Spalte %1").arg(c));
    rows.append(titles);
    for (int r = 0; r < kScrollRows; ++r) {
        QStringList cells;
        for (int c = 0; c < kScrollColumns; ++c)
            cells.append(QStringLiteral("Zeile %1 Zürich %2").arg(r).arg(c));
        rows.append(cells);
    }
    return rows;
}

// The rows behind the table view, without copying them.
class ScrollRowsModel : public QAbstractTableModel
{
public:
    explicit ScrollRowsModel(const QList<QStringList> &rows) : data_(rows) {}
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : data_.size() - 1;
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : kScrollColumns;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        return data_.at(index.row() + 1).at(index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role == Qt::DisplayRole && orientation == Qt::Horizontal)
            return data_.first().at(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    const QList<QStringList> &data_;
};

// Median milliseconds of one step: the bar one value further, then pending paints done.
double medianStepMs(QScrollBar *bar)
{
    QList<double> times;
    bar->setValue(kStartRow);
    QApplication::processEvents();
    for (int i = 1; i <= kSteps; ++i) {
        QElapsedTimer t;
        t.start();
        bar->setValue(kStartRow + i);
        QApplication::processEvents();
        times.append(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QList<QStringList> rows = scrollRows();

    DATA::Sheet sheet;
    sheet.setRows(rows, -1, true);
    DATA::View view;
    view.setSheet(&sheet);
    view.setTitles(sheet.titles());
    view.columnWidths = QVector<int>(kScrollColumns, kColumnWidth).toList();
    DATA::Widget widget;
    widget.setAttribute(Qt::WA_DeleteOnClose, false);
    widget.setView(&view, QApplication::font());
    widget.resize(800, 600);
    widget.show();
    QApplication::processEvents();
    const double sheetMs = medianStepMs(widget.verticalBars().first());

    ScrollRowsModel model(rows);
    QTableView table;
    table.setModel(&model);
    table.horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    table.resize(800, 600);
    table.show();
    QApplication::processEvents();
    const double tableMs = medianStepMs(table.verticalScrollBar());

    const double ratio = sheetMs / qMax(tableMs, 1e-6);
    out << QStringLiteral("Scroll step, 100,000 rows: data sheet %1 ms, QTableView %2 ms")
               .arg(sheetMs, 0, 'f', 3)
               .arg(tableMs, 0, 'f', 3)
        << '\n';
    out << QStringLiteral("data sheet / QTableView = %1 (goal: at most 2)").arg(ratio, 0, 'f', 2)
        << '\n';
    return 0;
}
