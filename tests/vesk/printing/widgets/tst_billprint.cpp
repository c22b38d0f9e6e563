// The invoice search-and-print window: patient lists, invoices of a patient, typed and handed-over
// invoice numbers, the stored documents in the viewer, the print buttons and the program's one
// window, on a practice database with stored invoices.
#include "billprint.h"
#include "invoicearchiveremoval.h"
#include "messagesink.h"
#include "numberedit.h"
#include "pbutton.h"
#include "pdatalist.h"
#include "pinifile.h"
#include "ppdfview.h"
#include "ppdfviewer.h"
#include "practiceglobals.h"
#include "printsettings.h"
#include "programfolder.h"
#include "storeddocuments.h"
#include "sqltransaction.h"
#include "storedinvoices.h"

#include "testregistry.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <QtTest>

namespace {

// Writes the entries into one group of vesk.ini and saves it. The path is asked for at each call,
// so it goes to the program folder set at that moment. QVERIFY in a helper returns only from the
// helper; a failed save marks the test failed, but the calling test runs on.
void writeIni(const QString &group, const QList<QPair<QString, QString>> &entries)
{
    PIniFile ini(veskIniPath());
    ini.setGroup(group);
    for (const auto &e : entries)
        ini.writeEntry(e.first, e.second);
    QVERIFY(ini.save());
}

// The selector's entries from top to bottom, so a comparison checks the order as well as the
// numbers.
QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Button texts in the order of the row, for comparing a whole row at once.
QStringList captions(const QList<PButton *> &buttons)
{
    QStringList out;
    for (PButton *b : buttons)
        out << b->text();
    return out;
}

// Column 0 and 2 of every line: "patient name".
QStringList lines(const PDataList *list)
{
    QStringList out;
    for (int r = 0; r < list->numRows(); ++r)
        out << list->cellText(r, 0) + QLatin1Char(' ') + list->cellText(r, 2);
    return out;
}

// Text of page 1 with the white space collapsed. The stored practice documents carry a kind, the
// invoice number and the page, so "O+20 1" proves that page 1 of the O+ document of invoice 20 is
// in the viewer, and "EZ30 1" the slip of invoice 30.
QString shownText(billPrint &w)
{
    return w.viewer()->pdfView()->text(1).simplified();
}

} // namespace

// Each test builds its own practice database and its own window, then drives the window through
// its public methods, its widgets or the global selectedReNr. That global is the link between the
// steps: the window reads the invoice to show from it and writes its own choice back. Results are
// read from the list, the selectors, the viewer's text, the recorded print jobs and the notices
// caught by the sink.
class TestBillPrint : public QObject
{
    Q_OBJECT

    QStringList m_notices;

    // Patient 1 case 1 (Muster Anna, in treatment): invoices 12, 15, 20 and a row numbered 0.
    // Patient 2 case 1 (no name, alternative name Gamma, left): invoice 30 of 3 pages.
    // Patient 3: invoice 40 in r_vesk only, its documents not stored.
    void fill(StoredInvoices &s)
    {
        PSQLiteDatabase &db = s.db();
        // Each of the three gets 2 pages, which the page label later shows as "2 Seiten". The rows
        // in r_patienten_1_vesk carry the patient's name as it belongs to the invoice.
        for (const char *nr : {"12", "15", "20"}) {
            s.store(QLatin1String(nr), 2, QString(), QStringLiteral("1"), QStringLiteral("1"));
            db.exec(QStringLiteral("INSERT INTO r_patienten_1_vesk (r_nr, nr, f_nr, name, gname, vorname, geb) "
                                   "VALUES (?, 1, 1, 'Muster', '', 'Anna', '02.03.1965');"),
                    {QLatin1String(nr)});
        }
        // A row numbered 0 must not be offered: the selector's full list in patientLists runs from
        // 40 down to 12 without it.
        db.exec(QStringLiteral("INSERT INTO r_vesk (nr, pat_nr, pat_fallnr) VALUES ('0', 1, 1);"));
        // The empty name with the alternative name Gamma makes the list fall back to gname, hence
        // the expected line "2 Gamma".
        s.store(QStringLiteral("30"), 3, QString(), QStringLiteral("2"), QStringLiteral("1"));
        db.exec(QStringLiteral("INSERT INTO r_patienten_1_vesk (r_nr, nr, f_nr, name, gname, vorname, geb) "
                               "VALUES (30, 2, 1, '', 'Gamma', 'Ben', '01.01.1990');"));
        // Gives the selector a number that can be chosen but has nothing to show. Patient 3 has no
        // row in r_patienten_1_vesk and is expected in none of the lists.
        db.exec(QStringLiteral("INSERT INTO r_vesk (nr, pat_nr, pat_fallnr) VALUES (40, 3, 1);"));
        // The leaving date sorts the patients: NULL puts patient 1 among those in treatment, the
        // date puts patient 2 among those who left.
        db.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr, f_nr, name, austritt) VALUES "
                               "(1, 1, 'Muster', NULL), (2, 1, '', '15.06.2026'), (3, 1, 'Drei', '');"));
    }

