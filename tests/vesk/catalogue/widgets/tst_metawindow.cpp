// The catalogue browser over the sample catalogues: construction, the tabs and their lists, the
// TARMED and medicament choices with what they store, the totals and the validator button.
#include "metawindow.h"
#include "casestate.h"
#include "mainsettings.h"
#include "medicamentlist.h"
#include "messagewindow.h"
#include "pdatalist.h"
#include "pdatatree.h"
#include "pinifile.h"
#include "positionprice.h"
#include "ptabwidget.h"
#include "samplefolder.h"
#include "testregistry.h"
#include "validationreportwindow.h"

#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

namespace {

// Sets the program-wide TARMED choice as the main window reads it at start-up.
struct TarmedChoice
{
    // The member initialisers run before the constructor body, so both copies hold the values from
    // before the test sets its own.
    TarmedListSettings saved = tarmedListSettings;
    QString savedKapitel = mediKapitel;
    TarmedChoice()
    {
        // Starts from default settings so that nothing left by an earlier test carries over, then
        // names the one date folder the tests begin with. The window has to be built after this,
        // because it takes its lists from these globals.
        tarmedListSettings = TarmedListSettings();
        tarmedListSettings.dateFolder = QStringLiteral("20180101/");
        mediKapitel = QStringLiteral("Alle Medikamente");
    }
    ~TarmedChoice()
    {
        // Undoes the constructor's values as well as what a test or the window changed later, such
        // as the date folder "20040101/" after a choice in the date box.
        tarmedListSettings = saved;
        mediKapitel = savedKapitel;
    }
};

// Opens vesk.ini of the sample folder for each call, so a check compares what the window wrote to
// the file and not only what its boxes show.
QString iniValue(SampleFolder &f, const QString &group, const QString &key)
{
    PIniFile ini(f.file("vesk.ini"));
    ini.setGroup(group);
    return ini.readEntry(key);
}

// Picks an entry as a user would. The text has to match an entry exactly; if it is missing,
// QVERIFY2 marks the test as failed but returns only from this helper, so the calling test runs
// on.
void chooseText(QComboBox *combo, const QString &text)
{
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    combo->setCurrentIndex(index);
    // Qt sends textActivated only for a choice by the user, not for setCurrentIndex, so it is sent
    // by hand to reach the slots connected to it.
    emit combo->textActivated(text);
}

// The amount after "label: " in the totals line of the window.
QString shownTotal(const METAwindow &w, const QString &label)
{
    // The totals line is rich text. Passing it through a document drops the markup, so tags
    // between label and amount cannot break the match: "Medi: 7.50" gives "7.50".
    QTextDocument doc;
    doc.setHtml(w.totalText());
    const QRegularExpressionMatch m
        = QRegularExpression(QRegularExpression::escape(label)
                             + QStringLiteral(": (-?[0-9]+\\.[0-9]{2})"))
              .match(doc.toPlainText());
    // Without a match the result is a text naming the label instead of an empty string, so the
    // failing comparison says which amount was missing.
    return m.hasMatch() ? m.captured(1)
                        : QStringLiteral("(kein Betrag für ") + label + QLatin1Char(')');
}

// Counts the items of all levels, also those under collapsed parents, whereas topLevelItemCount()
// sees the roots alone.
int itemCount(PDataTree *tree)
{
    int n = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        ++n;
    return n;
}

} // namespace

// Each test builds the sample folder, then the TARMED choice, then the window. They are destroyed
// in reverse, so the window goes while the globals and the files it works with are still in place.
class TestMetaWindow : public QObject
{
    Q_OBJECT

private slots:
    // Pictures of the window for a look by eye; only when VESK_SCREENSHOT_DIR names a folder.
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("VESK_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("VESK_SCREENSHOT_DIR not set");
        SampleFolder f;
        QVERIFY(f.isValid());
        TarmedChoice choice;
        METAwindow w(nullptr, QString(), "childMetaWspace");
        w.resize(1400, 800);
        w.show();
        for (int tab : {2, 4, 5}) {
            w.tabs()->setCurrentIndex(tab);
            // Lets the pending layout and paint events of the tab change run before the picture is
            // taken.
            QApplication::processEvents();
            QVERIFY(w.grab().save(dir + QStringLiteral("/metawindow-tab%1.png").arg(tab)));
        }
    }

