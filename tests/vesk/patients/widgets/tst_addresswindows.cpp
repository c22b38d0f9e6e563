// The address, referrer and birthday windows with their vCards and web searches, and the patient
// menu's file actions, driven through their buttons and hooks on a real practice database.
#include "addresswindows.h"
#include "dialoglist.h"
#include "fakedesktop.h"
#include "listboxes.h"
#include "messagewindow.h"
#include "patientfile.h"
#include "patientfileactions.h"
#include "patientsfixture.h"
#include "pdatalist.h"
#include "plistedit.h"
#include "progressbar.h"
#include "pworkbox.h"
#include "testregistry.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

void press(QWidget *window, const QString &text)
{
    auto *button = window->findChild<QPushButton *>(text);
    QVERIFY2(button, qPrintable(text));
    button->click();
}

bool fill(PatientsFixture &f)
{
    const QStringList columns{"nr", "f_nr", "anrede", "name", "vorname", "geb", "austritt", "telP", "ort",
                              "aufg_ean", "aufg_zsr", "aufg_name", "aufg_vorname", "aufg_titel"};
    const QList<QStringList> rows{
        {"1", "1", "Frau", "Graf", "Eva Maria", "19800102", "20200101", "031 1", "Bern", "", "", "", "", ""},
        {"1", "2", "Frau", "Graf", "Eva Maria", "19800102", "", "031 222 33 44", "Thun", "7601000000001", "A1", "Huber", "Max", "Dr."},
        {"2", "1", "Herr", "Weber", "Leo", "", "", "", "Chur", "", "", "", "", ""}};
    for (const QStringList &row : rows) {
        QVariantList values;
        QString marks;
        for (const QString &v : row) {
            values << v;
            marks += marks.isEmpty() ? "?" : ",?";
        }
        if (!f.exec("INSERT INTO patienten_1_vesk (" + columns.join(',') + ") VALUES (" + marks + ");", values))
            return false;
    }
    return true;
}

int rowOf(PDataList *list, int dc, const QString &text)
{
    for (int r = 0; r < list->numRows(); ++r) {
        if (list->cellText(r, dc) == text)
            return r;
    }
    return -1;
}

// Records the progress windows shown: "caption | text" as they are at their show.
class ProgressWatch : public QObject
{
public:
    ProgressWatch() { qApp->installEventFilter(this); }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }
    QStringList shown;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *window = qobject_cast<progressBar *>(watched))
                shown << window->windowTitle() + " | " + window->text();
        }
        return false;
    }
};

// Runs action on the expert import's list dialog once it is open (it opens inside exec()) and
// active. The clicks go to positions computed from the list's geometry: its layout, which the
// view otherwise does from a timer of its own that a busy machine may run after this one, is
// done first, so that the positions are those of the list as shown.
template <typename Action> void whenListOpens(Action action)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, action]() {
        auto *dialog = qobject_cast<dialogList *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || !dialog->isActiveWindow())
            return;
        timer->stop();
        timer->deleteLater();
        QCoreApplication::sendPostedEvents();
        dialog->list->horizontalHeader()->doItemsLayout();
        dialog->list->doItemsLayout();
        action(dialog);
        // A failed check inside leaves the dialog open: close it so the test goes on to fail.
        if (dialog->isVisible())
            dialog->reject();
    });
    timer->start();
}

QPoint cellCentre(PDataList *list, int row, int dc)
{
    return list->visualRect(list->model()->index(row, dc + 2)).center();
}

void clickHeader(PDataList *list, int dc)
{
    QHeaderView *header = list->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(dc + 2) + 4, header->height() / 2));
}

void clickCell(PDataList *list, int row, int dc, Qt::KeyboardModifiers modifiers = {})
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, cellCentre(list, row, dc));
}

// Opens the cell's editor by a double click, types the text over the old one and confirms.
void editCell(PListEdit *list, int row, int dc, const QString &text)
{
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cellCentre(list, row, dc));
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
}

void pressButton(QWidget *dialog, const QString &text)
{
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
        if (b->text() == text && b->isVisible()) {
            b->click();
            return;
        }
    }
    QFAIL(qPrintable("no button " + text));
}

} // namespace

