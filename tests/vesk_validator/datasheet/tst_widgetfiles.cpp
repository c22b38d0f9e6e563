// DATA::Widget and files: loading text, tree, CSV and XML files (kinds, encodings, alignment
// rules), damaged files that must load nothing, saving with its questions and failures, and the
// HTML export opened through the desktop.
#include "../../vesk/forms/modalwatch.h"
#include "asnobody.h"
#include "fakedesktop.h"
#include "message.h"
#include "openfailure.h"
#include "sheet.h"
#include "sheetscrollbar.h"
#include "testregistry.h"
#include "view.h"
#include "widget.h"

#include <QDate>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace DATA;

// A modal box as a test answered it.
struct WidgetFilesBox
{
    QString title;
    QString text;
};

namespace {

// Every row of the sheet, cells TAB-joined (tree levels as leading tabs), rows joined by "|".
QString rowsOf(const Widget &w)
{
    QStringList rows;
    for (int r = 0; r < w.sheet()->rowCount(); ++r)
        rows << w.sheet()->row(r).join(QLatin1Char('\t'));
    return rows.join(QLatin1Char('|'));
}

QString cellCodesOf(const View &view)
{
    QStringList codes;
    for (int c = 0; c < view.cellAlignH.size(); ++c)
        codes << QStringLiteral("%1%2").arg(view.cellAlignH[c]).arg(view.cellAlignV[c]);
    return codes.join(QLatin1Char(' '));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestWidgetFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir *dir = nullptr;
    Widget *widget = nullptr;
    Platform::FakeDesktop desktop;
    QList<Platform::OpenFailureBox> openFailures;
    QStringList notes; // texts of the non-modal P5::Message notes, as the hook saw them

    // The notes on screen: a note is shown at once, the hook sees it a little later.
    static QStringList visibleNotes()
    {
        QStringList texts;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *note = qobject_cast<P5::Message *>(top);
            if (note && note->isVisible() && !note->isModal())
                texts << note->text();
        }
        return texts;
    }

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir->filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write fixture");
        return path;
    }

    QList<WidgetFilesBox> seen; // the modal boxes answered, in order
    QList<QPointer<QTimer>> waiting;

    // Answers the next modal message boxes, one button text each (or "|"-joined alternatives),
    // in order, into `seen`.
    void answerBoxes(QStringList buttonTexts)
    {
        if (buttonTexts.isEmpty())
            return;
        const QString buttonText = buttonTexts.takeFirst();
        waiting << onNextModal<QMessageBox>([this, buttonText, buttonTexts](QMessageBox *box) {
            seen.append({box->windowTitle(), box->text()});
            answerBoxes(buttonTexts);
            for (QAbstractButton *button : box->buttons()) {
                if (buttonText.split(QLatin1Char('|')).contains(button->text())) {
                    button->click();
                    return;
                }
            }
            box->reject();
        });
    }

    // A loaded flat file the damaged files must leave alone.
    QString loadGoodFile()
    {
        const QString good = write(QStringLiteral("good.txt"), "N\tV\nr0\t0\nr1\t1\n");
        if (!widget->loadFromFile(good, false))
            qFatal("fixture file not loaded");
        return good;
    }

