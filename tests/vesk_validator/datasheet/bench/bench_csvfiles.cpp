// Benchmark of the data sheet's files: loading a 100,000-row semicolon CSV (quoted cells, dates)
// into a data-sheet widget and saving it as a text file, beside reading and writing the same
// bytes with QFile and splitting them into lines, decoded and written as the sheet does it (the
// 8-bit code page, a synced atomic write).
// Prints "... = R (goal: at most 2)".
#include "atomicwriter.h"
#include "platformnames.h"
#include "sheetbench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextStream>

#include <cstdlib>
#include <functional>

namespace {

const int kCsvRows = 100000;

double csvBestMs(int rounds, const std::function<void()> &work)
{
    double best = 1e18;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// "Name";Datum;Betrag;Ort: quoted names, ISO dates, amounts, Latin-1 umlauts.
QByteArray csvBytes()
{
    static const char *const names[]
        = {"M\xfcller", "Zimmermann", "B\xe4r", "Keller", "Gr\xfcnig", "Oberholzer"};
    QRandomGenerator random(7);
    QByteArray bytes("Name;Datum;Betrag;Ort\r\n");
    bytes.reserve(kCsvRows * 48);
    for (int r = 0; r < kCsvRows; ++r) {
        bytes += '"';
        bytes += names[random.bounded(6)];
        bytes += ", ";
        bytes += names[random.bounded(6)];
        bytes += "\";";
        bytes += QByteArray::number(2000 + random.bounded(25)) + '-'
                 + QByteArray::number(10 + random.bounded(3)) + '-'
                 + QByteArray::number(10 + random.bounded(18));
        bytes += ';';
        bytes += QByteArray::number(random.bounded(100000) / 100.0, 'f', 2);
        bytes += ";Z\xfcrich\r\n";
    }
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString csvPath = dir.filePath(QStringLiteral("konto.csv"));
    const QString copyPath = dir.filePath(QStringLiteral("kopie.csv"));
    const QString savedPath = dir.filePath(QStringLiteral("gespeichert.txt"));
    const QByteArray bytes = csvBytes();
    if (!writeBenchFile(csvPath, bytes))
        return 1;

    BenchSheetWidget bench(app.font());
    DATA::Sheet &sheet = bench.sheet;
    DATA::View &view = bench.view;
    DATA::Widget &widget = bench.widget;

    // The sheet's save goes to disk through a synced atomic write (a temporary file, flushed to
    // the disk and renamed), so the floor writes its copy the same way. The two take turns, so
    // that a busy moment of the machine falls on both alike; the best round of each counts.
    double loadMs = 0;
    double sheetMs = 1e18;
    double plainMs = 1e18;
    qsizetype lines = 0;
    const auto sheetRound = [&] {
        QElapsedTimer load;
        load.start();
        widget.loadFromFile(csvPath, false);
        loadMs = load.nsecsElapsed() / 1e6;
        QString error;
        widget.writeTextFile(savedPath, sheet.titles(), true, &error, false);
    };
    const auto plainRound = [&] {
        QFile in(csvPath);
        if (!in.open(QIODevice::ReadOnly))
            return;
        const QByteArray read = in.readAll();
        // The file is in the 8-bit code page, which the sheet reads and writes it in too.
        QTextCodec *codec = Platform::ansiCodec();
        const QStringList split = codec->toUnicode(read).split(QStringLiteral("\r\n"));
        lines = split.size();
        if (!Platform::writeFileAtomically(copyPath, codec->fromUnicode(split.join(QStringLiteral("\r\n")))))
            qFatal("copy not written");
    };
    for (int round = 0; round < 5; ++round) {
        sheetMs = std::min(sheetMs, csvBestMs(1, sheetRound));
        plainMs = std::min(plainMs, csvBestMs(1, plainRound));
    }
    if (view.rowCount() < kCsvRows)
        return 1;

    out << "loading and saving " << kCsvRows << " CSV rows: data sheet "
        << QString::number(sheetMs, 'f', 1) << " ms (loading about "
        << QString::number(loadMs, 'f', 1) << " ms), QFile, split lines and synced write "
        << QString::number(plainMs, 'f', 1) << " ms (" << lines << " lines)\n";
    out << "CSV load and save / QFile = " << QString::number(sheetMs / plainMs, 'f', 2)
        << " (goal: at most 2)\n";
    out.flush();
    std::_Exit(0);
}
