// The bookkeeping window: list files, export, the transfer into the bookkeeping database, the
// account report, the filters and the folder import into the list.
#include "listboxes.h"
#include "messagewindow.h"
#include "pbutton.h"
#include "plistedit.h"
#include "programfolder.h"
#include "ptt_window.h"
#include "xmlfileview.h"

#include "asnobody.h"
#include "sqliterows.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QLineEdit>
#include <QPointer>
#include <QMenu>
#include <QFileInfo>
#include <QtTest>

namespace {

// Fills the thirteen columns in the order of the list file. Balance, identifier, fee and the
// column after it stay empty; remark and file name are the same in each row, so a test can look
// for "Auszug" right behind the accounts.
Bookkeeping::Row windowRow(const QString &date, const QString &text, const QString &advice,
                           const QString &credit, const QString &debit, const QString &soll,
                           const QString &haben)
{
    return {date, text, advice, credit, debit, "", "", soll, haben, "Auszug", "", "", "k.xml"};
}

// The three rows differ in what the tests need: a debit with both accounts and a line break in its
// text, a credit of 99.00 without accounts, and an advice whose amount carries its sign behind it.
// Tests rely on the row numbers and compare written bytes, so a change here reaches many of them.
Bookkeeping::Rows windowRows()
{
    return {windowRow("05.01.2024", "Miete\nJanuar", "", "", "1500.00", "6000", "1020"),
            windowRow("06.01.2024", "ohne Konto", "", "99.00", "", "", ""),
            windowRow("07.01.2024", "Avis", "45.10 -", "", "", "4000", "1020")};
}

// A file that cannot be opened gives a marker instead of empty bytes, so that a missing file is
// not taken for an empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// Drives real windows on a temporary program folder and compares three things: the cells of the
// list, the bytes of the files written and the rows of the database. Questions go to an asker set
// through ListBoxes, where 0 is the first button, 1 the second, 2 the third and -1 Escape;
// messages are caught by a Recorder. Askers refer to local variables of the test and stay set
// until replaced, so the tests that set one end by setting an empty one.
class TestPttWindow : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before each test function. Default file names such as
    // finance/temp_kontoauszug_000.txt lie in the program folder, so a fresh one keeps the files
    // of one test from causing questions in another.
    void init()
    {
        m_folder.reset(new TestSupport::TempProgramFolder);
        setProgramFolder(m_folder->path());
    }

    void listFileExportAndSave()
    {
        PTT_Window w;
        w.setRows(windowRows());
        // Tells the two ways of writing apart: the list file keeps the hidden row, the export
        // leaves it out.
        w.list()->hideLine(2);
        const QString list = m_folder->file("finance/liste.txt");
        QVERIFY(w.save(list));
        // The heading is expected in UTF-8. In the rows below, the line break of "Miete\nJanuar"
        // has become a blank, since a break inside a cell would split the row in the file.
        const QByteArray head
            = "Datum\tText\tBetrag Avis\tGutschrift\tLastschrift\tSaldo\tIdentifier\tKonto Soll\t"
              "Konto Haben\tBemerkung\tGeb\xc3\xbchr\tEinz./Bearb.\tDateiname\n";
        const QByteArray row1
            = "05.01.2024\tMiete Januar\t\t\t1500.00\t\t\t6000\t1020\tAuszug\t\t\tk.xml";
        const QByteArray row2 = "06.01.2024\tohne Konto\t\t99.00\t\t\t\t\t\tAuszug\t\t\tk.xml";
        const QByteArray row3 = "07.01.2024\tAvis\t45.10 -\t\t\t\t\t4000\t1020\tAuszug\t\t\tk.xml";
        // The list file has a heading, LF between the rows and none after the last. The export
        // below has no heading and ends its rows with CR LF.
        QCOMPARE(readAll(list), head + row1 + "\n" + row2 + "\n" + row3);

        const QString exported = m_folder->file("post_000.txt");
        QVERIFY(w.saveTxt(exported));
        // The last row is hidden: the last written row keeps its CR LF.
        QCOMPARE(readAll(exported), row1 + "\r\n" + row2 + "\r\n");
        QCOMPARE(w.windowTitle(), exported);
        // Payers and amounts, as in the bookkeeping database: for the owner only.
        for (const QString &file : {list, exported})
            QCOMPARE(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                     QFileDevice::Permissions());

        // "Speichern" after the export writes the list file, not over the export.
        w.list()->setCellText(1, Bookkeeping::KontoSoll, "1000");
        // Although the title now shows the export, save() without a name goes to the list file.
        // The credit is column 3 and Konto Soll column 7, so four tabs lie between 99.00 and 1000.
        w.save();
        QCOMPARE(readAll(exported), row1 + "\r\n" + row2 + "\r\n");
        QVERIFY(readAll(list).contains("99.00\t\t\t\t1000\t"));
    }

