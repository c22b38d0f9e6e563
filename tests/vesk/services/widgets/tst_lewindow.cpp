// The service window driven through its editors and fields on the sample catalogues: stored
// rows shown and saved again, positions typed, scanned and edited, totals, a save that fails,
// the column presets and the slots that redefine the catalogue browser's.
#include "../core/servicefixture.h"
#include "asnobody.h"
#include "billingsettings.h"
#include "busynote.h"
#include "casestate.h"
#include "dialoglist.h"
#include "lewindow.h"
#include "listboxes.h"
#include "mainsettings.h"
#include "pbutton.h"
#include "pdatainput.h"
#include "pdatalist.h"
#include "pdatatree.h"
#include "pinputlines.h"
#include "plistedit.h"
#include "practiceglobals.h"
#include "psqlitedatabase.h"
#include "ptabwidget.h"
#include "samplefolder.h"
#include "servicegrid.h"
#include "positionrow.h"
#include "servicestate.h"
#include "tarmedchoice.h"
#include "testregistry.h"
#include "validationreportwindow.h"
#include "windowgrey.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

using namespace ServiceColumn;

QList<QStringList> stored(SampleFolder &f, const QString &columns)
{
    PSQLiteDatabase db(f.file("praxis.db"));
    db.open();
    db.exec("SELECT " + columns + " FROM rechpos_1_vesk WHERE k_nr = '1' AND k_f_nr = '1' ORDER BY CAST(i AS INTEGER);");
    const QList<QStringList> rows = db.rows();
    db.close();
    return rows;
}

// Types text into the open cell editor, replacing what it held.
void typeIntoEditor(LEwindow &w, const QString &text)
{
    auto *line = qobject_cast<QLineEdit *>(w.cellEditor());
    QVERIFY(line);
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClicks(line, text);
}

void tab(LEwindow &w)
{
    QVERIFY(w.cellEditor());
    QTest::keyClick(w.cellEditor(), Qt::Key_Tab);
}

// The stored consultation of 2 November 2026 the grid's editing tests start from.
bool storeConsultation(SampleFolder &f)
{
    return f.insertPractice(
        "rechpos_1_vesk", {"i", "k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "pos_text", "liste"},
        {{"1", "1", "1", "20261102", "1", "00.0010", "x", "TarM"}});
}

// Leaves the open cell the way named: "tab", "return", "escape", "focus" (to another field) or
// "close" (the window).
void leaveCell(LEwindow &w, const QString &way)
{
    if (way == "tab")
        tab(w);
    else if (way == "return")
        QTest::keyClick(w.cellEditor(), Qt::Key_Return);
    else if (way == "escape")
        QTest::keyClick(w.cellEditor(), Qt::Key_Escape);
    else if (way == "focus")
        w.scannerField()->setFocus();
    else
        QVERIFY(w.close());
}

QString totals(LEwindow &w)
{
    return w.findChild<QTextEdit *>()->toPlainText();
}

} // namespace

class TestLEwindow : public QObject
{
    Q_OBJECT

private slots:

