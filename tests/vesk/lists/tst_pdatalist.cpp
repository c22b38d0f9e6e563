// PDataList on a real SQLite file: filling, sorting by kind, finding, current row across a refill,
// hiding, the Qt 3 table API, keys and the exports read back (text, HTML, PDF through poppler).
#include "fakeofficelauncher.h"
#include "listboxes.h"
#include "listexport.h"
#include "pdatalist.h"
#include "pdatalistmodel.h"
#include "ppdfview.h"
#include "ppdfviewer.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include <poppler-qt5.h>

namespace {

// Five patients; amounts and dates chosen so that text order differs from value order.
const QList<QStringList> kPatients = {
    {"1", "Meier", "19800512", "1'200.00", ""},
    {"2", "müller", "19751203", "9.75", "5.3.2024"},
    {"3", "Keller", "20010101", "", "15.01.2023"},
    {"4", "Albrecht", "19800101", "-20.00", "01.12.2023"},
    {"5", "Zuber", "19990630", "100.00", "28.02.2024"},
};

// Builds the patient table anew and returns its path. The column "anrede" gets the row index
// modulo 2, so patients 1 to 5 store 0, 1, 0, 1, 0; the choice test turns these indexes into
// words.
QString makeDatabase(const QTemporaryDir &dir)
{
    const QString path = dir.filePath("praxis.db");
    // init() calls this again and again with the same folder, and CREATE TABLE would fail on a
    // table that is already there.
    QFile::remove(path);
    PSQLiteDatabase db(path);
    db.open();
    db.exec("CREATE TABLE patienten (nr INT4, name CHAR(35), geburtsdatum CHAR(8), saldo CHAR(12), "
            "eintritt CHAR(10), anrede CHAR(2));");
    int i = 0;
    for (const QStringList &p : kPatients)
        db.exec("INSERT INTO patienten VALUES (?,?,?,?,?,?);",
                {p.at(0), p.at(1), p.at(2), p.at(3), p.at(4), QString::number(i++ % 2)});
    // Closed before the path is handed out, because the lists under test open the file themselves
    // by that path.
    db.close();
    return path;
}

// Reads a data column from top to bottom as shown, not as stored. The result therefore gives the
// row order after a sort; hidden rows are included.
QStringList column(const PDataList &list, int dc)
{
    QStringList values;
    for (int r = 0; r < list.numRows(); ++r)
        values.append(list.cellText(r, dc));
    return values;
}

// Gives four of the five data columns a kind, which decides how cells are sorted and, for dates,
// how they are shown. The name column gets none and is sorted as text.
void setUpColumns(PDataList &list)
{
    list.setColumnTitles({"Nr", "Name", "Geburtsdatum", "Saldo", "Eintritt"});
    list.setColSortNumber(0);
    list.setColSortBirthday(2);
    list.setColSortNumber(3);
    list.setColSortDate(4);
}

// Fills the list without a database, in the order of kPatients, so that patient n stands in row n
// - 1 until something is sorted.
void fill(PDataList &list)
{
    for (const QStringList &p : kPatients)
        list.addLine(p);
}

} // namespace