    void constructionAndTabs()
    {
        SampleFolder f;
        QVERIFY(f.isValid());
        TarmedChoice choice;
        METAwindow w(nullptr, QString(), "childMetaWspace");
        QCOMPARE(w.windowTitle(), QString("Metatarif erstellen"));
        QCOMPARE(w.objectName(), QString("childMetaWspace"));
        QCOMPARE(w.tabs()->count(), 8);
        QCOMPARE(w.tabs()->tabText(2), QString("Tarmed SpezL"));
        // Box 0 holds the language, 1 the start date, 2 the TARMED chapter and 4 the medicament
        // chapter; the other tests address them by these numbers.
        for (int i = 0; i < 5; ++i)
            QVERIFY(w.combo(i));
        QCOMPARE(w.combo(0)->currentText(), QString("deutsch"));
        // The folder name "20180101/" appears in the box as a date.
        QCOMPARE(w.combo(1)->currentText(), QString("01.01.2018"));
        // The saved chapter "02" has no file: the basic services, stored as the new choice.
        QCOMPARE(w.combo(2)->currentText(), QString("00 Grundleistungen"));
        QCOMPARE(iniValue(f, "Tarmed", "Kapitel"), QString("00"));
        // Both TARMED trees wait for their tab.
        QCOMPARE(w.tree("Tarmed SpezL")->topLevelItemCount(), 0);
        QCOMPARE(shownTotal(w, "Gesamttotal"), QString("0.00"));

        METAwindow numbered(nullptr, "12", "x");
        QCOMPARE(numbered.windowTitle(), QString("Metatarif (Nr 12) erstellen"));
    }

    void withoutTarmedFolder()
    {
        SampleFolder f;
        QVERIFY(f.isValid());
        TarmedChoice choice;
        // Has to come after TarmedChoice, which would overwrite it, and before the window, which
        // looks for the folder while it is built. The destructor of TarmedChoice still restores
        // the value saved first.
        tarmedListSettings.dateFolder = QStringLiteral("19990101/");
        METAwindow w(nullptr, QString(), nullptr);
        QCOMPARE(w.objectName(), QString("child"));
        // Without the folder the boxes are not created, so combo() gives null here and a caller
        // has to check for it.
        QVERIFY(!w.combo(0));
        QVERIFY(!f.notices.isEmpty());
        QCOMPARE(f.notices.first().text, QString(" Der Standard-Pfad für die Tarmed-Dateien kann nicht gefunden werden! "));
        QCOMPARE(f.notices.first().ms, 20000);
    }

    void tarmedTabsAndChoices()
    {
        SampleFolder f;
        QVERIFY(f.isValid());
        TarmedChoice choice;
        METAwindow w(nullptr, QString(), "childMetaWspace");
        w.tabs()->setCurrentIndex(2);
        PDataTree *spez = w.tree("Tarmed SpezL");
        QCOMPARE(spez->topLevelItemCount(), 1);
        QCOMPARE(spez->topLevelItem(0)->text(0), QString("00"));
        // One root, but 12 items over all levels of chapter 00.
        QCOMPARE(itemCount(spez), 12);
        QCOMPARE(w.listTitleText(), QString("<b>&nbsp;&nbsp;<font color=#500000>TarMed (Kapitel 00) ab 01.01.2018:</b>"));
        // The window is not shown in this test, so isVisible() would be false for both boxes.
        // isVisibleTo() tells whether a box would appear if the window were shown.
        QVERIFY(w.combo(2)->isVisibleTo(&w) && !w.combo(3)->isVisibleTo(&w));

        chooseText(w.combo(2), "39 Bildgebende Verfahren");
        QCOMPARE(spez->topLevelItem(0)->text(0), QString("39"));
        // Only the number in front of the chapter's name is stored: "39 Bildgebende Verfahren"
        // becomes "39".
        QCOMPARE(iniValue(f, "Tarmed", "Kapitel"), QString("39"));

        // An older date folder: both trees follow, the heading names the period.
        chooseText(w.combo(1), "01.01.2004");
        QCOMPARE(tarmedListSettings.dateFolder, QString("20040101/"));
        QCOMPARE(iniValue(f, "Tarmed", "Datum"), QString("20040101/"));
        QCOMPARE(w.listTitleText(), QString("<b>&nbsp;&nbsp;<font color=#500000>TarMed (Kapitel 39) ab 01.01.2004 bis 31.12.2017:</b>"));
        w.tabs()->setCurrentIndex(3);
        PDataTree *basic = w.tree("Tarmed GrL");
        // The services lie on the third level, below two levels of headings; column 0 holds the
        // number.
        QTreeWidgetItem *first = basic->topLevelItem(0)->child(0)->child(0);
        QCOMPARE(first->text(0), QString("00.0010"));
        QCOMPARE(first->text(2), QString("9.57"));

        // Another language: its date folder, and the chapter it lacks falls back to "00".
        chooseText(w.combo(0), "francais");
        QCOMPARE(iniValue(f, "Tarmed", "Sprache"), QString("francais/"));
        QCOMPARE(w.combo(2)->currentText(), QString("00 Prestations de base"));
    }