private slots:
    void initTestCase()
    {
        Platform::Desktop::setInstance(&desktop);
        Platform::setOpenFailureSink(
            [this](const Platform::OpenFailureBox &box) { openFailures.append(box); });
        P5::Message::setShowHook([this](P5::Message *box) {
            notes << box->text();
            box->close();
        });
    }

    void cleanupTestCase()
    {
        Platform::Desktop::setInstance(nullptr);
        Platform::setOpenFailureSink({});
        P5::Message::setShowHook({});
    }

    void init()
    {
        dir = new QTemporaryDir;
        QVERIFY(dir->isValid());
        widget = new Widget;
        widget->setAttribute(Qt::WA_DeleteOnClose, false);
        widget->resize(500, 300);
        desktop.calls.clear();
        desktop.results.clear();
        desktop.defaultResult = true;
        openFailures.clear();
        notes.clear();
        seen.clear();
    }

    void cleanup()
    {
        QTRY_VERIFY(visibleNotes().isEmpty());
        // A box that never came leaves its watcher: it must not answer the next test's boxes.
        for (const QPointer<QTimer> &timer : qAsConst(waiting))
            delete timer.data();
        waiting.clear();
        delete widget;
        widget = nullptr;
        delete dir;
        dir = nullptr;
    }

    // --- Loading ---------------------------------------------------------------------------

    void loadsEachKindOfFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<int>("levelIndent");
        QTest::addColumn<QString>("cellCodes");

        const QString ae = QString::fromUtf8("\xc3\xa4");
        QTest::newRow("flat, latin-1")
            << "plain.txt" << QByteArray("Name\tWert\n\xe4\t5\nbb\t0\n") << false
            << QStringList{"Name", "Wert"} << QString(ae + "\t5|bb\t0") << 0 << "24 34";
        QTest::newRow("flat, utf-8 mark whatever the flag")
            << "mark.txt" << QByteArray("\xef\xbb\xbfName\n\xc3\xa4\n") << false
            << QStringList{"Name"} << ae << 0 << "44";
        QTest::newRow("flat, forced utf-8") << "forced.txt" << QByteArray("Name\n\xc3\xa4\n")
                                            << true << QStringList{"Name"} << ae << 0 << "44";
        QTest::newRow("utf-16le mark") << "wide.txt" << QByteArray("\xff\xfeN\0\n\0x\0", 8) << false
                                       << QStringList{"N"} << "x" << 0 << "44";
        // "tree" in the file's name makes a tree; in a folder's name it does not.
        QTest::newRow("tree in the file name")
            << "Streets/mytree.txt" << QByteArray("N\tV\nA\t1\n\tB\tx\n\t\tC\tyy\n") << false
            << QStringList{"N", "V"} << "A\t1|\tB\tx|\t\tC\tyy" << 30 << "22 32";
        QTest::newRow("tree in a folder name is flat")
            << "Streets/list.txt" << QByteArray("N\tV\nA\t1\n\tB\tx\n") << false
            << QStringList{"N", "V"} << "A\t1|\tB\tx" << 0 << "44 34";
        QTest::newRow("bank statement csv")
            << "konto.csv"
            << QByteArray("Konto;12345\r\nDatum;Text;Betrag\r\n2024-03-01;Miete;-1200.00\r\n")
            << false << QStringList{"Datum", "Text", "Betrag"}
            << "Konto\t12345\t|Datum\tText\tBetrag|01.03.2024\tMiete\t-1200.00" << 0 << "44 34 24";
        // A quoted field keeps its semicolon; a quote never closed stays a character.
        QTest::newRow("csv quotes and a semicolon inside them")
            << "q.csv" << QByteArray("A;B;C;D\n\"x;y\";\"\"\"\";\"\n") << false
            << QStringList{"A", "B", "C", "D"} << "A\tB\tC\tD|x;y\t\"\t\"\t" << 0 << "24 44 44 44";
        // A quoted field over a line end is one field of one record (the line end a blank).
        QTest::newRow("csv quoted line break")
            << "br.csv" << QByteArray("A;B\n\"x\ny\";1\n\"p\r\nq\";2\n") << false
            << QStringList{"A", "B"} << "A\tB|x y\t1|p q\t2" << 0 << "24 34";
        QTest::newRow("bank titles, last rule wins")
            << "bank.txt" << QByteArray("Valutadatum\tSaldo per Datum\nabc\tx\n") << false
            << QStringList{"Valutadatum", "Saldo per Datum"} << "abc\tx" << 0 << "44 34";
        QTest::newRow("zeros and equal lengths centre")
            << "z.txt" << QByteArray("A\tB\n0.00\tab\n0.00\tcde\n") << false
            << QStringList{"A", "B"} << "0.00\tab|0.00\tcde" << 0 << "44 24";
        // UTF-8 without mark: the document's own declaration counts, not the 8-bit default.
        QTest::newRow("xml") << "doc.xml"
                             << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                           "<a x=\"1\"><b>\xc3\xa4</b><c/></a>")
                             << false << QStringList{"Bezeichnung", "Text"}
                             << QString("a\t|\tx\t1|\tb\t" + ae + "|\tc\t") << 30 << "22 22";
    }

    void loadsEachKindOfFile()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, utf8);
        QFETCH(QStringList, titles);
        QFETCH(QString, rows);
        QFETCH(int, levelIndent);
        QFETCH(QString, cellCodes);

        const QString path = write(name, bytes);
        QVERIFY(widget->loadFromFile(path, utf8));
        View *view = widget->view();
        QVERIFY(view);
        QCOMPARE(widget->sheet()->titles(), titles);
        QCOMPARE(view->titles(), titles);
        QCOMPARE(rowsOf(*widget), rows);
        QCOMPARE(view->levelIndent, levelIndent);
        QCOMPARE(cellCodesOf(*view), cellCodes);
        for (int c = 0; c < titles.size(); ++c)
            QCOMPARE(QStringLiteral("%1%2").arg(view->titleAlignH[c]).arg(view->titleAlignV[c]),
                     QStringLiteral("54"));
        QCOMPARE(widget->fileName(), path);
        QCOMPARE(widget->windowTitle(), QFileInfo(path).absoluteFilePath());
        QCOMPARE(widget->paneColumnCount(), 1);
        QCOMPARE(widget->paneRowCount(), 1);
        QCOMPARE(widget->pane("0_0")->firstRow, 0);
        QCOMPARE(view->hiddenRows, QVector<bool>(view->rowCount(), false).toList());
        QCOMPARE(widget->verticalBars().first()->maximum(), view->rowCount() - 1);
        if (name.endsWith(QLatin1String(".xml"))) {
            QCOMPARE(view->columnWidth(1), 680);
            QVERIFY(!view->isColumnEditable(0));
            QVERIFY(view->isColumnEditable(1));
        }
    }

    void reloadReplacesTheModelState()
    {
        const QString first = write(QStringLiteral("a.txt"), "N\tV\nx\t1\ny\t2\n");
        QVERIFY(widget->loadFromFile(first, false));
        widget->setColumnHidden(1, true);
        widget->setRowHidden(0, true);
        widget->setMultiView(2, 2);
        const QString tree = write(QStringLiteral("tree.txt"), "T\nA\n\tB\n");
        QVERIFY(widget->loadFromFile(tree, false));
        QVERIFY(!widget->view()->isColumnHidden(1));
        QVERIFY(!widget->view()->isRowHidden(0));
        QCOMPARE(widget->paneColumnCount(), 1);
        QCOMPARE(widget->paneRowCount(), 1);
        QCOMPARE(widget->sheet()->maxLevel(), 1);
    }

    // A file that is not wholly readable as text is reported and loads nothing: the sheet, the
    // file name and the window title stay those of the file loaded before.
    void damagedFilesLoadNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<QString>("reason");

        QTest::newRow("utf-8 cut inside its last character")
            << "cut.txt" << QByteArray("\xef\xbb\xbfN\tV\na\t\xc3") << false << "abgeschnitten";
        QTest::newRow("utf-16 cut inside its last character")
            << "cut16.txt" << QByteArray("\xff\xfeN\0\n\0x", 7) << false << "abgeschnitten";
        QTest::newRow("utf-16 cut after the first half of a pair")
            << "cutpair16.txt" << QByteArray("\xff\xfeN\0\n\0\x3d\xd8", 8) << false << "abgeschnitten";
        QTest::newRow("utf-16 with half a pair inside")
            << "lone16.txt" << QByteArray("\xff\xfeN\0\x3d\xd8\n\0x\0", 10) << false << "anders codiert";
        QTest::newRow("latin-1 bytes read as utf-8")
            << "latin.txt" << QByteArray("N\tV\nM\xfcller\t1\n") << true << "anders codiert";
        QTest::newRow("utf-16 without mark")
            << "wide.txt" << QByteArray("N\0\t\0V\0\n\0x\0\t\0y\0", 16) << false << "Null-Zeichen";
        QTest::newRow("xml cut short")
            << "cut.xml" << QByteArray("<a><b>1</b><c>2</c") << false << "unvollständig";
        QTest::newRow("xml declared utf-8, written latin-1")
            << "wrong.xml"
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a><b>M\xfcller</b></a>")
            << false << "fehlerhaft";
        QTest::newRow("csv cut inside a character") << "cut.csv"
                                                    << QByteArray("\xef\xbb\xbf"
                                                                  "A;B\n\xc3\xa4;\xe2\x82")
                                                    << false << "abgeschnitten";
        QTest::newRow("empty file") << "empty.txt" << QByteArray("\r\n") << false << "keine Daten";
    }

    void damagedFilesLoadNothing()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, utf8);
        QFETCH(QString, reason);

        const QString good = loadGoodFile();
        const QString rowsBefore = rowsOf(*widget);
        const QString path = write(name, bytes);
        answerBoxes({"OK"});
        QVERIFY(!widget->loadFromFile(path, utf8));
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().title, QStringLiteral("Laden"));
        QVERIFY2(seen.first().text.startsWith(QStringLiteral("Die Datei\n") + path),
                 qPrintable(seen.first().text));
        QVERIFY2(seen.first().text.contains(reason), qPrintable(seen.first().text));
        QCOMPARE(rowsOf(*widget), rowsBefore);
        QCOMPARE(widget->sheet()->titles(), (QStringList{"N", "V"}));
        QCOMPARE(widget->fileName(), good);
        QCOMPARE(widget->windowTitle(), good);
    }

    void missingAndUnreadableFilesLoadNothing()
    {
        const QString good = loadGoodFile();
        answerBoxes({"OK"});
        QVERIFY(!widget->loadFromFile(dir->filePath(QStringLiteral("none.txt")), false));
        QCOMPARE(seen.size(), 1);
        QVERIFY(seen.first().text.contains(QStringLiteral("gibt es nicht")));

        if (!TestSupport::AsNobody::available())
            QSKIP("needs root with a user nobody, or an ordinary user");
        const QString locked = write(QStringLiteral("locked.txt"), "A\nb\n");
        QVERIFY(TestSupport::AsNobody::handOver(dir->path()));
        QVERIFY(TestSupport::AsNobody::handOver(locked));
        QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
        seen.clear();
        answerBoxes({"OK"});
        {
            TestSupport::AsNobody nobody;
            QVERIFY(nobody.isActive());
            QVERIFY(!widget->loadFromFile(locked, false));
        }
        QCOMPARE(seen.size(), 1);
        QVERIFY2(seen.first().text.contains(QStringLiteral("lässt sich nicht lesen")),
                 qPrintable(seen.first().text));
        QCOMPARE(widget->fileName(), good);
        QCOMPARE(rowsOf(*widget), QStringLiteral("r0\t0|r1\t1"));
    }

    void loadStringKeepsTheMode()
    {
        const QString tree = write(QStringLiteral("tree.txt"), "T\tV\nA\t1\n");
        QVERIFY(widget->loadFromFile(tree, false));
        const QString other = write(QStringLiteral("other.txt"), "");
        QCOMPARE(widget->loadString(QStringLiteral("X\tY\nP\t1\n\tQ\t2\n"), other), other);
        QCOMPARE(rowsOf(*widget), QStringLiteral("P\t1|\tQ\t2"));
        QCOMPARE(widget->sheet()->maxLevel(), 1);
        QCOMPARE(widget->fileName(), other);
        QCOMPARE(widget->windowTitle(), tree); // untouched
        // A path that does not exist loads nothing.
        QCOMPARE(widget->loadString(QStringLiteral("Z\nz\n"), dir->filePath("no.txt")), QString());
        QCOMPARE(rowsOf(*widget), QStringLiteral("P\t1|\tQ\t2"));
    }

    void loadXmlGivesTheOutline()
    {
        QCOMPARE(widget->loadXML(QStringLiteral("<r a=\"1\"><s>t</s></r>")),
                 QStringLiteral("r\t\n\ta\t1\n\ts\tt"));
        QCOMPARE(widget->view(), nullptr); // loads nothing
    }

    // --- Saving ----------------------------------------------------------------------------

    // The kind is the file's own: a folder named like a CSV file reads a text file as text, and
    // a name that only holds the letters "tree" is no tree.
    void kindComesFromTheFilesOwnName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("rows");
        QTest::newRow("text file in a folder named .csv")
            << "Export.csv/liste.txt" << QByteArray("Name\tOrt\nMeier\tBern\n")
            << QStringList{"Name", "Ort"} << "Meier\tBern";
        QTest::newRow("text file in a folder named .xml")
            << "Daten.xml/liste.txt" << QByteArray("Name\tOrt\nMeier\tBern\n")
            << QStringList{"Name", "Ort"} << "Meier\tBern";
        QTest::newRow("streets are no tree")
            << "Streets.txt" << QByteArray("Strasse\tNr\nBahnhofstrasse\t1\nPost\t2\n")
            << QStringList{"Strasse", "Nr"} << "Bahnhofstrasse\t1|Post\t2";
    }
    void kindComesFromTheFilesOwnName()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, titles);
        QFETCH(QString, rows);
        const QString path = write(name, bytes);
        QVERIFY(widget->loadFromFile(path, false));
        QCOMPARE(widget->sheet()->titles(), titles);
        QCOMPARE(rowsOf(*widget), rows);
        QCOMPARE(widget->view()->levelIndent, 0);
    }

    void savesTheSheetText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("saved");

        // The repeated CSV title row is left out; dates stay as shown, cells keep their blanks.
        QTest::newRow("csv") << "konto.csv" << QByteArray("Datum;Text\n2024-03-01; Miete \n")
                             << QByteArray("Datum\tText\r\n01.03.2024\t Miete ");
        QTest::newRow("tree keeps its levels")
            << "tree.txt" << QByteArray("N\tV\nA\t1\n\tB\t2\n\t\tC\t\nD\t4\n")
            << QByteArray("N\tV\r\nA\t1\r\n\tB\t2\r\n\t\tC\t\r\nD\t4");
        // Quoted titles and fields, a semicolon and doubled quotes inside, an empty field and a
        // last line without line end.
        QTest::newRow("csv with quotes")
            << "bank.csv"
            << QByteArray("\"Datum\";\"Name\";\"Betrag\";\"Notiz\"\r\n\"2024-03-01\";\"M\xfcller; "
                          "Hans\";\"1'200.05\";\"\"\r\n2024-03-02;\"Er sagt \"\"Ja\"\"\";-0.05;x")
            << QByteArray(
                   "Datum\tName\tBetrag\tNotiz\r\n01.03.2024\tM\xfcller; Hans\t1'200.05\t\r\n"
                   "02.03.2024\tEr sagt \"Ja\"\t-0.05\tx");
        QTest::newRow("latin-1 characters")
            << "ae.txt" << QByteArray("N\n\xe4\xe9\n") << QByteArray("N\r\n\xe4\xe9");
        // In a CSV file of one column an empty line is a row with an empty cell; with more
        // columns empty lines go.
        QTest::newRow("csv of one column keeps its blank rows")
            << "one.csv" << QByteArray("Name\r\nA\r\n\r\nB\r\n\r\n")
            << QByteArray("Name\r\nA\r\n\r\nB");
        // The title line under a leading empty line is taken out of the rows: a line below
        // equal to it is data and is saved.
        QTest::newRow("leading empty line, then the title line twice")
            << "lead.csv" << QByteArray("\r\nName\r\nName\r\nMeier;Bern")
            << QByteArray("Name\r\nName\r\nMeier\tBern");
        QTest::newRow("csv of two columns drops empty lines")
            << "two.csv" << QByteArray("N;V\r\na;1\r\n\r\nb;2\r\n")
            << QByteArray("N\tV\r\na\t1\r\nb\t2");
    }

    // A CSV file's title line comes in as its first row too; once that row is deleted, a data
    // row equal to the titles that moves up into its place is data and is saved.
    void deletedTitleRowLeavesTheRowBelow()
    {
        QVERIFY(
            widget->loadFromFile(write(QStringLiteral("t.csv"), "A;B\r\nA;B\r\n1;2\r\n"), false));
        QVERIFY(widget->removeRowAt(0));
        QCOMPARE(rowsOf(*widget), QStringLiteral("A\tB|1\t2"));
        const QString target = dir->filePath(QStringLiteral("saved.txt"));
        widget->setFilePathName(target);
        widget->saveToFile();
        QCOMPARE(readAll(target), QByteArray("A\tB\r\nA\tB\r\n1\t2"));
    }

    void savesTheSheetText()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, saved);

        QVERIFY(widget->loadFromFile(write(name, bytes), false));
        const QString target = dir->filePath(QStringLiteral("saved.txt"));
        widget->setFilePathName(target);
        widget->saveToFile();
        QCOMPARE(readAll(target), saved);
        QCOMPARE(visibleNotes(), QStringList{"<info>Speichern war erfolgreich."});
        QTRY_COMPARE(notes, QStringList{"<info>Speichern war erfolgreich."});
    }

    // What was saved loads back as the same rows: a file in the saved form comes out byte for
    // byte, and a tab or line break inside a cell does not split its row.
    void savedFileLoadsBackAsTheSameRows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("rows");
        QTest::newRow("tree") << "tree.txt"
                              << QByteArray("N\tV\r\nA\t1\r\n\tB\t\r\n\t\t\xe4\t3\r\nC\t4")
                              << "A\t1|\tB\t|\t\tä\t3|C\t4";
        QTest::newRow("rows longer than the first")
            << "long.txt" << QByteArray("N\tV\r\na\t1\r\nb\t2\t3\r\nc\t\t\t4")
            << "a\t1|b\t2\t3|c\t\t\t4";
        QTest::newRow("windows-1252 punctuation")
            << "euro.txt" << QByteArray("N\tV\r\n\x80 5\t\x96\x84x\x93")
            << QString::fromUtf8("\xe2\x82\xac 5\t\xe2\x80\x93\xe2\x80\x9ex\xe2\x80\x9c");
        QTest::newRow("flat latin-1")
            << "flat.txt" << QByteArray("N\tV\tW\r\nM\xfcller\t\t1'000.05\r\n\t;\t\"x\"")
            << "Müller\t\t1'000.05|\t;\t\"x\"";
        // A file is saved in the encoding it was read in, with its mark when it had one.
        QTest::newRow("utf-8 without mark")
            << "utf8.txt" << QByteArray("N\tV\r\nSociet\xc3\xa0\tDvo\xc5\x99\xc3\xa1k")
            << QString::fromUtf8("Societ\xc3\xa0\tDvo\xc5\x99\xc3\xa1k");
        QTest::newRow("utf-8 with mark")
            << "mark.txt" << QByteArray("\xef\xbb\xbfN\r\nM\xc3\xbcller") << "Müller";
        QTest::newRow("utf-16le with mark")
            << "wide.txt" << QByteArray("\xff\xfeN\0\r\0\n\0\xe4\0", 10) << "ä";
        // What was loaded comes back: blanks at the ends of cells (a no-break space too), a
        // blank row of a one-column sheet, a row that equals the title line.
        QTest::newRow("blanks at the ends of cells")
            << "blanks.txt" << QByteArray("N\tV\r\n 007\tx \xa0") << QString(" 007\tx \u00a0");
        QTest::newRow("one column with a blank row")
            << "one.txt" << QByteArray("N\r\na\r\n\r\nb") << "a||b";
        QTest::newRow("row equal to the titles")
            << "same.txt" << QByteArray("N\tV\r\nN\tV\r\nx\t1") << "N\tV|x\t1";
        // A file of only its title line keeps every title.
        QTest::newRow("title line only") << "titles.txt" << QByteArray("Name\tOrt\tPLZ") << "\t\t";
        QTest::newRow("title line only, tree")
            << "tree-titles.txt" << QByteArray("Name\tOrt\tPLZ") << "\t\t";
    }

    void savedFileLoadsBackAsTheSameRows()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, rows);
        const QString path = write(name, bytes);
        QVERIFY(widget->loadFromFile(path, false));
        QCOMPARE(rowsOf(*widget), rows);
        answerBoxes({"Ja"});
        widget->saveToFile();
        QCOMPARE(readAll(path), bytes);
        QTRY_COMPARE(notes, QStringList{"<info>Speichern war erfolgreich."});
        QVERIFY(widget->loadFromFile(path, false));
        QCOMPARE(rowsOf(*widget), rows);
    }

    // A load over edits not saved yet asks first: "Abbrechen" keeps the sheet, "Nein" drops the
    // edits, "Ja" saves them into their file and then loads.
    void loadingOverUnsavedEditsAsksFirst_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QByteArray>("firstFile");
        QTest::newRow("Abbrechen")
            << "Abbrechen" << false << "a\t1-A" << QByteArray("N\tV\r\na\t1");
        QTest::newRow("Nein") << "Nein" << true << "b\t2" << QByteArray("N\tV\r\na\t1");
        QTest::newRow("Ja") << "Ja" << true << "b\t2" << QByteArray("N\tV\r\na\t1-A");
    }

    void loadingOverUnsavedEditsAsksFirst()
    {
        QFETCH(QString, answer);
        QFETCH(bool, loaded);
        QFETCH(QString, rows);
        QFETCH(QByteArray, firstFile);
        const QString first = write(QStringLiteral("first.txt"), "N\tV\r\na\t1");
        const QString second = write(QStringLiteral("second.txt"), "N\tV\r\nb\t2");
        // Without edits nothing is asked.
        QVERIFY(widget->loadFromFile(first, false));
        QVERIFY(widget->loadFromFile(second, false));
        QVERIFY(widget->loadFromFile(first, false));
        QVERIFY(seen.isEmpty());

        widget->sheet()->setCellText(0, 1, QStringLiteral("1-A"), false);
        answerBoxes({answer});
        QCOMPARE(widget->loadFromFile(second, false), loaded);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.at(0).title, QStringLiteral("Laden"));
        QVERIFY(seen.at(0).text.contains(QStringLiteral("nicht gespeichert")));
        QCOMPARE(rowsOf(*widget), rows);
        QCOMPARE(readAll(first), firstFile);
        QCOMPARE(readAll(second), QByteArray("N\tV\r\nb\t2"));

        // A text handed in as a file's asks the same.
        seen.clear();
        if (loaded) {
            widget->sheet()->setCellText(0, 1, QStringLiteral("2-B"), false);
            answerBoxes({QStringLiteral("Abbrechen")});
            QCOMPARE(widget->loadString(QStringLiteral("N\tV\nc\t3\n"), first), QString());
            QCOMPARE(seen.size(), 1);
            QCOMPARE(rowsOf(*widget), QStringLiteral("b\t2-B"));
        }
    }

    // Closing the window over edits not saved yet asks first, as a load does: "Abbrechen"
    // keeps the window open with its edits, "Nein" closes without them, "Ja" saves and closes.
    void closingOverUnsavedEditsAsksFirst_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("Abbrechen") << "Abbrechen" << false << QByteArray("N\tV\r\na\t1");
        QTest::newRow("Nein") << "Nein" << true << QByteArray("N\tV\r\na\t1");
        QTest::newRow("Ja") << "Ja" << true << QByteArray("N\tV\r\na\t1-A");
    }

    void closingOverUnsavedEditsAsksFirst()
    {
        QFETCH(QString, answer);
        QFETCH(bool, closed);
        QFETCH(QByteArray, file);
        const QString path = write(QStringLiteral("first.txt"), "N\tV\r\na\t1");
        QVERIFY(widget->loadFromFile(path, false));
        widget->show();
        // Without edits nothing is asked.
        QVERIFY(widget->close());
        QVERIFY(seen.isEmpty());
        widget->show();

        widget->sheet()->setCellText(0, 1, QStringLiteral("1-A"), false);
        answerBoxes({answer});
        QCOMPARE(widget->close(), closed);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.at(0).title, QStringLiteral("Schliessen"));
        QVERIFY(seen.at(0).text.contains(QStringLiteral("nicht gespeichert")));
        QCOMPARE(widget->isVisible(), !closed);
        QCOMPARE(rowsOf(*widget), QStringLiteral("a\t1-A"));
        QCOMPARE(readAll(path), file);
    }

    // A stray quote in a CSV file would make one cell of hundreds of records: the load warns
    // first. "Ja" reads the quote as text, "Nein" as it stands, "Abbrechen" loads nothing.
    void strayQuoteInACsvFileIsAskedAbout_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("rowCount");
        QTest::newRow("Ja") << "Ja" << true << 1001;
        QTest::newRow("Nein") << "Nein" << true << 5;
        QTest::newRow("Abbrechen") << "Abbrechen" << false << 2;
    }

    void strayQuoteInACsvFileIsAskedAbout()
    {
        QFETCH(QString, answer);
        QFETCH(bool, loaded);
        QFETCH(int, rowCount);
        loadGoodFile();
        QByteArray bytes = "Nr;Text;Betrag\r\n";
        for (int r = 1; r <= 1000; ++r) {
            const QByteArray note = r == 3 ? "\"Dringend" : r == 999 ? "\"Miete\" Mai" : "Zeile";
            bytes += QByteArray::number(r) + ';' + note + ";10.00\r\n";
        }
        const QString path = write(QStringLiteral("konto.csv"), bytes);
        answerBoxes({answer});
        QCOMPARE(widget->loadFromFile(path, false), loaded);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.at(0).title, QStringLiteral("Laden"));
        QVERIFY2(seen.at(0).text.contains(QStringLiteral("In Zeile 4 ")),
                 qPrintable(seen.at(0).text));
        QVERIFY(seen.at(0).text.contains(QStringLiteral("in Zeile 1000 schliesst")));
        QCOMPARE(widget->sheet()->rowCount(), rowCount);
        if (answer == QLatin1String("Ja")) {
            QCOMPARE(widget->sheet()->row(3).join(QLatin1Char('|')),
                     QStringLiteral("3|\"Dringend|10.00"));
            QCOMPARE(widget->sheet()->row(999).join(QLatin1Char('|')),
                     QStringLiteral("999|Miete Mai|10.00"));
        }
        // A file without such a quote asks nothing.
        seen.clear();
        const QString plain = write(QStringLiteral("plain.csv"), "A;B\r\n\"x\r\ny\";1\r\n");
        QVERIFY(widget->loadFromFile(plain, false));
        QVERIFY(seen.isEmpty());
    }

    // A stray quote that closes on the next line merges two records into one wider than the
    // titles: asked about too, and "Ja" reads it as a character of its cell.
    void strayQuoteMergingRecordsIsAskedAbout_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("Ja") << "Ja"
                            << QStringList{"Artikel|Anzahl|Notiz", "Kabel|2|\"Rot",
                                           "Monitor 24\"|1|ok"};
        QTest::newRow("Nein") << "Nein"
                              << QStringList{"Artikel|Anzahl|Notiz",
                                             "Kabel|2|Rot Monitor 24|1|ok"};
    }
    void strayQuoteMergingRecordsIsAskedAbout()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, rows);
        loadGoodFile();
        const QString path = write(QStringLiteral("lager.csv"),
                                   "Artikel;Anzahl;Notiz\r\nKabel;2;\"Rot\r\nMonitor 24\";1;ok\r\n");
        answerBoxes({answer});
        QVERIFY(widget->loadFromFile(path, false));
        QCOMPARE(seen.size(), 1);
        QVERIFY2(seen.at(0).text.contains(QStringLiteral("In Zeile 2 "))
                     && seen.at(0).text.contains(QStringLiteral("in Zeile 3 schliesst")),
                 qPrintable(seen.at(0).text));
        QStringList loaded;
        for (int r = 0; r < widget->sheet()->rowCount(); ++r) {
            QStringList cells = widget->sheet()->row(r);
            while (cells.size() > 3 && cells.last().isEmpty())
                cells.removeLast();
            loaded << cells.join(QLatin1Char('|'));
        }
        QCOMPARE(loaded, rows);
    }

    // Two windows on one file: the later save does not undo the earlier one. It is refused,
    // with the offer to load the file anew; after that reload the window saves again.
    void saveOverAFileChangedSinceLoadingIsRefused()
    {
        const QString path = write(QStringLiteral("shared.txt"), "N\tV\r\na\t1");
        Widget other;
        other.setAttribute(Qt::WA_DeleteOnClose, false);
        QVERIFY(widget->loadFromFile(path, false));
        QVERIFY(other.loadFromFile(path, false));

        widget->sheet()->setCellText(0, 1, QStringLiteral("1-A"), false);
        answerBoxes({"Ja"});
        widget->saveToFile();
        QCOMPARE(readAll(path), QByteArray("N\tV\r\na\t1-A"));

        other.sheet()->setCellText(0, 1, QStringLiteral("2-B"), false);
        seen.clear();
        answerBoxes({"Nein", "OK"});
        other.saveToFile();
        QCOMPARE(readAll(path), QByteArray("N\tV\r\na\t1-A"));
        QCOMPARE(seen.size(), 2);
        QVERIFY(seen.at(0).text.contains(QStringLiteral("seit dem Laden verändert")));
        QVERIFY(seen.at(1).text.startsWith(QStringLiteral("Die Datei wurde nicht gespeichert")));
        QCOMPARE(rowsOf(other), QStringLiteral("a\t2-B"));

        seen.clear();
        answerBoxes({"Ja, neu laden", "OK"});
        other.saveToFile();
        QCOMPARE(seen.size(), 2);
        QCOMPARE(rowsOf(other), QStringLiteral("a\t1-A"));
        QCOMPARE(readAll(path), QByteArray("N\tV\r\na\t1-A"));

        other.sheet()->setCellText(0, 1, QStringLiteral("2-B"), false);
        answerBoxes({"Ja"});
        other.saveToFile();
        QCOMPARE(readAll(path), QByteArray("N\tV\r\na\t2-B"));

        // Now the first window is behind.
        widget->sheet()->setCellText(0, 1, QStringLiteral("3-A"), false);
        answerBoxes({"Nein", "OK"});
        widget->saveToFile();
        QCOMPARE(readAll(path), QByteArray("N\tV\r\na\t2-B"));
        QTRY_VERIFY(visibleNotes().isEmpty());

        // A reload that fails (the file is no text now) keeps the edits counted as unsaved:
        // loading another file still asks first.
        write(QStringLiteral("shared.txt"), QByteArray("N\tV\r\na\t\xff\xfe\x00\x00\x00\x00\x11\x00", 16));
        seen.clear();
        answerBoxes({"Ja, neu laden", "OK", "OK"});
        widget->saveToFile();
        QCOMPARE(rowsOf(*widget), QStringLiteral("a\t3-A"));
        seen.clear();
        answerBoxes({"Abbrechen"});
        QVERIFY(!widget->loadFromFile(write(QStringLiteral("next.txt"), "N\tV\r\nb\t1"), false));
        QCOMPARE(seen.size(), 1);
        QCOMPARE(rowsOf(*widget), QStringLiteral("a\t3-A"));
        QTRY_VERIFY(visibleNotes().isEmpty());
    }

    void cellBreaksDoNotSplitTheSavedRow()
    {
        QVERIFY(widget->loadFromFile(write(QStringLiteral("a.txt"), "N\tV\nx\t1\n"), false));
        widget->setRows({{"N", "V"}, {"a\r\nb", "1"}, {"c\td", "2\r3"}, {"e\nf", "4"}}, -1, true);
        const QString target = dir->filePath(QStringLiteral("saved.txt"));
        widget->setFilePathName(target);
        widget->saveToFile();
        QCOMPARE(readAll(target), QByteArray("N\tV\r\na b\t1\r\nc d\t2 3\r\ne f\t4"));
        QVERIFY(widget->loadFromFile(target, false));
        QCOMPARE(rowsOf(*widget), QStringLiteral("a b\t1|c d\t2 3|e f\t4"));
    }

    void savesHiddenAndSortedRowsInSheetOrder()
    {
        QVERIFY(widget->loadFromFile(write(QStringLiteral("s.txt"), "N\tV\nb\t2\na\t1\nc\t3\n"),
                                     false));
        widget->sortCol(0);
        widget->setRowHidden(2, true);
        widget->setColumnHidden(1, true);
        QCOMPARE(widget->sheetText({"N", "V"}, true),
                 QStringLiteral("N\tV\r\nb\t2\r\na\t1\r\nc\t3"));
        QCOMPARE(widget->sheetText({}, false), QStringLiteral("b\t2\r\na\t1\r\nc\t3"));
    }

    void overwriteIsAsked()
    {
        QVERIFY(widget->loadFromFile(write(QStringLiteral("a.txt"), "N\nneu\n"), false));
        const QString target = write(QStringLiteral("old.txt"), "alt");
        widget->setFilePathName(target);

        answerBoxes({"Nein, abbrechen", "OK"});
        widget->saveToFile();
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.at(0).title, QStringLiteral("Speichern"));
        QCOMPARE(seen.at(0).text,
                 QStringLiteral("Die Datei existiert bereits.\n\nSoll sie überschrieben werden?"));
        QCOMPARE(seen.at(1).title, QStringLiteral("Speichern"));
        QCOMPARE(seen.at(1).text, "Die Datei wurde nicht gespeichert:\n" + target + "\n\n");
        QCOMPARE(readAll(target), QByteArray("alt"));
        QVERIFY(visibleNotes().isEmpty());

        seen.clear();
        answerBoxes({"Ja"});
        widget->saveToFile();
        QCOMPARE(seen.size(), 1);
        QCOMPARE(readAll(target), QByteArray("N\r\nneu"));
        QCOMPARE(visibleNotes().size(), 1);
    }

    // A character the file's encoding (here the 8-bit code page) lacks would be written as "?":
    // the save fails instead, naming it, and the file keeps what it held.
    void unencodableCharacterFailsTheSave()
    {
        QVERIFY(widget->loadFromFile(write(QStringLiteral("w.txt"), "N\nOhm\n"), false));
        widget->sheet()->setCellText(0, 0, QString::fromUtf8("Ohm \xce\xa9"), false);
        const QString target = write(QStringLiteral("old.txt"), "alt");
        widget->setFilePathName(target);
        answerBoxes({"Ja", "OK"});
        widget->saveToFile();
        QCOMPARE(seen.size(), 2);
        const QString warning = seen.at(1).text;
        QVERIFY2(warning.startsWith("Die Datei wurde nicht gespeichert:\n" + target + "\n\n"),
                 qPrintable(warning));
        QVERIFY2(warning.contains(QStringLiteral("U+03A9")), qPrintable(warning));
        QCOMPARE(readAll(target), QByteArray("alt"));
        QVERIFY(visibleNotes().isEmpty());
    }

    // The sheet is saved as tab-separated text: a CSV or XML file it came from is not
    // overwritten with it, nor is one chosen under "save as".
    void csvAndXmlFilesAreNotOverwritten_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("csv") << "konto.csv" << QByteArray("Datum;Betrag\r\n2024-03-01;5\r\n");
        QTest::newRow("xml") << "doc.xml" << QByteArray("<a x=\"1\"><b>t</b></a>");
    }

    void csvAndXmlFilesAreNotOverwritten()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString path = write(name, bytes);
        QVERIFY(widget->loadFromFile(path, false));
        answerBoxes({"Ja|OK"}); // "Ja" would be the question before overwriting
        widget->saveToFile();
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.last().title, QStringLiteral("Speichern"));
        QVERIFY2(seen.last().text.startsWith("Die Datei wurde nicht gespeichert:\n" + path + "\n\n")
                     && seen.last().text.contains(QStringLiteral("Speichern unter")),
                 qPrintable(seen.last().text));
        QCOMPARE(readAll(path), bytes);
        QVERIFY(visibleNotes().isEmpty());

        const QString other
            = dir->filePath(QStringLiteral("anderes") + name.mid(name.indexOf('.')));
        seen.clear();
        waiting << onNextModal<QFileDialog>([other](QFileDialog *dialog) {
            if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                edit->setText(other);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        answerBoxes({"OK"});
        widget->saveToFileAs();
        QCOMPARE(seen.size(), 1);
        QVERIFY(!QFileInfo::exists(other));
        QCOMPARE(widget->fileName(), path);
    }

    // An XML file's outline keeps every character of it: saved as text it is written in UTF-8
    // with its mark, and a character outside the 8-bit code page ("ő") is kept, not refused.
    void xmlOutlineSavedAsTextKeepsItsCharacters()
    {
        const QString path = write(QStringLiteral("name.xml"),
                                   QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                              "<a><b>Erd\xc5\x91s</b></a>"));
        QVERIFY(widget->loadFromFile(path, false));
        const QString chosen = dir->filePath(QStringLiteral("name.txt"));
        waiting << onNextModal<QFileDialog>([chosen](QFileDialog *dialog) {
            if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(chosen);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        answerBoxes({"OK"});
        widget->saveToFileAs();
        const QByteArray saved = readAll(chosen);
        QVERIFY2(saved.startsWith("\xef\xbb\xbf") && saved.contains("Erd\xc5\x91s"), saved.constData());
        QCOMPARE(widget->fileName(), chosen);
        QVERIFY(widget->loadFromFile(chosen, false));
        bool found = false;
        for (int r = 0; r < widget->sheet()->rowCount() && !found; ++r)
            found = widget->sheet()->row(r).join(QLatin1Char('\t')).contains(QString::fromUtf8("Erd\xc5\x91s"));
        QVERIFY(found);
    }

    // A "save as" that fails keeps the sheet bound to the file it came from, so the next plain
    // save does not go to a name that never got the data.
    void failedSaveAsKeepsThePath()
    {
        const QString path = write(QStringLiteral("w.txt"), "N\nOhm\n");
        QVERIFY(widget->loadFromFile(path, false));
        widget->sheet()->setCellText(0, 0, QString::fromUtf8("Ohm \xce\xa9"), false);
        const QString chosen = dir->filePath(QStringLiteral("neu.txt"));
        waiting << onNextModal<QFileDialog>([chosen](QFileDialog *dialog) {
            if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(chosen);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        answerBoxes({"OK"});
        widget->saveToFileAs();
        QCOMPARE(seen.size(), 1);
        QVERIFY2(seen.first().text.startsWith("Die Datei wurde nicht gespeichert:\n" + chosen),
                 qPrintable(seen.first().text));
        QVERIFY(!QFileInfo::exists(chosen));
        QCOMPARE(widget->fileName(), path);
        QVERIFY(visibleNotes().isEmpty());
    }

    // "Save as" onto an existing file: the dialog asks whether to replace it, and only once.
    void saveAsOverAnExistingFileAsksOnce()
    {
        QVERIFY(widget->loadFromFile(write(QStringLiteral("a.txt"), "N\nneu\n"), false));
        const QString chosen = write(QStringLiteral("alt.txt"), "alt");
        waiting << onNextModal<QFileDialog>([chosen](QFileDialog *dialog) {
            if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(chosen);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        answerBoxes({"&Yes|Yes|Ja", "Ja"});
        widget->saveToFileAs();
        QCOMPARE(seen.size(), 1);
        QCOMPARE(readAll(chosen), QByteArray("N\r\nneu"));
        QCOMPARE(widget->fileName(), chosen);
    }

    // The target takes only part of the text (here: a file size limit, as a full disk would):
    // the old contents stay whole and the save is reported as failed, never as done.
    void targetTakingPartOfTheTextKeepsTheOldFile()
    {
        QByteArray text("N\tV\n");
        for (int r = 0; r < 200; ++r)
            text += "Zeile " + QByteArray::number(r) + "\tWert\n";
        QVERIFY(widget->loadFromFile(write(QStringLiteral("big.txt"), text), false));
        const QString target = write(QStringLiteral("old.txt"), "alt\r\nbleibt");
        widget->setFilePathName(target);
        answerBoxes({"Ja", "OK"});
        rlimit before{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        rlimit limited = before;
        limited.rlim_cur = 512;
        const sighandler_t handler = ::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        widget->saveToFile();
        ::setrlimit(RLIMIT_FSIZE, &before);
        ::signal(SIGXFSZ, handler);
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.at(1).text, "Die Datei wurde nicht gespeichert:\n" + target + "\n\nDie Datei "
                                      + target + " konnte nicht geschrieben werden: Die Datei wäre "
                                                 "grösser als erlaubt. Die bisherige Datei bleibt "
                                                 "unverändert.");
        QVERIFY(visibleNotes().isEmpty());
        QCOMPARE(readAll(target), QByteArray("alt\r\nbleibt"));
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files),
                 (QStringList{"big.txt", "old.txt"})); // no temporary file left
    }

    void unwritableTargetFailsTheSave()
    {
        if (!TestSupport::AsNobody::available())
            QSKIP("needs root with a user nobody, or an ordinary user");
        QVERIFY(widget->loadFromFile(write(QStringLiteral("a.txt"), "N\nneu\n"), false));
        // A read-only file, and a new file in a read-only folder.
        const QString readOnly = write(QStringLiteral("ro/old.txt"), "alt");
        const QString fresh = dir->filePath(QStringLiteral("ro/new.txt"));
        QVERIFY(TestSupport::AsNobody::handOver(dir->path()));
        QVERIFY(TestSupport::AsNobody::handOver(readOnly));
        QVERIFY(TestSupport::AsNobody::handOver(QFileInfo(readOnly).absolutePath()));
        QVERIFY(QFile::setPermissions(readOnly, QFileDevice::ReadOwner));
        QVERIFY(QFile::setPermissions(QFileInfo(readOnly).absolutePath(),
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        for (const QString &target : {readOnly, fresh}) {
            widget->setFilePathName(target);
            seen.clear();
            answerBoxes(QFileInfo::exists(target) ? QStringList{"Ja", "OK"} : QStringList{"OK"});
            {
                TestSupport::AsNobody nobody;
                QVERIFY(nobody.isActive());
                widget->saveToFile();
            }
            QVERIFY(!seen.isEmpty());
            const QString warning = seen.last().text;
            QVERIFY2(warning.startsWith("Die Datei wurde nicht gespeichert:\n" + target + "\n\n"),
                     qPrintable(target + ": " + warning));
            QVERIFY2(warning.size() > target.size() + 40, qPrintable(warning));
            QVERIFY(visibleNotes().isEmpty());
        }
        QCOMPARE(readAll(readOnly), QByteArray("alt"));
        QVERIFY(!QFileInfo::exists(fresh));
        QVERIFY(QFile::setPermissions(QFileInfo(readOnly).absolutePath(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ExeOwner));
    }

    // --- HTML export -----------------------------------------------------------------------

    void exportsTheShownTable()
    {
        const QString path
            = write(QStringLiteral("konto.txt"),
                    "Name\tHidden\tWert & \"Co\"\nb\tx\t2\na<b\ty\t1\nc\tz\t3\nd & <e> "
                    "\tw\t\xce\xa9\n");
        // Markup characters of titles and values arrive escaped. The last row has no mark: Ω reads
        // as two 8-bit characters; give it one through UTF-8.
        QVERIFY(widget->loadFromFile(path, true));
        widget->setColumnHidden(1, true);
        widget->sortCol(0);            // a<b, b, c, d
        widget->setRowHidden(2, true); // view row 2 is "c"
        widget->toExcel();
        const QString first = dir->filePath(QStringLiteral("konto000000.xls"));
        const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        const QByteArray expected
            = "<table border=1 cellspacing=0 cellpadding = 3><tr><td align=left colspan=2><b>"
              + path.toLatin1() + "</b></td></tr><tr><td align=left colspan=2><b>"
              + today.toLatin1()
              + "</b></td></tr><tr><td align=left>Name</td>"
                "<td align=right>Wert &amp; &quot;Co&quot;</td></tr>"
                "<tr><td align=left>a&lt;b</td><td align=right>1</td></tr>"
                "<tr><td align=left>b</td><td align=right>2</td></tr>"
                "<tr><td align=left>d &amp; &lt;e&gt;</td><td align=right>&#937;</td></table>";
        QCOMPARE(readAll(first), expected);
        QCOMPARE(desktop.calls.size(), 1);
        QCOMPARE(desktop.calls.first().target, QDir::toNativeSeparators(first));
        QCOMPARE(desktop.calls.first().verb, QStringLiteral("open"));

        widget->toExcel();
        QVERIFY(QFileInfo::exists(dir->filePath(QStringLiteral("konto000001.xls"))));
        widget->toWord();
        QVERIFY(QFileInfo::exists(dir->filePath(QStringLiteral("konto000000.doc"))));
        QCOMPARE(desktop.calls.size(), 3);
        QVERIFY(openFailures.isEmpty());
    }

    void exportOpenFailureKeepsTheFile()
    {
        QVERIFY(widget->loadFromFile(write(QStringLiteral("liste.XLS"), "A\n1\n"), false));
        desktop.defaultResult = false;
        widget->toExcel();
        const QString name = dir->filePath(QStringLiteral("liste000000.XLS"));
        QVERIFY(QFileInfo::exists(name));
        QCOMPARE(openFailures.size(), 1);
        QCOMPARE(openFailures.first().title, QStringLiteral("Öffnen:"));
        QCOMPARE(openFailures.first().text, "Die Datei:\n" + QDir::toNativeSeparators(name)
                                                + "\nkonnte nicht geöffnet werden.");
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    void exportWithoutFileOrIntoALockedFolderWritesNothing()
    {
        widget->toExcel(); // no view, no file
        QVERIFY(desktop.calls.isEmpty());

        if (!TestSupport::AsNobody::available())
            QSKIP("needs root with a user nobody, or an ordinary user");
        const QString path = write(QStringLiteral("locked/konto.txt"), "A\n1\n");
        QVERIFY(widget->loadFromFile(path, false));
        const QString folder = QFileInfo(path).absolutePath();
        QVERIFY(TestSupport::AsNobody::handOver(dir->path()));
        QVERIFY(TestSupport::AsNobody::handOver(folder));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        answerBoxes({"OK"});
        {
            TestSupport::AsNobody nobody;
            QVERIFY(nobody.isActive());
            widget->toExcel();
        }
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                  | QFileDevice::ExeOwner));
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().title, QStringLiteral("Exportieren"));
        QVERIFY2(seen.first().text.startsWith("Die Tabelle wurde nicht geschrieben:\n" + folder
                                              + "/konto000000.xls\n\n"),
                 qPrintable(seen.first().text));
        QVERIFY(desktop.calls.isEmpty());
        QVERIFY(openFailures.isEmpty());
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"konto.txt"});
    }
};

VESK_TEST(TestWidgetFiles)
#include "tst_widgetfiles.moc"