    // Columns are found by their heading and not by their place: here Konto Haben comes before
    // Konto Soll, and the last cell, 4000, must land in KontoSoll. The row that ends after "kurz"
    // is accepted as well.
    void loadListFile()
    {
        const QString file = m_folder->file("finance/alt.txt");
        QVERIFY(
            m_folder->write("finance/alt.txt",
                            "Datum\tText\tBetrag Avis\tGutschrift\tLastschrift\tSaldo\tIdentifier\t"
                            "Konto Haben\tKonto Soll\n"
                            "05.01.2024\tkurz\n"
                            "06.01.2024\tAvis\t5.00 -\t7.00\t8.00\t\t\t1020\t4000"));
        PTT_Window w;
        QVERIFY(w.loadListFile(file));
        QCOMPARE(w.list()->numRows(), 2);
        QCOMPARE(w.list()->cellText(0, Bookkeeping::Text), QString("kurz"));
        QCOMPARE(w.list()->cellText(1, Bookkeeping::KontoSoll), QString("4000"));
        // The file has 7.00 under Gutschrift in this row, beside the advice amount of 5.00 -. The
        // credit does not reach the list.
        QCOMPARE(w.list()->cellText(1, Bookkeeping::Gutschrift), QString());
        QCOMPARE(w.windowTitle(), file);
        QCOMPARE(w.listFileName(), file);

        // A heading without rows is refused, and the two rows already in the list stay.
        QVERIFY(m_folder->write("finance/leer.txt", "Datum\tText"));
        QVERIFY(!w.loadListFile(m_folder->file("finance/leer.txt")));
        QCOMPARE(w.list()->numRows(), 2);
    }

