// DATA::readCsvSheet and the flat sheet made from it: line ends, the title line, quotes, dates,
// blank texts and empty lines; cells shared between equal values stay independent; a CSV file
// loaded and saved through the widget gives the same bytes as ever.
#include "csvsheet.h"
#include "sheet.h"
#include "testregistry.h"
#include "widget.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace DATA;

namespace {

// The rows of a sheet, cells joined by "|", rows by "/".
QString csvsheetRowsOf(const Sheet &sheet)
{
    QStringList rows;
    for (int r = 0; r < sheet.rowCount(); ++r)
        rows << sheet.row(r).join(QLatin1Char('|'));
    return rows.join(QLatin1Char('/'));
}

} // namespace

class TestCsvSheet : public QObject
{
    Q_OBJECT

private slots:
    void flatSheetOfACsvText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("titles");
        QTest::addColumn<QString>("rows");

        QTest::newRow("account line before the titles")
            << "Konto;12345\r\nDatum;Text;Betrag\r\n2024-03-01;Miete;-1200.00\r\n"
            << "Datum|Text|Betrag"
            << "Konto|12345|/Datum|Text|Betrag/01.03.2024|Miete|-1200.00";
        QTest::newRow("carriage returns alone end lines") << "A;B\r1;2\r"
                                                          << "A|B"
                                                          << "A|B/1|2";
        QTest::newRow("with line feeds every carriage return goes") << "A;B\nx\ry;2\r\n\r3;4"
                                                                    << "A|B"
                                                                    << "A|B/xy|2/3|4";
        QTest::newRow("quotes: a semicolon inside, doubled, one never closed")
            << "A;B;C;D\n\"x;y\";\"\"\"\";\"\n"
            << "A|B|C|D"
            << "A|B|C|D/x;y|\"|\"|";
        QTest::newRow("quotes: a tab inside, text after the closing one, one inside a cell")
            << "A;B;C\n\"x\ty\";\"ab\"c\"d;e\"f\n"
            << "A|B|C"
            << "A|B|C/x y|abc\"d|e\"f";
        // A quoted cell runs over line ends (one record, as RFC 4180 reads it), each a blank; a
        // quote closed nowhere in the text stays a character.
        QTest::newRow("quoted line break") << "A;B\n\"x\r\ny\";1\n\"p\n\nq\";2\n"
                                           << "A|B"
                                           << "A|B/x y|1/p  q|2";
        QTest::newRow("quote closed nowhere") << "A;B\n\"x;y\nz;w\n"
                                              << "A|B"
                                              << "A|B/\"x|y/z|w";
        QTest::newRow("a lone carriage return inside quotes goes") << "A;B\r\n\"x\ry\";z\r\n"
                                                                   << "A|B"
                                                                   << "A|B/xy|z";
        QTest::newRow("without line feeds a carriage return in quotes is a line break")
            << "A;B\r\"x\ry\";z\r"
            << "A|B"
            << "A|B/x y|z";
        QTest::newRow("quoted titles lose their quotes, dates as read")
            << QString::fromUtf8("\"Name\";\"2024-01-01\"\n\"Müller, Ida\";\"2024-03-01\"\n")
            << "Name|2024-01-01" << QString::fromUtf8("Name|01.01.2024/Müller, Ida|01.03.2024");
        // Only real dates are turned round, quoted or not.
        QTest::newRow("only real dates")
            << "D\nabcd-ef-gh\n2024-3-01\nAB12-CD-EF\n\"AB12-CD-EF\"\n2024-02-30\n2024-02-29\n"
            << "D"
            << "D/abcd-ef-gh/2024-3-01/AB12-CD-EF/AB12-CD-EF/2024-02-30/29.02.2024";
        // Equal cells share one text, found by a hash of the cell: these three have the same
        // one, and the two that are no date keep their text after the date and before it.
        QTest::newRow("a date and cells of the same hash")
            << QString::fromUtf8("D\n2024-03-01\n2024,03\u748C01\n2024,O3-01\n2024-03-01\n")
            << "D" << QString::fromUtf8("D/01.03.2024/2024,03\u748C01/2024,O3-01/01.03.2024");
        QTest::newRow("tabs separate too") << "A\tB;C\n1;2\t3\n"
                                           << "A|B|C"
                                           << "A|B|C/1|2|3";
        // The title line is empty: the first line with text takes its place and is no row.
        QTest::newRow("empty title line") << "\nName\nx\n"
                                          << "Name"
                                          << "x";
        // An empty cell at the end of the data lines does not make the first of them the titles.
        QTest::newRow("data lines end with a separator")
            << "Datum;Betrag;Text\n2024-03-05;12.50;Miete;\n2024-03-06;1.00;Post;\n"
            << "Datum|Betrag|Text" << "Datum|Betrag|Text/05.03.2024|12.50|Miete|/06.03.2024|1.00|Post|";
        // A data line with a cell more than the title line does not take the titles' place;
        // a wider line followed by lines as wide does (the lines above it a preamble).
        QTest::newRow("wider data line last") << "A;B\r\n1;2\r\n3;4;5\r\n"
                                              << "A|B"
                                              << "A|B/1|2/3|4|5";
        QTest::newRow("wider data line among narrow ones")
            << "A;B\r\n1;2\r\n3;4;5\r\n\r\n6;7\r\n"
            << "A|B"
            << "A|B/1|2/3|4|5/6|7";
        QTest::newRow("two account lines before the titles")
            << "Konto;12345\r\nIBAN;CH00\r\nDatum;Text;Betrag\r\n\r\n2024-03-01;Miete;-1.00\r\n"
            << "Datum|Text|Betrag"
            << "Konto|12345|/IBAN|CH00|/Datum|Text|Betrag/01.03.2024|Miete|-1.00";
        // Beyond the first twenty lines a longer line does not make the titles; it keeps its
        // cells.
        QTest::newRow("longer line after twenty")
            << QString("T\n" + QString("x\n").repeated(20) + "a;b;c\n") << "T"
            << QString("T/" + QStringList(QVector<QString>(20, "x").toList()).join("/") + "/a|b|c");
    }

    void flatSheetOfACsvText()
    {
        QFETCH(QString, text);
        QFETCH(QString, titles);
        QFETCH(QString, rows);

        // With and without the empty lines the flat sheet is the same; the sheet text keeps them.
        for (const bool keepEmptyLines : {true, false}) {
            CsvSheet csv = readCsvSheet(text, keepEmptyLines);
            QStringList tableTitles;
            QList<QStringList> tableRows;
            QVERIFY(takeCsvTable(csv, &tableTitles, &tableRows));
            Sheet sheet;
            sheet.setTable(tableTitles, tableRows);
            QCOMPARE(sheet.titles().join(QLatin1Char('|')), titles);
            QCOMPARE(csvsheetRowsOf(sheet), rows);
        }
    }

    // A quoted cell that runs over many lines, or over separators of further lines, is noted
    // with the line its quote opens on; read with such quotes as text, the records come apart.
    void quotesRunningOverManyLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("lineEnds");
        QTest::addColumn<QString>("rowsAsText");

        QString stray = QStringLiteral("Nr;Text;Betrag\r\n");
        for (int r = 1; r <= 1000; ++r) {
            const QString note = r == 3     ? QString::fromUtf8("\"Dringend\u2026")
                                 : r == 999 ? QStringLiteral("\"Miete\" Mai")
                                            : QStringLiteral("Zeile");
            stray += QStringLiteral("%1;%2;10.00\r\n").arg(r).arg(note);
        }
        QTest::newRow("stray quote over a thousand records")
            << stray << 4 << 996
            << QStringLiteral("1001 rows, 3|\"Dringend\u2026|10.00, 999|Miete Mai|10.00");
        QTest::newRow("address over three lines stays one cell")
            << "Name;Adresse\n\"Ida\";\"Hauptgasse 1\nPostfach 4\n3000 Bern\"\nBen;x\n"
            << 0 << 0 << "3 rows, Ida|Hauptgasse 1 Postfach 4 3000 Bern, Ben|x";
        QTest::newRow("separators on two further lines") << "A;B\n\"x\n1;2\n3;4\";5\n6;7\n"
                                                         << 2 << 2 << "5 rows, \"x, 3|4\"|5";
        QTest::newRow("one further line with separators") << "A;B\n\"x\n1;2\";5\n"
                                                          << 2 << 1 << "3 rows, \"x, 1|2\"|5";
        QTest::newRow("stray quote over one record")
            << "Nr;Text;Betrag\n1;a;1\n2;\"Dringend;2\n3;\"b\";3\n4;d;4\n" << 3 << 1
            << "5 rows, 2|\"Dringend|2, 3|b|3, 4|d|4";
        // A quote closed on a later line with separators or text around it, or a cell alone in
        // its record, may have swallowed records: asked about, read as text on request.
        QTest::newRow("quote closed on the next line") << "A;B\n\"x;y\n\"z\";w\n" << 2 << 1
                                                       << "3 rows, \"x|y, z|w";
        QTest::newRow("stray quote before a quoted field")
            << "Name;Notiz;Betrag\nMeier;Kontrolle;10.00\n\"Dringend Huber;Termin;20.00\n"
               "\"Keller\";Bericht;30.00\nMuster;x;40.00\n"
            << 3 << 1 << "5 rows, \"Dringend Huber|Termin|20.00, Keller|Bericht|30.00";
        QTest::newRow("one column, text after the closing quote")
            << "Name\nA\n\"Dringend Meier\nC\nD\nE\nF\nHuber\" Anna\nI\n" << 3 << 5
            << "9 rows, \"Dringend Meier, C, Huber\" Anna, I";
        QTest::newRow("one column, a cell over two lines")
            << "Name\n\"Hauptgasse 1\n3000 Bern\"\nBen\n" << 2 << 1
            << "4 rows, \"Hauptgasse 1, 3000 Bern\", Ben";
        QTest::newRow("line counted after an address over two lines")
            << "A;B\nIda;\"Gasse 1\nBern\"\nBen;\"x\n1;2\";5\n" << 4 << 1
            << "4 rows, Ida|Gasse 1 Bern, Ben|\"x, 1|2\"|5";
        QTest::newRow("twenty line ends stay one cell")
            << QString("A;B\n1;\"" + QString("t\n").repeated(20) + "\"\n") << 0 << 0
            << "2 rows, 1|" + QString("t ").repeated(20);
        QTest::newRow("twenty-one line ends")
            << QString("A;B\n1;\"" + QString("t\n").repeated(21) + "\"\n") << 2 << 21
            << "23 rows, 1|\"t, t";
    }

    void quotesRunningOverManyLines()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(int, lineEnds);
        QFETCH(QString, rowsAsText);

        CsvSheet csv = readCsvSheet(text, false);
        QCOMPARE(csv.longQuoteLine, line);
        QCOMPARE(csv.longQuoteLineEnds, lineEnds);
        CsvSheet asText = readCsvSheet(text, false, true);
        QCOMPARE(asText.longQuoteLine, 0);
        if (line == 0)
            QCOMPARE(asText.lines, csv.lines);
        // "N rows, " and then the rows named by their first cell, cells joined by "|".
        QStringList expected = rowsAsText.split(QStringLiteral(", "));
        QCOMPARE(asText.lines.size(), expected.takeFirst().section(QLatin1Char(' '), 0, 0).toInt());
        for (const QString &row : qAsConst(expected)) {
            const QString first = row.section(QLatin1Char('|'), 0, 0);
            const auto found
                = std::find_if(asText.lines.begin(), asText.lines.end(),
                               [&](const QStringList &cells) { return cells.value(0) == first; });
            QVERIFY2(found != asText.lines.end(), qPrintable(row));
            QCOMPARE(found->join(QLatin1Char('|')), row);
        }
    }

    void sheetTextKeepsEveryLine()
    {
        const CsvSheet csv = readCsvSheet(QStringLiteral("a;\"b\"\r\n\r\n2024-03-01\r\n"));
        QCOMPARE(csvSheetText(csv), QStringLiteral("a\tb\na\tb\n\n01.03.2024\n"));
    }

    void blankTextsGiveNoTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("separators and white space")
            << QString(QStringLiteral(" ; \t\r\n") + QChar(0xA0) + QStringLiteral("\n;;"));
        QTest::newRow("quoted empty fields") << "\n\"\"\n";
        QTest::newRow("quotes only") << "\"\"\n";
        QTest::newRow("quoted blanks and a tab") << "\" \";\"\t\"\r\n";
    }

    void blankTextsGiveNoTable()
    {
        QFETCH(QString, text);
        CsvSheet csv = readCsvSheet(text, false);
        QVERIFY(csv.blank);
        QStringList titles;
        QList<QStringList> rows;
        QVERIFY(!takeCsvTable(csv, &titles, &rows));
    }

    // Equal cells share their text: a change of one leaves the others as they were.
    void equalCellsStayIndependent()
    {
        QString text = QStringLiteral("Ort;Datum\r\n");
        for (int i = 0; i < 50; ++i)
            text += QString::fromUtf8("Zürich;2024-03-01\r\n");
        CsvSheet csv = readCsvSheet(text, false);
        QStringList titles;
        QList<QStringList> rows;
        QVERIFY(takeCsvTable(csv, &titles, &rows));
        Sheet sheet;
        sheet.setTable(titles, rows);
        QCOMPARE(sheet.rowCount(), 51);
        sheet.setCellText(7, 0, QStringLiteral("Bern"), false);
        sheet.setCellText(9, 1, QStringLiteral("02.03.2024"), false);
        for (int r = 1; r <= 50; ++r) {
            QCOMPARE(sheet.cellText(r, 0),
                     r == 7 ? QStringLiteral("Bern") : QString::fromUtf8("Zürich"));
            QCOMPARE(sheet.cellText(r, 1),
                     r == 9 ? QStringLiteral("02.03.2024") : QStringLiteral("01.03.2024"));
        }
    }

    // Loaded through the widget and saved again: the file's encoding (its mark too), the repeated
    // title row left out, cells as they stand, CR LF between lines.
    void loadedAndSavedBytes_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("saved");

        QTest::newRow("latin-1 bank statement")
            << QByteArray("Konto;12345\r\n\"Name\";Datum;Betrag;Ort\r\n\"M\xfcller, Ida\";"
                          "2024-03-01; 1'250.50 ;Z\xfcrich\r\n\"B\xe4r\";2024-12-31;-0.05\r\n\r\n")
            << QByteArray(
                   "Name\tDatum\tBetrag\tOrt\r\nKonto\t12345\t\t\r\nName\tDatum\tBetrag\tOrt"
                   "\r\nM\xfcller, Ida\t01.03.2024\t 1'250.50 \tZ\xfcrich\r\nB\xe4r\t31.12.2024\t"
                   "-0.05\t");
        // A data line with a cell more stays a row, written once, below the first line's titles.
        QTest::newRow("wider data line")
            << QByteArray("A;B\r\n1;2\r\n3;4;5\r\n")
            << QByteArray("A\tB\r\n1\t2\r\n3\t4\t5");
        QTest::newRow("utf-8 mark, euro sign") << QByteArray("\xef\xbb\xbf"
                                                             "A;B\r\n1 \xe2\x82\xac;x\r\n")
                                               << QByteArray("\xef\xbb\xbf"
                                                             "A\tB\r\n1 \xe2\x82\xac\tx");
        QTest::newRow("utf-8 without mark")
            << QByteArray("A;B\r\nSociet\xc3\xa0;Dvo\xc5\x99\xc3\xa1k\r\n")
            << QByteArray("A\tB\r\nSociet\xc3\xa0\tDvo\xc5\x99\xc3\xa1k");
    }

    void loadedAndSavedBytes()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, saved);

        QTemporaryDir dir;
        const QString csvPath = dir.filePath(QStringLiteral("konto.csv"));
        const QString savedPath = dir.filePath(QStringLiteral("gespeichert.txt"));
        QFile out(csvPath);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
        out.close();
        Widget widget;
        QVERIFY(widget.loadFromFile(csvPath, false));
        QString error;
        QVERIFY(widget.writeTextFile(savedPath, widget.sheet()->titles(), true, &error, false));
        QVERIFY(error.isEmpty());
        QFile in(savedPath);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), saved);
    }
};

VESK_TEST(TestCsvSheet)
#include "tst_csvsheet.moc"