    void medicamentTab()
    {
        SampleFolder f;
        QVERIFY(f.isValid());
        TarmedChoice choice;
        METAwindow w(nullptr, QString(), "childMetaWspace");
        QCOMPARE(w.combo(3)->count(), 2);
        QCOMPARE(w.combo(4)->itemText(0), QString("Alle Medikamente"));
        QCOMPARE(w.combo(4)->itemText(5), QString("01.Nervensystem"));
        w.tabs()->setCurrentIndex(4);
        PDataTree *medi = w.tree("Medikamente");
        // TarmedChoice set the chapter to "Alle Medikamente", so the first showing lists all 25;
        // the chapter chosen next narrows them to 5.
        QCOMPARE(medi->topLevelItemCount(), 25);
        QVERIFY(w.listTitleText().contains("Medikamentenliste vom Jan 2020 "));

        chooseText(w.combo(4), "07.10.Antirheumatika");
        QCOMPARE(medi->topLevelItemCount(), 5);
        // The stored key is the numeric prefix with its closing dot: "07.10.Antirheumatika"
        // becomes "07.10.".
        QCOMPARE(mediKapitel, QString("07.10."));
        QCOMPARE(iniValue(f, "Medikamente", "MediKapitel"), QString("07.10."));

        chooseText(w.combo(4), "Alle verrechneten Medikamente");
        QCOMPARE(medi->topLevelItemCount(), 0);
        QCOMPARE(f.notices.last().text, QString(" Keine verrechneten Medikamente gefunden. "));
        // The browser records services for no case: the case chosen last elsewhere is not its
        // patient.
        QVERIFY(f.insertPractice("r_rechpos_1_vesk", {"k_nr", "k_f_nr", "liste", "pos_nr", "datum"},
                                 {{"8", "1", "Medi", "0467152", "20200101"}}));
        // The row just inserted belongs to exactly this patient and case. A window that followed
        // these globals would list it, and the count of 0 below would fail.
        currentPatientNr = QStringLiteral("8");
        currentCaseNr = QStringLiteral("1");
        chooseText(w.combo(4), "Diesem Patienten verrechnete Medikamente");
        QCOMPARE(medi->topLevelItemCount(), 0);
        QCOMPARE(f.notices.last().text, QString(" Keine verrechneten Medikamente gefunden. "));
        // TarmedChoice does not cover these two globals, so they are emptied here for the tests
        // that follow.
        currentPatientNr.clear();
        currentCaseNr.clear();
    }

    void languageBoundTabs()
    {
        SampleFolder f;
        QVERIFY(f.isValid());
        TarmedChoice choice;
        METAwindow w(nullptr, QString(), "childMetaWspace");
        w.tabs()->setCurrentIndex(5);
        PDataTree *migel = w.tree("MiGeL");
        QCOMPARE(migel->topLevelItemCount(), 4);
        QCOMPARE(migel->topLevelItem(0)->child(0)->child(0)->text(0), QString("01.01.01.00.1"));
        w.tabs()->setCurrentIndex(6);
        QVERIFY(w.tree("Labor")->topLevelItemCount() > 10);
        w.tabs()->setCurrentIndex(7);
        QVERIFY(w.tree("Physio")->topLevelItemCount() > 5);
        QCOMPARE(w.listTitleText(), QString("<b>&nbsp;&nbsp;<font color=#500000>Physioliste:</b>"));

        // A language change empties the lists of the other language and reloads the one shown.
        auto names = [&w] {
            // Reads the tree anew on each call, because the language change replaces its items;
            // column 1 holds the service's text.
            QStringList n;
            for (int i = 0; i < w.tree("Physio")->topLevelItemCount(); ++i)
                n << w.tree("Physio")->topLevelItem(i)->text(1);
            return n;
        };
        QVERIFY(names().contains("Sitzungspauschale für allgemeine Physiotherapie"));
        chooseText(w.combo(0), "francais");
        QVERIFY(names().contains("Forfait par séance pour physiothérapie générale"));
        // MiGeL had 4 roots from its earlier showing. It is not the tab in front, so it is emptied
        // without being reloaded.
        QCOMPARE(w.tree("MiGeL")->topLevelItemCount(), 0);
    }