class TestAddressWindows : public QObject
{
    Q_OBJECT
private slots:
    void addressListReferrersAndVCards()
    {
        PatientsFixture f;
        QVERIFY(f.isValid() && fill(f));
        AddressWindows windows(&f.window, f.workspace, f.patients);
        PWorkBox *window = windows.showAddresses();
        QVERIFY(window);
        PDataList *list = windows.addressList();
        QCOMPARE(list->numRows(), 2);
        QCOMPARE(list->cellText(0, 1), QString("Graf"));
        QCOMPARE(list->cellText(0, 7), QString("Thun"));

        press(window, "Austritte");
        QCOMPARE(list->numRows(), 1);
        QCOMPARE(list->cellText(0, 7), QString("Bern"));
        QMenu *plain = windows.popupMenu(0, 2);
        QCOMPARE(plain->actions().first()->text(), QString("Spalte verstecken"));
        delete plain;

        press(window, "Zuweiser");
        QCOMPARE(list->numRows(), 1);
        QCOMPARE(list->cellText(0, 11), QString("Graf Eva Maria"));
        QMenu *menu = windows.popupMenu(0, 2);
        QCOMPARE(menu->actions().first()->text(), QString("Zuweiser dieser Zeile kopieren"));
        PInputLines::putBlockOnClipboard({"kind", 0, 1, {"a", "b"}}, "a\nb\n");
        menu->actions().first()->trigger();
        // The record replaces lines copied from a form before: the next paste takes it.
        QVERIFY(!PInputLines::clipboardBlock().isValid());
        delete menu;
        const QStringList copied = QApplication::clipboard()->text().split('\n');
        QCOMPARE(copied.size(), 21);
        QCOMPARE(copied.mid(9, 2), (QStringList{"Huber", "Max"}));

        // vCards of the whole list into VESK_vCards, of the current row into the folder itself.
        press(window, "Alle Patienten");
        TestSupport::TempProgramFolder target;
        AddressWindows::setFolderAsker([&](const QString &) { return target.path().chopped(1); });
        QCOMPARE(windows.listToVCards(), 2);
        QCOMPARE(QDir(target.file("VESK_vCards")).entryList(QDir::Files),
                 (QStringList{"Eva Graf.vcf", "Leo Weber.vcf"}));
        QVERIFY(target.read("VESK_vCards/Eva Graf.vcf").contains("TEL;HOME;VOICE:0312223344\n"));
        QVERIFY(target.read("VESK_vCards/Eva Graf.vcf").contains("BDAY:19800102\n"));
        list->setCurrentLine(rowOf(list, 1, "Graf"));
        QVERIFY(windows.rowToVCard());
        QVERIFY(target.read("Eva Graf.vcf").contains("TEL;HOME;VOICE:031 222 33 44\n"));
        AddressWindows::setFolderAsker([](const QString &) { return QString(); });
        QVERIFY(!windows.rowToVCard());

        // A folder that cannot be made or a file that cannot be written is reported by its name.
        {
            MessageWindow::Recorder recorder;
            TestSupport::TempProgramFolder blocked;
            blocked.write("VESK_vCards", "a file in the way");
            AddressWindows::setFolderAsker([&](const QString &) { return blocked.path().chopped(1); });
            QCOMPARE(windows.listToVCards(), 0);
            QCOMPARE(recorder.texts().size(), 1);
            QVERIFY2(recorder.texts().at(0).contains(QDir::toNativeSeparators(blocked.file("VESK_vCards"))),
                     qPrintable(recorder.texts().at(0)));
            QVERIFY(recorder.texts().at(0).contains("nicht geschrieben"));

            TestSupport::TempProgramFolder partly;
            QVERIFY(QDir(partly.path()).mkpath("VESK_vCards/Eva Graf.vcf")); // a folder in the file's place
            AddressWindows::setFolderAsker([&](const QString &) { return partly.path().chopped(1); });
            QCOMPARE(windows.listToVCards(), 1);
            QCOMPARE(recorder.texts().size(), 2);
            QVERIFY2(recorder.texts().at(1).contains(QDir::toNativeSeparators(partly.file("VESK_vCards/Eva Graf.vcf"))),
                     qPrintable(recorder.texts().at(1)));
            QVERIFY(recorder.texts().at(1).contains("1 vCards geschrieben, 1 nicht"));

            AddressWindows::setFolderAsker([&](const QString &) { return blocked.file("VESK_vCards"); });
            QVERIFY(!windows.rowToVCard());
            QCOMPARE(recorder.texts().size(), 3);
            QVERIFY2(recorder.texts().at(2).contains("Eva Graf konnte nicht geschrieben werden"),
                     qPrintable(recorder.texts().at(2)));
        }
        AddressWindows::setFolderAsker({});

        Platform::FakeDesktop desktop;
        Platform::Desktop::setInstance(&desktop);
        windows.rowToSecondDirectory();
        windows.rowToFirstDirectory();
        Platform::Desktop::setInstance(nullptr);
        QCOMPARE(desktop.calls.size(), 2);
        QCOMPARE(desktop.calls.at(0).target, QString("https://tel.search.ch/?was=Graf,Eva&wo=Thun"));
        QCOMPARE(desktop.calls.at(1).target, QString("https://www.local.ch/de/q?what=Eva+Graf&where=Thun"));
    }

