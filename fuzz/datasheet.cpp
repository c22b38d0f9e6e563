// The data sheet's files: a text file decoded by its byte-order mark (or as the 8-bit page or
// UTF-8) and a semicolon CSV text split into the sheet's lines and cells. A cell never breaks its
// line or column in the sheet text, and a text read as valid is the text the plain reading gives
// and the whole file: saved in the encoding it was read in, it is the file again.
#include "fuzztarget.h"

#include "csvsheet.h"
#include "textimport.h"
// The transfer program has a textfile.h of its own on the include path.
#include "../vesk_validator/datasheet/textfile.h"

namespace {
namespace datasheet {

bool isEmptyLine(const QStringList &cells)
{
    return cells.size() == 1 && cells.first().isEmpty();
}

void checkSheet(const QString &text)
{
    const DATA::CsvSheet all = DATA::readCsvSheet(text, true);
    for (const QStringList &cells : all.lines) {
        Fuzz::check(!cells.isEmpty(), "a line has a cell");
        for (const QString &cell : cells)
            Fuzz::check(!cell.contains(QLatin1Char('\n')) && !cell.contains(QLatin1Char('\t'))
                            && !cell.contains(QLatin1Char('\r')),
                        "a cell holds no line or column break");
    }
    Fuzz::check(DATA::csvSheetText(all).count(QLatin1Char('\n')) == all.lines.size(),
                "the sheet text has the title line and every line");

    // Empty lines are left out; in a sheet of one column only those before the first and after
    // the last row, since an empty line between its rows is a row with one empty cell.
    int widest = 0;
    for (const QStringList &cells : all.lines)
        widest = qMax(widest, int(cells.size()));
    QList<QStringList> nonEmpty;
    if (widest > 1) {
        for (const QStringList &cells : all.lines) {
            if (!isEmptyLine(cells))
                nonEmpty << cells;
        }
    } else {
        nonEmpty = all.lines;
        while (!nonEmpty.isEmpty() && isEmptyLine(nonEmpty.last()))
            nonEmpty.removeLast();
        while (!nonEmpty.isEmpty() && isEmptyLine(nonEmpty.first()))
            nonEmpty.removeFirst();
    }
    DATA::CsvSheet flat = DATA::readCsvSheet(text, false);
    Fuzz::check(flat.lines == nonEmpty, "leaving out empty lines leaves out only those");
    QStringList titles;
    QList<QStringList> rows;
    if (DATA::takeCsvTable(flat, &titles, &rows)) {
        for (const QStringList &row : rows)
            Fuzz::check(widest <= 1 || !isEmptyLine(row), "a flat sheet has no empty row");
    }
}

void run(const QByteArray &data)
{
    const QString path = Fuzz::writeScratchFile(QStringLiteral("sheet.csv"), data);
    const bool marked = data.startsWith("\xEF\xBB\xBF") || data.startsWith("\xFF\xFE")
                        || data.startsWith("\xFE\xFF")
                        || data.startsWith(QByteArray("\x00\x00\xFE\xFF", 4));
    for (bool forceUtf8 : {false, true}) {
        QString text;
        QString error;
        TextCoding::Encoding encoding;
        if (DATA::readTextFile(path, forceUtf8, &text, &error, &encoding)) {
            Fuzz::check(error.isEmpty(), "a text read as valid has no error");
            Fuzz::check(DATA::readTextFile(path, forceUtf8) == text,
                        "both readings give the same text");
            // A text read as valid is the whole file: saved in the encoding it was read in, it
            // gives the file's bytes again.
            Fuzz::check(TextCoding::encode(text, encoding) == data,
                        "a text saved in the encoding it was read in is the file");
            // Without a mark: UTF-8 when the bytes beyond ASCII are valid UTF-8, else the 8-bit
            // page, one character per byte.
            if (!forceUtf8 && !marked) {
                Fuzz::check(encoding.isUtf8() == TextImport::isUtf8BeyondAscii(data),
                            "an unmarked file is UTF-8 exactly when its bytes are");
                if (encoding.isAnsi())
                    Fuzz::check(text.size() == data.size(),
                                "every byte of the 8-bit page is one character");
            }
        } else {
            Fuzz::check(!error.isEmpty(), "a text refused says why");
        }
    }
    checkSheet(DATA::readTextFile(path, false));
    checkSheet(QString::fromUtf8(data));
}

QList<QByteArray> seeds()
{
    return {
        QByteArray("Name;Vorname;Datum\r\nM\xfcller;Anna;2026-03-01\r\n\"a;b\";\"say \"\"hi\"\"\";x\r\n"
                   "\r\n;;\r\n"),
        QByteArray("\xEF\xBB\xBF" "a;b\tc\n\"offen;d\n"),
        QByteArray("\xFF\xFE" "a\x00;\x00" "b\x00\n\x00", 10),
        QByteArray("nur\rCR\rZeilen"),
    };
}

} // namespace datasheet
} // namespace

VESK_FUZZ_TARGET(datasheet, datasheet::run, datasheet::seeds)