    void totalsAndValidator()
    {
        SampleFolder f;
        QVERIFY(f.isValid());
        TarmedChoice choice;
        MessageWindow::Recorder recorder;
        METAwindow w(nullptr, QString(), "childMetaWspace");
        w.validatorVesk();
        QCOMPARE(f.notices.last().text, QString(" Keine Leistungspositionen zur Prüfung zu finden! "));

        PDataList *list = w.metaListWidget();
        list->addLine({});
        list->addLine({});
        w.fillPosition(0, lookupPositionPrice("D", nullptr, "Medi", "20230115", "2", "47505012", "", "", "", "", "", ""));
        w.fillPosition(1, lookupPositionPrice("D", nullptr, "TarM", "20230115", "1", "00.0010", "", "", "", "", "", "KVG"));
        QCOMPARE(list->cellText(0, 9), QString("7.50"));
        QCOMPARE(list->cellText(0, 10), QString("Medi"));
        w.calculateTotal();
        QCOMPARE(shownTotal(w, "Medi"), QString("7.50"));
        // The TARMED amount is taken from column 9 of its line instead of being written out, so
        // the check holds the sum and not a particular tax-point value.
        QCOMPARE(shownTotal(w, "Gesamttotal"),
                 QString::number(7.50 + list->cellText(1, 9).toDouble(), 'f', 2));
        QCOMPARE(shownTotal(w, "Tarmed"), list->cellText(1, 9));
        w.clearTotal();
        QVERIFY(w.totalText().contains("Material"));

        // Correct positions: a short notice.
        w.validatorVesk();
        QCOMPARE(f.notices.last().text, QString(" Die Leistungspositionen sind als fehlerfrei beurteilt worden (ohne Garantie!). "));
        QCOMPARE(f.notices.last().caption, QString("VESK Validator"));

        // A supplement without its main position: the report window.
        list->addLine({"1", "00.0030"});
        // Column 10 names the list a position comes from, as in the two lines filled above; the
        // new line was added with its first two cells only.
        list->setCellText(2, 10, "TarM");
        const int before = f.notices.size();
        w.validatorVesk();
        // An unchanged count shows that the finding went to the report window and not into a
        // notice.
        QCOMPARE(f.notices.size(), before);
        ValidationReportWindow *report = nullptr;
        // The test has no pointer to the report, so it searches the application's top-level
        // windows; the cast gives null for windows of other types.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *r = qobject_cast<ValidationReportWindow *>(top))
                report = r;
        }
        QVERIFY(report);
        QVERIFY(report->toPlainText().contains("Eine Position zeigt der VESK-Validatior zur Nachbearbeitung an"));
        QVERIFY(report->toPlainText().contains("00.0030"));
        QCOMPARE(report->width(), 600);
        report->close();

        // The tree operations do nothing before the first context menu.
        w.tabs()->setCurrentIndex(7);
        PDataTree *physio = w.tree("Physio");
        QVERIFY(physio->topLevelItemCount() > 0);
        const int width = physio->columnWidth(0);
        // The state before the calls is the yardstick, so the test does not depend on how the tree
        // opens its items at first.
        const bool expanded = physio->topLevelItem(0)->isExpanded();
        w.openAllChildren();
        QCOMPARE(physio->topLevelItem(0)->isExpanded(), expanded);
        w.closeAllChildren();
        QCOMPARE(physio->topLevelItem(0)->isExpanded(), expanded);
        w.listviewColsAdjust();
        QCOMPARE(physio->columnWidth(0), width);
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its generated .moc is included at the end,
// after the class definition it needs.
VESK_TEST(TestMetaWindow)
#include "tst_metawindow.moc"