    void birthdayList()
    {
        PatientsFixture f;
        QVERIFY(f.isValid() && fill(f));
        AddressWindows windows(&f.window, f.workspace, f.patients);
        QVERIFY(windows.showBirthdays());
        PDataList *list = windows.birthdayList();
        QCOMPARE(list->numRows(), 2);
        // Without a birth date first, with "?" and no age.
        QCOMPARE(list->cellText(0, 1), QString("?"));
        QCOMPARE(list->cellText(0, 3), QString("Weber"));
        QCOMPARE(list->cellText(1, 1), QString("02.01.1980"));
        QVERIFY(!list->cellText(1, 2).isEmpty());
    }

    void patientFileActions()
    {
        PatientsFixture f;
        QVERIFY(f.isValid() && fill(f));
        MessageWindow::Recorder recorder;
        PatientFileActions actions(&f.window);
        const QString exported = f.m_folder.file("patienten.txt");
        QString answer = exported;
        PatientFileActions::setFileAsker([&](const QString &, bool) { return answer; });
        actions.exportPatients();
        QVERIFY(recorder.texts().contains(" Die Patienten wurden erfolgreich exportiert! "));
        QCOMPARE(f.m_folder.read("patienten.txt").count('\n'), 4);

        // Over an existing file only after "Ja".
        f.m_folder.write("patienten.txt", "alt");
        QList<int> replies{1};
        QStringList asked;
        ListBoxes::setAsker([&](const ListBoxes::Box &box) {
            asked << box.title;
            return replies.isEmpty() ? 0 : replies.takeFirst();
        });
        actions.exportPatients();
        QCOMPARE(asked, QStringList{"Achtung!"});
        QCOMPARE(f.m_folder.read("patienten.txt"), QByteArray("alt"));

        // A file of another form: refused, nothing written.
        f.m_folder.write("falsch.txt", "nr\tf_nr\tname\n9\t1\tX\n");
        answer = f.m_folder.file("falsch.txt");
        recorder.shown.clear();
        actions.addImport();
        QCOMPARE(recorder.shown.size(), 1);
        QCOMPARE(recorder.shown.first().text, QString(" Die Patienten wurden nicht hinzugefügt! "));
        QCOMPARE(recorder.shown.first().caption.trimmed(), QString("Datei hat nicht das korrekte Format!"));
        QCOMPARE(f.query("SELECT COUNT(*) FROM patienten_1_vesk").value(0).value(0), QString("3"));

        // The expert import: mapping by name, a bad key asked about, marked rows only.
        f.m_folder.write("expert.txt", "Nr\tFall\tNachname\tOrt\n5\t1\tNeu\tZug\nx\t1\tFalsch\tBasel\n6\t1\tAuch\tSion\n");
        answer = f.m_folder.file("expert.txt");
        PatientFileActions::setMappingAsker([](const QStringList &labels, const QStringList &offered, QStringList *choices) {
            if (labels.value(2) != "Nachname  3. Spalte" || !offered.contains("ort"))
                return false;
            (*choices)[2] = "name";
            (*choices)[3] = "ort";
            return true;
        });
        // The list dialog as the user drives it: sorted by name, one cell corrected, two rows
        // marked. Only those two rows go in, with the corrected place.
        ProgressWatch progress;
        bool listed = false;
        whenListOpens([&](dialogList *dialog) {
            PListEdit *list = dialog->list;
            QCOMPARE(list->numRows(), 3);
            QCOMPARE(list->numDataCols(), 4);
            clickHeader(list, 2);
            QCOMPARE(list->cellText(0, 2), QString("Auch"));
            QCOMPARE(list->cellText(2, 2), QString("Neu"));
            editCell(list, 0, 3, "Sitten");
            QCOMPARE(list->cellText(0, 3), QString("Sitten"));
            clickCell(list, 0, 2);
            clickCell(list, 1, 2, Qt::ControlModifier);
            pressButton(dialog, "Markierte in DB transferieren");
            listed = true;
        });
        asked.clear();
        recorder.shown.clear();
        actions.importExpert(MappedImport::Target::Patients);
        QVERIFY(listed);
        QCOMPARE(asked, (QStringList{"Achtung 1. Spalte: 3. Zeile unkorrekt!", "Achtung: Zeilen waren unkorrekt!"}));
        // The refused line is counted, not reported as a success.
        QCOMPARE(
            recorder.texts(),
            QStringList{" Von 2 Zeilen wurden 1 neu eingefügt und 0 geändert. \n 1 Zeilen ohne "
                        "gültige Nummer wurden nicht übernommen! "});
        QCOMPARE(f.query("SELECT nr,name,ort FROM patienten_1_vesk WHERE nr > 2"),
                 (QList<QStringList>{{"6", "Auch", "Sitten"}}));
        // The marks name the file records of the marked rows.
        QCOMPARE(actions.markedRows(), (QList<int>{2, 1}));
        QCOMPARE(f.m_folder.read("patImp.cf"), QByteArray("nr\nf_nr\nname\nort"));
        // The transfer showed its progress window with the import's texts.
        QCOMPARE(progress.shown,
                 (QStringList{"Die Patientendaten werden transferiert, bitte warten ... | "
                              " Die Patienten werden importiert ..."}));

        // Run again: the marks of the first run are gone, nothing marked transfers nothing.
        listed = false;
        whenListOpens([&](dialogList *dialog) {
            QCOMPARE(dialog->list->numRows(), 3);
            pressButton(dialog, "Markierte in DB transferieren");
            listed = true;
        });
        asked.clear();
        recorder.shown.clear();
        actions.importExpert(MappedImport::Target::Patients);
        QVERIFY(listed);
        QVERIFY(actions.markedRows().isEmpty());
        QCOMPARE(asked, QStringList());
        QCOMPARE(recorder.texts(), QStringList());
        QCOMPARE(f.query("SELECT nr,name,ort FROM patienten_1_vesk WHERE nr > 2"),
                 (QList<QStringList>{{"6", "Auch", "Sitten"}}));

        // "Alle": every row in the order shown, a corrected cell of an unmarked row included.
        whenListOpens([&](dialogList *dialog) {
            clickHeader(dialog->list, 2);
            const int neu = dialog->list->findLine(2, "Neu");
            editCell(dialog->list, neu, 3, "Zug ZG");
            pressButton(dialog, "Alle in DB transferieren");
        });
        actions.importExpert(MappedImport::Target::Patients);
        QCOMPARE(f.query("SELECT nr,name,ort FROM patienten_1_vesk WHERE nr > 2 ORDER BY nr"),
                 (QList<QStringList>{{"5", "Neu", "Zug ZG"}, {"6", "Auch", "Sion"}}));

        // The person list.
        f.m_folder.write("personen.txt", "perId\tperAnrede\tperFamilienname\tperVorname\n1\tHerr\tZbinden\tUrs\t01.02.1950\n");
        answer = f.m_folder.file("personen.txt");
        recorder.shown.clear();
        actions.importPersonList();
        QCOMPARE(recorder.texts(), QStringList{" Es wurde ein Patient hinzugefügt! "});
        QCOMPARE(f.query("SELECT nr,geb FROM patienten_1_vesk WHERE name = 'Zbinden'"),
                 (QList<QStringList>{{"7", "19500201"}}));

        PatientFileActions::setFileAsker({});
        PatientFileActions::setMappingAsker({});
        ListBoxes::setAsker({});
    }
};

VESK_TEST(TestAddressWindows)
#include "tst_addresswindows.moc"