private slots:
    void init()
    {
        m_notices.clear();
        // The sink collects the notices as text, so a test can count them.
        Messages::setSink([this](const Messages::Notice &n) { m_notices << n.text; });
    }
    // Runs after failed tests too. The sink's lambda holds this object and withoutDatabase changes
    // the driver, so both go back to their defaults before the next test starts.
    void cleanup()
    {
        Messages::setSink(Messages::Sink());
        connectionSettings = ConnectionSettings();
    }

    // Switches between the lists of patients in treatment, those who left and all of them, then
    // checks the list that has become empty.
    void patientLists()
    {
        StoredInvoices s;
        fill(s);
        billPrint w(nullptr, "");
        // An empty name argument gives the object name "child"; the window made with "x" at the
        // end is called "billPrintWindow".
        QCOMPARE(w.objectName(), QStringLiteral("child"));
        QCOMPARE(selectedReNr, QStringLiteral("0"));
        QCOMPARE(lines(w.patientList()), QStringList{"1 Muster"}); // in treatment: austritt NULL
        QCOMPARE(w.patientList()->currentRow(), 0);
        // Before a patient's invoices are asked for, the selector offers the numbers of all
        // patients, highest first, including 40 without documents.
        QCOMPARE(items(w.invoiceSelector()), (QStringList{"40", "30", "20", "15", "12"}));
        w.showOut();
        QCOMPARE(lines(w.patientList()), QStringList{"2 Gamma"});
        w.showAll();
        QCOMPARE(lines(w.patientList()), (QStringList{"2 Gamma", "1 Muster"}));
        QVERIFY(m_notices.isEmpty());

        // With a leaving date for patient 1 nobody in the list is in treatment any more.
        s.db().exec(QStringLiteral("UPDATE patienten_1_vesk SET austritt = '30.11.2026' WHERE nr = 1;"));
        w.showTreat();
        const QString text = QStringLiteral(" Keine behandelten Patienten mit Rechnungen vorhanden! ");
        // The same text is expected twice: once as a notice and once as the only row of the list,
        // in column 0.
        QCOMPARE(m_notices, QStringList{text});
        QCOMPARE(w.patientList()->numRows(), 1);
        QCOMPARE(w.patientList()->cellText(0, 0), text);
        // The message row uses column 0 alone; columns 1 to 4 are hidden meanwhile and must come
        // back with the next filled list.
        for (int dc = 1; dc <= 4; ++dc)
            QVERIFY(w.patientList()->isColHidden(dc));
        w.showAll();
        QVERIFY(!w.patientList()->isColHidden(2));

        billPrint named(nullptr, "x");
        QCOMPARE(named.objectName(), QStringLiteral("billPrintWindow"));
    }

    // The window starts with patient 1 as the current row, so every step here works on the
    // invoices 20, 15 and 12.
    void invoicesOfAPatient()
    {
        StoredInvoices s;
        fill(s);
        billPrint w(nullptr, "");
        // Takes the highest number of the current patient: of 20, 15 and 12 it selects 20, writes
        // it to selectedReNr and loads its document.
        w.setAllReNrMax();
        QCOMPARE(items(w.invoiceSelector()), (QStringList{"20", "15", "12"}));
        QCOMPARE(selectedReNr, QStringLiteral("20"));
        QCOMPARE(shownText(w), QStringLiteral("O+20 1"));
        QCOMPARE(w.pageLabel()->text(), QStringLiteral("2 Seiten"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Rechnung suchen/drucken (Anna Muster, Pat.Nr: 1 / 1)"));

        selectedReNr = QStringLiteral("15");
        // Unlike setAllReNrMax this keeps selectedReNr if the number belongs to the patient, here
        // 15. A foreign number such as 30 is replaced by the patient's highest, 20.
        w.setAllReNr();
        QCOMPARE(w.invoiceSelector()->currentText(), QStringLiteral("15"));
        QCOMPARE(shownText(w), QStringLiteral("O+15 1"));
        selectedReNr = QStringLiteral("30"); // not this patient's
        w.setAllReNr();
        QCOMPARE(selectedReNr, QStringLiteral("20"));

        // Choosing a number and a kind in the selectors.
        w.invoiceSelector()->setCurrentIndex(2);
        // Setting the index from code does not emit the activated signals, which Qt sends only for
        // a user's choice, so the test emits them itself. Index 2 of 20, 15, 12 is 12.
        emit w.invoiceSelector()->textActivated(QStringLiteral("12"));
        QCOMPARE(shownText(w), QStringLiteral("O+12 1"));
        w.kindSelector()->setCurrentIndex(4);
        // The number stays 12 and only the kind changes, so the text goes from "O+12 1" to "K12
        // 1".
        emit w.kindSelector()->activated(4);
        QCOMPARE(shownText(w), QStringLiteral("K12 1"));
    }

    // Three ways lead to the same search: Return in the number field, the search button and
    // searchBillNr. showReNr takes a number from elsewhere in the program.
    void typedAndHandedOverNumbers()
    {
        StoredInvoices s;
        fill(s);
        billPrint w(nullptr, "");
        // A patient not in the list: the list shows only the patients of that invoice.
        w.numberField()->setText(QStringLiteral("30"));
        // Patient 2 has left and is missing from the list of those in treatment, so the list is
        // replaced by the one line "2 Gamma".
        QTest::keyClick(w.numberField(), Qt::Key_Return);
        QCOMPARE(lines(w.patientList()), QStringList{"2 Gamma"});
        QCOMPARE(w.invoiceSelector()->currentText(), QStringLiteral("30"));
        QCOMPARE(shownText(w), QStringLiteral("O+30 1"));

        // Back to all patients; a typed number of a listed patient keeps the list.
        w.showAll();
        w.numberField()->setText(QStringLiteral("15"));
        // Patient 1 is in the full list already. The list keeps its two lines, the current row
        // moves to 1, and the selector narrows to this patient's invoices with 15 chosen.
        w.searchButton()->click();
        QCOMPARE(lines(w.patientList()), (QStringList{"2 Gamma", "1 Muster"}));
        QCOMPARE(w.patientList()->currentRow(), 1);
        QCOMPARE(items(w.invoiceSelector()), (QStringList{"20", "15", "12"}));
        QCOMPARE(w.invoiceSelector()->currentText(), QStringLiteral("15"));
        QCOMPARE(selectedReNr, QStringLiteral("15"));
        QCOMPARE(shownText(w), QStringLiteral("O+15 1"));
        QVERIFY(m_notices.isEmpty());

        // Stored in r_vesk but without documents, or not at all: a notice when typed, nothing else.
        for (const char *nr : {"40", "99"}) {
            w.numberField()->setText(QLatin1String(nr));
            w.searchBillNr();
            // Taking the notice out leaves the list empty for the second number and for the check
            // after showReNr.
            QCOMPARE(m_notices.takeFirst(),
                     QStringLiteral(" Rechnung Nr %1 ist nicht vorhanden! ").arg(QLatin1String(nr)));
            QCOMPARE(lines(w.patientList()).size(), 2);
            // A failed search must leave the list and the document as they were: 15 is still shown
            // from the step before.
            QCOMPARE(shownText(w), QStringLiteral("O+15 1"));
        }
        // The same missing documents as above, but a number handed over with this mode is passed
        // over without a notice.
        w.showReNr(QStringLiteral("40"), QStringLiteral("solo40"));
        QVERIFY(m_notices.isEmpty());

        // Without a mode the list follows the case's leaving date.
        w.showReNr(QStringLiteral("30"));
        QCOMPARE(lines(w.patientList()), QStringList{"2 Gamma"});
        QCOMPARE(shownText(w), QStringLiteral("O+30 1"));
        // Patient 1 has no leaving date, so the list changes from those who left to those in
        // treatment. The list shown before does not matter.
        w.showReNr(QStringLiteral("12"));
        QCOMPARE(lines(w.patientList()), QStringList{"1 Muster"});
        QCOMPARE(shownText(w), QStringLiteral("O+12 1"));
    }

    void documentsInTheViewer()
    {
        StoredInvoices s;
        fill(s);
        billPrint w(nullptr, "");
        // The scroll checks below compare real heights, which need a window laid out on the
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // loadPDF is given only the kind; the invoice comes from selectedReNr, so this has to be
        // set first.
        selectedReNr = QStringLiteral("30");
        w.loadPDF(StoredDocuments::Slip);
        QCOMPARE(w.pageLabel()->text(), QStringLiteral("1 Seite"));
        PPdfView *view = w.viewer()->pdfView();
        QCOMPARE(shownText(w), QStringLiteral("EZ30 1"));
        // Without this check the next one could pass with nothing to scroll, as both sides would
        // be 0.
        QVERIFY(view->contentsHeight() > view->visibleHeight());
        QCOMPARE(view->contentsY(), view->contentsHeight() - view->visibleHeight()); // the foot
        w.loadPDF(StoredDocuments::OriginalEsr);
        QCOMPARE(w.pageLabel()->text(), QStringLiteral("3 Seiten"));
        // The invoice opens at its top, although the slip shown before had been scrolled to its
        // foot.
        QCOMPARE(view->contentsY(), 0);
        QCOMPARE(view->pageCount(), 3);

        // A number without stored documents or a kind outside 0..4: the viewer keeps its document.
        w.setReNr(QStringLiteral("40"));
        QCOMPARE(shownText(w), QStringLiteral("O+30 1"));
        w.loadPDF(7);
        QCOMPARE(shownText(w), QStringLiteral("O+30 1"));
        QCOMPARE(w.pageLabel()->text(), QStringLiteral("3 Seiten"));

        // The document kind chosen is shown again by showInReader.
        selectedReNr = QStringLiteral("30");
        // The selector's index equals the document kind. Setting it from code loads nothing yet;
        // showInReader reads it.
        w.kindSelector()->setCurrentIndex(StoredDocuments::Copy);
        w.showInReader();
        QCOMPARE(shownText(w), QStringLiteral("K30 1"));

        // [PDF-Viewer] Auto off with FitHV fits the whole page.
        writeIni(QStringLiteral("PDF-Viewer"), {{"Auto", "Off"}, {"view", "FitHV"}});
        // The window is already open when the ini changes, so the new setting has to take effect
        // with the next document loaded.
        w.loadPDF(0);
        QCOMPARE(view->fitMode(), int(PPdfView::FitWidthHeight));
    }

    // Mode 2 needs both conditions: Auto present with a value that does not count as on, and view
    // spelled exactly FitHV. The other rows stay at 1. Of the values tried, On and YES count as
    // on, while JA and an empty value count as off.
    void fitMode_data()
    {
        QTest::addColumn<QString>("autoFit"); // "<none>": key missing
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("mode");
        QTest::newRow("missing Auto") << "<none>" << "FitHV" << 1;
        QTest::newRow("On") << "On" << "FitHV" << 1;
        QTest::newRow("YES") << "YES" << "FitHV" << 1;
        QTest::newRow("Off, FitHV") << "Off" << "FitHV" << 2;
        QTest::newRow("JA counts as off") << "JA" << "FitHV" << 2;
        QTest::newRow("empty counts as off") << "" << "FitHV" << 2;
        QTest::newRow("Off, FitH") << "Off" << "FitH" << 1;
        QTest::newRow("Off, fithv") << "Off" << "fithv" << 1;
    }
    // Each row gets a fresh folder, so the first check meets no vesk.ini and shows the default 1.
    // The program folder is global and is put back at the end.
    void fitMode()
    {
        QFETCH(QString, autoFit);
        QFETCH(QString, view);
        QFETCH(int, mode);
        TestSupport::TempProgramFolder folder;
        const QString saved = programFolder();
        setProgramFolder(folder.path());
        QCOMPARE(PrintSettings::viewerFitMode(), 1); // no vesk.ini
        PIniFile ini(veskIniPath());
        ini.setGroup(QStringLiteral("PDF-Viewer"));
        if (autoFit != QLatin1String("<none>"))
            ini.writeEntry(QStringLiteral("Auto"), autoFit);
        ini.writeEntry(QStringLiteral("view"), view);
        QVERIFY(ini.save());
        QCOMPARE(PrintSettings::viewerFitMode(), mode);
        setProgramFolder(saved);
    }

    // Buttons 1 to 3 go into the first row and 4 to 6 into the second. One usable key is enough to
    // switch the presets off.
    void printButtons_data()
    {
        QTest::addColumn<QStringList>("keys"); // Button_1 .. Button_6; "<none>" leaves a key out
        QTest::addColumn<QStringList>("row1");
        QTest::addColumn<QStringList>("row2");
        QTest::addColumn<bool>("slipInRow2");
        QTest::newRow("only Button_3")
            << QStringList{"<none>", "<none>", "Orig / EZ", "<none>", "<none>", "<none>"}
            << QStringList{"Orig / EZ"} << QStringList{} << false;
        // Semicolons and commas both separate documents and are shown as " / ". A key of blanks
        // counts as empty and makes no button.
        QTest::newRow("separators and blanks")
            << QStringList{"Orig;Kopie", "   ", "", "", "", ""}
            << QStringList{"Orig / Kopie"} << QStringList{} << false;
        QTest::newRow("all six")
            << QStringList{"Orig", "Kopie", "EZ", "Orig+", "Kopie+", "Orig+,EZ"}
            << QStringList{"Orig", "Kopie", "EZ"} << QStringList{"Orig+", "Kopie+", "Orig+ / EZ"} << true;
        // The presets are seven buttons, three in the first row and four in the second, one more
        // than the keys can define.
        QTest::newRow("all six empty: the presets")
            << QStringList{"", "", "", "", "", ""}
            << QStringList{"Orig / Kopie / EZ", "Orig / Orig / Kopie", "Orig / EZ"}
            << QStringList{"Orig+ / Kopie+ / EZ", "Orig+ / Kopie+", "Orig+ / Orig / EZ / Kopie"} << true;
    }
    void printButtons()
    {
        QFETCH(QStringList, keys);
        QFETCH(QStringList, row1);
        QFETCH(QStringList, row2);
        QFETCH(bool, slipInRow2);
        StoredInvoices s;
        fill(s);
        QList<QPair<QString, QString>> entries;
        for (int i = 0; i < keys.size(); ++i) {
            if (keys.at(i) != QLatin1String("<none>"))
                entries << qMakePair(QStringLiteral("Button_") + QString::number(i + 1), keys.at(i));
        }
        // Has to come before the window is made, as the captions are read straight after its
        // construction.
        writeIni(QStringLiteral("Rechnungsdruck"), entries);
        billPrint w(nullptr, "");
        QCOMPARE(captions(w.printButtons(0)), row1);
        QCOMPARE(captions(w.printButtons(1)), row2);
        PButton *slip = nullptr;
        // The button for the slip's printer and tray is in neither of the two lists, so it is
        // looked up by its caption among all buttons of the group.
        for (PButton *b : w.printGroup()->findChildren<PButton *>())
            slip = b->text() == QStringLiteral("Drucker/-fach für EZ") ? b : slip;
        QVERIFY(slip);
        // Buttons of one row share a parent widget, so comparing parents tells the row. This needs
        // at least one button in the first row, which each data row provides. The slip button
        // belongs to the second row whenever that row has print buttons.
        QCOMPARE(slip->parentWidget() == w.printButtons(0).first()->parentWidget(), !slipInRow2);
    }

    void printButtonPrintsTheSelectedInvoice()
    {
        StoredInvoices s;
        fill(s);
        billPrint w(nullptr, "");
        w.showReNr(QStringLiteral("30"), QStringLiteral("solo30"));
        // No keys are written here, so the presets apply. value() gives a null pointer for an
        // index out of range, so a missing button fails the next check and does not crash.
        PButton *button = w.printButtons(1).value(1); // "Orig+ / Kopie+"
        QVERIFY(button);
        button->click();
        QStringList titles;
        for (const QJsonObject &job : s.jobs())
            titles << job.value(QStringLiteral("title")).toString();
        // One job for each document of the caption, in its order, each with all 3 pages.
        QCOMPARE(titles, (QStringList{"Rechnung Nr. 30, Original mit ESR, 3 Seiten",
                                      "Rechnung Nr. 30, Kopie/Rückf.beleg mit ESR, 3 Seiten"}));
        // The mark counts the click and not the documents: two jobs take it from empty to 1.
        QCOMPARE(s.protect(QStringLiteral("30")), QStringLiteral("1"));
    }

    // Invoice 30 shown; then undone (here or at another workstation) and its number taken by
    // the next invoice, another patient's: the print button refuses it by number, nothing is
    // printed or marked printed.
    void printRefusesANumberFreedSinceShown_data()
    {
        QTest::addColumn<bool>("elsewhere");
        QTest::newRow("this program") << false;
        QTest::newRow("other workstation") << true;
    }
    // In the first row the program announces the freed number itself. In the second nothing is
    // announced, so the window has to notice the change when printing.
    void printRefusesANumberFreedSinceShown()
    {
        QFETCH(bool, elsewhere);
        StoredInvoices s;
        fill(s);
        billPrint w(nullptr, "");
        w.showReNr(QStringLiteral("30"), QStringLiteral("solo30"));
        {
            // The number is freed inside a transaction and committed. The block ends the
            // transaction before the number is stored anew.
            SqlTransaction transaction(&s.db());
            QString error;
            QVERIFY2(freeInvoiceNumber(&s.db(), QStringLiteral("30"), &error), qPrintable(error));
            QVERIFY(transaction.commit());
        }
        if (!elsewhere)
            announceFreedInvoiceNumber(QStringLiteral("30"));
        // The new invoice 30 belongs to patient 3 and has 1 page, so the number alone no longer
        // identifies what the window shows.
        s.store(QStringLiteral("30"), 1, QString(), QStringLiteral("3"), QStringLiteral("1"));
        m_notices.clear();
        PButton *button = w.printButtons(1).value(1); // "Orig+ / Kopie+"
        QVERIFY(button);
        button->click();
        QVERIFY(s.jobs().isEmpty());
        // The mark of the new invoice must stay empty too, as it was never printed.
        QCOMPARE(s.protect(QStringLiteral("30")), QString());
        QCOMPARE(m_notices.size(), 1);
        QVERIFY2(m_notices.first().contains(QStringLiteral("Rechnung Nr. 30 wurde rückgängig")),
                 qPrintable(m_notices.first()));

        // Shown again, the new invoice 30 prints.
        w.showReNr(QStringLiteral("30"), QStringLiteral("solo30"));
        button = w.printButtons(1).value(1);
        button->click();
        // The refusal holds only for the document shown before; showing the number again lifts it,
        // and both documents print.
        QCOMPARE(s.jobs().size(), 2);
        QCOMPARE(s.protect(QStringLiteral("30")), QStringLiteral("1"));
    }

    void geometry()
    {
        StoredInvoices s;
        billPrint w(nullptr, "");
        const QRect g = QGuiApplication::primaryScreen()->geometry();
        // Three quarters of the screen's width and nine tenths of its height less 60. A screen of
        // 1920 x 1080 gives 1920 - 480 = 1440 and 1080 - 108 - 60 = 912.
        const int width = g.width() - g.width() / 4;
        const int height = g.height() - g.height() / 10 - 60;
        if (width < 100 || height < 100)
            QSKIP("screen too small");
        QCOMPARE(w.size(), QSize(width, height));
        // Centred, then moved up by 60. QRect's right and bottom are one less than left plus width
        // and top plus height, so on 1920 x 1080 this is 959 - 719 = 240 and 539 - 455 - 60 = 24.
        // The integer divisions have to be kept in this form, as rounding differently moves the
        // window by a pixel.
        QCOMPARE(w.pos(), QPoint((g.left() + g.right()) / 2 - (width - 1) / 2,
                                 (g.top() + g.bottom()) / 2 - (height - 1) / 2 - 60));
    }

    void withoutDatabase()
    {
        StoredInvoices s;
        fill(s);
        // Changed only after fill, which needs the practice database, and before the window is
        // made. cleanup resets it.
        connectionSettings.driver = QStringLiteral("QIBASE");
        billPrint w(nullptr, "");
        QVERIFY(!w.isVisible());
        // The window stays hidden and without kind selector, viewer and print group. The invoice
        // selector does exist, but is empty.
        QVERIFY(!w.kindSelector());
        QVERIFY(!w.viewer());
        QVERIFY(!w.printGroup());
        QCOMPARE(w.invoiceSelector()->count(), 0);
        // These calls must all return quietly although the widgets they work with were not
        // created.
        w.loadPDF(0);
        w.setAllReNrMax();
        w.showReNr(QStringLiteral("12"), QStringLiteral("search"));
        w.setReNr(QStringLiteral("12"));
        w.showInReader();
        w.print(QStringLiteral("Orig"));
        QVERIFY(s.jobs().isEmpty());
    }

    void theOneWindow()
    {
        StoredInvoices s;
        fill(s);
        // QPointer becomes null when the window is deleted, which the checks below use to follow
        // its life.
        QPointer<billPrint> first = showInvoiceInBillPrint(QStringLiteral("30"));
        QVERIFY(first);
        QCOMPARE(billPrintInstance().data(), first.data());
        QCOMPARE(lines(first->patientList()), QStringList{"2 Gamma"});
        // Closing the window also deletes it, so the next call has to make a new one.
        QVERIFY(first->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(showInvoiceInBillPrint(QStringLiteral("12")), first.data()); // reused
        QCOMPARE(shownText(*first), QStringLiteral("O+12 1"));
        QTRY_VERIFY(first->isVisible());

        // The billing menu closes the open window and makes a new one for the listed patient.
        QPointer<billPrint> second = openBillPrint();
        QVERIFY(second && second != first);
        // Qt deletes a window closed this way later from the event loop, so the check has to wait
        // for it.
        QTRY_VERIFY(!first);
        QCOMPARE(billPrintInstance().data(), second.data());
        // A new window starts with the patients in treatment, so patient 1 is listed and the
        // highest invoice is 20, although 12 was shown last.
        QCOMPARE(selectedReNr, QStringLiteral("20"));
        delete second;
        QVERIFY(!billPrintInstance());
    }
};

VESK_TEST(TestBillPrint)
#include "tst_billprint.moc"
