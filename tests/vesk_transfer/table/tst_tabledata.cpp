// P5::TableData and P5::TableModel: table text in and out, amounts, HTML, clipboard, row buffer,
// row operations and the row mapping of the model.
#include "tabledata.h"
#include "tablemodel.h"
#include "tabletext.h"
#include "testregistry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using P5::TableData;
using P5::TableModel;

namespace {

// Checks a table of text cells on its way in and out: parsing, amount formatting, text files,
// HTML, clipboard, the row buffer, and the model placed on top. Most tests build a small table
// with this helper, change it and compare rows or whole texts. The row buffer and the clipboard
// are shared between tables, so they are cleared before each test. The column count follows the
// first row, which decides how other rows are padded and whether a buffered row fits.
std::unique_ptr<TableData> data(const QString &text, bool keepEmpty = false, const QList<int> &amounts = {})
{
    return std::unique_ptr<TableData>(TableData::fromText(text, keepEmpty, amounts));
}

// Joins one column with commas, so that a row order can be compared as one short string such as
// "a,c,a".
QString column(TableData &d, int col)
{
    QStringList out;
    for (int r = 0; r < d.rowCount(); ++r)
        out << d.value(r, col);
    return out.join(QLatin1Char(','));
}

} // namespace

class TestTableData : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and data row. Without it, a row or text left
    // by an earlier test could be pasted in a later one.
    void init()
    {
        TableData::clearRowBuffer();
        QGuiApplication::clipboard()->clear();
    }

    void readingText()
    {
        // The text mixes CR LF and LF CR; neither pair leaves an extra row.
        const auto d = data(QStringLiteral("a\tb\r\nc\n\rd\te\tf"));
        QCOMPARE(d->rowCount(), 3);
        QCOMPARE(d->columnCount(), 2);
        QCOMPARE(d->row(1), QStringList({"c", ""}));       // padded to the first line's count
        QCOMPARE(d->row(2), QStringList({"d", "e", "f"})); // a longer row keeps its cells
        QCOMPARE(d->value(2, 2), QString());                // beyond the column count
        QCOMPARE(d->value(-1, 0), QString());

        // With keepEmpty set, the blank line becomes a row filled up to two cells. The same text
        // without it gives two rows.
        const auto kept = data(QStringLiteral("a\tb\n\nc\td"), true);
        QCOMPARE(kept->rowCount(), 3);
        QCOMPARE(kept->row(1), QStringList({"", ""}));
        QCOMPARE(data(QStringLiteral("a\tb\n\nc\td"))->rowCount(), 2);
        QCOMPARE(data(QString())->rowCount(), 0);
    }

    void amountForm_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("amount");
        QTest::newRow("whole") << "12" << "12.00";
        // The apostrophe is dropped, the comma becomes a point and the single decimal is filled
        // up: 1'234,5 becomes 1234.50.
        QTest::newRow("thousands and comma") << "1'234,5" << "1234.50";
        QTest::newRow("bare point") << "12." << "12.00";
        QTest::newRow("zero") << "0" << "0.00";
        QTest::newRow("minus zero") << "-0" << "-0.00";
        QTest::newRow("negative whole") << "-5" << "-5";
        QTest::newRow("negative one decimal") << "-5.5" << "-5.50";
        QTest::newRow("three decimals") << "12.345" << "12.345";
        QTest::newRow("word") << "Betrag" << "Betrag";
        QTest::newRow("blanks around") << " 7 " << "7.00";
        // An amount that already has a point and two decimals is returned untouched, blanks
        // included. " 7 " has to be rewritten and loses its blanks on the way.
        QTest::newRow("complete keeps blanks") << " 7.50 " << " 7.50 ";
        QTest::newRow("complete with comma") << "7,50" << "7.50";
        QTest::newRow("blank") << "  " << "  ";
    }

    void amountForm()
    {
        QFETCH(QString, cell);
        QFETCH(QString, amount);
        QCOMPARE(P5::TableText::amountForm(cell), amount);
        // Reading with column 1 listed as an amount column must give the same text as calling the
        // function directly.
        const auto d = data(QStringLiteral("x\t") + cell, false, {1});
        QCOMPARE(d->value(0, 1), amount);
        QCOMPARE(d->value(0, 0), QStringLiteral("x"));
    }

    void writingText()
    {
        const auto d = data(QStringLiteral("A\tB\n 1 \t2\n \t \n3\t4\n\t"), true);
        // The given header equals the first row, so it is written once. Cells are trimmed and
        // blank rows left out, yet the line end after "3\t4" stays although the blank row behind
        // it is dropped.
        QCOMPARE(d->toText({"A", "B"}, false), QStringLiteral("A\tB\r\n1\t2\r\n3\t4\r\n"));
        // With blank rows kept, line ends stand only between rows, so the text ends with the tab
        // of the last row.
        QCOMPARE(d->toText({}, true), QStringLiteral("A\tB\r\n1\t2\r\n\t\r\n3\t4\r\n\t"));
        // Here the header differs from the first row and is put before it, trimmed and cut from
        // three titles to the table's two columns.
        QCOMPARE(d->toText({" X ", "Y", "Z"}, false),
                 QStringLiteral("X\tY\r\nA\tB\r\n1\t2\r\n3\t4\r\n"));
        // A table without rows writes nothing, not even the header it is given.
        QCOMPARE(TableData().toText({"A"}, true), QString());
    }

    // The text files are in the 8-bit code page Windows-1252: €, ‰ and umlauts are written as
    // their bytes and a file read in is written back byte for byte. A character the page lacks
    // is not written as "?": the file becomes UTF-8 with a byte-order mark, and a notice says so.
    void textFileIsWindows1252()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.txt"));
        const auto d = data(QStringLiteral("Müller\tGröße\nß\t0.50 €\n5‰\t„x“"));
        QString error;
        QString notice;
        TextCoding::Encoding encoding;
        QVERIFY(P5::TableText::writeFile(path, d->toText({}, false), &encoding, &error, &notice));
        QVERIFY(notice.isEmpty());
        QVERIFY(encoding.isAnsi());
        // The bytes 80, 89, 84 and 93 stand for €, ‰, „ and “, which Latin-1 lacks, so they tell
        // the two code pages apart. The literal is split so that "e" is not read as part of the
        // hex escape.
        const QByteArray bytes("M\xfcller\tGr\xf6\xdf"
                               "e\r\n\xdf\t0.50 \x80\r\n5\x89\t\x84x\x93");
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes);
        // Closed here because the same path is written again below and this object reopens it.
        f.close();

        const std::unique_ptr<TableData> back(TableData::fromFile(path, false));
        QCOMPARE(back->value(0, 0), QStringLiteral("Müller"));
        QCOMPARE(back->value(1, 1), QStringLiteral("0.50 €"));
        QCOMPARE(back->value(2, 0), QStringLiteral("5‰"));
        const P5::TableText::TextFile read = P5::TableText::readFile(path);
        QVERIFY(read.ok);
        encoding = read.encoding;
        const QString again = dir.filePath(QStringLiteral("again.txt"));
        // The encoding found on reading is handed back to the writer, which is how the file keeps
        // its code page. The notice argument may be left out.
        QVERIFY(P5::TableText::writeFile(again, back->toText({}, false), &encoding, &error));
        QFile g(again);
        QVERIFY(g.open(QIODevice::ReadOnly));
        QCOMPARE(g.readAll(), bytes);

        const auto greek = data(QStringLiteral("a\tb\nc\tΩmega"));
        QVERIFY(
            P5::TableText::writeFile(path, greek->toText({}, false), &encoding, &error, &notice));
        // The notice names the character and its line counted from 1: Ω stands in the second row,
        // hence "Zeile 2".
        QVERIFY2(notice.contains(QStringLiteral("„Ω“"))
                     && notice.contains(QStringLiteral("Zeile 2"))
                     && notice.contains(QStringLiteral("UTF-8")),
                 qPrintable(notice));
        // The encoding went in as the ANSI one and was changed by the call, so the caller learns
        // how the file was really written.
        QVERIFY(encoding == TextCoding::Encoding::utf8(true));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("\xEF\xBB\xBF") + greek->toText({}, false).toUtf8());
        // Reading removes the byte-order mark again, otherwise the first cell would start with it.
        QCOMPARE(P5::TableText::readTextFile(path), greek->toText({}, false));

        QVERIFY(!P5::TableText::writeFile(dir.filePath(QStringLiteral("no/such/dir/t.txt")),
                                          QStringLiteral("x"), &encoding, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(std::unique_ptr<TableData>(TableData::fromFile(dir.filePath(QStringLiteral("none")), false))->rowCount(), 0);
    }

    void html()
    {
        const auto d = data(QStringLiteral("Name\tBetrag\n<b>A&B</b>\t 5 \n\t"));
        // As in the text output, a first row equal to the header is not repeated, cells are
        // trimmed and the blank last row is dropped.
        QCOMPARE(d->toHtml({"Name", "Betrag"}, false),
                 QStringLiteral("<table><tr><td>Name</td><td>Betrag</td></tr><tr>"
                                "<td>&lt;b&gt;A&amp;B&lt;/b&gt;</td><td>5</td></tr></table>"));
        // Without rows the empty header row remains, whereas the text output is empty.
        QCOMPARE(TableData().toHtml({}, false), QStringLiteral("<table><tr></tr></table>"));
    }

    void clipboard()
    {
        QClipboard *cb = QGuiApplication::clipboard();
        const auto d = data(QStringLiteral("a\tb\tc\nd\te\tf"));
        d->copyRowToClipboard(1);
        QCOMPARE(cb->text(), QStringLiteral("d\te\tf"));
        d->copyCellToClipboard(0, 2);
        QCOMPARE(cb->text(), QStringLiteral("c"));
        d->copyCellToClipboard(0, 3); // no such cell: clipboard unchanged
        QCOMPARE(cb->text(), QStringLiteral("c"));

        cb->setText(QStringLiteral("x\ty\r\nz"));
        // The whole clipboard text goes into one cell; tabs and line ends do not spread it over
        // neighbours.
        d->pasteCell(0, 0);
        QCOMPARE(d->value(0, 0), QStringLiteral("x\ty\r\nz"));
        d->pasteCellPlain(0, 1);
        QCOMPARE(d->value(0, 1), QStringLiteral("xyz"));
        cb->setText(QStringLiteral("\r\n"));
        // Only a line end is on the clipboard, so the plain text is empty and replaces the old
        // "e". An empty clipboard, as below, leaves the cell alone.
        d->pasteCellPlain(1, 1);
        QCOMPARE(d->value(1, 1), QString());
        cb->clear();
        d->pasteCell(1, 0);
        QCOMPARE(d->value(1, 0), QStringLiteral("d"));
    }

    void rowBuffer()
    {
        const auto d = data(QStringLiteral("a\tb\nc\td"));
        const auto other = data(QStringLiteral("1\t2\t3"));
        d->copyRowToBuffer(0);
        QCOMPARE(TableData::rowBuffer(), QStringList({"a", "b"}));
        other->insertBufferRow(0); // three columns: the two-cell buffer does not fit
        QCOMPARE(other->rowCount(), 1);
        d->insertBufferRowAfter(1);
        QCOMPARE(column(*d, 0), QStringLiteral("a,c,a"));
        // Cutting also fills the buffer, replacing the row copied before.
        d->cutRow(1);
        QCOMPARE(column(*d, 0), QStringLiteral("a,a"));
        QCOMPARE(TableData::rowBuffer(), QStringList({"c", "d"}));
        // The buffered row has the right two cells, so it is the index alone that is refused: 3
        // lies beyond the row count of 2.
        d->insertBufferRow(3); // past the end
        QCOMPARE(d->rowCount(), 2);

        QGuiApplication::clipboard()->setText(QStringLiteral("p\tq\r\n"));
        TableData::bufferFromClipboard();
        // The clipboard is split at tabs only, so the line end stays in the last cell.
        QCOMPARE(TableData::rowBuffer(), QStringList({"p", "q\r\n"}));
    }

    // A row longer than the first one is moved, copied, cut and pasted with all its cells.
    void longRowsKeepTheirCells()
    {
        const auto d = data(QStringLiteral("Nr\tName\n1\tMeier\tCHF 120.50\tbezahlt\n2\tHuber"));
        const QStringList meier{"1", "Meier", "CHF 120.50", "bezahlt"};
        d->cutRow(1);
        QCOMPARE(TableData::rowBuffer(), meier);
        // The first row sets two columns, yet the four cells of the buffered row go in uncut.
        d->insertBufferRowAfter(1);
        QCOMPARE(d->row(2), meier);
        d->moveRow(2, 0);
        QCOMPARE(d->row(0), meier);
        d->copyRowToBuffer(0);
        // An index equal to the row count, here 3, appends the row.
        d->insertBufferRow(3);
        QCOMPARE(d->row(3), meier);
        QCOMPARE(d->rowCount(), 4);
    }

    // A first row shorter than the rows below, once cut, no longer sets the column count; it is
    // pasted back as it was, and further down filled up to the columns.
    void shortFirstRowCutComesBack()
    {
        const auto d = data(QStringLiteral("Nr\tName\n1\tMeier\tCHF 120.50\tbezahlt\n2\tHuber\tCHF 80.00\toffen"));
        const QStringList before = d->row(0);
        d->cutRow(0);
        // Without the two-cell first row, the count comes from the next row and rises from 2 to 4.
        QCOMPARE(d->columnCount(), 4);
        d->insertBufferRow(0);
        QCOMPARE(d->rowCount(), 3);
        QCOMPARE(d->row(0), before);
        QCOMPARE(d->row(1), (QStringList{"1", "Meier", "CHF 120.50", "bezahlt"}));
        d->cutRow(0);
        // Below the first row the same two cells are padded to the four columns; at the top they
        // came back unpadded.
        d->insertBufferRowAfter(1);
        QCOMPARE(d->row(2), (QStringList{"Nr", "Name", "", ""}));
        QCOMPARE(d->value(2, 3), QString());
        // A short row of another table still does not fit.
        const auto other = data(QStringLiteral("1\t2\t3"));
        // This replaces the cut row in the buffer with three cells from another table, which do
        // not get the exception made for the cut row.
        other->copyRowToBuffer(0);
        d->insertBufferRow(0);
        QCOMPARE(d->rowCount(), 3);
    }

    void moveRow_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("order");
        // The row lands before the row that had the target index at the start: A goes before C,
        // giving B,A,C. This is why 0 to 1 changes nothing.
        QTest::newRow("0 to 2") << 0 << 2 << "B,A,C";
        QTest::newRow("2 to 0") << 2 << 0 << "C,A,B";
        QTest::newRow("0 to 1") << 0 << 1 << "A,B,C";
        QTest::newRow("1 to 0") << 1 << 0 << "B,A,C";
        // There is no row 3 in a table of three, so nothing moves.
        QTest::newRow("out of range") << 0 << 3 << "A,B,C";
    }

    void moveRow()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, order);
        const auto d = data(QStringLiteral("A\nB\nC"));
        d->moveRow(from, to);
        QCOMPARE(column(*d, 0), order);
    }

    void rowOperations()
    {
        const auto d = data(QStringLiteral("a\tb\nc\td\ne\tf"));
        d->insertEmptyRow(3);
        QCOMPARE(d->rowCount(), 4);
        QCOMPARE(d->row(3), QStringList({"", ""}));
        // With 4 rows, index 4 would still append, but 5 leaves a gap and is ignored.
        d->insertEmptyRow(5);
        QCOMPARE(d->rowCount(), 4);
        d->appendRow({});
        QCOMPARE(d->rowCount(), 4);
        d->appendValues({"x"});
        // The single value extends the first row, and the rows that got no value are gone: 4 rows
        // become 1.
        QCOMPARE(d->rowCount(), 1);
        QCOMPARE(d->row(0), QStringList({"a", "b", "x"}));
        QCOMPARE(d->recordMark(), 1);

        TableData empty;
        empty.appendEmptyRow(0);
        QCOMPARE(empty.rowCount(), 0);
        empty.appendEmptyRow(3);
        QCOMPARE(empty.row(0), QStringList({"", "", ""}));

        TableData values;
        // Holds each UTF-8 byte as one character, so the ü takes up two. Naming UTF-8 joins them
        // again, while naming latin1 below keeps the text as it is.
        const QString utf8AsLatin1 = QString::fromLatin1(QStringLiteral("Zürich").toUtf8());
        values.setRowsFromValues({{utf8AsLatin1, 12}}, QStringLiteral("UTF-8"));
        QCOMPARE(values.row(0), QStringList({"Zürich", "12"}));
        values.appendValueRow({utf8AsLatin1}, QStringLiteral("latin1"));
        QCOMPARE(values.value(1, 0), utf8AsLatin1);
    }

    void modelHeaderAndHiding()
    {
        const auto d = data(QStringLiteral("Kopf1\tKopf2\na\tb"));
        TableModel m;
        QCOMPARE(m.value(0, 0), QString());
        // The model takes its header from the first row. The table stays owned by the test, which
        // passes a plain pointer.
        m.setData(d.get());
        QCOMPARE(m.headerTexts(), QStringList({"Kopf1", "Kopf2"}));
        m.setHeaderTexts({"X"});
        QCOMPARE(m.headerTexts(), QStringList({"X"}));
        m.hideRow(7);
        m.hideRow(2);
        m.hideRow(5);
        m.hideRow(5);
        // Hidden rows are kept sorted and without duplicates, and they are not checked against the
        // two rows that exist.
        QCOMPARE(m.hiddenRows(), QList<int>({2, 5, 7}));
        // The count is simply rows minus hidden entries, 2 - 3 = -1, so it can be negative.
        QCOMPARE(m.visibleRowCount(), -1);
        // Setting the data again, even the same table, drops the hidden rows and restores the
        // header from the first row.
        m.setData(d.get());
        QVERIFY(m.hiddenRows().isEmpty());
        QVERIFY(m.headerTexts() == QStringList({"Kopf1", "Kopf2"}));

        TableData none;
        m.setData(&none);
        m.hideColumn(1);
        QCOMPARE(m.visibleColumnCount(), -1);
    }
};

VESK_TEST(TestTableData)
#include "tst_tabledata.moc"
