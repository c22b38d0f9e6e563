// Sorts 10,000 rows by a text column and paints a view of them, with P5::TableView and with a
// QTableView over a QStandardItemModel holding the same texts; prints the times and their ratios.
#include "tabledata.h"
#include "tablemodel.h"
#include "tableview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextStream>

namespace {

// Sorting is repeated kRuns times and the shortest time counts, since other load can only make a
// run slower. Painting is short, so kPaints passes are timed together and averaged.
const int kRows = 10000;
const int kRuns = 5;
const int kPaints = 20;

// The generator starts from a fixed seed and its unsigned arithmetic wraps at 32 bits, so every
// start of the program sorts the same rows. Names with umlauts and in small letters are mixed in.
// Days go no higher than 28, which is valid in every month.
QList<QStringList> makeRows()
{
    const QStringList names = {"Müller", "Meier", "Öztürk", "keller", "Weber", "Schmid", "Huber",
                               "Frei", "Graf", "Brunner", "Ärni", "Suter"};
    QList<QStringList> rows;
    quint32 seed = 4711;
    for (int i = 0; i < kRows; ++i) {
        seed = seed * 1103515245u + 12345u;
        rows.append({names.at(int(seed >> 16) % names.size()) + QString::number((seed >> 4) % 9973),
                     QStringLiteral("Vorname %1").arg(i % 313),
                     QStringLiteral("%1.%2.%3").arg(1 + i % 28).arg(1 + i % 12).arg(1930 + i % 80),
                     QString::number((seed >> 8) % 500000 / 100.0, 'f', 2),
                     QStringLiteral("Bahnhofstrasse %1, Ort %2").arg(i % 200).arg(i % 500)});
    }
    return rows;
}

// Nanoseconds keep the fractions that the whole milliseconds of elapsed() would lose.
double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    // The platform is read when the application object is created, so the variable has to be set
    // before. A value given by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QList<QStringList> rows = makeRows();
    const QStringList titles = {"Name", "Vorname", "Geburtsdatum", "Saldo", "Adresse"};
    const QSize size(1000, 700);
    QElapsedTimer timer;

    // P5::TableView over P5::TableData.
    P5::TableData data;
    data.setRows(rows);
    P5::TableView view;
    view.setTableData(&data, false);
    view.adjustColumnWidths(titles, false);
    view.tableModel()->setColumnSortType(0, 2);
    view.tableModel()->setColumnSortType(1, 2);
    view.resize(size);
    view.show();
    app.processEvents();

    // The start value is far above any real time, so the first run replaces it.
    double ownSort = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        QList<QStringList> copy = rows;
        // QList shares its data between copies. Detaching here moves the copying of the outer list
        // out of the timed part.
        copy.detach();
        data.setRows(copy); // new rows: the index is built again
        // Sorting by another column first puts the rows out of name order, so the timed sort does
        // not begin with sorted rows. The standard model gets the same treatment.
        view.tableModel()->sortByColumn(1, 1);
        timer.restart();
        view.tableModel()->sortByColumn(0, 1);
        ownSort = qMin(ownSort, ms(timer));
    }

    // QTableView over QStandardItemModel.
    QStandardItemModel model(kRows, titles.size());
    model.setHorizontalHeaderLabels(titles);
    // The model takes ownership of the items and deletes them.
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < titles.size(); ++c)
            model.setItem(r, c, new QStandardItem(rows.at(r).at(c)));
    QTableView table;
    table.setModel(&model);
    table.resize(size);
    table.show();
    app.processEvents();

    double qtSort = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        model.sort(1, Qt::AscendingOrder);
        timer.restart();
        model.sort(0, Qt::AscendingOrder);
        qtSort = qMin(qtSort, ms(timer));
    }

    // Painting: the whole widget rendered into an image of the same size, many times.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // The first rendering is not timed, so work done only once, such as filling caches, does not
    // count. Both widgets draw into the same image, which has their size.
    auto paintTime = [&](QWidget &w) {
        w.render(&image); // warm up
        timer.restart();
        for (int i = 0; i < kPaints; ++i)
            w.render(&image);
        return ms(timer) / kPaints;
    };
    const double ownPaint = paintTime(view);
    const double qtPaint = paintTime(table);

    // A field width stays set in the stream until it is changed, so it goes back to 0 before the
    // line end, which would otherwise be padded to ten characters.
    auto line = [&out](const QString &what, double value) {
        out << qSetFieldWidth(52) << Qt::left << what << qSetFieldWidth(10) << Qt::right
            << QString::number(value, 'f', 2) << qSetFieldWidth(0) << "\n";
    };
    out << "\ntable of " << kRows << " rows, " << titles.size() << " columns\n";
    out << qSetFieldWidth(52) << Qt::left << "operation" << qSetFieldWidth(10) << Qt::right << "ms"
        << qSetFieldWidth(0) << "\n";
    line(QStringLiteral("P5::TableView sort by text"), ownSort);
    line(QStringLiteral("QTableView/QStandardItemModel sort by text"), qtSort);
    line(QStringLiteral("P5::TableView paint (1000 x 700)"), ownPaint);
    line(QStringLiteral("QTableView paint (1000 x 700)"), qtPaint);
    // A sort of 30 ms against 20 ms gives 1.50. The goal is only printed: the exit code stays 0
    // whatever the ratio is.
    out << "\nsort: TableView / QTableView = " << QString::number(ownSort / qtSort, 'f', 2)
        << " (goal: at most 2)\n";
    out << "paint: TableView / QTableView = " << QString::number(ownPaint / qtPaint, 'f', 2)
        << " (goal: at most 2)\n";
    out.flush();
    return 0;
}