    // Stored rows come back sorted and marked, and are saved renumbered; a row stored without a
    // total is priced (at the rate in force), one stored with its total keeps it and its rate.
    void openStoredCase()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        TarmedChoice choice;
        const QStringList cols = {"i", "k_nr", "k_f_nr", "pflicht", "datum", "anzahl", "pos_nr", "pos_text",
                                  "liste", "session", "total", "mwst", "bezif"};
        QVERIFY(f.insertPractice("rechpos_1_vesk", cols,
                                 {{"1", "1", "1", "", "20261103", "1", "00.0010", "x", "TarM", "1", "1.00", "8.0", ""},
                                  {"2", "1", "1", "*", "20261102", "2", "00.0020", "y", "TarM", "0", "", "8.0", "00.0010"},
                                  {"3", "1", "1", "", "20261102", "1", " ", "Hausbesuch pauschal (alt)", "", "1",
                                   "120.00", "", ""}}));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QVERIFY(w.isBuilt());
        QCOMPARE(currentPatientNr, QString("1"));
        QCOMPARE(currentCaseNr, QString("1"));
        QCOMPARE(w.caseLaw(), QString("KVG"));
        QCOMPARE(w.windowTitle(), QString("Leistungserfassung: Anna Muster (Nr 1, Fall 1, Gesetz: KVG)"));
        // The box headings: bold dark red after an indent, the caption closed by a colon.
        QStringList headings;
        for (QLabel *l : w.findChildren<QLabel *>())
            if (l->text().startsWith(QLatin1String("<b>&nbsp;&nbsp;<font color=#500000>")))
                headings << l->text();
        QVERIFY2(
            headings.contains(
                "<b>&nbsp;&nbsp;<font color=#500000>Leistungserfassung: Anna Muster (Nr 1, Fall 1, "
                "Gesetz: KVG):</b>"),
            qPrintable(headings.join('\n')));
        QVERIFY(headings.contains("<b>&nbsp;&nbsp;<font color=#500000>Liste der Metatarife:</b>"));
        PDataList *grid = w.gridWidget();
        // The row without a position number is shown and kept, not dropped by the first save.
        QCOMPARE(grid->numRows(), 3);
        QCOMPARE(grid->cellText(0, Number), QString("00.0020"));
        QCOMPARE(grid->cellText(0, Npl), QString("#"));
        QCOMPARE(grid->cellText(0, Session), QString("1"));
        // 2 x (10.42 + 8.19) x 0.89, priced: the rate stored with a row never priced is not used.
        QCOMPARE(grid->cellText(0, Total), QString("33.13"));
        QCOMPARE(grid->cellText(1, Text), QString("Hausbesuch pauschal (alt)"));
        QCOMPARE(grid->cellText(1, Total), QString("120.00"));
        QCOMPARE(grid->cellText(2, Total), QString("1.00"));
        QCOMPARE(grid->cellText(2, Vat), QString("8.0"));
        QVERIFY(grid->cellText(0, Vat) != QLatin1String("8.0"));
        QVERIFY(totals(w).contains("Gesamttotal: 154.13"));
        QVERIFY(totals(w).contains("Tarmed: 34.13"));
        // Opening stores the row it priced, under its own key, and leaves every other row as it
        // is stored (its key, its VAT rate "8.0").
        const QList<QStringList> rows = stored(f, "i,pos_nr,pflicht,session,total,datum,mwst");
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0], QStringList({"1", "00.0010", "", "1", "1.00", "20261103", "8.0"}));
        QCOMPARE(rows[1].mid(0, 6), QStringList({"2", "00.0020", "#", "1", "33.13", "20261102"}));
        QCOMPARE(rows[2], QStringList({"3", " ", "", "1", "120.00", "20261102", ""}));
        QCOMPARE(stored(f, "pos_text").value(2), QStringList({"Hausbesuch pauschal (alt)"}));
        QCOMPARE(grid->cellText(2, SaveMark), QString("1"));

        // A new count of the row without a position number is priced from its own amount per unit.
        w.edit(1, Quantity, 1, QPoint());
        typeIntoEditor(w, "2");
        tab(w);
        QCOMPARE(grid->cellText(1, Total), QString("240.00"));
        QCOMPARE(stored(f, "anzahl,total").value(1), QStringList({"2", "240.00"}));
        QVERIFY(totals(w).contains("Gesamttotal: 274.13"));
    }

    // The services of the main road typed into the grid, edited, saved and reopened.
    void enterEditSaveReopen()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        TarmedChoice choice;
        QList<QStringList> before;
        {
            LEwindow w(nullptr, "1", "1", "childLEWspace");
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QVERIFY(totals(w).contains("Gesamttotal: 0.00"));
            w.editNew();
            typeIntoEditor(w, "02.11.2026");
            tab(w);
            typeIntoEditor(w, "1");
            tab(w);
            typeIntoEditor(w, "00.0010");
            PDataList *grid = w.gridWidget();
            QCOMPARE(grid->cellText(0, Total), QString("16.56"));
            QCOMPARE(grid->cellText(0, TpwAl), QString("0.89"));
            // On to a new row with the date of the row above.
            tab(w);
            while (w.gridWidget()->numRows() < 2)
                tab(w);
            QCOMPARE(grid->cellText(1, Date), QString("02.11.2026"));
            tab(w);
            typeIntoEditor(w, "2");
            tab(w);
            typeIntoEditor(w, "00.0020");
            // A supplement is priced with its reference position.
            tab(w);
            typeIntoEditor(w, "00.0010");
            QCOMPARE(grid->cellText(1, Reference), QString("00.0010"));
            QCOMPARE(grid->cellText(1, Total), QString("33.13"));
            // A medicament by pharmacode.
            tab(w);
            while (w.gridWidget()->numRows() < 3)
                tab(w);
            tab(w);
            typeIntoEditor(w, "2");
            tab(w);
            typeIntoEditor(w, "2321636");
            QCOMPARE(grid->cellText(2, Total), QString("4.70"));
            QCOMPARE(grid->cellText(2, List), QString("Medi"));
            QVERIFY(totals(w).contains("Gesamttotal: 54.39"));
            QVERIFY(totals(w).contains("Medi: 4.70"));
            // Editing quantity and date of the first row prices it again once the cell is left.
            w.edit(0, Quantity, 1, QPoint());
            typeIntoEditor(w, "3");
            leaveCell(w, "tab");
            QCOMPARE(grid->cellText(0, Total), QString("49.69"));
            w.edit(0, Date, 1, QPoint());
            typeIntoEditor(w, "01.11.2017");
            leaveCell(w, "tab");
            // The practice's KVG list starts in 2020: a service of 2017 is not priced at a default
            // in place of the missing value, and the days without one are named.
            bool named = false;
            for (const auto &n : f.notices)
                named = named || n.text.contains(QStringLiteral("kein Wert bis 31.12.2019"));
            QVERIFY(named);
            QVERIFY(grid->cellText(0, TpwAl) != QString("0.97"));
            w.edit(0, Date, 1, QPoint());
            typeIntoEditor(w, "02.11.2026");
            leaveCell(w, "tab");
            w.saveAllRows();
            before = w.gridRows();
            QCOMPARE(stored(f, "pos_nr,anzahl,total").size(), 3);
            QCOMPARE(stored(f, "pos_nr,anzahl,total")[0], QStringList({"00.0010", "3", "49.69"}));
            QCOMPARE(stored(f, "pos_nr,anzahl,total")[2], QStringList({"2321636", "2", "4.70"}));
        }
        LEwindow again(nullptr, "1", "1", "childLEWspace");
        const QList<QStringList> after = again.gridRows();
        QCOMPARE(after.size(), before.size());
        for (int r = 0; r < after.size(); ++r) {
            for (int dc : {Date, Quantity, Number, Text, TpAl, TpTl, Total, List})
                QCOMPARE(after[r][dc], before[r][dc]);
        }
    }

    void scannedMedicament()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        TarmedChoice choice;
        QStringList notes;
        BusyNote::setHooks([&](const QString &text, bool) { notes << text; }, [] {});
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QLineEdit *scanner = w.scannerField();
        QVERIFY(scanner);
        // A Swissmedic number alone only looks the medicament up; a code starting 7680 with 8
        // characters is ignored.
        QTest::keyClicks(scanner, "47505038");
        QCOMPARE(w.gridWidget()->numRows(), 0);
        scanner->clear();
        // A misread code (wrong check digit, a letter) is refused with a note, nothing is added.
        QTest::keyClicks(scanner, "7680475050386");
        QCOMPARE(w.gridWidget()->numRows(), 0);
        QCOMPARE(notes.value(0), QString("Die Prüfziffer des EAN-Codes 7680475050386 stimmt nicht. "
                                         "Bitte scannen Sie ihn erneut."));
        scanner->clear();
        QTest::keyClicks(scanner, "76804750503A5");
        QCOMPARE(w.gridWidget()->numRows(), 0);
        QVERIFY(notes.value(1).startsWith("Der EAN-Code 76804750503A5 enthält andere Zeichen"));
        scanner->clear();
        // The full code in groups of digits, as typed: added and the field cleared.
        QTest::keyClicks(scanner, "7680 4750 5038 5");
        QCOMPARE(w.gridWidget()->numRows(), 1);
        QCOMPARE(scanner->text(), QString());
        QCOMPARE(w.gridWidget()->cellText(0, Text), QString("Dafalgan Supp 150 mg 10 Stk"));
        QCOMPARE(w.gridWidget()->cellText(0, Total), QString("2.35"));
        // The list is not loaded: the row is added by its number, the delegated therapist's
        // column stays empty (the provider is not a delegated therapist).
        QCOMPARE(w.gridWidget()->cellText(0, Therapist), QString());
        QCOMPARE(stored(f, "pos_text,th_nr"),
                 QList<QStringList>({{"Dafalgan Supp 150 mg 10 Stk", ""}}));
        BusyNote::setHooks(nullptr, nullptr);
    }

    // A save that fails says so and leaves the stored rows as they were.
    void failedSaveKeepsRows()
    {
        if (!TestSupport::AsNobody::available())
            QSKIP("needs root and a user nobody");
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        TarmedChoice choice;
        QVERIFY(f.insertPractice("rechpos_1_vesk", {"i", "k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "pos_text", "liste"},
                                 {{"1", "1", "1", "20261102", "1", "00.0010", "x", "TarM"}}));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QCOMPARE(w.gridWidget()->numRows(), 1);
        const QList<QStringList> kept = stored(f, "pos_nr,anzahl,total");
        // nobody may reach the folder and read the database, but not write it.
        QVERIFY(TestSupport::AsNobody::handOver(QFileInfo(f.path().chopped(1)).path()));
        QVERIFY(TestSupport::AsNobody::handOver(f.path()));
        QVERIFY(QFile::setPermissions(f.file("praxis.db"), QFileDevice::ReadOwner | QFileDevice::ReadOther | QFileDevice::ReadGroup));
        f.notices.clear();
        {
            TestSupport::AsNobody nobody;
            w.edit(0, Quantity, 1, QPoint());
            typeIntoEditor(w, "4");
            w.saveAllRows();
        }
        QCOMPARE(stored(f, "pos_nr,anzahl,total"), kept);
        bool told = false;
        QStringList texts;
        for (const Messages::Notice &n : f.notices) {
            told = told || n.text.contains("konnten nicht gespeichert werden");
            texts << n.text;
        }
        QVERIFY2(told, qPrintable(texts.join(" | ")));
        QVERIFY(w.gridWidget()->cellText(0, SaveMark).isEmpty());
    }

    void presetsFollowRows()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        TarmedChoice choice;
        QVERIFY(f.insertPractice("rechpos_1_vesk", {"i", "k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "pos_text", "liste", "session"},
                                 {{"1", "1", "1", "20261102", "1", "00.0010", "x", "TarM", "1"}}));
        {
            LEwindow w(nullptr, "1", "1", "childLEWspace");
            PDataList *grid = w.gridWidget();
            QVERIFY(grid->isColHidden(Session));
            QVERIFY(!grid->isColHidden(Total));
            QVERIFY(!grid->isColHidden(Reference));
            QVERIFY(grid->isColHidden(Rfe));
            grid->setCellText(0, Session, "2");
            w.posColsShowStandard();
            QVERIFY(!grid->isColHidden(Session));
            w.posColsShowMinimal();
            QVERIFY(grid->isColHidden(Reference));
            w.posColsShowSpecialSave();
            w.posColsShowAll();
            QVERIFY(!grid->isColHidden(Invoice));
            w.posColsShowSpecial();
            QVERIFY(grid->isColHidden(Invoice));
            QVERIFY(grid->isColHidden(Reference));
            QVERIFY(!grid->isColHidden(Number));
        }
    }

    // The button "Vesk-Validator" checks the case's rows and master data and shows the report.
    void validatorButton()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        TarmedChoice choice;
        QVERIFY(f.insertPractice("rechpos_1_vesk", {"i", "k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "pos_text", "liste"},
                                 {{"1", "1", "1", "20261102", "1", "00.0010", "x", "TarM"},
                                  {"2", "1", "1", "20251102", "1", "00.0010", "x", "TarM"}}));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QPushButton *button = nullptr;
        for (QPushButton *b : w.findChildren<QPushButton *>())
            button = b->text() == QLatin1String("Vesk-Validator") ? b : button;
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        ValidationReportWindow *report = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            report = qobject_cast<ValidationReportWindow *>(top) ? qobject_cast<ValidationReportWindow *>(top) : report;
        QVERIFY(report);
        QCOMPARE(report->windowTitle(), "VESK Validation der " + w.windowTitle());
        // Positions of two years are pointed out.
        QVERIFY(report->toPlainText().contains("nicht alle Positionen vom selben Jahr"));
        delete report;
    }

    // The reporting reminder of a case is kept by each window: a window shows it once, a second
    // window of the same case (beside it or after it) shows it again, and that window loading the
    // case anew makes only itself show it again.
    void reportReminderPerWindow()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        TarmedChoice choice;
        QVERIFY(f.insertPractice("rechpos_1_vesk", {"i", "k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "pos_text", "liste"},
                                 {{"1", "1", "1", "20261102", "1", "00.0010", "x", "TarM"},
                                  {"2", "1", "1", "20261103", "1", "00.0010", "x", "TarM"},
                                  {"3", "1", "1", "20261104", "1", "00.0010", "x", "TarM"}}));
        const bool wasOn = reportingOn;
        const QStringList wasList = reportingList;
        reportingOn = true;
        reportingList = QStringList{"3", "00.0010"};
        const auto shown = [&f] {
            int n = 0;
            for (const Messages::Notice &notice : f.notices)
                n += notice.text.contains("insgesamt 3 Mal verrechnet") ? 1 : 0;
            return n;
        };
        QList<int> counts;
        {
            auto first = std::make_unique<LEwindow>(nullptr, "1", "1", "childLEWspace");
            first->saveAllRows();
            counts << shown();
            first->saveAllRows();
            counts << shown();
            {
                LEwindow second(nullptr, "1", "1", "childLEWspace");
                second.saveAllRows();
                counts << shown();
                second.kundeRefresh();
                second.saveAllRows();
                counts << shown();
            }
            first->saveAllRows();
            counts << shown();
        }
        LEwindow later(nullptr, "1", "1", "childLEWspace");
        later.saveAllRows();
        counts << shown();
        reportingOn = wasOn;
        reportingList = wasList;
        QCOMPARE(counts, QList<int>({1, 1, 2, 3, 3, 4}));
    }

    // Closing the window closes its workspace frame with it; a minimised frame is restored first,
    // and a cell being edited is saved.
    void closeTakesFrameAlong()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        TarmedChoice choice;
        QVERIFY(f.insertPractice("rechpos_1_vesk", {"i", "k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "pos_text", "liste"},
                                 {{"1", "1", "1", "20261102", "1", "00.0010", "x", "TarM"}}));
        QMdiArea area;
        area.resize(900, 600);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));

        // A frame that stays (not deleted on close) shows what happened to it.
        auto *kept = new LEwindow(&area, "1", "1", "childLEWspace");
        QMdiSubWindow *frame = area.addSubWindow(kept);
        frame->show();
        frame->showMinimized();
        QVERIFY(kept->close());
        QVERIFY(!frame->isVisible());
        QVERIFY(!frame->isMinimized());
        QVERIFY(!kept->isVisible());
        delete frame;

        // As the main window opens it: both deleted on close; the typed quantity is stored.
        QPointer<LEwindow> w = new LEwindow(&area, "1", "1", "childLEWspace");
        w->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<QMdiSubWindow> sub = area.addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->showMaximized();
        w->edit(0, Quantity, 1, QPoint());
        typeIntoEditor(*w, "3");
        QVERIFY(w->close());
        QTRY_VERIFY(!sub && !w);
        QCOMPARE(stored(f, "anzahl,total"), QList<QStringList>({{"3", "49.69"}}));
        QVERIFY(area.subWindowList().isEmpty());

        // The frame's own close button asks the window the same way.
        w = new LEwindow(&area, "1", "1", "childLEWspace");
        w->setAttribute(Qt::WA_DeleteOnClose);
        sub = area.addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        QVERIFY(sub->close());
        QTRY_VERIFY(!sub && !w);
    }

    // Down moves the selection with the row; on the way to the second row only the oldest
    // selection goes, so rows marked before stay marked.
    void selectionFollowsRows()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        TarmedChoice choice;
        QVERIFY(f.insertPractice("rechpos_1_vesk", {"i", "k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "pos_text", "liste"},
                                 {{"1", "1", "1", "20261102", "1", "00.0010", "x", "TarM"},
                                  {"2", "1", "1", "20261103", "1", "00.0010", "x", "TarM"},
                                  {"3", "1", "1", "20261104", "1", "00.0010", "x", "TarM"}}));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        PDataList *grid = w.gridWidget();
        const auto selected = [grid] {
            QList<int> rows;
            for (int r = 0; r < grid->numRows(); ++r) {
                if (grid->isRowSelected(r))
                    rows << r;
            }
            return rows;
        };
        w.selectAll();
        QCOMPARE(selected(), QList<int>({0, 1, 2}));
        w.edit(0, Date, 1, QPoint());
        QTest::keyClick(w.cellEditor(), Qt::Key_Down);
        QCOMPARE(selected(), QList<int>({1, 2}));
        QCOMPARE(grid->currentRow(), 1);
        QTest::keyClick(w.cellEditor(), Qt::Key_Down);
        QCOMPARE(selected(), QList<int>({2}));
        // Nothing marked before: the second row's own selection is the oldest and goes again.
        grid->clearSelection();
        w.edit(0, Quantity, 1, QPoint());
        QTest::keyClick(w.cellEditor(), Qt::Key_Down);
        QCOMPARE(selected(), QList<int>());
        QCOMPARE(grid->currentRow(), 1);
        // Esc keeps the selection and marks the row.
        QTest::keyClick(w.cellEditor(), Qt::Key_Escape);
        QCOMPARE(selected(), QList<int>({1}));
        QVERIFY(!w.cellEditor());
    }

    // The therapist editor: current item by number, wide enough for its items, a choice writes
    // the number and saves, Esc gives the column its width back.
    void therapistEditor()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        TarmedChoice choice;
        QVERIFY(f.insertPractice("therapeuten_1_vesk", {"nr", "vorname", "name"},
                                 {{"2", "Beat", "Brunner-Oberholzer"}, {"5", "Eva", "Egli"}}));
        QVERIFY(f.insertPractice("rechpos_1_vesk", {"i", "k_nr", "k_f_nr", "th_nr", "datum", "anzahl", "pos_nr", "pos_text", "liste"},
                                 {{"1", "1", "1", "5", "20261102", "1", "00.0010", "x", "TarM"}}));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        PDataList *grid = w.gridWidget();
        w.posColsShowAll();
        const int before = grid->columnWidth(Therapist + 2);
        w.edit(0, Therapist, 1, QPoint());
        auto *combo = qobject_cast<QComboBox *>(w.cellEditor());
        QVERIFY(combo);
        QCOMPARE(combo->currentText(), QString("Eva Egli (5)"));
        QVERIFY(grid->columnWidth(Therapist + 2)
                >= grid->fontMetrics().horizontalAdvance("Beat Brunner-Oberholzer (2)") + 10);
        QTest::keyClicks(combo, "B");
        QCOMPARE(grid->cellText(0, Therapist), QString("2"));
        QCOMPARE(stored(f, "th_nr"), QList<QStringList>({{"2"}}));
        QTest::keyClick(w.cellEditor(), Qt::Key_Escape);
        QCOMPARE(grid->columnWidth(Therapist + 2), before);
    }

    // A field that loses the focus saves the case and closes.
    void leavingFieldSavesAndCloses()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        TarmedChoice choice;
        QVERIFY(f.insertPractice("rechpos_1_vesk", {"i", "k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "pos_text", "liste"},
                                 {{"1", "1", "1", "20261102", "1", "00.0010", "x", "TarM"}}));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.edit(0, Quantity, 1, QPoint());
        typeIntoEditor(w, "2");
        w.scannerField()->setFocus();
        QTRY_VERIFY(!w.cellEditor());
        QCOMPARE(stored(f, "anzahl,total"), QList<QStringList>({{"2", "33.13"}}));
    }

    // Escape takes back what was typed into the cell: the row shows and keeps what it held when
    // the cell was opened, an existing row as a row just typed.
    void escapeRestoresCell()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        TarmedChoice choice;
        QVERIFY(storeConsultation(f));
        QList<QStringList> before;
        {
            LEwindow w(nullptr, "1", "1", "childLEWspace");
            before = stored(f, "anzahl,total");
            const QString total = w.gridWidget()->cellText(0, Total);
            w.edit(0, Quantity, 1, QPoint());
            typeIntoEditor(w, "7");
            QTest::keyClick(w.cellEditor(), Qt::Key_Escape);
            QVERIFY(!w.cellEditor());
            QCOMPARE(w.gridWidget()->cellText(0, Quantity), QString("1"));
            QCOMPARE(w.gridWidget()->cellText(0, Total), total);
            QVERIFY(w.close());
        }
        QCOMPARE(stored(f, "anzahl,total"), before);
        {
            LEwindow w(nullptr, "1", "1", "childLEWspace");
            w.editNew();
            typeIntoEditor(w, "03.11.2026");
            tab(w);
            typeIntoEditor(w, "2");
            tab(w);
            typeIntoEditor(w, "00.0010");
            tab(w);
            QCOMPARE(w.gridWidget()->cellText(1, Total), QString("33.13"));
            w.edit(1, Quantity, 1, QPoint());
            typeIntoEditor(w, "5");
            QTest::keyClick(w.cellEditor(), Qt::Key_Escape);
            QCOMPARE(w.gridWidget()->cellText(1, Quantity), QString("2"));
            QCOMPARE(w.gridWidget()->cellText(1, Total), QString("33.13"));
            w.kundeRefresh();
            QCOMPARE(w.gridWidget()->numRows(), 2);
            QCOMPARE(w.gridWidget()->cellText(1, Quantity), QString("2"));
        }
        QCOMPARE(stored(f, "datum,anzahl,pos_nr,total"),
                 QList<QStringList>({{"20261102", before.value(0).value(0), "00.0010", before.value(0).value(1)},
                                     {"20261103", "2", "00.0010", "33.13"}}));
    }

    // Escape on the grid drops a row only while it holds nothing: a stored row without an amount
    // (a position of a list without prices) stays shown and stored.
    void escapeOnGridKeepsRowWithoutAmount()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        TarmedChoice choice;
        QVERIFY(f.insertPractice(
            "rechpos_1_vesk",
            {"i", "k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "pos_text", "liste"},
            {{"1", "1", "1", "20261102", "1", "00.0010", "x", "TarM"},
             {"2", "1", "1", "20261102", "3", "E3", "Bemerkung", "Talt"}}));
        {
            LEwindow w(nullptr, "1", "1", "childLEWspace");
            PDataList *grid = w.gridWidget();
            QCOMPARE(grid->numRows(), 2);
            QVERIFY(grid->cellText(1, Total).isEmpty());
            grid->setCurrentLine(1);
            QTest::keyClick(grid, Qt::Key_Escape);
            QCOMPARE(grid->numRows(), 2);
            QVERIFY(w.close());
        }
        QCOMPARE(stored(f, "pos_nr").size(), 2);
    }

    // Escape in the position cell of a new row takes back only that cell: the row keeps its typed
    // date and count. The key is pressed in the cell and released on the grid, which has the
    // focus again once the cell is closed; only Escape pressed on the grid itself drops a row that
    // holds nothing yet.
    void escapeInPositionCellKeepsNewRow()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        TarmedChoice choice;
        QVERIFY(storeConsultation(f));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        PDataList *grid = w.gridWidget();
        w.editNew();
        typeIntoEditor(w, "03.11.2026");
        tab(w);
        typeIntoEditor(w, "2");
        tab(w);
        QWidget *cell = w.cellEditor();
        QVERIFY(cell);
        QCOMPARE(grid->indexWidget(grid->model()->index(1, Number + 2)), cell);
        QTest::keyPress(cell, Qt::Key_Escape);
        QVERIFY(!w.cellEditor());
        QVERIFY(QApplication::focusWidget());
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(grid->numRows(), 2);
        QCOMPARE(grid->cellText(1, Date), QString("03.11.2026"));
        QCOMPARE(grid->cellText(1, Quantity), QString("2"));
        QVERIFY(grid->cellText(1, Number).isEmpty());

        // A row started and left untouched goes with Escape on the grid.
        w.editNew();
        QCOMPARE(grid->numRows(), 3);
        QTest::keyClick(w.cellEditor(), Qt::Key_Escape);
        QCOMPARE(grid->numRows(), 3);
        QTest::keyClick(grid, Qt::Key_Escape);
        QCOMPARE(grid->numRows(), 2);
    }

    // A count refused in a new row ("-1" meant as a credit, a letter): whichever key leaves the
    // cell, the editor stays in the count cell until a count is given, so the position typed next
    // never fills the row with count 1 behind the user's back.
    void refusedCountKeepsTheCountCell_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        for (const char *typed : {"-1", "x", "0"})
            QTest::addRow("%s, Tab", typed) << QString(typed) << int(Qt::Key_Tab);
        QTest::newRow("-1, Return") << "-1" << int(Qt::Key_Return);
        QTest::newRow("-1, Down") << "-1" << int(Qt::Key_Down);
        QTest::newRow("-1, Up") << "-1" << int(Qt::Key_Up);
        QTest::newRow("-1, Shift+Tab") << "-1" << int(Qt::Key_Backtab);
    }
    void refusedCountKeepsTheCountCell()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        TarmedChoice choice;
        QVERIFY(storeConsultation(f));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        PDataList *grid = w.gridWidget();
        w.editNew();
        typeIntoEditor(w, "03.11.2026");
        tab(w);
        f.notices.clear();
        typeIntoEditor(w, typed);
        QTest::keyClick(w.cellEditor(), Qt::Key(key),
                        key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(f.notices.size(), 1);
        QVERIFY(f.notices.first().text.contains("korrekte Anzahl"));
        QVERIFY(w.cellEditor());
        QCOMPARE(grid->indexWidget(grid->model()->index(1, Quantity + 2)), w.cellEditor());
        QVERIFY(grid->cellText(1, Quantity).isEmpty());
        // The count given, the row goes on as always.
        typeIntoEditor(w, "2");
        tab(w);
        QCOMPARE(grid->indexWidget(grid->model()->index(1, Number + 2)), w.cellEditor());
        typeIntoEditor(w, "00.0010");
        tab(w);
        QCOMPARE(stored(f, "datum,anzahl,pos_nr"),
                 QList<QStringList>({{"20261102", "1", "00.0010"}, {"20261103", "2", "00.0010"}}));
    }

    // A short date is completed before it is priced and stored, whichever way the cell is left
    // (Escape takes it back).
    void shortDateCompleted_data()
    {
        QTest::addColumn<QString>("way");
        for (const char *way : {"tab", "return", "focus", "close"})
            QTest::newRow(way) << QString(way);
    }
    void shortDateCompleted()
    {
        QFETCH(QString, way);
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        TarmedChoice choice;
        QVERIFY(storeConsultation(f));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.edit(0, Date, 1, QPoint());
        typeIntoEditor(w, "3.11.26");
        leaveCell(w, way);
        if (way != "close") {
            QCOMPARE(w.gridWidget()->cellText(0, Date), QString("03.11.2026"));
            QCOMPARE(w.gridWidget()->cellText(0, TpwAl), QString("0.89"));
            QCOMPARE(w.gridWidget()->cellText(0, Total), QString("16.56"));
        }
        QCOMPARE(stored(f, "datum,total"), QList<QStringList>({{"20261103", "16.56"}}));
    }

    // A date that does not exist, or a cleared date, is refused with a message: the row keeps
    // its date and its price, shown and stored.
    void invalidDateRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("way");
        for (const char *typed : {"31.02.2026", "32.1.2026", ""}) {
            for (const char *way : {"tab", "close"})
                QTest::newRow(qPrintable(QString("'%1' %2").arg(typed, way))) << QString(typed) << QString(way);
        }
    }
    void invalidDateRefused()
    {
        QFETCH(QString, typed);
        QFETCH(QString, way);
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        TarmedChoice choice;
        QVERIFY(storeConsultation(f));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        const QList<QStringList> kept = stored(f, "datum,tpw,total");
        QCOMPARE(kept, QList<QStringList>({{"20261102", "0.89", "16.56"}}));
        f.notices.clear();
        w.edit(0, Date, 1, QPoint());
        typeIntoEditor(w, typed);
        leaveCell(w, way);
        QCOMPARE(f.notices.size(), 1);
        QVERIFY2(f.notices.first().text.contains("Datum"), qPrintable(f.notices.first().text));
        if (way != "close") {
            QCOMPARE(w.gridWidget()->cellText(0, Date), QString("02.11.2026"));
            QCOMPARE(w.gridWidget()->cellText(0, Total), QString("16.56"));
        }
        QCOMPARE(stored(f, "datum,tpw,total"), kept);
    }

    // A supplement whose catalogue factors are 1 needs no reference, also with the reduction on: a
    // new count prices it at its own reduced AL factor, never at nothing and without asking for a
    // reference; a count typed and taken back prices nothing.
    void supplementWithoutReferenceIsPriced()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        TarmedChoice choice;
        QVERIFY(f.insertPractice(
            "rechpos_1_vesk", {"i", "k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "pos_text", "liste", "total", "mwst"},
            {{"1", "1", "1", "20261102", "1", "00.0015", "Zuschlag", "TarM", "9.69", "0.000"}}));
        const bool reduction = reductionFactorSwitch;
        reductionFactorSwitch = true;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Typed "2" and corrected back to "1": the stored row stays as it is.
        w.edit(0, Quantity, 1, QPoint());
        typeIntoEditor(w, "2");
        typeIntoEditor(w, "1");
        leaveCell(w, "tab");
        QCOMPARE(w.gridWidget()->cellText(0, Total), QString("9.69"));
        QCOMPARE(w.gridWidget()->cellText(0, Vat), QString("0.000"));
        f.notices.clear();
        w.edit(0, Quantity, 1, QPoint());
        typeIntoEditor(w, "2");
        leaveCell(w, "tab");
        reductionFactorSwitch = reduction;
        QVERIFY(amountOf(w.gridWidget()->cellText(0, Total)) > 0);
        QVERIFY2(amountOf(w.gridWidget()->cellText(0, 29)) < 1.0, qPrintable(w.gridWidget()->cellText(0, 29)));
        for (const Messages::Notice &n : f.notices)
            QVERIFY2(!n.text.contains("Bezugsziffer"), qPrintable(n.text));
    }

    // A position number the catalogues do not know is refused, and the row stays as stored;
    // Escape takes it back without a word.
    void unknownNumberRefused_data()
    {
        QTest::addColumn<QString>("way");
        for (const char *way : {"tab", "escape", "close"})
            QTest::newRow(way) << QString(way);
    }
    void unknownNumberRefused()
    {
        QFETCH(QString, way);
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        TarmedChoice choice;
        QVERIFY(storeConsultation(f));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        const QList<QStringList> kept = stored(f, "pos_nr,pos_text,anzahl,total");
        const QStringList shown = w.gridRows().value(0);
        f.notices.clear();
        w.edit(0, Number, 1, QPoint());
        typeIntoEditor(w, "99.9999");
        leaveCell(w, way);
        QCOMPARE(f.notices.size(), way == "escape" ? 0 : 1);
        if (way != "escape")
            QVERIFY(f.notices.first().text.contains("Positionsnummer 99.9999 ist unbekannt"));
        for (int dc : {Date, Quantity, Number, Text, TpAl, TpwAl, Total, List})
            QCOMPARE(w.gridRows().value(0).value(dc), shown.value(dc));
        QCOMPARE(stored(f, "pos_nr,pos_text,anzahl,total"), kept);
    }

    // A stored row the catalogues do not price (an unknown number, a date before the catalogue)
    // keeps its stored amount when the window opens, saves and closes.
    void unpricedStoredRowKept_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("date");
        QTest::newRow("unknown tarmed") << "99.9999"
                                        << "TarM"
                                        << "20261102";
        QTest::newRow("tarmed before catalogue") << "00.0010"
                                                 << "TarM"
                                                 << "19900101";
        QTest::newRow("unknown pharmacode") << "9999999"
                                            << "Medi"
                                            << "20261102";
        QTest::newRow("unknown gtin") << "7680999999990"
                                      << "Medi"
                                      << "20261102";
        QTest::newRow("medicament before catalogue") << "2321636"
                                                     << "Medi"
                                                     << "19900101";
        // No date: the catalogues' newest version must not price it (and date it) unasked.
        QTest::newRow("tarmed without date") << "00.0010"
                                             << "TarM"
                                             << "";
    }
    void unpricedStoredRowKept()
    {
        QFETCH(QString, number);
        QFETCH(QString, list);
        QFETCH(QString, date);
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        QVERIFY(f.insertPractice(
            "rechpos_1_vesk",
            {"i", "k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "pos_text", "liste", "total",
             "preis", "tpal", "tpw"},
            {{"1", "1", "1", "20261102", "1", "00.0010", "x", "TarM", "16.56", "", "", ""},
             {"2", "1", "1", date, "1", number, "Alte Leistung", list, "50.00", "50.00", "50.00",
              "1.00"}}));
        TarmedChoice choice;
        // Saving numbers the rows by date again: the row is found by its number and date.
        const auto unpriced = [&f, &number, &date] {
            QList<QStringList> rows = stored(f, "pos_nr,datum,anzahl,total,preis");
            rows.erase(std::remove_if(rows.begin(), rows.end(),
                                      [&](const QStringList &r) {
                                          return r.value(0) != number || r.value(1) != date;
                                      }),
                       rows.end());
            return rows;
        };
        const QList<QStringList> kept = {{number, date, "1", "50.00", "50.00"}};
        f.notices.clear();
        {
            LEwindow w(nullptr, "1", "1", "childLEWspace");
            QCOMPARE(w.gridWidget()->numRows(), 2);
            // The grid lists by date: the older row comes first.
            const int row = date < "20261102" ? 0 : 1;
            QCOMPARE(w.gridWidget()->cellText(row, Number), number);
            QCOMPARE(w.gridWidget()->cellText(row, Total), QString("50.00"));
            QCOMPARE(unpriced(), kept);
            QVERIFY(w.close());
        }
        QCOMPARE(unpriced(), kept);
        QCOMPARE(stored(f, "pos_nr").size(), 2);
        QVERIFY(f.notices.isEmpty());
    }

    // The grid takes the quantities the add-position dialogs take: positive, with decimals for
    // medicaments only; anything else is refused and the stored quantity shown again.
    void quantityAsTheDialogsTakeIt_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("refused");
        const struct {
            const char *name, *number, *list, *typed, *kept;
            bool refused;
        } rows[] = {
            {"zero", "00.0010", "TarM", "0", "1", true},
            {"negative", "00.0010", "TarM", "-1", "1", true},
            {"point only", "00.0010", "TarM", ".", "1", true},
            {"decimal TARMED", "00.0010", "TarM", "1.5", "1", true},
            {"decimal comma TARMED", "00.0010", "TarM", "1,5", "1", true},
            {"decimal medicament", "2321636", "Medi", "1.5", "1.5", false},
            {"decimal comma medicament", "2321636", "Medi", "1,5", "1.5", false},
            {"two decimals medicament", "2321636", "Medi", "2.25", "2.25", false},
            {"half with comma", "2321636", "Medi", "0,5", "0.5", false},
            {"whole", "00.0010", "TarM", "2", "2", false},
            {"many", "00.0010", "TarM", "1250", "1250", false},
            // Typed or pasted, only a plain count is taken, as the column holds it: a character
            // that is no part of one is never dropped on its way in ("1e3" is no 13).
            {"typed exponent", "00.0010", "TarM", "1e3", "1", true},
            {"typed letter", "2321636", "Medi", "2x", "1", true},
            {"thousands mark", "00.0010", "TarM", "1'000", "1", true},
            {"pasted exponent", "00.0010", "TarM", "^1e3", "1", true},
            {"pasted exponent medicament", "2321636", "Medi", "^1.5e0", "1", true},
            {"pasted nan", "2321636", "Medi", "^nan", "1", true},
            {"pasted inf", "2321636", "Medi", "^inf", "1", true},
            {"pasted thousands mark", "00.0010", "TarM", "^1'000", "1", true},
            {"pasted sign", "00.0010", "TarM", "^+2", "1", true},
            {"pasted hex", "00.0010", "TarM", "^0x10", "1", true},
        };
        for (const auto &r : rows)
            QTest::newRow(r.name) << QString(r.number) << QString(r.list) << QString(r.typed)
                                  << QString(r.kept) << r.refused;
    }
    void quantityAsTheDialogsTakeIt()
    {
        QFETCH(QString, number);
        QFETCH(QString, list);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(bool, refused);
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        TarmedChoice choice;
        QVERIFY(f.insertPractice(
            "rechpos_1_vesk",
            {"i", "k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "pos_text", "liste"},
            {{"1", "1", "1", "20261102", "1", number, "x", list}}));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        f.notices.clear();
        // A count above 100 is asked about first; "Ja" takes it as typed.
        QStringList asked;
        const ListBoxes::Asker oldAsker = ListBoxes::setAsker([&asked](const ListBoxes::Box &box) {
            asked << box.text;
            return 0;
        });
        w.edit(0, Quantity, 1, QPoint());
        if (typed.startsWith('^')) {
            // "^": pasted with Ctrl+V in place of what the cell held.
            QApplication::clipboard()->setText(typed.mid(1));
            qobject_cast<QLineEdit *>(w.cellEditor())->selectAll();
            QTest::keyClick(w.cellEditor(), Qt::Key_V, Qt::ControlModifier);
        } else {
            typeIntoEditor(w, typed);
        }
        tab(w);
        ListBoxes::setAsker(oldAsker);
        QCOMPARE(asked.size(), !refused && kept.toDouble() > 100 ? 1 : 0);
        QCOMPARE(w.gridWidget()->cellText(0, Quantity), kept);
        QCOMPARE(stored(f, "anzahl"), QList<QStringList>({{kept}}));
        QCOMPARE(f.notices.size(), refused ? 1 : 0);
        if (refused) {
            QVERIFY(f.notices.first().text.contains("korrekte Anzahl"));
            QCOMPARE(stored(f, "total"),
                     QList<QStringList>({{w.gridWidget()->cellText(0, Total)}}));
        }
    }

    // The chooser: patients in treatment first, the current case preselected, search fields and
    // the first-letter jump on the name; accepting a case of another law reloads the window.
    void chooseCase()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        TarmedChoice choice;
        QVERIFY(f.insertPractice("patienten_1_vesk", {"nr", "f_nr", "name", "gname", "vorname", "ort", "zahl_gesetz", "austritt"},
                                 {{"2", "1", "", "Praxisgemeinschaft", "", "Thun", "2", ""},
                                  {"3", "1", "Meier", "", "Hans", "Bern", "0", "20250101"},
                                  {"4", "1", "Zeller", "", "Urs", "Biel", "0", ""}}));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QStringList firstNames;
        int pass = 0;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto *d = qobject_cast<dialogList *>(QApplication::activeModalWidget());
            if (!d)
                return;
            PListEdit *list = d->list;
            QStringList names;
            for (int r = 0; r < list->numRows(); ++r)
                names << list->cellText(r, 2);
            ++pass;
            if (pass == 1) {
                // In treatment, sorted by name; the group name stands in for an empty name.
                QCOMPARE(names, QStringList({"Muster", "Praxisgemeinschaft", "Zeller"}));
                QCOMPARE(list->cellText(list->currentRow(), 0), QString("1"));
                QLabel *head = nullptr;
                for (QLabel *l : d->topBox->findChildren<QLabel *>())
                    head = l->text() == QLatin1String("Suche nach ") ? l : head;
                QVERIFY(head);
                QCOMPARE(head->palette().color(QPalette::Window), WindowGrey::kColour);
                QVERIFY(list->jumpToNextLetter());
                QCOMPARE(list->cellText(list->currentRow(), 2), QString("Praxisgemeinschaft"));
                auto *place = d->topBox->findChild<QLineEdit *>("search_Ort");
                QVERIFY(place);
                QTest::keyClicks(place, "biel");
                QCOMPARE(list->cellText(list->currentRow(), 2), QString("Zeller"));
                d->button4->click(); // "Austritte"
            } else if (pass == 2) {
                QCOMPARE(names, QStringList({"Meier"}));
                d->button2->click(); // "Alle Pat."
            } else if (pass == 3) {
                QCOMPARE(names.size(), 4);
                list->setCurrentLine(list->findLine(0, "2"));
                QTest::keyClick(list, Qt::Key_Return);
            }
        });
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        driver.start(20);
        QTest::keyClick(w.gridWidget(), Qt::Key_W, Qt::ControlModifier);
        driver.stop();
        QCOMPARE(pass, 3);
        QCOMPARE(currentPatientNr, QString("2"));
        QCOMPARE(w.windowTitle(), QString("Leistungserfassung:  Praxisgemeinschaft (Nr 2, Fall 1, Gesetz: IVG)"));
        QCOMPARE(w.caseLaw(), QString("IVG"));
    }

    // The medicaments billed "to this patient" are those of the window's own case, whatever case
    // the patient list's context menu or another window chose since.
    void billedMedicamentsOfTheWindowsOwnPatient()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        TarmedChoice choice;
        QVERIFY(f.insertPractice("r_rechpos_1_vesk", {"k_nr", "k_f_nr", "liste", "pos_nr", "datum", "r_nr"},
                                 {{"1", "1", "Medi", "0467152", "20250601", "1"},
                                  {"2", "1", "Medi", "47505012", "20250601", "2"}}));
        QVERIFY(f.insertPractice("r_vesk", {"nr"}, {{"1"}, {"2"}}));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        currentPatientNr = QStringLiteral("2");
        currentCaseNr = QStringLiteral("1");
        w.tabs()->setCurrentIndex(4);
        QComboBox *chapter = w.combo(4);
        const QString billed = QStringLiteral("Diesem Patienten verrechnete Medikamente");
        const int index = chapter->findText(billed);
        QVERIFY(index >= 0);
        chapter->setCurrentIndex(index);
        emit chapter->textActivated(billed);
        PDataTree *medi = w.tree("Medikamente");
        QStringList names;
        for (int i = 0; i < medi->topLevelItemCount(); ++i)
            names << medi->topLevelItem(i)->text(0);
        // Patient 1's pharmacode, not patient 2's "Dafalgan Tabl 500 mg 16 Stk".
        QCOMPARE(names, QStringList({"Ponstan Kaps 250 mg 12 Stk"}));
    }

    // "Stammdaten des Pat." opens the patient form on the current case when its configuration
    // exists; closing the form reloads the window.
    void masterDataForm()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QPushButton *button = nullptr;
        for (QPushButton *b : w.findChildren<QPushButton *>())
            button = b->text() == QLatin1String("Stammdaten des Pat.") ? b : button;
        QVERIFY(button);
        const auto forms = [] {
            QList<PDataInput *> list;
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *form = qobject_cast<PDataInput *>(top))
                    list << form;
            }
            return list;
        };
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(forms().isEmpty());
        QVERIFY(QDir(f.path() + "config_1").exists());

        const QString definition = f.path() + "config_1/patienten.def";
        QFile def(definition);
        QVERIFY(def.open(QIODevice::WriteOnly));
        def.write("Name\tKey\tTyp\tGroesse\tGruppe\tLabel\tArt\tRO\tx\tDefault\tSuche\tListe\tItems\n"
                  "nr\t1\tVARCHAR\t10\tPerson\tNummer\tNumber\t1\t\t\t\t1\t\n"
                  "f_nr\t1\tVARCHAR\t10\tPerson\tFall\tNumber\t1\t\t\t\t2\t\n"
                  "name\t\tCHAR\t40\tPerson\tName\tText\t\t\t\t1\t3\t\n"
                  "vorname\t\tCHAR\t40\tPerson\tVorname\tText\t\t\t\t2\t4\t\n");
        def.close();
        QFile config(f.path() + "config_1/patienten_notw_1_vesk003.ini");
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("[default]\ncaption=Patient <name> <vorname>\n\n[table]\ndb_tablename=patienten_1_vesk\npath="
                     + definition.toUtf8() + "\n");
        config.close();
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(forms().size(), 1);
        PDataInput *form = forms().first();
        QCOMPARE(form->objectName(), QString("PDataInput"));
        QVERIFY(form->windowTitle().contains("Muster Anna"));
        // A changed name, saved in the form, reaches the window's caption when the form closes.
        auto *name = qobject_cast<QLineEdit *>(form->form()->data().widgetByKey("name"));
        QVERIFY(name);
        name->selectAll();
        QTest::keyClicks(name, "Keller");
        form->form()->save();
        form->close();
        QTRY_COMPARE(w.windowTitle(), QString("Leistungserfassung: Anna Keller (Nr 1, Fall 1, Gesetz: KVG)"));
        QTRY_VERIFY(forms().isEmpty());
    }

    // Tab and Shift+Tab skip hidden columns; the session choice follows the rows of the same date.
    void tabOrderAndSessions()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        TarmedChoice choice;
        QVERIFY(f.insertPractice("rechpos_1_vesk", {"i", "k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "pos_text", "liste", "session"},
                                 {{"1", "1", "1", "20261102", "1", "00.0010", "x", "TarM", "1"},
                                  {"2", "1", "1", "20261102", "1", "00.0010", "x", "TarM", "1"},
                                  {"3", "1", "1", "20261102", "1", "00.0010", "x", "TarM", "2"},
                                  {"4", "1", "1", "20261103", "1", "00.0010", "x", "TarM", "1"}}));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        PDataList *grid = w.gridWidget();
        // Standard columns: "Si" shown (a session 2), "K" and "RFE" hidden, "Bezug" shown.
        QVERIFY(!grid->isColHidden(Session) && grid->isColHidden(Body) && !grid->isColHidden(Reference));
        const auto sessionItems = [&w] {
            auto *combo = qobject_cast<QComboBox *>(w.cellEditor());
            QStringList items;
            for (int i = 0; combo && i < combo->count(); ++i)
                items << combo->itemText(i);
            return items;
        };
        w.edit(0, Number, 1, QPoint());
        tab(w);
        QCOMPARE(sessionItems(), QStringList({"1", "2", "3"}));
        tab(w);
        QCOMPARE(grid->currentColumn(), Reference + 2);
        QVERIFY(qobject_cast<QLineEdit *>(w.cellEditor()));
        w.edit(3, Session, 1, QPoint());
        QCOMPARE(sessionItems(), QStringList({"1"}));
        // Shift+Tab from the date of the second row: the reference of the first row.
        w.edit(1, Date, 1, QPoint());
        QTest::keyClick(w.cellEditor(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(grid->currentRow(), 0);
        QCOMPARE(grid->currentColumn(), Reference + 2);
        // Up in the date column stays in the row; in the session column it goes up.
        w.edit(2, Date, 1, QPoint());
        QTest::keyClick(w.cellEditor(), Qt::Key_Up);
        QCOMPARE(grid->currentRow(), 2);
        w.edit(2, Session, 1, QPoint());
        QTest::keyClick(w.cellEditor(), Qt::Key_Up);
        QCOMPARE(grid->currentRow(), 1);
        QCOMPARE(grid->currentColumn(), Session + 2);
    }

    // A column without an editor of its own (the text) is edited by the grid itself once the
    // row is being edited.
    void gridEditsColumnsWithoutEditor()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        PDataList *grid = w.gridWidget();
        grid->addLine({"", "", "", "02.11.2026", "1", "00.0010", "x"});
        const QModelIndex text = grid->model()->index(0, Text + 2);
        const auto typeIntoGrid = [grid](const QString &typed) {
            grid->setFocus();
            QTest::keyClick(grid, typed.at(0).toLatin1());
            QWidget *editor = QApplication::focusWidget();
            if (editor && editor != grid) {
                QTest::keyClicks(editor, typed.mid(1));
                QTest::keyClick(editor, Qt::Key_Return);
            }
        };
        // Read-only before editing.
        grid->selectionModel()->setCurrentIndex(text, QItemSelectionModel::NoUpdate);
        typeIntoGrid("a");
        QCOMPARE(grid->cellText(0, Text), QString("x"));
        grid->scrollTo(text);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(text).center());
        QCOMPARE(grid->currentColumn(), Text + 2);
        QVERIFY(!w.cellEditor());
        typeIntoGrid("Notiz");
        QCOMPARE(grid->cellText(0, Text), QString("Notiz"));
    }

    // Slots the service window declares again reach the service window through connections by
    // signature; the browser's own remain for its own calls.
    void slotsBySignature()
    {
        for (const char *slot : {"calculateTotal()", "fillPosition(int,QStringList)", "validatorVesk()",
                                 "loadData(QWidget*)", "calculateTotal(QString,QString*,QString*)"}) {
            const int index = LEwindow::staticMetaObject.indexOfSlot(slot);
            QVERIFY2(index >= 0, slot);
            QCOMPARE(LEwindow::staticMetaObject.method(index).enclosingMetaObject(), &LEwindow::staticMetaObject);
            QVERIFY2(METAwindow::staticMetaObject.indexOfSlot(slot) >= 0, slot);
        }
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QVERIFY(w.gridWidget() == w.metaListWidget());
        w.gridWidget()->addLine({"", "", "", "02.11.2026", "1", "00.0010", "t", "", "", "", "", "", "16.56", "TarM"});
        QTimer timer;
        QObject::connect(&timer, SIGNAL(timeout()), &w, SLOT(calculateTotal()));
        emit timer.timeout({});
        QVERIFY(totals(w).contains("Tarmed: 16.56"));
    }
};

VESK_TEST(TestLEwindow)
#include "tst_lewindow.moc"