// Two column counts run through these tests. Table columns start with the result position (0) and
// the key (1), then come the data columns and a filler at the end; data column n is therefore
// table column n + 2. cellText(), hideCol() and findLine() take data columns, while text(),
// setText(), sortColumn() and the QTableView functions take table columns.
class PDataListTest : public QObject
{
    Q_OBJECT

private slots:
    // Writes a fresh database before every test and every data row. The folder is shared by the
    // whole class, so a test must not rely on other files in it being gone.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_db = makeDatabase(m_dir);
    }

    void fillsFromSqliteFile()
    {
        PDataList list;
        setUpColumns(list);
        // The blanks around the statement are part of the test. The last argument is the data
        // column to sort by; -1 keeps the order of the result, as the later test with 1 shows by
        // contrast.
        list.changeListValues(m_db, &list, "  SELECT nr,name,geburtsdatum,saldo,eintritt FROM patienten ORDER BY nr ",
                              QString(), {"nr", "name", "geburtsdatum", "saldo", "eintritt"}, -1);
        QCOMPARE(list.numRows(), 5);
        // Five data columns plus position, key and filler.
        QCOMPARE(list.numCols(), 5 + 3);
        QCOMPARE(list.numDataCols(), 5);
        QCOMPARE(list.cellText(1, 1), QString::fromUtf8("müller"));
        QCOMPARE(list.cellText(0, 2), QString("12.05.1980")); // birthday column shown as date
        // The cell keeps the stored form beside the shown one, so 19800512 can still be read
        // although the list shows 12.05.1980.
        QCOMPARE(list.cellValue(0, 2), QString("19800512"));
        QCOMPARE(list.text(3, 0), QString("3")); // result position
        QCOMPARE(list.text(0, 3), list.cellText(0, 1)); // Qt 3 access by table column
        QCOMPARE(list.currentRow(), 0);

        // A failing statement or a missing database leaves the list as it was.
        list.changeListValues(m_db, &list, "SELECT nix FROM fehlt", QString(), {"nix"}, -1);
        QCOMPARE(list.numRows(), 5);
        // A blank name counts as no database.
        list.changeListValues(" ", &list, "SELECT nr FROM patienten", QString(), {"nr"}, -1);
        QCOMPARE(list.numRows(), 5);
    }

    // The stored choice index is replaced by its word with the help of a definition file. The
    // seventh field of a definition holds the kind and the thirteenth the items, so "anrede" 0
    // becomes Herr and 1 becomes Frau.
    void refillReplacesChoiceIndexesAndSorts()
    {
        const QString defs = m_dir.filePath("patienten.txt");
        QFile f(defs);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Name\tKey\n"
                "nr\t1\tINT4\t\t\tNr\tNumber\n"
                "anrede\t\tCHAR\t2\t\tAnrede\tCombo\t\t\t\t\t\tHerr,Frau\n");
        f.close();
        PDataList list;
        list.setColumnTitles({"Nr", "Name", "Anrede"});
        list.changeListValues(m_db, &list, "SELECT nr,name,anrede FROM patienten", defs,
                              {"nr", "name", "anrede"}, 1);
        // Sorted by name (data column 1) without regard to case.
        QCOMPARE(column(list, 1), QStringList({"Albrecht", "Keller", "Meier", QString::fromUtf8("müller"), "Zuber"}));
        // Patients 2 and 4 store 1, which makes müller and Albrecht the two with Frau. The words
        // have moved along with their rows in the sort.
        QCOMPARE(column(list, 2), QStringList({"Frau", "Herr", "Herr", "Frau", "Herr"}));
        QCOMPARE(list.text(0, 0), QString("3")); // Albrecht was row 3 of the result
    }

    // The expected lists hold patient numbers. If case counted, müller would come after Zuber,
    // because small letters follow capitals in character order; as plain text 5.3.2024 would also
    // land behind 28.02.2024 for the wrong reason, while 01.12.2023 would come before 15.01.2023.
    void sortsByColumnKind_data()
    {
        QTest::addColumn<int>("dc");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("text, case ignored") << 1 << true << QStringList({"4", "3", "1", "2", "5"});
        QTest::newRow("text descending") << 1 << false << QStringList({"5", "2", "1", "3", "4"});
        // Amounts by value: empty first, negative, then 9.75 before 100 before 1'200.
        QTest::newRow("amounts") << 3 << true << QStringList({"3", "4", "2", "5", "1"});
        QTest::newRow("amounts descending") << 3 << false << QStringList({"1", "5", "2", "4", "3"});
        // Dates as dates, also without leading zeros; the empty cell first.
        QTest::newRow("dates") << 4 << true << QStringList({"1", "3", "4", "5", "2"});
        // Birthdays are stored as year, month, day: 1975 comes first, then January 1980 before May
        // 1980.
        QTest::newRow("birthdays") << 2 << true << QStringList({"2", "4", "1", "5", "3"});
    }
    void sortsByColumnKind()
    {
        QFETCH(int, dc);
        QFETCH(bool, ascending);
        QFETCH(QStringList, numbers);
        PDataList list;
        setUpColumns(list);
        fill(list);
        // sortColumn() takes a table column, hence the 2 added to the data column.
        list.sortColumn(dc + 2, ascending, true);
        // The number column identifies the patients, so its order is the order of the rows.
        QCOMPARE(column(list, 0), numbers);
    }

    // The sort is called directly, without a mouse. müller starts in row 1 and ends in row 3,
    // after Albrecht, Keller and Meier; current row and selection have to go there with the
    // record.
    void headerClickSortsAndSelectionFollowsRecord()
    {
        PDataList list;
        setUpColumns(list);
        fill(list);
        list.setCurrentLine(1); // müller
        QSignalSpy spy(&list, SIGNAL(currentChanged(int, int)));
        list.sortColumn(3, true, true); // name
        QCOMPARE(list.cellText(list.currentRow(), 1), QString::fromUtf8("müller"));
        QVERIFY(list.isRowSelected(list.currentRow()));
        // Exactly one row: the old position must not stay selected beside the new one.
        QCOMPARE(list.selectionModel()->selectedRows().size(), 1);
    }

    // With three arguments the last one is the row to start from. Meier stands in rows 0 and 5, so
    // a start at 0 finds 0 and a start at 1 finds 5.
    void findLine()
    {
        PDataList list;
        setUpColumns(list);
        fill(list);
        list.addLine({"6", "Meier", "19800512"});
        QCOMPARE(list.findLine(1, "Meier", 0), 0);
        QCOMPARE(list.findLine(1, "Meier", 1), 5);
        QCOMPARE(list.findLine(1, "meier", 0), -1); // exact
        // The longer form takes a second column with its text before the start row. The date is
        // compared as shown, 12.05.1980 and not 19800512. Row 0 matches too but lies before the
        // start.
        QCOMPARE(list.findLine(1, "Meier", 2, "12.05.1980", 1), 5);
        // Both conditions must hold in the same row: the two Meiers have the numbers 1 and 6, not
        // 2.
        QCOMPARE(list.findLine(1, "Meier", 0, "2", 0), -1);
        QCOMPARE(list.findLine(9, "Meier", 0), -1);
    }

    // The list remembers the key of the current row, not its position. After the refill the fourth
    // line has the same key again, so the list finds its way back to row 3 without another
    // setCurrentLine().
    void currentRowSurvivesRefillAndSort()
    {
        PDataList list;
        setUpColumns(list);
        fill(list);
        list.setCurrentLine(3);
        const QString key = list.rememberedKey();
        list.removeAllLines();
        QCOMPARE(list.currentRow(), -1);
        fill(list);
        QCOMPARE(list.currentRow(), 3);
        QCOMPARE(list.text(3, 1), key);
        QCOMPARE(list.cellText(list.currentRow(), 1), QString("Albrecht"));

        list.sortColumn(4, false, true); // the record moves, the current row with it
        QCOMPARE(list.cellText(list.currentRow(), 1), QString("Albrecht"));
    }

    void hidesAndShowsColumnsAndRows()
    {
        PDataList one;
        one.setColumnTitles({"Einzig"});
        // Without this refusal a list with one data column could lose its whole content from view.
        one.hideCol(0); // refused: the only data column
        QVERIFY(!one.isColHidden(0));

        PDataList list;
        setUpColumns(list);
        fill(list);
        list.hideCol(7); // no such column
        list.hideCol(1);
        QVERIFY(list.isColHidden(1));
        // Data column 1 is table column 3; hiding it shows as width 0 in the view.
        QCOMPARE(list.columnWidth(3), 0);
        list.showCol(1);
        QVERIFY(!list.isColHidden(1));
        QVERIFY(list.columnWidth(3) > 10);
        // Data columns end at 4, so 5 would reach the filler in table column 7. The call must
        // leave that column untouched.
        list.showCol(5); // the filler: nothing
        QVERIFY(!list.isColumnHidden(7));

        // The new row is short, so its other cells are empty. The birthday column still has five
        // dates and must stay visible.
        list.addLine({"6", "Neu"});
        list.hideAllEmptyCols();
        QVERIFY(!list.isColHidden(2));
        // Blanks count as empty. The next calls clear the last column in rows 0 to 4; row 5 never
        // had a value there, so the whole column is now empty and gets hidden.
        list.setCellText(5, 2, "  ");
        list.setCellText(2, 4, "");
        list.setCellText(1, 4, "");
        list.setCellText(0, 4, " ");
        list.setCellText(3, 4, "");
        list.setCellText(4, 4, "");
        list.hideAllEmptyCols();
        QVERIFY(list.isColHidden(4));
        list.showAllCols();
        QVERIFY(!list.isColHidden(4));

        list.hideLine(1);
        list.hideLine(99);
        QVERIFY(list.isLineHidden(1));
        list.showLineNumbers(true);
        // Line numbers count visible rows from 1: row 0 is 1, row 1 is hidden, so row 2 is 2.
        QCOMPARE(list.model()->data(list.model()->index(2, 0)).toString(), QString("2")); // visible rows
        QVERIFY(!list.toText().contains(QString::fromUtf8("müller")));
        list.sortColumn(3, true, true); // hidden row stays hidden after sorting
        // The sort has moved müller, so the row is looked up again before its hidden state is
        // checked, once in the list's own record and once in the view.
        const int mueller = list.findLine(1, QString::fromUtf8("müller"));
        QVERIFY(list.isLineHidden(mueller));
        QVERIFY(list.isRowHidden(mueller));
        list.showAllLines();
        QVERIFY(!list.isRowHidden(mueller));

        PDataList single;
        single.setColumnTitles({"A", "B"});
        single.addLine({"x"});
        // Hiding is refused here so that a list with a single row does not look empty.
        single.hideLine(0); // fewer than two rows: refused
        QVERIFY(!single.isLineHidden(0));
    }

    // The key column can be shown by a switch in vesk.ini. Both settings are tried, and each time
    // the column must keep its state through new titles, filling and showAllCols(), which
    // otherwise makes hidden columns visible.
    void keyColumnHiddenUnlessDebugSwitch()
    {
        const QString previousFolder = programFolder();
        for (const bool debug : {false, true}) {
            TestSupport::TempProgramFolder folder;
            if (debug)
                QVERIFY(folder.write("vesk.ini", "[Debug]\nDataList=on\n"));
            // Set before the list is built, because the constructor already decides whether the
            // key column is hidden.
            setProgramFolder(folder.path());
            PDataList list;
            QCOMPARE(list.isColumnHidden(1), !debug);
            setUpColumns(list);
            fill(list);
            QCOMPARE(list.isColumnHidden(1), !debug);
            list.setColumnTitles({"Andere", "Titel"}); // a second set of titles keeps it so
            QCOMPARE(list.isColumnHidden(1), !debug);
            list.showAllCols();
            QCOMPARE(list.isColumnHidden(1), !debug);
        }
        // The program folder is program-wide, and the temporary ones are gone after the loop;
        // later tests need the former value.
        setProgramFolder(previousFolder);
    }

    // Lines may be longer or shorter than the five data columns. Missing cells read as empty text.
    void qt3TableApi()
    {
        PDataList list;
        setUpColumns(list);
        QCOMPARE(list.currentRow(), -1);
        list.addLine({"1", "Eins", "20240101", "1", "x", "surplus", "more"});
        list.addLine({"2"});
        QCOMPARE(list.cellText(1, 4), QString());
        QVERIFY(list.text(0, 1) != list.text(1, 1)); // running keys
        // Table column 3 is data column 1, the name.
        list.setText(1, 3, "Zwei");
        QCOMPARE(list.cellText(1, 1), QString("Zwei"));
        // addLineRaw() takes the texts as they are, so the birthday keeps its eight digits.
        // setLine() below converts it: 20231224 is shown as 24.12.2023.
        list.addLineRaw({"3", "Drei", "20240101"});
        QCOMPARE(list.cellText(2, 2), QString("20240101")); // unchanged
        list.setLine({"2", "Zwo", "20231224"}, 1);
        QCOMPARE(list.cellText(1, 2), QString("24.12.2023"));

        list.setSelectionMode(QAbstractItemView::MultiSelection);
        list.selectRow(0);
        list.selectRow(2);
        QVERIFY(list.isRowSelected(0, false));
        QVERIFY(!list.isRowSelected(1, false));
        // Rows 0 and 2 are selected. Removing row 1 moves the second of them up to row 1, and the
        // selection has to move with it.
        list.removeLine(1); // the others stay selected
        QVERIFY(list.isRowSelected(0) && list.isRowSelected(1));
        QCOMPARE(list.cellText(1, 1), QString("Drei"));
        list.clearSelection();
        QVERIFY(!list.isRowSelected(0));

        list.setCaption("Patienten");
        QCOMPARE(list.windowTitle(), QString("Patienten"));
        list.setNumRows(0);
        QCOMPARE(list.numRows(), 0);
    }

    // Several rows removed at once, in any order and with rows out of range: the rows left keep
    // their order, their selection, their hidden state and the current row.
    void removeSeveralLines()
    {
        // Eight rows numbered 0 to 7 in the first column, so each remaining row can be traced to
        // its old place.
        PDataList list;
        setUpColumns(list);
        for (int i = 0; i < 8; ++i)
            list.addLine({QString::number(i), QStringLiteral("Zeile %1").arg(i)});
        list.setSelectionMode(QAbstractItemView::MultiSelection);
        for (int r : {1, 2, 5, 7})
            list.selectRow(r);
        // NoUpdate moves the current row without changing the selection made just before.
        list.selectionModel()->setCurrentIndex(list.model()->index(5, 2), QItemSelectionModel::NoUpdate);
        list.hideLine(6);
        // Duplicates and the rows 42 and -1 drop out, which leaves 0, 2, 3 and 7 to remove. All
        // numbers mean the rows before the call; taken one after the other without correction they
        // would hit wrong rows, since each removal moves the later ones up.
        list.removeLines({7, 2, 3, 0, 42, -1, 3});
        QStringList left;
        QList<int> selected;
        for (int r = 0; r < list.numRows(); ++r) {
            left << list.cellText(r, 0);
            if (list.isRowSelected(r))
                selected << r;
        }
        QCOMPARE(left, (QStringList{"1", "4", "5", "6"}));
        // Of the selected rows 1, 2, 5 and 7 the rows 1 and 5 are left, now at 0 and 2. Old row 5
        // was also the current one, and the hidden old row 6 is now row 3.
        QCOMPARE(selected, (QList<int>{0, 2}));
        QCOMPARE(list.currentRow(), 2);
        QVERIFY(list.isRowHidden(3));
        // The hidden row itself goes. Its hidden state must go with it and not pass to another
        // row.
        list.removeLines({3});
        list.showAllLines();
        QCOMPARE(list.numRows(), 3);
        for (int r = 0; r < list.numRows(); ++r)
            QVERIFY(!list.isRowHidden(r));
    }

    // Five rows in a list 400 pixels high leave free space at the bottom, which the context menu
    // check at the end needs.
    void keysAndSignals()
    {
        PDataList list;
        setUpColumns(list);
        fill(list);
        list.resize(500, 400);
        list.show();
        list.setCurrentLine(0);
        QSignalSpy escape(&list, SIGNAL(pressedEscapeKey()));
        QSignalSpy space(&list, SIGNAL(pressedSpaceBar(int)));
        QSignalSpy ret(&list, SIGNAL(signalReturn(int)));
        QTest::keyClick(&list, Qt::Key_Escape);
        QTest::keyClick(&list, Qt::Key_Space);
        QCOMPARE(escape.size(), 1);
        QCOMPARE(space.at(0).at(0).toInt(), 0);
        // By default Return goes to the next row and sends nothing. After setSignalReturn(true)
        // Enter sends signalReturn with the current row, here 1.
        QTest::keyClick(&list, Qt::Key_Return); // moves on
        QCOMPARE(list.currentRow(), 1);
        QCOMPARE(ret.size(), 0);
        list.setSignalReturn(true);
        QTest::keyClick(&list, Qt::Key_Enter);
        QCOMPARE(ret.size(), 1);
        QCOMPARE(ret.at(0).at(0).toInt(), 1);

        // Typing a letter jumps to a row whose text in this column begins with it: Z leads to
        // Zuber in row 4.
        list.setLetterCol(1);
        QTest::keyClick(&list, Qt::Key_Z);
        QCOMPARE(list.currentRow(), 4);

        QSignalSpy menu(&list, SIGNAL(contextMenuRequested(int, int, const QPoint &)));
        // The point lies just above the lower edge of the viewport, below the last row, so the
        // signal reports row -1. sendEvent() delivers at once, and the spy can be read without
        // waiting.
        QContextMenuEvent below(QContextMenuEvent::Mouse, QPoint(5, list.viewport()->height() - 2));
        QApplication::sendEvent(list.viewport(), &below);
        QCOMPARE(menu.size(), 1);
        QCOMPARE(menu.at(0).at(0).toInt(), -1);
    }

    // The list follows every key typed in the field. ELL matches Keller in row 2 in the middle of
    // the word; müller has the two l but no e before them.
    void searchFieldFindsWhileTyping()
    {
        QWidget box;
        PDataList list(&box);
        setUpColumns(list);
        fill(list);
        QLineEdit *field = list.setSearchEd(&box, 1, false, true);
        QVERIFY(field && field->parent() == &box);
        QTest::keyClicks(field, "ELL"); // contains, case ignored
        QCOMPARE(list.currentRow(), 2);
        // The same field now searches the number column, so 5 leads to the patient in row 4.
        list.setColSearch(field, 0);
        field->clear();
        QTest::keyClicks(field, "5");
        QCOMPARE(list.currentRow(), 4);
    }

    // Two exports with different rules. toText() gives what is seen: titles, visible rows and
    // columns, dates as shown, and a tab after each cell, the last one too. rowsAsText() below
    // gives the data without titles and ignores what is hidden.
    void exportsText()
    {
        PDataList list;
        list.setColumnTitles({"Name", "Datum", "Intern"});
        list.setColSortDate(1);
        list.addLine({"Meier", "20240305", "x"});
        list.addLine({"Keller", "", "y"});
        list.addLine({"Weg", "", "z"});
        list.hideCol(2);
        list.hideLine(2);
        QCOMPARE(list.toText(), QString("Name\tDatum\t\r\nMeier\t05.03.2024\t\r\nKeller\t\t\r\n"));
        // All rows and data columns, dates as stored, no separator at the end.
        QCOMPARE(list.rowsAsText(";", "|"), QString("Meier;20240305;x|Keller;;y|Weg;;z"));
    }

    // The launcher and the message boxes are replaced by recorders, so no real program starts and
    // no box waits for a click. First the path exists and the file is examined, then no path
    // exists and the box is expected.
    void excelExportWritesHtmlAndStartsProgram()
    {
        TestSupport::TempProgramFolder folder;
        const QString previousFolder = programFolder();
        setProgramFolder(folder.path());
        Platform::FakeOfficeLauncher launcher;
        launcher.existing.insert("/opt/calc");
        Platform::OfficeLauncher::setInstance(&launcher);
        QList<ListBoxes::Box> boxes;
        // The recorder refers to the local list of boxes, and the launcher is a local object as
        // well. Both must be taken out again before this function ends.
        ListBoxes::setAsker([&boxes](const ListBoxes::Box &b) { boxes.append(b); return 0; });

        PDataList list;
        list.setCaption("Offene Posten <Meier & Co>");
        list.setColumnTitles({"Name", "Betrag"});
        list.setColAlignment(1, 2, 2);
        list.addLine({"M<ller & Co", "12.50"});
        // Letters beyond the 8-bit code page: the file is ASCII with character references, so
        // that each reads as itself whatever code page the program takes the file to be in.
        const QString names = QString::fromUtf8("Dvořák Łukasz Yılmaz Ayşe Petrović Zürich");
        list.addLine({names, "1.00"});
        PDataList::setOfficePaths(QString(), "/opt/calc");
        list.toExcel();
        QCOMPARE(launcher.starts.size(), 1);
        QCOMPARE(launcher.starts.at(0).candidate, QString("/opt/calc"));
        QCOMPARE(launcher.starts.at(0).filePath, PDataList::exportFileName());
        QFile file(PDataList::exportFileName());
        // Patient data: for the owner only.
        QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup
                                       | QFile::WriteOther),
                 QFileDevice::Permissions());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is pure ASCII, so reading it as Latin-1 changes nothing.
        const QString html = QString::fromLatin1(file.readAll());
        // The title carries the day in Swiss German form with the month written out, whatever
        // language the machine uses.
        const QString today = QLocale(QLocale::German, QLocale::Switzerland).toString(QDate::currentDate(), "d. MMMM yyyy");
        QVERIFY2(html.startsWith("<html><body><p><b>Offene Posten &lt;Meier &amp; Co&gt; vom " + today + "</b></p><table border=1>"), qPrintable(html));
        QVERIFY(html.contains("<td>M&lt;ller &amp; Co</td><td align=right>12.50</td>"));
        QVERIFY(html.endsWith("</table>\n</body></html>"));
        // The numbers are the Unicode code points in decimal: ř is 345, á is 225 and Ł is 321.
        QVERIFY(html.contains("Dvo&#345;&#225;k &#321;ukasz"));
        // A question mark is what a letter becomes when the target encoding lacks it; none of the
        // texts contains one itself.
        QVERIFY(!html.contains('?'));
        // An HTML reader must get the original names back from the character references.
        QTextDocument read;
        read.setHtml(html);
        QVERIFY2(read.toPlainText().contains(names), qPrintable(read.toPlainText()));
        QVERIFY(boxes.isEmpty());

        // No spreadsheet program anywhere: the box, nothing started.
        PDataList::setOfficePaths(QString(), "/nicht/da");
        // The environment variable is pointed at a missing program too, so that a value set on the
        // machine cannot supply one.
        qputenv("VESK_EXCEL", "/auch/nicht/da");
        list.toExcel();
        qunsetenv("VESK_EXCEL");
        // Still the one start from the first export; the second try must not add another.
        QCOMPARE(launcher.starts.size(), 1);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.at(0).title, QString("Fehler:"));
        QCOMPARE(boxes.at(0).text, QString("Excel konnte nicht gefunden werden.\nDer Pfad ist nicht korrekt oder es ist nicht installiert."));

        // These settings belong to the program and not to the list, so they would otherwise reach
        // into the following tests.
        ListBoxes::setAsker({});
        Platform::OfficeLauncher::setInstance(nullptr);
        PDataList::setOfficePaths(QString(), QString());
        setProgramFolder(previousFolder);
    }

    // Takes the whole way from the list to the viewer window, then reads the PDF back with Poppler
    // to check the text and not merely that a file was made.
    void pdfShowsVisibleListInViewer()
    {
        PDataList list;
        list.setCaption("Patientenliste");
        list.setColumnTitles({"Name", "Ort", "Geheim"});
        for (int i = 0; i < 120; ++i) // more than one page
            list.addLine({QString("Patient%1").arg(i), QString::fromUtf8("Zürich"), "verborgen"});
        // Letters beyond the 8-bit code page are drawn, not replaced by "?".
        list.addLine({QString::fromUtf8("Dvořák Łukasz"), QString::fromUtf8("Yılmaz Ayşe Petrović"), "verborgen"});
        list.hideCol(2);
        list.generatePDF();
        PPdfViewer *viewer = nullptr;
        // generatePDF() returns no viewer, so the window is looked up among the top-level widgets.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *v = qobject_cast<PPdfViewer *>(w))
                viewer = v;
        }
        QVERIFY(viewer);
        const QByteArray pdf = viewer->pdfView()->pdfData();
        std::unique_ptr<Poppler::Document> doc(Poppler::Document::loadFromData(pdf));
        QVERIFY(doc);
        QVERIFY(doc->numPages() >= 2);
        std::unique_ptr<Poppler::Page> first(doc->page(0));
        // An empty rectangle asks Poppler for the text of the whole page.
        const QString text = first->text(QRectF());
        QVERIFY2(text.contains("Patientenliste"), qPrintable(text));
        QVERIFY(text.contains("Patient0"));
        QVERIFY(text.contains(QString::fromUtf8("Zürich")));
        QVERIFY(!text.contains("verborgen"));
        // A4 upright in points; a list with two narrow visible columns needs no page laid out
        // across.
        QCOMPARE(first->pageSizeF(), QSizeF(595, 842));
        // The last page has to hold the end of the list, the last numbered patient and the row
        // added after it.
        std::unique_ptr<Poppler::Page> last(doc->page(doc->numPages() - 1));
        QVERIFY(last->text(QRectF()).contains("Patient119"));
        QVERIFY2(last->text(QRectF()).contains(QString::fromUtf8("Dvořák Łukasz")), qPrintable(last->text(QRectF())));
        QVERIFY(last->text(QRectF()).contains(QString::fromUtf8("Yılmaz Ayşe Petrović")));
        QVERIFY(last->text(QRectF()).contains("Name")); // titles repeated
        // Left open, the viewer would stay among the top-level widgets, where another search like
        // the one above would find it.
        delete viewer;
    }

    // A list wider than the page: every column, every whole amount and number, every word of a
    // long text and every line of a multi-line cell are on the page; nothing is cut off.
    // What the list PDF never breaks: one number, amount, date, phone number or reference. A
    // list of numbers is text that wraps between them (else the whole list shrinks around it).
    void wholeNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whole");
        QTest::newRow("amount") << "-98'765.40" << true;
        QTest::newRow("date") << "12.03.1954" << true;
        QTest::newRow("phone") << "044 123 45 67" << true;
        QTest::newRow("reference in groups") << "21 00000 00003 13947 14300 09017" << true;
        QTest::newRow("word") << "Zürich" << false;
        QTest::newRow("invoice numbers") << "2024-0012, 2024-0057, 2024-0101" << false;
        // Digits alone do not make a text whole: 60 of them in one piece would demand a very wide
        // column, so such a run may be broken.
        QTest::newRow("long run of digits") << QString(60, QLatin1Char('7')) << false;
    }
    // A text reported as whole must stay on one line in the PDF; the test of the wide list shows
    // the effect on a page.
    void wholeNumbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, whole);
        QCOMPARE(ListExport::isWholeNumber(text), whole);
    }

    // Thirteen columns, several with long texts, on one page width. The PDF is made straight from
    // the data model, without a viewer.
    void pdfKeepsWideListWhole()
    {
        const QStringList titles = {"Nr", "Name", "Vorname", "Strasse", "PLZ", "Ort", "Telefon",
                                    "Saldo", "Offen", "Geburtsdatum", "Bemerkung", "Versicherung",
                                    "Letzter Titel"};
        PDataList list;
        list.setCaption("Breite Liste");
        list.setColumnTitles(titles);
        for (int i = 0; i < 30; ++i)
            list.addLine({QString::number(100000 + i), QString::fromUtf8("Müller-Lüdenscheidt"),
                          "Anna Maria", "Bahnhofstrasse 112", "8001", QString::fromUtf8("Zürich"),
                          "044 123 45 67", QString("1'234'56%1.85").arg(i % 10), "-98'765.40",
                          "12.03.1954",
                          "Nachkontrolle nach Operation am rechten Knie vereinbart, Bericht folgt",
                          QString::fromUtf8("Krankenkasse Hochalpen Zentralschweiz"),
                          QString("Wert%1").arg(i)});
        // The last row uses other amounts, dates and phone numbers than the 30 before it, so the
        // counts below must come to exactly 30. Its remark has three lines in one cell.
        list.addLine({"200000", "Keller", "Hans", "Weg 1", "3000", "Bern", "031 000 00 00",
                      "7'777'777.77", "0.00", "01.01.1960",
                      "Erste Zeile\nZweite Zeile\nDritte Zeile", "KK", "Ende"});
        const QByteArray pdf = ListExport::pdf(*list.dataModel(), "Breite Liste");
        std::unique_ptr<Poppler::Document> doc(Poppler::Document::loadFromData(pdf));
        QVERIFY(doc);
        QString text;
        for (int p = 0; p < doc->numPages(); ++p) {
            std::unique_ptr<Poppler::Page> page(doc->page(p));
            text += page->text(QRectF()) + QLatin1Char('\n');
        }
        // Splitting at blanks makes each printed word one entry. A word broken across lines would
        // give two pieces and not be found.
        const QStringList words = text.simplified().split(QLatin1Char(' '));
        for (const QString &title : titles) {
            for (const QString &word : title.split(QLatin1Char(' ')))
                QVERIFY2(words.contains(word), qPrintable(word + QLatin1Char('\n') + text));
        }
        for (int i = 0; i < 30; ++i) {
            QVERIFY2(words.contains(QString::number(100000 + i)), qPrintable(text));
            QVERIFY2(words.contains(QString("1'234'56%1.85").arg(i % 10)), qPrintable(text));
            QVERIFY2(words.contains(QString("Wert%1").arg(i)), qPrintable(text));
        }
        // These are counted in the page text because the phone number contains blanks and would be
        // split in the word list.
        QCOMPARE(text.count("-98'765.40"), 30);
        QCOMPARE(text.count("044 123 45 67"), 30);
        QCOMPARE(text.count("12.03.1954"), 30);
        // The comma belongs to "vereinbart," since words are separated at blanks alone.
        for (const char *word : {"Nachkontrolle", "Operation", "rechten", "Knie", "vereinbart,",
                                    "Bericht", "folgt", "Hochalpen", "Zentralschweiz"})
            QCOMPARE(words.count(word), 30);
        for (const char *word : {"7'777'777.77", "Erste", "Zweite", "Dritte", "Ende"})
            QVERIFY2(words.contains(word), qPrintable(word));
        // Three dots would be the mark of a text cut short; none of the cells contains them.
        QVERIFY2(!text.contains("..."), qPrintable(text));
        std::unique_ptr<Poppler::Page> first(doc->page(0));
        QCOMPARE(first->pageSizeF(), QSizeF(842, 595)); // laid out across

        // Too many long words for the page: they break between letters, the amounts stay whole.
        PDataList crowded;
        QStringList crowdedTitles, crowdedRow;
        for (int c = 0; c < 24; ++c) {
            crowdedTitles << QString("T%1").arg(c);
            // Columns take turns: even ones get a long word, odd ones an amount. Column 1 has
            // -1'234'567.11 and column 23 has -1'234'567.33, so each amount can be told apart.
            crowdedRow << (c % 2 ? QString("-1'234'567.%1").arg(10 + c) : QString("Donaudampfschifffahrt%1").arg(c));
        }
        crowded.setColumnTitles(crowdedTitles);
        crowded.addLine(crowdedRow);
        std::unique_ptr<Poppler::Document> crowdedDoc(
            Poppler::Document::loadFromData(ListExport::pdf(*crowded.dataModel(), "Eng")));
        QVERIFY(crowdedDoc);
        std::unique_ptr<Poppler::Page> only(crowdedDoc->page(0));
        const QString crowdedText = only->text(QRectF());
        // Starts at 1 in steps of 2 to visit the amounts alone; the long words may be broken here.
        for (int c = 1; c < 24; c += 2)
            QVERIFY2(crowdedText.contains(QString("-1'234'567.%1").arg(10 + c)), qPrintable(crowdedText));
        QVERIFY2(!crowdedText.contains("..."), qPrintable(crowdedText));
        QString letters = crowdedText;
        // Titles may also break between letters in such narrow columns, so white space is removed
        // before looking for the last one.
        letters.remove(QRegularExpression("\\s"));
        QVERIFY2(letters.contains("T23"), qPrintable(crowdedText));
    }

    // Driver names come in several spellings, and case does not matter: ibase and Firebird lead to
    // the same driver. The mapping also applies inside setDatabase(), where "sqlite" becomes
    // SQLite.
    void databaseSettings()
    {
        PDataList list;
        QCOMPARE(PDataList::mapDriverName("ibase"), QString("QIBASE"));
        QCOMPARE(PDataList::mapDriverName("Firebird"), QString("QIBASE"));
        QCOMPARE(PDataList::mapDriverName("sqlite"), QString("SQLite"));
        QCOMPARE(PDataList::mapDriverName("postgressql"), QString("QPSQL7"));
        QCOMPARE(PDataList::mapDriverName("odbc"), QString("QODBC3"));
        QVERIFY(list.setDatabase("sqlite", m_db, "localhost", 0, "", ""));
        QCOMPARE(list.databaseDriver(), QString("SQLite"));

        // Choice items from a statement run on the list's own database.
        PDataList choice;
        choice.setDatabase("SQLite", m_db, "", 0, "", "");
        choice.setColumnTitles({"Nr", "Patient"});
        // The definition has the same field order as a definition file, with the kind seventh and
        // the items thirteenth. The statement gives one item per patient; the stored 1 picks the
        // second, müller with number 2, and 4 picks the fifth, Zuber with number 5. "nr" has no
        // definition.
        choice.addLinesWithComboTexts({"nr", "patient"},
                                      {{"patient", "", "", "", "", "", "Combo", "", "", "", "", "",
                                        "<sql>;SELECT name,nr FROM patienten ORDER BY nr</sql><0>, <1>"}},
                                      {{"7", "1"}, {"8", "4"}});
        QCOMPARE(choice.cellText(0, 1), QString::fromUtf8("müller, 2"));
        QCOMPARE(choice.cellText(1, 1), QString("Zuber, 5"));
    }

private:
    // Lives as long as the test object and removes its files when that is destroyed.
    QTemporaryDir m_dir;
    // Path of the database, set by init() before each test.
    QString m_db;
};

VESK_TEST(PDataListTest)
#include "tst_pdatalist.moc"