    // List files written by other programs: the same row whatever the encoding and line ends.
    void listFileEncodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Only nine of the thirteen columns are given; the other four must come out empty. The
        // umlaut is what makes the encodings differ in their bytes.
        const QString text = QString("Datum\tText\tBetrag Avis\tGutschrift\tLastschrift\tSaldo\t"
                                     "Identifier\tKonto Soll\tKonto Haben\n"
                                     "05.01.2024\tZahlung M\u00fcller\t\t12.50\t\t\t\t1020\t3200");
        QString crlf = text;
        crlf.replace("\n", "\r\n");
        QTest::newRow("UTF-8, LF") << text.toUtf8();
        // In Latin-1 the umlaut is the single byte FC, which cannot occur in UTF-8. With no mark
        // in the file, the bytes alone have to show the encoding.
        QTest::newRow("Latin-1, CR LF") << crlf.toLatin1();
        QTest::newRow("UTF-8 with mark, CR LF") << "\xef\xbb\xbf" + crlf.toUtf8();
        // Builds UTF-16 with the low byte first, as the mark FF FE announces. The high byte is
        // zero for each character here; QByteArray(1, ...) keeps such a byte, where a C string
        // would end at it.
        QByteArray utf16("\xff\xfe");
        for (const QChar c : crlf)
            utf16 += char(c.unicode() & 0xff) + QByteArray(1, char(c.unicode() >> 8));
        QTest::newRow("UTF-16 with mark, CR LF") << utf16;
    }
    void listFileEncodings()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(m_folder->write("finance/fremd.txt", bytes));
        PTT_Window w;
        QVERIFY(w.loadListFile(m_folder->file("finance/fremd.txt")));
        QCOMPARE(w.listRows(), (Bookkeeping::Rows{{"05.01.2024", "Zahlung M\u00fcller", "", "12.50",
                                                   "", "", "", "1020", "3200", "", "", "", ""}}));
    }

    // The two failures have messages of their own: one for a file that cannot be read, one for a
    // file that holds no list. After both, the window still has its rows, with the line break in
    // the first text untouched.
    void failedLoadIsReported()
    {
        PTT_Window w;
        w.setRows(windowRows());
        MessageWindow::Recorder shown;
        QVERIFY(!w.loadListFile(m_folder->file("finance/fehlt.txt")));
        QVERIFY(m_folder->write("finance/leer.txt", "Datum\tText"));
        QVERIFY(!w.loadListFile(m_folder->file("finance/leer.txt")));
        QCOMPARE(shown.texts().size(), 2);
        QVERIFY(shown.texts().at(0).contains("konnte nicht gelesen werden"));
        QVERIFY(shown.texts().at(1).contains("keine Liste"));
        QCOMPARE(w.listRows(), windowRows());
    }

    // Two windows on one list file: the second save does not silently drop the first one's work.
    void twoWindowsOnOneListFile()
    {
        const QString file = m_folder->file("finance/liste.txt");
        {
            PTT_Window w;
            w.setRows(windowRows());
            QVERIFY(w.save(file));
        }
        // Both windows read the same state of the file before either one changes it; the conflict
        // arises only at the second save.
        PTT_Window first, second;
        QVERIFY(first.loadListFile(file));
        QVERIFY(second.loadListFile(file));
        QStringList questions;
        int answer = 1;
        ListBoxes::setAsker([&](const ListBoxes::Box &box) {
            questions.append(box.text);
            return answer;
        });
        first.list()->setCellText(1, Bookkeeping::KontoSoll, "1000");
        QVERIFY(first.save(file));
        // The file is still as the first window read it, so its save needs no question.
        QVERIFY(questions.isEmpty());
        second.list()->setCellText(1, Bookkeeping::KontoHaben, "3200");
        QVERIFY(!second.save(file)); // "Nein": the first window's work stays
        QCOMPARE(questions.size(), 1);
        QVERIFY(questions.first().contains("inzwischen geändert"));
        // Four tabs and 1000: the account of the first window is in the file and the 3200 of the
        // second is not.
        QVERIFY(readAll(file).contains("99.00\t\t\t\t1000\t\tAuszug"));
        answer = -1; // Escape: the same
        QVERIFY(!second.save(file));
        answer = 0; // "Ja": overwritten on purpose, and from then on the window's own file
        QVERIFY(second.save(file));
        // Five tabs before 3200 mean that Konto Soll is empty again. "Ja" writes the whole list of
        // the second window, so the 1000 of the first is gone; the changes are not merged.
        QVERIFY(readAll(file).contains("99.00\t\t\t\t\t3200\tAuszug"));
        QVERIFY(second.save(file));
        // One question each for "Nein", Escape and "Ja". The save right after "Ja" adds none, as
        // the window now knows the file as its own writing.
        QCOMPARE(questions.size(), 3);

        // A new window's "Speichern" goes to the default file, which another window wrote.
        answer = 1;
        // Puts a file under the default name. The third window has never read it, so its first
        // save() must ask before writing there.
        QVERIFY(
            second.save(second.listFileName().replace("liste.txt", "temp_kontoauszug_000.txt")));
        PTT_Window third;
        third.setRows({});
        third.save();
        QCOMPARE(questions.size(), 4);
        // The refused save leaves the title empty: the window has not taken over the file.
        QCOMPARE(third.windowTitle(), QString());
        ListBoxes::setAsker({});
    }

    // The window's own list file that cannot be read at the save is neither taken for a file
    // changed elsewhere nor written over: the save is refused by name and the file stays.
    void unreadableOwnFileIsKept()
    {
        if (!TestSupport::AsNobody::available())
            QSKIP("needs root with a user nobody, or a user whose permissions count");
        const QString file = m_folder->file("finance/liste.txt");
        PTT_Window w;
        w.setRows(windowRows());
        QVERIFY(w.save(file));
        const QByteArray before = readAll(file);
        const QString finance = QFileInfo(file).path();
        // The other user needs access to the whole way down to the file. The slash at the end of
        // the program folder's path is cut off first, because QFileInfo::path() would otherwise
        // return the folder itself and not its parent.
        for (const QString &path : {QFileInfo(m_folder->path().chopped(1)).path(), m_folder->path(), finance, file})
            QVERIFY(TestSupport::AsNobody::handOver(path));
        // Writing stays allowed and only reading fails. A save that did not check its own file
        // first could therefore write over it.
        QVERIFY(QFile::setPermissions(file, QFileDevice::WriteOwner)); // not readable
        w.list()->setCellText(1, Bookkeeping::KontoSoll, "1000");
        QStringList questions;
        ListBoxes::setAsker([&](const ListBoxes::Box &box) {
            questions.append(box.text);
            return 0; // "Ja" were it asked
        });
        MessageWindow::Recorder shown;
        bool saved = true;
        {
            // The change of user lasts for this block only. The result is kept in a variable
            // outside it and checked when the test has its own rights back.
            TestSupport::AsNobody nobody;
            QVERIFY(nobody.isActive());
            saved = w.save(file);
        }
        ListBoxes::setAsker({});
        QVERIFY(!saved);
        QVERIFY2(questions.isEmpty(), qPrintable(questions.join(" | ")));
        QCOMPARE(shown.shown.size(), 1);
        QVERIFY(shown.shown.first().text.contains("kann nicht gelesen werden"));
        // Reading is allowed again before the bytes are compared; readAll() would otherwise give
        // its marker for a file it cannot open.
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(readAll(file), before);
    }

    void failedSaveIsReported()
    {
        // A plain file stands where the path needs a folder. This makes the save fail for root
        // too, whom missing permissions would not stop.
        QVERIFY(m_folder->write("finance/blocker", "a file where a folder should be"));
        PTT_Window w;
        w.setRows(windowRows());
        MessageWindow::Recorder shown;
        QVERIFY(!w.save(m_folder->file("finance/blocker/liste.txt")));
        QCOMPARE(shown.shown.size(), 1);
        QVERIFY(shown.shown.first().text.contains("konnte nicht gespeichert werden"));
        // A failed save must not change what the window takes for its file: the title stays empty
        // and the default name stays in force.
        QCOMPARE(w.windowTitle(), QString());
        QCOMPARE(w.listFileName(), m_folder->file("finance/temp_kontoauszug_000.txt"));
    }

    void transferAndReport()
    {
        const QString db = m_folder->file("finance/konten001.db");
        // The chart of accounts gives 1020 the name that the report shows in its heading.
        QVERIFY(m_folder->write("finance/kontoplan002.txt",
                                "Aktiven\n\t\t\t1020\tPost\n\t\t\t6000\tMiete\n"));
        PTT_Window w;
        w.setRows(windowRows());
        // Counts only the question about creating the table anew. Its answers are 0 to transfer
        // again, 1 to go on to the report with the table as it is, and -1 to cancel.
        int asked = 0;
        int answer = -1;
        ListBoxes::setAsker([&](const ListBoxes::Box &box) {
            if (box.text != QLatin1String("Soll die Tabelle neu angelegt werden?"))
                return 0; // the report's hand-over to the spreadsheet program, missing here
            ++asked;
            return answer;
        });
        {
            MessageWindow::Recorder shown;
            w.extractKonten(); // no table yet: transferred without a question
            QCOMPARE(asked, 0);
            // The row of 99.00 without an account is named: no "erfolgreich".
            QCOMPARE(shown.texts(),
                     QStringList{" Nicht alle Daten wurden in die Datenbankdatei transferiert. \n\n"
                                 "2 hinzugefügt.\n\n1 übersprungen:\n"
                                 "Zeile 2: 99.00 ohne Konto (\"ohne Konto\")"});
        }
        // The number of a booking is its line in the list, so the skipped second row leaves a gap
        // between 1 and 3. The advice amount "45.10 -" arrives as a debit of 45.1.
        QCOMPARE(
            sqliteRows(db, "SELECT nr,lastschrift,soll,haben FROM buchungen ORDER BY nr;"),
            (QList<QStringList>{{"1", "1500", "6000", "1020"}, {"3", "45.1", "4000", "1020"}}));

        // Escape cancels: the list's change does not reach the table.
        w.list()->setCellText(1, Bookkeeping::KontoSoll, "1000");
        answer = -1;
        w.extractKonten();
        QCOMPARE(asked, 1);
        QCOMPARE(sqliteRows(db, "SELECT COUNT(*) FROM buchungen;").value(0).value(0), QString("2"));

        // "Ja" with an amount that is no number: refused, the old bookings stay.
        w.list()->setCellText(0, Bookkeeping::Lastschrift, "15OO.00");
        answer = 0;
        {
            MessageWindow::Recorder shown;
            w.extractKonten();
            QCOMPARE(shown.shown.size(), 1);
            QCOMPARE(shown.shown.first().caption.trimmed(), QString("Datenbank FEHLER"));
            QVERIFY(shown.shown.first().text.contains(
                "Zeile 1: Der Betrag \"15OO.00\" ist keine Zahl."));
        }
        QCOMPARE(sqliteRows(db, "SELECT COUNT(*) FROM buchungen;").value(0).value(0), QString("2"));

        // "Nein, weiter ...": the account sheets.
        answer = 1;
        w.extractKonten();
        QVERIFY(w.reportList());
        PListEdit *report = w.reportList();
        QCOMPARE(report->cellText(0, 2), QString("<b>KONTO NR.: 1020, Post</b>"));
        QCOMPARE(report->cellText(1, 5), QString("1500.00"));
        QCOMPARE(report->cellText(2, 5), QString("45.10"));
        // The sum of the sheet for account 1020: 1500.00 + 45.10 = 1545.10.
        QCOMPARE(report->cellText(3, 5), QString("<b>1545.10</b>"));
        // The user closes the report (it deletes itself); the next one opens as a new window.
        report->close();
        // Deferred deletions wait for the event loop, which does not run between two lines of a
        // test. Sending them by hand lets the closed report go, and reportList() must then be
        // null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!w.reportList());
        w.extractKonten();
        QVERIFY(w.reportList());
        w.reportList()->close();
        ListBoxes::setAsker({});
    }

    void filters()
    {
        PTT_Window w;
        // The fourth row lies in the year before the others, which gives the date filter something
        // to hide at the lower end.
        w.setRows(windowRows()
                  + Bookkeeping::Rows{windowRow("31.12.2023", "Zins", "", "1.00", "", "", "")});
        MessageWindow::Recorder shown;
        // Dates are given as year, month and day without separators. The only row of 2023 is dated
        // 31 December, outside this range, so the filter returns false and says so.
        QVERIFY(!w.dateFilter("20230101", "20230130"));
        QCOMPARE(shown.texts(), QStringList{"Daten in diesem Zeitraum nicht gefunden."});
        // Row 0 lies exactly on the first day and stays visible; row 2 is one day too late and row
        // 3 too early.
        QVERIFY(w.dateFilter("20240105", "20240106"));
        QCOMPARE(w.list()->isLineHidden(0), false);
        QCOMPARE(w.list()->isLineHidden(2), true);
        QCOMPARE(w.list()->isLineHidden(3), true);
        // The search ignores case and looks into texts of more than one line: "JANUAR" finds
        // "Miete\nJanuar".
        QVERIFY(w.searchText("JANUAR"));
        QCOMPARE(w.list()->isLineHidden(1), true);
        w.showAll();
        QCOMPARE(w.list()->isLineHidden(3), false);

        // Leaves the rows with accounts, hides the advice column and shows its amount as a debit,
        // "45.10 -" as 45.10. The cells filled this way must not count as changed lines, since the
        // user has typed nothing.
        w.extractBuchungen();
        QCOMPARE(w.list()->isLineHidden(1), true);
        QCOMPARE(w.list()->isColHidden(Bookkeeping::BetragAvis), true);
        QCOMPARE(w.list()->cellText(2, Bookkeeping::Lastschrift), QString("45.10"));
        QVERIFY(w.list()->changedLines().isEmpty());
    }

    // Works on the current line, so setCurrentLine() comes before the copy and before each
    // insertion. Three rows become four by inserting the copy and five by adding one at the end;
    // the empty row then goes in at index 1.
    void rowOperations()
    {
        PTT_Window w;
        w.setRows(windowRows());
        w.list()->setCurrentLine(1);
        w.copyRow_Selected();
        w.list()->setCurrentLine(0);
        w.insertRow_BeforeSelected();
        QCOMPARE(w.list()->numRows(), 4);
        QCOMPARE(w.list()->cellText(0, Bookkeeping::Text), QString("ohne Konto"));
        w.copyToEnd();
        QCOMPARE(w.list()->cellText(4, Bookkeeping::Text), QString("ohne Konto"));
        w.list()->setCurrentLine(1);
        w.insertEmptyRow_BeforeSelected();
        QCOMPARE(w.listRows().at(1), Bookkeeping::padded({}));
    }

    void contextMenuHidesTheColumnUnderTheMouse()
    {
        PTT_Window w;
        w.setRows(windowRows());
        w.resize(1200, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        PListEdit *list = w.list();
        // The view has two columns in front of the data, so data column 3 is view column 5. Three
        // pixels more put the point inside the cell. Positions are asked for only after the window
        // is exposed and laid out.
        const QPoint at(list->columnViewportPosition(Bookkeeping::Gutschrift + 2) + 3,
                        list->rowViewportPosition(1) + 3);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        // The event goes straight to the viewport. The call returns while the menu is open, so the
        // test can find the menu as a child of the window and trigger its entries itself.
        QApplication::sendEvent(list->viewport(), &event);
        auto *menu = w.findChild<QMenu *>();
        QVERIFY(menu);
        const QList<QAction *> actions = menu->actions();
        auto entry = [&](const QString &text) {
            for (QAction *a : actions) {
                if (a->text() == text)
                    return a;
            }
            // The cast gives both returns of the lambda the same type, without which its return
            // type could not be deduced.
            return static_cast<QAction *>(nullptr);
        };
        QVERIFY(entry("Löschen"));
        entry("Spalte verstecken")->trigger();
        QVERIFY(list->isColHidden(Bookkeeping::Gutschrift));
        QVERIFY(!list->isColHidden(Bookkeeping::Text));
        entry("Zeile verstecken")->trigger();
        QVERIFY(list->isLineHidden(1));
        menu->close();
    }

    void importIntoTheList()
    {
        const QString dir = m_folder->file("postfinance/2017");
        QVERIFY(m_folder->write(
            "postfinance/2017/konaus/k.xml",
            "<KONAUS xmlns:PF=\"urn:pf\"><SG6><D_5025 Value=\"210\"/><D_5004>4656.20</D_5004>"
            "<D_2380>20171009</D_2380><D_4440>Orange Einzahlung</D_4440></SG6></KONAUS>"));
        QDir().mkpath(dir + "/esr");
        QVERIFY(QFile::copy(TestSupport::sharedDir() + "/samples/esr/Testfile1_0.v11",
                            dir + "/esr/e.v11"));
        PTT_Window w;
        // An empty folder name stands for the cancelled dialog.
        w.dataImport(QString(), w.list()); // a cancelled folder dialog changes nothing
        QCOMPARE(w.list()->numRows(), 0);
        w.dataImport(dir, w.list());
        // The statement file gives one line, which comes last, at index 20. The row above it has
        // the advice amount 4656.20 +, equal to the amount of the statement line.
        QCOMPARE(w.list()->numRows(), 21);
        QCOMPARE(w.list()->cellText(19, Bookkeeping::BetragAvis), QString("4656.20 +"));
        QCOMPARE(w.list()->cellText(20, Bookkeeping::Bemerkung), QString("Auszug"));
        QCOMPARE(w.windowTitle(), dir);
    }

    // Accounts typed into the list and not saved are asked for ("Ja", "Nein", "Abbrechen")
    // before the window closes and before an import or a list file replaces them.
    void unsavedAccountsAreAskedFor()
    {
        const QString file = m_folder->file("finance/liste.txt");
        {
            PTT_Window w;
            w.setRows(windowRows());
            QVERIFY(w.save(file));
        }
        const QString dir = m_folder->file("postfinance/2024");
        QVERIFY(m_folder->write("postfinance/2024/konaus/k.xml",
                                "<KONAUS xmlns:PF=\"urn:pf\"><SG6><D_5004>12.00</D_5004>"
                                "<D_2380>20240131</D_2380><D_4440>Zins</D_4440></SG6></KONAUS>"));
        PTT_Window w;
        QVERIFY(w.loadListFile(file));
        w.resize(1200, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        PListEdit *list = w.list();
        // Types through the cell's real editor, as a user does, so that the change is noted as
        // unsaved. The window must be active, or focusWidget() would not give the editor. The old
        // text is selected first because some cells already hold an account.
        auto type = [&](int row, int dc, const QString &text) {
            QVERIFY(list->editCell(row, dc));
            auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            QVERIFY(editor);
            editor->selectAll();
            QTest::keyClicks(editor, text);
            QTest::keyClick(editor, Qt::Key_Return);
        };
        type(1, Bookkeeping::KontoSoll, "1000");
        QCOMPARE(list->cellText(1, Bookkeeping::KontoSoll), QString("1000"));
        QVERIFY(w.hasUnsavedChanges());

        QStringList asked;
        int answer = 2;
        ListBoxes::setAsker([&](const ListBoxes::Box &box) {
            asked.append(box.text);
            return answer;
        });
        int refused = 0;
        // A refused close is also announced by a signal. It must come once for "Abbrechen" and
        // once for Escape.
        connect(&w, &PTT_Window::closeRefused, this, [&refused] { ++refused; });

        // "Abbrechen" and Escape: the window stays, and so do the typed accounts.
        QVERIFY(!w.close());
        answer = -1;
        QVERIFY(!w.close());
        QCOMPARE(refused, 2);
        QVERIFY(w.isVisible());
        answer = 2;
        w.dataImport(dir, list);
        QVERIFY(!w.loadListFile(file));
        // Two closes, one import and one load have asked so far, and none of them went through.
        QCOMPARE(asked.size(), 4);
        QVERIFY(asked.first().contains("noch nicht gespeichert"));
        QCOMPARE(list->numRows(), 3);
        QCOMPARE(list->cellText(1, Bookkeeping::KontoSoll), QString("1000"));

        // "Ja": saved into the list file, then the import replaces the rows.
        answer = 0;
        // The order matters: the list is first saved into its file, with 1000 in it, and only then
        // replaced by the single row of the import.
        w.dataImport(dir, list);
        QVERIFY(readAll(file).contains("99.00\t\t\t\t1000\t\tAuszug"));
        QCOMPARE(list->numRows(), 1);
        QVERIFY(!w.hasUnsavedChanges());

        // "Nein": a removed row and a typed account are dropped, the list file is loaded.
        QVERIFY(w.loadListFile(file));
        // The "Ja" before the import was the fifth question. Loading the list file now adds none,
        // because the imported row is unchanged.
        QCOMPARE(asked.size(), 5);
        list->setCurrentLine(0);
        list->selectRow(0);
        answer = 1;
        // Deleting has a question of its own. With "Nein" nothing is removed, and the list must
        // not count as changed either.
        w.deleteSelectedRows(); // asks for the row: "Nein" keeps it
        QCOMPARE(asked.size(), 6);
        QVERIFY(!w.hasUnsavedChanges());
        answer = 0;
        w.deleteSelectedRows();
        QCOMPARE(list->numRows(), 2);
        QVERIFY(w.hasUnsavedChanges());
        // Row 0 is now the former second row, since the first was deleted. After "Nein" the load
        // brings back three rows, and row 0 has its old account 1020.
        type(0, Bookkeeping::KontoHaben, "3200");
        answer = 1;
        QVERIFY(w.loadListFile(file));
        QCOMPARE(list->numRows(), 3);
        QCOMPARE(list->cellText(0, Bookkeeping::KontoHaben), QString("1020"));

        // Nothing changed: no question; a change saved with "Ja" closes the window.
        const int questions = asked.size();
        type(0, Bookkeeping::KontoHaben, "3200");
        answer = 0;
        QVERIFY(w.close());
        QCOMPARE(asked.size(), questions + 1);
        QVERIFY(readAll(file).contains("6000\t3200\tAuszug"));
        // The window lives on the stack and is only hidden by close(), so it can be shown again.
        // With the change saved, the second close asks nothing.
        w.show();
        QVERIFY(w.close());
        QCOMPARE(asked.size(), questions + 1);
        ListBoxes::setAsker({});
    }

    // Reloading the window's own list file over unsaved accounts with "Ja": the accounts are
    // saved into it and the window shows the file as it now is, not as it was before the save.
    void reloadOwnFileAfterSavingShowsTheSavedAccounts()
    {
        const QString file = m_folder->file("finance/liste.txt");
        PTT_Window w;
        w.setRows(windowRows());
        QVERIFY(w.save(file));
        w.resize(1200, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        PListEdit *list = w.list();
        QVERIFY(list->editCell(1, Bookkeeping::KontoSoll));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClicks(editor, "1000");
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(w.hasUnsavedChanges());
        int questions = 0;
        // The comma expression counts the question and answers 0, which is "Ja".
        ListBoxes::setAsker([&](const ListBoxes::Box &) { return ++questions, 0; });
        QVERIFY(w.loadListFile(file));
        QCOMPARE(questions, 1);
        QVERIFY(readAll(file).contains("99.00\t\t\t\t1000\t\tAuszug"));
        QCOMPARE(list->cellText(1, Bookkeeping::KontoSoll), QString("1000"));
        // The file is the window's own as it read it: a save asks nothing.
        QVERIFY(w.save(file));
        QCOMPARE(questions, 1);
        ListBoxes::setAsker({});
    }

    // After an import the list has no file: "Speichern" (and "Ja" on closing) ask for a name,
    // and a list file loaded before the import, or any other existing file, is overwritten only
    // after a question.
    void importedListIsSavedUnderANameOfItsOwn()
    {
        const QString januar = m_folder->file("finance/januar.txt");
        {
            PTT_Window w;
            w.setRows(windowRows());
            QVERIFY(w.save(januar));
        }
        const QByteArray januarBytes = readAll(januar);
        QVERIFY(m_folder->write("postfinance/februar/konaus/k.xml",
                                "<KONAUS xmlns:PF=\"urn:pf\"><SG6><D_5004>1400.00</D_5004>"
                                "<D_2380>20240201</D_2380><D_4440>Miete Februar</D_4440></SG6>"
                                "</KONAUS>"));
        PTT_Window w;
        QVERIFY(w.loadListFile(januar));
        w.dataImport(m_folder->file("postfinance/februar"), w.list());
        QCOMPARE(w.list()->numRows(), 1);
        // The import has cut the tie to januar.txt. Without that, the next save would put the
        // February rows into the January file.
        QVERIFY(w.hasNoListFile());

        QStringList proposed;
        QString chosen;
        // Stands in for the file name dialog of the windows. An empty name means that the user
        // cancelled; the proposals are kept to count how often a name was asked for.
        PTT_Window::setFileNameAsker([&](QWidget *, const QString &p) {
            proposed << p;
            return chosen;
        });
        QStringList asked;
        int answer = 1;
        ListBoxes::setAsker([&](const ListBoxes::Box &box) {
            asked << box.text;
            return answer;
        });
        // Cancelled, then the loaded file chosen and "Nein": nothing written.
        w.save();
        QCOMPARE(proposed.size(), 1);
        chosen = januar;
        // Choosing a name is not yet leave to overwrite. The file exists, so a second question
        // follows, and "Nein" leaves its bytes alone.
        w.save();
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first().contains("besteht bereits"));
        QCOMPARE(readAll(januar), januarBytes);
        // Closing with "Ja" asks for a name as well; cancelled, the window stays open.
        w.list()->setCellText(0, Bookkeeping::KontoSoll, "1000");
        // Marks the lines as changed, so that closing has something to ask about.
        w.list()->setAllLinesChanged();
        chosen.clear();
        answer = 0;
        w.show();
        // The answer is "Ja", but the name dialog gives no name. Nothing can be saved, so the
        // close has to be refused or the rows would be lost.
        QVERIFY(!w.close());
        QCOMPARE(readAll(januar), januarBytes);
        // A new name: written, and from then on the window's own file.
        const QString februar = m_folder->file("finance/februar.txt");
        chosen = februar;
        asked.clear();
        w.save();
        // The file does not exist yet, so only the name is asked for.
        QVERIFY(asked.isEmpty());
        QVERIFY(readAll(februar).contains("Miete Februar"));
        QCOMPARE(readAll(januar), januarBytes);
        QVERIFY(!w.hasNoListFile());
        QCOMPARE(w.listFileName(), februar);
        const int names = proposed.size();
        w.save();
        // The second save() knows its file and asks for no name. saveAs() below asks again in
        // spite of that.
        QCOMPARE(proposed.size(), names);
        // "Ja" to overwriting another file on purpose.
        chosen = januar;
        w.saveAs();
        QCOMPARE(asked.size(), 1);
        QVERIFY(readAll(januar).contains("Miete Februar"));
        QVERIFY(w.close());
        PTT_Window::setFileNameAsker({});
        ListBoxes::setAsker({});
    }

    // An account typed into a cell whose editor is still open when the window is closed (Ctrl+F4
    // in the workspace) counts as an unsaved change.
    void accountInAnOpenEditorIsAskedFor()
    {
        const QString file = m_folder->file("finance/liste.txt");
        {
            PTT_Window w;
            w.setRows(windowRows());
            QVERIFY(w.save(file));
        }
        auto *w = new PTT_Window;
        // The window deletes itself on closing, so it is made with new, and the QPointer tells
        // whether it still exists.
        w->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<PTT_Window> alive(w);
        QVERIFY(w->loadListFile(file));
        w->resize(1200, 600);
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QVERIFY(w->list()->editCell(1, Bookkeeping::KontoSoll));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        // No Return follows: the account is only in the editor and not yet in the list. close()
        // has to take it over before it looks for unsaved changes.
        QTest::keyClicks(editor, "1000");
        int questions = 0;
        ListBoxes::setAsker([&](const ListBoxes::Box &) { return ++questions, 0; });
        QVERIFY(w->close());
        QCOMPARE(questions, 1);
        // The deletion may still be pending after close(), so a window that is merely hidden is
        // accepted too.
        QVERIFY(alive.isNull() || !alive->isVisible());
        QVERIFY(readAll(file).contains("99.00\t\t\t\t1000\t\tAuszug"));
        ListBoxes::setAsker({});
        QTest::qWait(0);
    }

    void documentViewers()
    {
        QVERIFY(m_folder->write("postfinance/avis/a.xml", "<AVIS><SG6/></AVIS>"));
        // The receipt is found by date and amount in its name: 20240107 and 45.10 match the advice
        // row of 07.01.2024. The suffix in capitals must not prevent that.
        QVERIFY(m_folder->write("postfinance/belege_kreditoren/20240107_45.10.PDF", "%PDF-1.4"));
        QVERIFY(m_folder->write("secret.xml", "<geheim/>"));
        PTT_Window w;
        Bookkeeping::Row advice = windowRow("07.01.2024", "Avis", "45.10 -", "", "", "", "");
        advice[Bookkeeping::Bemerkung] = "Avis";
        advice[Bookkeeping::Dateiname] = "a.xml";
        Bookkeeping::Row outside = advice;
        outside[Bookkeeping::Dateiname] = "../../secret.xml";
        // With the other amount no receipt fits this row, so its creditor button has to be off as
        // well.
        outside[Bookkeeping::BetragAvis] = "1.00 -";
        Bookkeeping::Row upper = advice;
        upper[Bookkeeping::Dateiname] = "A.PDF";
        w.setRows({advice, outside, upper});

        // Changing the current line sets the buttons: one is enabled only when the row has a
        // document of its kind. No settlement was written, so that button stays off.
        w.list()->setCurrentLine(0);
        QVERIFY(w.avisButton()->isEnabled());
        QVERIFY(w.kreditorButton()->isEnabled());
        QVERIFY(!w.abrechButton()->isEnabled());
        w.showAvis();
        QVERIFY(w.avisWindow()->isVisible());
        QCOMPARE(w.avisWindow()->windowTitle(), m_folder->file("postfinance/avis/a.xml"));
        auto *xml = w.avisWindow()->findChild<XmlFileView *>();
        QVERIFY(xml->isVisible());
        QCOMPARE(xml->text(), QString("<AVIS><SG6/></AVIS>"));

        // A file name that leads out of the advice folder is no document.
        w.list()->setCurrentLine(1);
        QVERIFY(!w.avisButton()->isEnabled());
        QVERIFY(!w.kreditorButton()->isEnabled());
        // The advice window stays open when the line changes, but the view inside it is hidden, so
        // it does not show the document of the row before.
        QVERIFY(w.avisWindow()->isVisible());
        QVERIFY(!xml->isVisible());
        // No file A.PDF was written, so loading the advice reports failure.
        w.list()->setCurrentLine(2);
        QVERIFY(!w.loadAvis(false));
    }

private:
    std::unique_ptr<TestSupport::TempProgramFolder> m_folder;
};

VESK_TEST(TestPttWindow)
#include "tst_pttwindow.moc"
