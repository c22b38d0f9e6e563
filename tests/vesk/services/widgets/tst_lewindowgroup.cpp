// The service window's grid menu and what it reaches: group changes, deleting, the services
// exchange by clipboard and file, the archive of invoiced rows, the validator program; and the
// grid's editing state around a refresh.
#include "../core/servicefixture.h"
#include "../dialogs/dialogdriver.h"
#include "basetext.h"
#include "billingsettings.h"
#include "casestate.h"
#include "lewindow.h"
#include "listboxes.h"
#include "mainsettings.h"
#include "pbutton.h"
#include "pdatalist.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "samplefolder.h"
#include "serviceexchangeui.h"
#include "servicegrid.h"
#include "servicewindowtyping.h"
#include "sumexfixture.h"
#include "tarmedchoice.h"
#include "tarvalhelper.h"
#include "testregistry.h"
#include "testsupport.h"
#include "validationreportwindow.h"

#include <QClipboard>
#include <QDirIterator>
#include <QRegularExpression>
#include <QMenu>
#include <QMessageBox>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextBrowser>
#include <QScopeGuard>
#include <QtTest>

namespace {

using namespace ServiceColumn;

const QStringList columns = {"i", "k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "pos_text", "liste", "session"};

QList<QStringList> query(SampleFolder &f, const QString &sql)
{
    PSQLiteDatabase db(f.file("praxis.db"));
    db.open();
    db.exec(sql);
    const QList<QStringList> rows = db.rows();
    db.close();
    return rows;
}

// The case with two stored TARMED rows.
bool prepare(SampleFolder &f)
{
    return f.isValid() && prepareServiceCase(f)
           && f.insertPractice("rechpos_1_vesk", columns,
                               {{"1", "1", "1", "20261102", "1", "00.0010", "x", "TarM", "1"},
                                {"2", "1", "1", "20261102", "2", "00.0020", "y", "TarM", "1"}})
           && f.insertPractice("therapeuten_1_vesk", {"nr", "ean", "kanton", "name"},
                               {{"1", "7601000000001", "ZH", "Gräub"}});
}

QAction *action(QMenu *menu, const QString &path)
{
    QMenu *m = menu;
    const QStringList parts = path.split('>');
    for (int k = 0; k < parts.size(); ++k) {
        QAction *found = nullptr;
        for (QAction *a : m->actions())
            found = a->text() == parts.at(k) ? a : found;
        if (!found)
            return nullptr;
        if (k + 1 == parts.size())
            return found;
        m = found->menu();
        if (!m)
            return nullptr;
    }
    return nullptr;
}

QMenu *popup(LEwindow &w)
{
    w.LEpopup(0, 0, QPoint(10, 10));
    QMenu *menu = w.findChild<QMenu *>("LEpopup");
    return menu;
}

void closePopup(LEwindow &w)
{
    for (QMenu *m : w.findChildren<QMenu *>("LEpopup"))
        delete m;
}

// The functions a C++ source defines, each named "file:name", comments and string literals
// blanked: each definition at the start of a line, its body to the matching brace.
QList<QPair<QString, QString>> functionBodiesOf(QString text, const QString &file)
{
    static const QRegularExpression noise(
        QStringLiteral("//[^\\n]*|/\\*.*?\\*/|\"(?:[^\"\\\\\\n]|\\\\.)*\"|'(?:[^'\\\\\\n]|\\\\.)*'"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression head(QStringLiteral("^[A-Za-z_][\\w:<>,*& ]*?\\b([\\w:~]+)\\s*\\(([^;{}]*)\\)\\s*(?:const\\s*)?\\{"),
                                         QRegularExpression::MultilineOption);
    for (auto m = noise.globalMatch(text); m.hasNext();) {
        const QRegularExpressionMatch one = m.next();
        const bool literal = one.captured().startsWith(QLatin1Char('"'));
        text.replace(one.capturedStart(), one.capturedLength(),
                     literal ? QStringLiteral("\"%1\"").arg(QString(one.capturedLength() - 2, QLatin1Char(' ')))
                             : QString(one.capturedLength(), QLatin1Char(' ')));
    }
    QList<QPair<QString, QString>> bodies;
    for (auto m = head.globalMatch(text); m.hasNext();) {
        const QRegularExpressionMatch one = m.next();
        int depth = 0;
        int end = one.capturedEnd() - 1;
        for (; end < text.size(); ++end) {
            if (text.at(end) == QLatin1Char('{'))
                ++depth;
            else if (text.at(end) == QLatin1Char('}') && --depth == 0)
                break;
        }
        bodies.append({file + QLatin1Char(':') + one.captured(1), text.mid(one.capturedStart(), end - one.capturedStart() + 1)});
    }
    return bodies;
}

// The functions defined in the C++ sources below the folders of the repository.
QList<QPair<QString, QString>> functionBodies(const QStringList &folders)
{
    QList<QPair<QString, QString>> bodies;
    for (const QString &folder : folders) {
        QDirIterator it(TestSupport::sourceDir() + QLatin1Char('/') + folder, {QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            bodies += functionBodiesOf(QString::fromUtf8(TestSupport::readFile(path)),
                                       path.mid(TestSupport::sourceDir().size() + 1));
        }
    }
    return bodies;
}

QTextBrowser *importReport()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QLatin1String("serviceImportReport") && top->isVisible())
            return qobject_cast<QTextBrowser *>(top);
    }
    return nullptr;
}

} // namespace

class TestLEwindowGroup : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        ServiceExchangeUi::setFileAsker(nullptr);
        ServiceExchangeUi::setAsker(nullptr);
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (qobject_cast<QTextBrowser *>(top))
                delete top;
        }
    }

    // The menu's entries in order; while an invoice is changed "Einfügen" fills only the grid.
    void menuAndClipboard()
    {
        SampleFolder f;
        QVERIFY(prepare(f));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QMenu *menu = popup(w);
        QVERIFY(menu);
        QStringList texts;
        for (QAction *a : menu->actions())
            texts << (a->isSeparator() ? QString("-") : a->text());
        QCOMPARE(texts, QStringList({"Setzen/ändern", "-", "Delegierten Therapeuten", "-", "Leistungspositionen", "-",
                                     "Spalten anzeigen", "-", "Alle Spaltenbreiten optimieren", "-", "Löschen"}));
        QVERIFY(action(menu, "Delegierten Therapeuten>Entfernen "));
        QCOMPARE(action(menu, "Leistungspositionen>Einfügen")->shortcut(), QKeySequence(Qt::CTRL + Qt::Key_V));

        // Copy the second row and paste it into its own case: the case holds it, nothing is added
        // and the user is told.
        w.gridWidget()->selectRow(1);
        action(menu, "Leistungspositionen>Kopieren (markierte)")->trigger();
        const QString held = QApplication::clipboard()->text();
        QCOMPARE(held, "Therapeut-Nr\tNPL\tDatum\tAnzahl\tPosition-Nr\tListentyp\tSession\tKoerperseite\tBezugsziffer"
                       "\r\n\t\t02.11.2026\t2\t00.0020\tTarM\t1\t\t\r\n");
        f.notices.clear();
        action(menu, "Leistungspositionen>Einfügen")->trigger();
        closePopup(w);
        QCOMPARE(w.gridWidget()->numRows(), 2);
        QVERIFY(f.noticeContains("Patient 1/1, 02.11.2026, TarM 00.0020, Anzahl 2: gespeichert"));
        QCOMPARE(query(f, "SELECT COUNT(*) FROM rechpos_1_vesk;"), (QList<QStringList>{{"2"}}));

        // The same service a day later is another: stored with the next number and shown.
        const QString copied = QString(held).replace("02.11.2026", "03.11.2026");
        QApplication::clipboard()->setText(copied);
        menu = popup(w);
        action(menu, "Leistungspositionen>Einfügen")->trigger();
        closePopup(w);
        QCOMPARE(w.gridWidget()->numRows(), 3);
        QCOMPARE(w.gridWidget()->cellText(2, Total), w.gridWidget()->cellText(1, Total));
        QCOMPARE(w.gridWidget()->cellText(2, SaveMark), QString("1"));
        QCOMPARE(query(f, "SELECT pos_nr,anzahl,datum FROM rechpos_1_vesk WHERE k_nr = '1' ORDER BY CAST(i AS INTEGER);"),
                 (QList<QStringList>{{"00.0010", "1", "20261102"}, {"00.0020", "2", "20261102"},
                                     {"00.0020", "2", "20261103"}}));

        // Change mode: the grid only; a row the grid shows is not added again.
        w.changeButton()->setText("Zurück");
        menu = popup(w);
        action(menu, "Leistungspositionen>Einfügen")->trigger();
        closePopup(w);
        QCOMPARE(w.gridWidget()->numRows(), 3);
        QApplication::clipboard()->setText(QString(held).replace("02.11.2026", "04.11.2026"));
        menu = popup(w);
        action(menu, "Leistungspositionen>Einfügen")->trigger();
        closePopup(w);
        QCOMPARE(w.gridWidget()->numRows(), 4);
        QVERIFY(w.gridWidget()->cellText(3, SaveMark).isEmpty());
        QCOMPARE(query(f, "SELECT i FROM rechpos_1_vesk;").size(), 3);
        w.gridWidget()->removeLine(3);
        w.changeButton()->setText("Rech. ändern");

        // A text with a wrong line is refused as a whole, with the report.
        QApplication::clipboard()->setText(copied + "\t\t31.02.2026\t1\t00.0010\tTarM\t1\t\t\r\n");
        w.addLEfromClipboard();
        QVERIFY(importReport());
        QVERIFY(importReport()->toPlainText().contains("2. Zeile: Datum unkorrekt"));
        QCOMPARE(query(f, "SELECT i FROM rechpos_1_vesk;").size(), 3);
    }

    // Pasted rows the catalogues do not price are named and the paste refused as a whole, into
    // the case and into the grid of a changed invoice alike: nothing shown, nothing stored.
    void pasteRefusesUnknownRows_data()
    {
        QTest::addColumn<bool>("changing");
        QTest::addColumn<QString>("unknown");
        QTest::addColumn<QString>("named");
        QTest::newRow("tarmed") << false << "99.9999\tTarM"
                                << "99.9999 (TarM) vom 02.11.2026";
        QTest::newRow("medicament") << false << "9999999\tMedi"
                                    << "9999999 (Medi) vom 02.11.2026";
        QTest::newRow("tarmed, invoice changed") << true << "99.9999\tTarM"
                                                 << "99.9999 (TarM) vom 02.11.2026";
    }
    void pasteRefusesUnknownRows()
    {
        QFETCH(bool, changing);
        QFETCH(QString, unknown);
        QFETCH(QString, named);
        SampleFolder f;
        QVERIFY(prepare(f));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        const QString sql
            = "SELECT i,pos_nr,anzahl,total FROM rechpos_1_vesk ORDER BY CAST(i AS INTEGER);";
        const QList<QStringList> before = query(f, sql);
        const QList<QStringList> shown = w.gridRows();
        QApplication::clipboard()->setText(
            "Therapeut-Nr\tNPL\tDatum\tAnzahl\tPosition-"
            "Nr\tListentyp\tSession\tKoerperseite\tBezugsziffer\r\n"
            "\t\t03.11.2026\t1\t00.0010\tTarM\t1\t\t\r\n\t\t02.11.2026\t1\t"
            + unknown + "\t1\t\t\r\n");
        if (changing)
            w.changeButton()->setText("Zurück");
        f.notices.clear();
        QMenu *menu = popup(w);
        action(menu, "Leistungspositionen>Einfügen")->trigger();
        closePopup(w);
        QCOMPARE(f.notices.size(), 1);
        QVERIFY2(f.notices.first().text.contains(named), qPrintable(f.notices.first().text));
        QVERIFY(!f.notices.first().text.contains("00.0010"));
        QCOMPARE(w.gridRows(), shown);
        QCOMPARE(query(f, sql), before);
        if (changing)
            w.changeButton()->setText("Rech. ändern");

        // The known row alone is taken.
        QApplication::clipboard()->setText("Therapeut-Nr\tNPL\tDatum\tAnzahl\tPosition-"
                                           "Nr\tListentyp\tSession\tKoerperseite\tBezugsziffer\r\n"
                                           "\t\t03.11.2026\t1\t00.0010\tTarM\t1\t\t\r\n");
        w.addLEfromClipboard();
        QCOMPARE(w.gridWidget()->numRows(), 3);
        QCOMPARE(query(f, sql).size(), 3);
    }

    // A resized grid gives the total line and the search rows the height of the totals' first
    // paragraph less 10 pixels.
    void gridResizeFitsTotalAndSearchRows()
    {
        SampleFolder f;
        QVERIFY(prepare(f));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        w.resize(900, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTextEdit *totals = w.totalBoxWidget()->findChild<QTextEdit *>();
        QVERIFY(totals);
        totals->setHtml("<p style='font-size:40px'>Total</p><p>zweite Zeile</p>");
        QTextDocument *document = totals->document();
        const int expected = int(document->documentLayout()->blockBoundingRect(document->firstBlock()).height()) - 10;
        QVERIFY(expected > 20);
        w.gridWidget()->resize(w.gridWidget()->width() - 20, w.gridWidget()->height() - 20);
        QCoreApplication::processEvents();
        QCOMPARE(w.totalBoxWidget()->height(), expected);
        QCOMPARE(w.searchBoxWidgets().size(), 8);
        for (QWidget *box : w.searchBoxWidgets())
            QCOMPARE(box->maximumHeight(), expected);
    }

    // Non-mandatory marks and sessions are written at once; only rows whose write worked count
    // as saved.
    void groupChanges()
    {
        SampleFolder f;
        QVERIFY(prepare(f));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        PDataList *grid = w.gridWidget();
        grid->selectRow(0);
        grid->selectRow(1);
        QMenu *menu = popup(w);
        action(menu, "Setzen/ändern>Leistung>Nichtpflicht")->trigger();
        closePopup(w);
        QCOMPARE(query(f, "SELECT pflicht FROM rechpos_1_vesk ORDER BY i;"), (QList<QStringList>{{"#"}, {"#"}}));
        QCOMPARE(grid->cellText(0, SaveMark), QString("1"));
        QVERIFY(!grid->isColHidden(Npl));

        // The database refuses the change of the second row: both stay unsaved, the grid keeps it.
        QVERIFY(f.exec("praxis.db", "CREATE TRIGGER refuse BEFORE UPDATE ON rechpos_1_vesk WHEN NEW.i + 0 = 2 "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        f.notices.clear();
        w.removeNPL();
        QCOMPARE(query(f, "SELECT pflicht FROM rechpos_1_vesk ORDER BY i;"), (QList<QStringList>{{"#"}, {"#"}}));
        QVERIFY(grid->cellText(0, SaveMark).isEmpty());
        QVERIFY(grid->cellText(1, Npl).isEmpty());
        QVERIFY(f.noticeContains("nicht bei allen markierten Positionen gespeichert"));

        // Session: the dialog offers up to the highest session of the date plus 1.
        QVERIFY(f.exec("praxis.db", "DROP TRIGGER refuse;"));
        DialogDriver driver({[](QWidget *d) {
            auto *input = qobject_cast<QInputDialog *>(d);
            QVERIFY(input);
            QCOMPARE(input->intMaximum(), 2);
            input->setIntValue(2);
            input->accept();
        }});
        w.changeSession();
        QCOMPARE(driver.pending(), 0);
        QCOMPARE(query(f, "SELECT session,pflicht FROM rechpos_1_vesk ORDER BY i;"),
                 (QList<QStringList>{{"2", "#"}, {"2", "#"}}));
        QVERIFY(!grid->isColHidden(Session));
    }

    // Delete asks per stored row; "Ja" deletes it from the case, "Nein" keeps it.
    void deleteKey()
    {
        SampleFolder f;
        QVERIFY(prepare(f));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QVERIFY(showServiceWindow(w));
        PDataList *grid = w.gridWidget();
        grid->clearSelection();
        grid->selectRow(0);
        grid->selectRow(1);
        // From the last row up: the second is kept, the first deleted.
        const QString question = QStringLiteral("wirklich definitiv löschen?");
        DialogDriver driver({clickButton("Nein", question), clickButton("Ja", question)});
        QTest::keyClick(grid, Qt::Key_Delete);
        QTRY_COMPARE(driver.pending(), 0);
        QCOMPARE(query(f, "SELECT pos_nr FROM rechpos_1_vesk;"), (QList<QStringList>{{"00.0020"}}));
        QCOMPARE(grid->numRows(), 1);
        QCOMPARE(grid->cellText(0, Number), QString("00.0020"));
    }

    // A stored row without an amount (a text line) asks like any other: "Nein" keeps it in the
    // grid and in the case, "Ja" deletes it; the invoice run after "Nein" still finds it.
    void deleteKeyAsksForRowWithoutAmount()
    {
        SampleFolder f;
        QVERIFY(prepare(f));
        QVERIFY(f.insertPractice("rechpos_1_vesk", columns,
                                 {{"3", "1", "1", "20261102", "1", "7301", "Bericht an Hausarzt folgt", "Physio", "1"}}));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QVERIFY(showServiceWindow(w));
        PDataList *grid = w.gridWidget();
        QCOMPARE(grid->numRows(), 3);
        int row = -1;
        for (int r = 0; r < grid->numRows(); ++r)
            row = grid->cellText(r, Text).startsWith("Bericht") ? r : row;
        QVERIFY(row >= 0);
        QVERIFY(grid->cellText(row, Total).trimmed().isEmpty());
        const QString question = QStringLiteral("wirklich definitiv löschen?");
        const QString stored = "SELECT pos_nr FROM rechpos_1_vesk ORDER BY CAST(i AS INTEGER);";
        {
            grid->clearSelection();
            grid->selectRow(row);
            DialogDriver driver({clickButton("Nein", question)});
            QTest::keyClick(grid, Qt::Key_Delete);
            QTRY_COMPARE(driver.pending(), 0);
        }
        QCOMPARE(grid->numRows(), 3);
        QCOMPARE(query(f, stored), (QList<QStringList>{{"00.0010"}, {"00.0020"}, {"7301"}}));
        {
            grid->clearSelection();
            grid->selectRow(row);
            DialogDriver driver({clickButton("Ja", question)});
            QTest::keyClick(grid, Qt::Key_Delete);
            QTRY_COMPARE(driver.pending(), 0);
        }
        QCOMPARE(grid->numRows(), 2);
        QCOMPARE(query(f, stored), (QList<QStringList>{{"00.0010"}, {"00.0020"}}));
    }

    // A paste while another program holds the database stores nothing, says the database is
    // locked and leaves the grid as it was; once free, the same paste is stored.
    void pasteUnderLockKeepsTheGrid()
    {
        SampleFolder f;
        QVERIFY(prepare(f));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QVERIFY(showServiceWindow(w));
        PDataList *grid = w.gridWidget();
        QCOMPARE(grid->numRows(), 2);
        QApplication::clipboard()->setText("Therapeut-Nr\tNPL\tDatum\tAnzahl\tPosition-Nr\tListentyp\tSession\t"
                                           "Koerperseite\tBezugsziffer\r\n\t\t03.11.2026\t2\t00.0020\tTarM\t1\t\t\r\n");
        PSQLiteDatabase other(f.file("praxis.db"));
        QVERIFY(other.open());
        other.exec(QStringLiteral("BEGIN EXCLUSIVE;"));
        QCOMPARE(other.lastError(), QString());
        f.notices.clear();
        w.addLEfromClipboard();
        other.exec(QStringLiteral("ROLLBACK;"));
        other.close();
        QVERIFY(f.noticeContains("Die Datenbank ist gesperrt"));
        QVERIFY(!f.noticeContains("an anderer Stelle"));
        QCOMPARE(grid->numRows(), 2);
        QCOMPARE(grid->cellText(0, Number), QString("00.0010"));
        QCOMPARE(grid->cellText(1, Number), QString("00.0020"));
        QCOMPARE(query(f, "SELECT i FROM rechpos_1_vesk;").size(), 2);

        f.notices.clear();
        w.addLEfromClipboard();
        QCOMPARE(grid->numRows(), 3);
        QCOMPARE(query(f, "SELECT i FROM rechpos_1_vesk;").size(), 3);
    }

    // A row whose delete the database refuses stays in the grid and is named; another row of the
    // same run is deleted all the same.
    void refusedDeleteKeepsTheRow()
    {
        SampleFolder f;
        QVERIFY(prepare(f));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QVERIFY(showServiceWindow(w));
        // A delete stores the case's rows without the deleted one: the write that keeps 00.0010
        // fails, the one that leaves only 00.0020 goes through.
        QVERIFY(f.exec("praxis.db",
                       "CREATE TRIGGER refuse BEFORE INSERT ON rechpos_1_vesk WHEN NEW.pos_nr = '00.0010' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        PDataList *grid = w.gridWidget();
        grid->clearSelection();
        grid->selectRow(0);
        grid->selectRow(1);
        f.notices.clear();
        DialogDriver driver({clickButton("Ja"), clickButton("Ja")});
        QTest::keyClick(grid, Qt::Key_Delete);
        QTRY_COMPARE(driver.pending(), 0);
        QCOMPARE(query(f, "SELECT pos_nr FROM rechpos_1_vesk;"), (QList<QStringList>{{"00.0020"}}));
        QCOMPARE(grid->numRows(), 1);
        QCOMPARE(grid->cellText(0, Number), QString("00.0020"));
        QVERIFY(f.noticeContains("Die Position 00.0020 konnte nicht gelöscht werden"));
        QVERIFY(!w.hasUnsavedWork());
    }

    // An export that cannot be remembered as exported says so instead of "erfolgreich": the
    // warning about adding the file back into this database would be missing.
    void unrecordedExportIsSaid()
    {
        SampleFolder f;
        QVERIFY(prepare(f));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        const QString path = f.file("leistungen.txt");
        ServiceExchangeUi::setFileAsker([path](const QString &, bool) { return path; });
        ServiceExchangeUi::setAsker([](const QString &, const QString &) { return true; });
        w.exportLEtoFile();
        QVERIFY(f.noticeContains("erfolgreich exportiert"));
        QVERIFY(f.exec("praxis.db", "CREATE TRIGGER no_record BEFORE INSERT ON le_importe_vesk "
                                    "BEGIN SELECT RAISE(ABORT, 'voll'); END;"));
        f.notices.clear();
        QVERIFY(QFile::remove(path));
        w.exportLEtoFile();
        QVERIFY(QFileInfo(path).size() > 0);
        QVERIFY(!f.noticeContains("erfolgreich"));
        QVERIFY(f.noticeContains("nicht als exportiert vermerkt"));
    }

    // Export of the window's case and import of the same file: the import names the export and
    // adds nothing unless confirmed; confirmed, it stores no service a second time but lists
    // those the case holds already; the same file once more names that import. A damaged file is
    // refused with its report and nothing stored.
    void exchangeFile()
    {
        SampleFolder f;
        QVERIFY(prepare(f));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        const QString path = f.file("leistungen.txt");
        ServiceExchangeUi::setFileAsker([path](const QString &, bool) { return path; });
        int asked = 0;
        QStringList questions;
        bool again = false;
        ServiceExchangeUi::setAsker([&](const QString &, const QString &text) {
            if (text.contains("Sollen die Leistungen"))
                questions << text;
            else
                ++asked;
            return !text.contains("Sollen die Leistungen") || again;
        });
        w.exportLEtoFile();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();
        QVERIFY(bytes.contains("\r\nRechnungssteller: \t7601000000001\t\tGr\xe4ub\t\r\n"));
        QVERIFY(bytes.endsWith("\r\n2\t1\t1\t20261102\t2\t00.0020\tTarM\t1\t\t\r\n"));
        QVERIFY(f.noticeContains("erfolgreich exportiert"));

        f.notices.clear();
        w.addLEfromFile();
        QCOMPARE(asked, 0);
        QCOMPARE(questions.size(), 1);
        QVERIFY2(questions.first().contains("aus dieser Datenbank exportiert (Fall 1/1, 2 Leistungen)"),
                 qPrintable(questions.first()));
        QVERIFY(!f.noticeContains("erfolgreich hinzugefügt"));
        QCOMPARE(query(f, "SELECT i FROM rechpos_1_vesk ORDER BY CAST(i AS INTEGER);"),
                 (QList<QStringList>{{"1"}, {"2"}}));
        again = true;
        w.addLEfromFile();
        QVERIFY(!f.noticeContains("erfolgreich hinzugefügt"));
        QVERIFY(f.noticeContains("ACHTUNG: 2 Leistungen der Datei sind bereits gespeichert"));
        QCOMPARE(query(f, "SELECT i FROM rechpos_1_vesk ORDER BY CAST(i AS INTEGER);"),
                 (QList<QStringList>{{"1"}, {"2"}}));
        QCOMPARE(w.gridWidget()->numRows(), 2);
        again = false;
        w.addLEfromFile();
        QCOMPARE(questions.size(), 3);
        QCOMPARE(query(f, "SELECT COUNT(*) FROM rechpos_1_vesk;"), (QList<QStringList>{{"2"}}));

        // Exporting again asks before the file is overwritten.
        w.exportLEtoFile();
        QCOMPARE(asked, 1);

        QVERIFY(f.write("leistungen.txt", bytes.left(bytes.indexOf("i\tk_nr"))
                                              + "1\t1\t1\t20261102\t1\t00.0010\tTarM\t1\t\t\r\n"));
        f.notices.clear();
        w.addLEfromFile();
        QVERIFY(importReport());
        QVERIFY(importReport()->toPlainText().contains("keine Leistungsdatei"));
        QVERIFY(f.noticeContains("Es wurden keine Leistungen hinzugefügt!"));
        QCOMPARE(query(f, "SELECT i FROM rechpos_1_vesk;").size(), 2);
    }

    // After an import the window of the imported case shows the services, though a window of
    // another case was opened after it in the same workspace; that one is left as it is.
    void importReloadsTheWindowOfItsCase()
    {
        SampleFolder f;
        QVERIFY(prepare(f));
        QVERIFY(f.insertPractice("patienten_1_vesk", {"nr", "f_nr", "name", "zahl_gesetz", "sprache"},
                                 {{"1", "2", "Muster", "0", "D"}}));
        TarmedChoice choice;
        QWidget workspace;
        auto *own = new LEwindow(&workspace, "1", "1", "childLEWspace");
        auto *other = new LEwindow(&workspace, "1", "2", "childLEWspace");
        const QString path = f.file("leistungen.txt");
        ServiceExchangeUi::setFileAsker([path](const QString &, bool) { return path; });
        ServiceExchangeUi::setAsker([](const QString &, const QString &) { return true; });
        own->exportLEtoFile();
        // The same services a day later: new to the case, so the import stores them.
        QFile exported(path);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        QByteArray later = exported.readAll();
        exported.close();
        later.replace("\t20261102\t", "\t20261103\t");
        QVERIFY(f.write("leistungen.txt", later));
        const int otherRows = other->gridWidget()->numRows();
        own->addLEfromFile();
        QVERIFY(f.noticeContains("Die Leistungen wurden erfolgreich hinzugefügt!"));
        QCOMPARE(query(f, "SELECT COUNT(*) FROM rechpos_1_vesk WHERE k_f_nr = '1';"), (QList<QStringList>{{"4"}}));
        QCOMPARE(own->gridWidget()->numRows(), 4);
        QCOMPARE(other->gridWidget()->numRows(), otherRows);

        // "Rech. ändern" reading the same file again: its lines equal rows the grid shows, so
        // none is added and each is named.
        QVERIFY(f.exec("praxis.db", "DELETE FROM le_importe_vesk WHERE art = 'I';"));
        f.notices.clear();
        own->addWinLEfromFile();
        QCOMPARE(own->gridWidget()->numRows(), 4);
        QVERIFY(f.noticeContains("Es wurden keine Leistungen hinzugefügt!"));
        QVERIFY(f.noticeContains("2 Leistungen der Datei sind bereits gespeichert, verrechnet oder in der Liste"));
        QVERIFY(f.noticeContains("03.11.2026"));

        // Lines added to the grid are recorded as imported only with the save that stores them.
        // (Other services of the same source: other row keys.)
        later.replace("\t20261103\t", "\t20261104\t");
        later.replace("\r\n1\t1\t1\t", "\r\n5\t1\t1\t");
        later.replace("\r\n2\t1\t1\t", "\r\n6\t1\t1\t");
        QVERIFY(f.write("leistungen.txt", later));
        own->addWinLEfromFile();
        QCOMPARE(own->gridWidget()->numRows(), 6);
        QCOMPARE(query(f, "SELECT COUNT(*) FROM le_importe_vesk WHERE art = 'I';"), (QList<QStringList>{{"0"}}));
        own->saveAllRows();
        QCOMPARE(query(f, "SELECT fall,zeilen FROM le_importe_vesk WHERE art = 'I';"), (QList<QStringList>{{"1/1", "2"}}));
    }

    // A services file's lines reach the practice by two paths: the import into the case (stored
    // rows) and "Hinzufügen aus Datei" of a changed invoice (the grid). Each compares a line with
    // what is there by the import's identity of a service, so the same everyday cases give the
    // same outcome: the file again, the same services in another installation's export, after a
    // restart, and a file with one service more. A line already there is named, never added.
    void servicesFileLinesAlreadyThere_data()
    {
        QTest::addColumn<bool>("changing");
        QTest::addColumn<QString>("named");
        QTest::newRow("import") << false << "sind bereits gespeichert";
        QTest::newRow("invoice changed") << true << "sind bereits gespeichert, verrechnet oder in der Liste";
    }
    void servicesFileLinesAlreadyThere()
    {
        QFETCH(bool, changing);
        QFETCH(QString, named);
        SampleFolder f;
        QVERIFY(prepare(f));
        TarmedChoice choice;
        const QString path = f.file("leistungen.txt");
        ServiceExchangeUi::setFileAsker([path](const QString &, bool) { return path; });
        ServiceExchangeUi::setAsker([](const QString &, const QString &) { return true; });
        auto window = std::make_unique<LEwindow>(nullptr, "1", "1", "childLEWspace");
        window->exportLEtoFile();
        QFile exported(path);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        const QByteArray own = exported.readAll();
        exported.close();
        QByteArray elsewhere = own;
        // Another installation's export of the same services: its own time stamp and biller.
        elsewhere.replace(own.indexOf('\t') + 1, 14, "20270101080000");
        elsewhere.replace("7601000000001", "7601000000002");
        const QByteArray oneMore = own + "3\t1\t1\t20261103\t1\t00.0010\tTarM\t1\t\t\r\n";
        struct Step
        {
            const char *what;
            QByteArray file;
            bool restart;
            int added;
            int alreadyThere;
        };
        for (const Step &step : {Step{"again", own, false, 0, 2}, Step{"another installation", elsewhere, false, 0, 2},
                                 Step{"after a restart", own, true, 0, 2}, Step{"one more", oneMore, false, 1, 2}}) {
            if (step.restart)
                window = std::make_unique<LEwindow>(nullptr, "1", "1", "childLEWspace");
            if (changing)
                window->changeButton()->setText("Zurück");
            QVERIFY(f.write("leistungen.txt", step.file));
            const int rows = window->gridWidget()->numRows();
            const QList<QStringList> stored = query(f, "SELECT COUNT(*) FROM rechpos_1_vesk;");
            f.notices.clear();
            if (changing)
                window->addWinLEfromFile();
            else
                window->addLEfromFile();
            QVERIFY2(window->gridWidget()->numRows() == rows + step.added, step.what);
            QVERIFY2(f.noticeContains(QStringLiteral("ACHTUNG: %1 Leistungen der Datei ").arg(step.alreadyThere) + named),
                     step.what);
            QVERIFY2(!f.noticeContains("erfolgreich"), step.what);
            if (changing) {
                QVERIFY2(query(f, "SELECT COUNT(*) FROM rechpos_1_vesk;") == stored, step.what);
                window->changeButton()->setText("Rech. ändern");
                window->saveAllRows();
            }
        }
        QCOMPARE(query(f, "SELECT datum,pos_nr,anzahl FROM rechpos_1_vesk ORDER BY CAST(i AS INTEGER);"),
                 (QList<QStringList>{{"20261102", "00.0010", "1"}, {"20261102", "00.0020", "2"},
                                     {"20261103", "00.0010", "1"}}));

        // The services billed meanwhile on an invoice that counts: the file read again, into the
        // case or into the grid of an invoice being changed, adds none of them as open again.
        QVERIFY(f.exec("praxis.db", "INSERT INTO r_vesk (nr, pat_nr, pat_fallnr, gesamt_betrag) VALUES (500, 1, 1, '60.00');"));
        QVERIFY(f.exec("praxis.db", "INSERT INTO r_rechpos_1_vesk (r_nr, i, k_nr, k_f_nr, datum, anzahl, pos_nr, pos_text, "
                                    "liste, session) SELECT 500, i, k_nr, k_f_nr, datum, anzahl, pos_nr, pos_text, liste, "
                                    "session FROM rechpos_1_vesk;"));
        QVERIFY(f.exec("praxis.db", "DELETE FROM rechpos_1_vesk;"));
        window = std::make_unique<LEwindow>(nullptr, "1", "1", "childLEWspace");
        QCOMPARE(window->gridWidget()->numRows(), 0);
        if (changing)
            window->changeButton()->setText("Zurück");
        QVERIFY(f.write("leistungen.txt", oneMore));
        f.notices.clear();
        if (changing)
            window->addWinLEfromFile();
        else
            window->addLEfromFile();
        QCOMPARE(window->gridWidget()->numRows(), 0);
        QVERIFY(f.noticeContains(QStringLiteral("ACHTUNG: 3 Leistungen der Datei ") + named));
        QVERIFY(f.noticeContains("Patient 1/1, 02.11.2026, TarM 00.0020, Anzahl 2"));
        if (changing) {
            window->changeButton()->setText("Rech. ändern");
            window->saveAllRows();
        }
        QCOMPARE(query(f, "SELECT COUNT(*) FROM rechpos_1_vesk;"), (QList<QStringList>{{"0"}}));
    }

    // The lines of a services file reach a grid only through the read that leaves out those the
    // grid shows already, and the database only through the import that leaves out those its case
    // holds: no other function turns a file's line into a grid row or stores it.
    void servicesFileLinesHaveOneWay()
    {
        static const QRegularExpression fileRow(QStringLiteral("gridRowOfLine\\s*\\([^;]*LineForm::File"));
        static const QRegularExpression readForGrid(QStringLiteral("ServiceExchangeUi::readFileForCase\\s*\\("));
        static const QRegularExpression store(QStringLiteral("\\bstoreFileLines\\s*\\("));
        static const QRegularExpression readFile(QStringLiteral("ServiceExchange::(?:fileText|fileShapeError)\\s*\\("));
        static const QRegularExpression countsStored(QStringLiteral("\\b(?:storedServiceCounts|serviceContentKey)\\s*\\("));
        static const QRegularExpression asksHeld(
            QStringLiteral("\\bHeldServices\\b[^;]*;[\\s\\S]*\\.(?:take|identify)\\s*\\("));
        int asking = 0;
        QStringList bypass;
        int seen = 0;
        for (const auto &function : functionBodies({"vesk", "vesk_transfer", "platform"})) {
            const QString &where = function.first;
            const QString &body = function.second;
            const bool core = where.startsWith(QLatin1String("vesk/services/core/serviceexchange.cpp:"));
            const bool ui = where.startsWith(QLatin1String("vesk/services/widgets/serviceexchangeui.cpp:"));
            if (body.contains(fileRow)) {
                ++seen;
                if (!core && !ui && !body.contains(readForGrid))
                    bypass << where + QStringLiteral(": a file's line into a grid");
            }
            if (body.contains(store) && !core && where != QLatin1String("vesk/services/widgets/serviceexchangeui.cpp:importFromFile"))
                bypass << where + QStringLiteral(": stores a file's lines");
            if (body.contains(readFile) && !core && !ui)
                bypass << where + QStringLiteral(": reads a services file");
            // Whether a line is there already is asked of HeldServices alone: the read into a grid
            // and the import both ask it, and nothing else counts the stored services itself.
            // (takeSourceChange finds the open service a source's row key became, to change it.)
            static const QStringList counting{"vesk/services/core/serviceexchange.cpp:serviceContentKey",
                                              "vesk/services/core/serviceexchange.cpp:storedServiceCounts",
                                              "vesk/services/core/serviceexchange.cpp:takeSourceChange"};
            if (body.contains(countsStored) && !counting.contains(where)
                && !where.startsWith(QLatin1String("vesk/services/core/serviceexchange.cpp:HeldServices::")))
                bypass << where + QStringLiteral(": compares with the stored services itself");
            if ((where == QLatin1String("vesk/services/widgets/serviceexchangeui.cpp:readFileForCase")
                 || where == QLatin1String("vesk/services/core/serviceexchange.cpp:storeFileLines"))) {
                ++asking;
                if (!body.contains(asksHeld))
                    bypass << where + QStringLiteral(": does not ask whether a line is there already");
            }
        }
        QVERIFY(seen >= 2);
        QCOMPARE(asking, 2);
        QVERIFY2(bypass.isEmpty(), qPrintable(bypass.join('\n')));

        // The scan finds a new path that goes around the read.
        const auto probe = functionBodiesOf(
            "// \"}\" in a comment\nvoid LEwindow::addOther(const QStringList &lines)\n{\n"
            "    for (const QString &l : lines) {\n        const char *brace = \"{\";\n"
            "        grid->addLine(ServiceExchange::gridRowOfLine(ServiceExchange::splitFields(l),\n"
            "                                                     ServiceExchange::LineForm::File));\n    }\n}\n",
            "probe.cpp");
        QCOMPARE(probe.size(), 1);
        QCOMPARE(probe.first().first, QString("probe.cpp:LEwindow::addOther"));
        QVERIFY(probe.first().second.contains(fileRow) && !probe.first().second.contains(readForGrid));
        // ... and one that compares a file's lines with the stored services by itself.
        const auto counting = functionBodiesOf(
            "QStringList ServiceExchangeUi::linesNotStored(PSQLiteDatabase &db, const QStringList &lines)\n{\n"
            "    const auto held = ServiceExchange::storedServiceCounts (db, p, c);\n    return lines;\n}\n",
            "vesk/services/widgets/serviceexchangeui.cpp");
        QCOMPARE(counting.size(), 1);
        QVERIFY(counting.first().second.contains(countsStored));
        QVERIFY(!counting.first().second.contains(asksHeld));
    }

    // A bundle is billed only as the tree shows it: every function that reads a bundle's rows to
    // bill them first compares the stored bundle with the one shown, and the tree is filled by
    // the same read of the stored bundle.
    void bundlesAreBilledAsShown()
    {
        static const QRegularExpression bill(QStringLiteral("\\bmetatariffBundle\\s*\\("));
        static const QRegularExpression compare(QStringLiteral("\\bstored\\s*!=\\s*shownBundleOutline\\s*\\("));
        static const QRegularExpression outline(QStringLiteral("\\bstoredBundleOutline\\s*\\("));
        QStringList unchecked;
        int billing = 0;
        bool treeReadsTheStoredBundle = false;
        for (const auto &function : functionBodies({"vesk", "vesk_transfer", "platform"})) {
            if (function.first.startsWith(QLatin1String("vesk/services/core/metatariffadding.cpp:")))
                continue;
            if (function.first.endsWith(QLatin1String(":LEwindow::loadMetaTree")))
                treeReadsTheStoredBundle = function.second.contains(outline);
            const QRegularExpressionMatch call = bill.match(function.second);
            if (!call.hasMatch())
                continue;
            ++billing;
            // The stored bundle read, then compared with the one shown, before the rows are read.
            const QRegularExpressionMatch read = QRegularExpression(QStringLiteral("\\bstored\\s*=\\s*storedBundleOutline\\s*\\("))
                                                     .match(function.second);
            const QRegularExpressionMatch checked = compare.match(function.second);
            if (!read.hasMatch() || !checked.hasMatch() || read.capturedStart() > checked.capturedStart()
                || checked.capturedStart() > call.capturedStart())
                unchecked << function.first;
        }
        QVERIFY(billing >= 1);
        QVERIFY(treeReadsTheStoredBundle);
        QVERIFY2(unchecked.isEmpty(), qPrintable(unchecked.join('\n')));
        // A function that bills without the comparison is found.
        const auto probe = functionBodiesOf("void LEwindow::other(QTreeWidgetItem *item)\n{\n"
                                            "    const MetatariffBundle b = metatariffBundle(db, item->text(0), {}, {}, {}, {}, {}, {});\n}\n",
                                            "probe.cpp");
        QCOMPARE(probe.size(), 1);
        QVERIFY(bill.match(probe.first().second).hasMatch() && !compare.match(probe.first().second).hasMatch());
    }

    // A services file with lines the catalogues do not price is refused with each of them named,
    // and nothing is stored; the lines of another case are named, never dropped without a word.
    void importRefusesUnpricedAndNamesOtherCases()
    {
        SampleFolder f;
        QVERIFY(prepare(f));
        QVERIFY(f.insertPractice("patienten_1_vesk", {"nr", "f_nr", "name", "zahl_gesetz", "sprache"},
                                 {{"1", "2", "Muster", "0", "D"}}));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        const QString path = f.file("leistungen.txt");
        ServiceExchangeUi::setFileAsker([path](const QString &, bool) { return path; });
        ServiceExchangeUi::setAsker([](const QString &, const QString &) { return true; });
        w.exportLEtoFile();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray header = file.readAll().split('\n').mid(0, 4).join('\n') + '\n';
        file.close();
        const QString sql = "SELECT k_f_nr,pos_nr FROM rechpos_1_vesk ORDER BY CAST(i AS INTEGER);";
        const QList<QStringList> before = query(f, sql);

        QVERIFY(f.write("leistungen.txt", header
                                              + "1\t1\t1\t20261102\t1\t00.0010\tTarM\t1\t\t\r\n"
                                                "2\t1\t1\t20261102\t1\t99.9999\tTarM\t1\t\t\r\n"
                                                "3\t1\t1\t20261102\t1\tT9\tTalt\t1\t\t\r\n"
                                                "4\t1\t1\t20261102\t1\t7301.00\tErgo\t1\t\t\r\n"
                                                "5\t1\t2\t20261102\t1\t00.0010\tTarM\t1\t\t\r\n"));
        f.notices.clear();
        w.addLEfromFile();
        QVERIFY(importReport());
        const QString report = importReport()->toPlainText();
        for (const char *named : {"5. Zeile: Position 99.9999 (TarM) vom 02.11.2026 gibt es im Katalog nicht",
                                  "6. Zeile: Position T9 (Talt)", "7. Zeile: Position 7301.00 (Ergo)"})
            QVERIFY2(report.contains(named), qPrintable(report));
        QVERIFY(!report.contains("4. Zeile"));
        QVERIFY(f.noticeContains("Es wurden keine Leistungen hinzugefügt!"));
        QVERIFY(!f.noticeContains("erfolgreich hinzugefügt"));
        QCOMPARE(query(f, sql), before);
        QCOMPARE(w.gridWidget()->numRows(), 2);
        delete importReport();

        // The priced line of the case is taken; the other case's line is named as left out, and
        // no "erfolgreich" hides it.
        QVERIFY(f.write("leistungen.txt", header
                                              + "1\t1\t1\t20261103\t1\t00.0010\tTarM\t1\t\t\r\n"
                                                "2\t1\t2\t20261102\t1\t00.0010\tTarM\t1\t\t\r\n"));
        f.notices.clear();
        w.addLEfromFile();
        QVERIFY(!importReport());
        QVERIFY(f.noticeContains("Die Leistungen wurden nur zum Teil hinzugefügt."));
        QVERIFY(!f.noticeContains("erfolgreich"));
        QVERIFY(f.noticeContains("anderer Fall: 5. Zeile: Pat.-Nr 1, Fall 2: 00.0010 (TarM) vom 02.11.2026"));
        QCOMPARE(query(f, sql).size(), 3);
        QCOMPARE(w.gridWidget()->numRows(), 3);
        QCOMPARE(query(f, "SELECT COUNT(*) FROM rechpos_1_vesk WHERE k_f_nr = '2';"), QList<QStringList>({{"0"}}));
    }

    // A services file saved again by another editor (UTF-16 with byte-order mark, CR line ends,
    // blank lines) still imports; a therapist name Latin-1 lacks stops the export with the field
    // named, instead of a "?" in the file.
    void exchangeFileOfOtherEditors()
    {
        SampleFolder f;
        QVERIFY(prepare(f));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        const QString path = f.file("leistungen.txt");
        ServiceExchangeUi::setFileAsker([path](const QString &, bool) { return path; });
        ServiceExchangeUi::setAsker([](const QString &, const QString &) { return true; });
        w.exportLEtoFile();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString text = QString::fromLatin1(file.readAll());
        file.close();
        text.replace("\t20261102\t", "\t20261104\t");
        text.replace("\r\n", "\r \t\r");
        QByteArray utf16("\xff\xfe");
        for (const QChar c : text)
            utf16
                += QByteArray(1, char(c.unicode() & 0xff)) + QByteArray(1, char(c.unicode() >> 8));
        QVERIFY(f.write("leistungen.txt", utf16));
        f.notices.clear();
        w.addLEfromFile();
        QVERIFY(f.noticeContains("Die Leistungen wurden erfolgreich hinzugefügt!"));
        QCOMPARE(query(f, "SELECT i FROM rechpos_1_vesk;").size(), 4);

        PSQLiteDatabase db(f.file("praxis.db"));
        QVERIFY(db.open());
        db.exec("UPDATE therapeuten_1_vesk SET name = ? WHERE nr = 1;", {QString("Dvořák")});
        QCOMPARE(db.lastError(), QString());
        db.close();
        QVERIFY(QFile::remove(path));
        f.notices.clear();
        w.exportLEtoFile();
        QVERIFY(!QFile::exists(path));
        QVERIFY(f.noticeContains("2. Zeile, 4. Feld ('Dvořák') enthält das Zeichen 'ř'"));
        ServiceExchangeUi::setFileAsker({});
        ServiceExchangeUi::setAsker({});
    }

    // Leaving the change mode drops the invoiced open rows and empties the grid.
    void dropInvoicedOpenRows()
    {
        SampleFolder f;
        QVERIFY(prepare(f));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        PDataList *grid = w.gridWidget();
        QVERIFY(f.exec("praxis.db", "UPDATE rechpos_1_vesk SET r_nr = '9';"));
        QVERIFY(w.LEdeletePosR());
        QCOMPARE(grid->numRows(), 0);
        QVERIFY(query(f, "SELECT i FROM rechpos_1_vesk;").isEmpty());
    }

    // The validator program gets the case's data and its TARMED rows and hands them to the Sumex
    // component; its answer comes back as the client's error list. A case of medicaments only
    // starts nothing.
    void sumexValidator()
    {
        SampleFolder f;
        QVERIFY(prepare(f));
        TarmedChoice choice;
        TestSupport::SumexFixture sumex;
        for (const QString &kv : sumex.environment())
            qputenv(kv.section(QLatin1Char('='), 0, 0).toLatin1(),
                    kv.section(QLatin1Char('='), 1).toLocal8Bit());
        QVERIFY(f.exec("praxis.db", "UPDATE patienten_1_vesk SET geb = '19880302', geschlecht = '1';"));
        QVERIFY(QDir(f.path()).mkpath("vesk_transfer"));
        QVERIFY(QFile::link(TestSupport::programFolder()
                                + QStringLiteral("vesk_transfer/vesk_validator"),
                            TarVal::programPath(programFolder())));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        w.gridWidget()->setCellText(0, Body, "R");
        w.gridWidget()->setCellText(0, Quantity, "1.5");
        PButton *button = nullptr;
        for (PButton *b : w.findChildren<PButton *>())
            button = b->text() == QLatin1String("Sumex-Validator") ? b : button;
        QVERIFY(button && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w.sumexClient() && w.sumexClient()->hasAnswer(), 10000);
        const QList<TarValError> errors = w.sumexClient()->getErrorList();
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors[0].code, QStringLiteral("00.0020"));
        QCOMPARE(errors[0].text, QStringLiteral("Dignität 0500 fehlt"));
        QStringList calls;
        for (const QString &line : sumex.calls()) {
            const QString call
                = line.section(QLatin1Char('\t'), 1, 1).section(QLatin1Char('('), 0, 0);
            if (call == QLatin1String("open") || call == QLatin1String("setpatient")
                || call == QLatin1String("addservice"))
                calls << call + QLatin1Char(' ') + line.section(QLatin1Char('\t'), 2, 2);
        }
        QCOMPARE(
            calls,
            QStringList(
                {"open [1]", "setpatient [1988-03-02T00:00:00.000, 1]",
                 "addservice [QObject*, 00.0010, , 1.5, 1, 2026-11-02T00:00:00.000, 2, 0, 0, 0]",
                 "addservice [QObject*, 00.0020, , 2, 1, 2026-11-02T00:00:00.000, 0, 0, 0, 1]"}));
        if (QProcess *open = Z5::TarValHelper::runningProcess()) {
            open->kill();
            open->waitForFinished(5000);
        }
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (qobject_cast<ValidationReportWindow *>(top))
                delete top;
        }

        QVERIFY(f.exec("praxis.db", "UPDATE rechpos_1_vesk SET liste = 'Medi';"));
        sumex.clearTrace();
        // The body and count typed above are unsaved: the reload asks, "Nein" drops them.
        QStringList asked;
        ListBoxes::setAsker([&asked](const ListBoxes::Box &b) {
            asked << b.text;
            return 1;
        });
        w.kundeRefresh();
        ListBoxes::setAsker({});
        QCOMPARE(asked.size(), 1);
        for (int r = 0; r < w.gridWidget()->numRows(); ++r)
            w.gridWidget()->setCellText(r, List, "Medi");
        f.notices.clear();
        w.validatorSumex();
        QVERIFY(f.noticeContains("keine Tarmed-Positionen"));
        QTest::qWait(200);
        QVERIFY(sumex.calls().isEmpty());
        qunsetenv("VESK_COMPONENTS");
        qunsetenv("VESK_COMPONENT_TRACE");
    }

    // A cell of a column without an editor is writable only until the next refresh; an editor
    // that went is opened again when its text is set.
    void writableUntilRefresh()
    {
        SampleFolder f;
        QVERIFY(prepare(f));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QVERIFY(showServiceWindow(w));
        PDataList *grid = w.gridWidget();
        const QString text = grid->cellText(0, Text);
        QVERIFY(!text.isEmpty());
        w.edit(0, Text, 1, QPoint());
        QVERIFY(grid->editTriggers() != QAbstractItemView::NoEditTriggers);
        w.refreshRow();
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Z);
        QCOMPARE(grid->cellText(0, Text), text);

        w.edit(0, Quantity, 1, QPoint());
        QVERIFY(w.cellEditor());
        w.refreshRow();
        QVERIFY(!w.cellEditor());
        w.setText("3");
        QCOMPARE(grid->cellText(0, Quantity), QString("3"));
        QVERIFY(w.cellEditor());
    }

    // "Setzen/ändern": the changed date and count reach the grid as the grid shows dates, and
    // the stored row as the table stores them.
    void changeDialogKeepsTheDateForm()
    {
        SampleFolder f;
        QVERIFY(prepare(f));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        PDataList *grid = w.gridWidget();
        grid->selectRow(0);
        QCOMPARE(grid->cellText(0, Date), QString("02.11.2026"));
        DialogDriver driver({fillAndOk({{"Datum", "03.11.2026"}, {"Anzahl", "3"}})});
        w.change();
        QCOMPARE(driver.pending(), 0);
        QCOMPARE(grid->cellText(0, Date), QString("03.11.2026"));
        QCOMPARE(grid->cellText(0, Quantity), QString("3"));
        QCOMPARE(query(f, "SELECT datum,anzahl FROM rechpos_1_vesk WHERE i = '1';"),
                 (QList<QStringList>{{"20261103", "3"}}));
    }

    // "Setzen/ändern" with the date typed: a short date is completed, a date that does not exist
    // or a cleared one changes nothing.
    void changeDialogTypedDate_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("short") << "3.11.26"
                               << "20261103";
        QTest::newRow("leap") << "29.02.2028"
                              << "20280229";
        QTest::newRow("no leap") << "29.02.2027"
                                 << "20261102";
        QTest::newRow("cleared") << ""
                                 << "20261102";
    }
    void changeDialogTypedDate()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        SampleFolder f;
        QVERIFY(prepare(f));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        w.gridWidget()->selectRow(0);
        // A date more than a year ahead is asked about, as when it is typed into the cell: kept.
        const ListBoxes::Asker oldAsker = ListBoxes::setAsker([](const ListBoxes::Box &b) {
            return int(b.buttons.indexOf(QStringLiteral("Ja")));
        });
        const auto restore = qScopeGuard([&oldAsker] { ListBoxes::setAsker(oldAsker); });
        DialogDriver driver({[typed](QWidget *dialog) {
            auto *d = qobject_cast<dialogInput *>(dialog);
            QVERIFY(d);
            QLineEdit *edit = d->inputLines->data().lineEditByKey("Datum");
            QVERIFY(edit);
            edit->setFocus();
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, typed);
            QTest::mouseClick(d->buttonOk, Qt::LeftButton);
        }});
        w.change();
        QCOMPARE(driver.pending(), 0);
        QCOMPARE(w.gridWidget()->cellText(0, Date), dateToDisplay(stored));
        QCOMPARE(query(f, "SELECT datum FROM rechpos_1_vesk WHERE i = '1';"), (QList<QStringList>{{stored}}));
    }
};

VESK_TEST(TestLEwindowGroup)
#include "tst_lewindowgroup.moc"
