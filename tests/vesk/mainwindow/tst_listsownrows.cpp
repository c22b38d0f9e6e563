// Each list window acts on its own rows: a patient list's menu, keys, double click and export
// buttons on the list they were used in, an evaluation's buttons on the evaluation, whatever other
// list was built or activated since. Through the real main window, the database read back.
#include "cppsource.h"
#include "fakeofficelauncher.h"
#include "listboxes.h"
#include "mainsettings.h"
#include "mainwindowfixture.h"
#include "messagewindow.h"
#include "patientscontroller.h"
#include "pdatainput.h"
#include "pdatalist.h"
#include "pinputlines.h"
#include "psqlitedatabase.h"
#include "pworkbox.h"
#include "pworkspace.h"
#include "testregistry.h"
#include "textedit.h"

#include <QDialog>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Drives the real main window over a temporary database and checks which rows an action reached.
// The free functions find a list by its window title, its frame and its buttons, and choose an
// entry from a row's menu. The tests then open two list windows, act on one of them and look at
// the database, the opened forms, the exported file or the export editor. Questions and office
// programs go through process-wide hooks, which have to be set before the action runs. One test
// needs no window: it scans the controller's sources for a stored list.
const char kPhone[] = "032 123 45 67";

// Copies the shipped config_1 files into the test's program folder. mkpath comes first because
// QFile::copy does not create directories. Copy results are not checked here, so a file that
// failed to copy shows up later, as a form or list that does not come up.
void copyForms(MainWindowFixture &f)
{
    const QDir shipped(TestSupport::sourceDir() + QStringLiteral("/data/programfolder/config_1"));
    QDir(f.folder.path()).mkpath(QStringLiteral("config_1"));
    for (const QString &name : shipped.entryList(QDir::Files))
        QFile::copy(shipped.filePath(name), f.folder.file(QStringLiteral("config_1/") + name));
}

// Opens a connection of its own for each call, so the rows come from the database file and not
// from anything the window holds. A database that cannot be opened gives an empty list, which
// fails the comparisons in this file because they all expect at least one row.
QList<QStringList> query(MainWindowFixture &f, const QString &sql)
{
    PSQLiteDatabase db(f.folder.file(connectionSettings.databaseFile));
    if (!db.open())
        return {};
    db.exec(sql);
    const QList<QStringList> rows = db.rows();
    db.close();
    return rows;
}

// Relies on the nesting list, box, MDI frame: the list's parent is the box in which button()
// searches, and that box's parent is the frame. Any other nesting makes the cast return null; a
// null list is passed through as null.
QMdiSubWindow *frameOf(PDataList *list)
{
    return list ? qobject_cast<QMdiSubWindow *>(list->parentWidget()->parentWidget()) : nullptr;
}

// Returns the first match in the workspace's order, so the title part must be specific enough to
// tell the open lists apart. Hidden frames are skipped, because a window can stay in
// subWindowList() while it is no longer shown.
PDataList *listTitled(MainWindowFixture &f, const QString &titlePart)
{
    for (QMdiSubWindow *sub : f.window->workspace()->subWindowList()) {
        if (sub->windowTitle().contains(titlePart) && !sub->isHidden())
            return PatientsController::listOf(sub);
    }
    return nullptr;
}

// The button of a list window by its text.
QAbstractButton *button(PDataList *list, const QString &text)
{
    // The search starts at the list's own box, not at the main window, since other list windows
    // can have a button with the same text. The text must match in full, arrow included, as in
    // "--> Word".
    for (QAbstractButton *b : list->parentWidget()->findChildren<QAbstractButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Right-clicks the row and chooses the entry (a path through submenus) of the menu that opens.
// `beforeChoice` runs just before the entry is chosen (to answer the dialog it opens).
bool chooseFromRowMenu(PDataList *list, int row, const QStringList &path,
                       const std::function<void()> &beforeChoice = {})
{
    bool chosen = false;
    // Queued before the menu exists: the signal emitted below is expected to open the menu in a
    // nested event loop, and this callback runs inside that loop. It captures locals by reference,
    // which works because the function is still waiting in the emit. With no popup open it does
    // nothing and the function returns false.
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QList<QAction *> actions = menu->actions();
        QAction *found = nullptr;
        // Walks one menu level per text. For {"Stammdaten anzeigen", "Wichtigste Daten"} the first
        // round finds the submenu entry and replaces actions by the submenu's entries; the second
        // round finds the leaf there. A text that is not found leaves found null and ends the
        // walk. Of two entries with the same text the later one is taken.
        for (const QString &text : path) {
            found = nullptr;
            for (QAction *a : actions) {
                if (a->text() == text)
                    found = a;
            }
            if (!found)
                break;
            if (found->menu())
                actions = found->menu()->actions();
        }
        // Closed before the entry is triggered, so that the popup no longer holds the input when
        // the action opens a modal dialog. A path that ends on a submenu counts as not chosen,
        // since there is no leaf to trigger.
        menu->close();
        if (found && !found->menu()) {
            chosen = true;
            // Has to come before trigger(): if the action opens a modal dialog, trigger() does not
            // return until that dialog is closed, so whatever answers it must already be queued.
            if (beforeChoice)
                beforeChoice();
            found->trigger();
        }
    });
    // The row is made the current line and also passed in the signal, as after a real right click.
    // The menu position is the centre of the cell in column 2, converted from viewport to screen
    // coordinates.
    list->setCurrentLine(row);
    emit list->contextMenuRequested(row, 2, list->viewport()->mapToGlobal(list->visualRect(list->model()->index(row, 2)).center()));
    return chosen;
}

} // namespace

// The window tests each build a fixture of their own, so no list or database row passes from one
// test to the next. Private slots are what Qt Test runs; a slot ending in _data supplies the rows
// for the slot of the same name.
class ListsOwnRowsTest : public QObject
{
    Q_OBJECT

private slots:
    // A phone search lists Urs; "In Behandlung" then lists Anna and Urs. Every action of the phone
    // list acts on Urs and on the phone list, also after the other list was closed.
    void patientListActsOnItsOwnRows_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("closeOther");
        // Two states of the other list times ten actions give 20 rows, each with a fresh window.
        // The action text doubles as menu entry or button text where it can; "Neuer Fall",
        // "Doppelklick" and "Eingabetaste" are labels that the test translates itself. A new
        // action needs its own branch there, or it falls through to the export buttons.
        for (bool close : {false, true}) {
            for (const char *action : {"Löschen", "Austritt", "Neuer Fall", "Wichtigste Daten", "Leistungen erfassen",
                                       "Name im Web suchen", "Doppelklick", "Eingabetaste", "--> Word", "--> Excel"}) {
                QTest::newRow(qPrintable(QString::fromUtf8(action) + (close ? QStringLiteral(", andere Liste zu")
                                                                            : QString())))
                    << QString::fromUtf8(action) << close;
            }
        }
    }

    void patientListActsOnItsOwnRows()
    {
        QFETCH(QString, action);
        QFETCH(bool, closeOther);
        MainWindowFixture f;
        MessageWindow::Recorder messages;
        copyForms(f);
        {
            // The block uses its own connection and closes it before the window queries the table.
            // Only Urs has the searched number, while both patients have no austritt and so appear
            // under "in Behandlung".
            PSQLiteDatabase db(f.folder.file(connectionSettings.databaseFile));
            QVERIFY(db.open());
            db.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,ort,telP) VALUES "
                                   "(1,1,'Aebi','Anna','Bern','031 555 66 77'),"
                                   "(2,1,'Zeller','Urs','Biel','032 123 45 67');"));
            QVERIFY(db.lastError().isEmpty());
            db.close();
        }
        PatientsController *patients = f.window->patients();
        // Called by name through the meta object, which also reaches slots that are not public.
        // The result is false when no slot matches the name and argument types, so a renamed slot
        // fails here and not at compile time.
        QVERIFY(QMetaObject::invokeMethod(f.window.get(), "kundenListShow", Q_ARG(QString, QStringLiteral("tel")),
                                          Q_ARG(QString, QLatin1String(kPhone))));
        // The list is recognised by the searched number in its window title.
        PDataList *phone = listTitled(f, QLatin1String(kPhone));
        QVERIFY(phone);
        QCOMPARE(phone->numRows(), 1);
        QVERIFY(QMetaObject::invokeMethod(f.window.get(), "kundenListTreatShow"));
        PDataList *treat = listTitled(f, QStringLiteral("in Behandlung"));
        QVERIFY(treat);
        QVERIFY(treat != phone);
        QCOMPARE(treat->numRows(), 2);
        // Two ways to mislead an action that does not use its own list. Closed, the list built
        // last is gone, so a pointer kept to it would no longer lead to a list. Left open, the
        // other list is the active window and also contains Anna, so taking the rows from there
        // could reach her.
        if (closeOther) {
            QPointer<PDataList> gone = treat;
            frameOf(treat)->close();
            // The frame may delete its list only once control is back in the event loop.
            // QTRY_VERIFY keeps processing events until the QPointer has become null or the time
            // is up.
            QTRY_VERIFY(!gone);
        } else {
            // The newest list is the active one; the user then goes to the phone list.
            f.window->workspace()->setActiveSubWindow(frameOf(treat));
        }
        QCOMPARE(phone->cellText(0, 2), QStringLiteral("Zeller"));

        QStringList asked;
        // Records each question and answers 0 without showing a box, which would otherwise block
        // the test. With this answer the deletion goes through, as the "Löschen" branch verifies.
        const ListBoxes::Asker previous = ListBoxes::setAsker([&asked](const ListBoxes::Box &box) {
            asked << box.text;
            return 0;
        });
        // Exports end in this fake launcher, which notes each start, so no office program is run.
        // Both paths are set and also listed as existing, so the result does not depend on what is
        // installed on the machine.
        Platform::FakeOfficeLauncher launcher;
        Platform::OfficeLauncher::setInstance(&launcher);
        wordPath = QStringLiteral("/opt/office/winword");
        excelPath = QStringLiteral("/opt/office/excel");
        launcher.existing = {wordPath, excelPath};
        QSignalSpy services(patients, &PatientsController::servicesRequested);
        QString dialogTitle;
        // Only queues the answer; the inner callback runs once the dialog has its own event loop.
        // The title is stored before OK is clicked, as the dialog may not outlive the click. If no
        // modal dialog is open, dialogTitle stays empty and the later comparison fails.
        const auto acceptDialog = [&dialogTitle] {
            QTimer::singleShot(0, [&dialogTitle] {
                auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                dialogTitle = dialog->windowTitle();
                for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
                    if (b->text() == QStringLiteral("OK"))
                        b->click();
                }
            });
        };
        // The object name carries patient number and case, here 2 and 1. The form for a new case
        // is found under the same name, although its title already says "Fall 2". Null means that
        // no form was opened for Urs.
        const auto formOfUrs = [&f]() -> PDataInput * {
            for (PDataInput *form : f.window->findChildren<PDataInput *>()) {
                if (form->objectName().contains(QStringLiteral("childsOLDkunde_2_1")))
                    return form;
            }
            return nullptr;
        };

        if (action == QStringLiteral("Löschen")) {
            QVERIFY(chooseFromRowMenu(phone, 0, {action}));
            QVERIFY2(asked.join('|').contains(QStringLiteral("(Pat.-Nr 2, Fall-Nr 1)")), qPrintable(asked.join('|')));
            // Exactly one row must remain. Anna's row alone shows both that Urs was deleted and
            // that the other list's patient was not.
            QCOMPARE(query(f, QStringLiteral("SELECT nr,name FROM patienten_1_vesk ORDER BY nr;")),
                     (QList<QStringList>{{"1", "Aebi"}}));
        } else if (action == QStringLiteral("Austritt")) {
            QVERIFY(chooseFromRowMenu(phone, 0, {action}, acceptDialog));
            QCOMPARE(dialogTitle, QStringLiteral("Austritt von U. Zeller (Nr 2, Fall 1)"));
            const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
            // Rows are ordered by nr, so the first pair is Anna with an empty austritt and the
            // second is Urs with today's date as eight digits, for example 20240305 for 5 March
            // 2024.
            QCOMPARE(query(f, QStringLiteral("SELECT nr,austritt FROM patienten_1_vesk ORDER BY nr;")),
                     (QList<QStringList>{{"1", ""}, {"2", today}}));
        } else if (action == QStringLiteral("Neuer Fall")) {
            QVERIFY(chooseFromRowMenu(phone, 0, {QStringLiteral("Neuer Fall / Wiedereintritt")}));
            PDataInput *form = formOfUrs();
            QVERIFY(form);
            QVERIFY2(form->windowTitle().contains(QStringLiteral("Urs Zeller, Nr 2, Fall 2")),
                     qPrintable(form->windowTitle()));
        } else if (action == QStringLiteral("Wichtigste Daten")) {
            QVERIFY(chooseFromRowMenu(phone, 0, {QStringLiteral("Stammdaten anzeigen"), action}));
            PDataInput *form = formOfUrs();
            QVERIFY(form);
            QCOMPARE(form->form()->text(QStringLiteral("name")), QStringLiteral("Zeller"));
        } else if (action == QStringLiteral("Leistungen erfassen")) {
            QVERIFY(chooseFromRowMenu(phone, 0, {action}));
            // One emission, with number and case as strings: a second one would mean that the
            // entry was handled twice, for instance once per open list.
            QCOMPARE(services.size(), 1);
            QCOMPARE(services.first(), (QVariantList{QStringLiteral("2"), QStringLiteral("1")}));
        } else if (action == QStringLiteral("Name im Web suchen")) {
            QVERIFY(chooseFromRowMenu(phone, 0, {QStringLiteral("Stammdaten anzeigen"), action}));
            QCOMPARE(f.desktop.calls.size(), 1);
            QVERIFY2(f.desktop.calls.first().target.contains(QStringLiteral("Zeller")),
                     qPrintable(f.desktop.calls.first().target));
            QVERIFY(!f.desktop.calls.first().target.contains(QStringLiteral("Aebi")));
        } else if (action == QStringLiteral("Doppelklick")) {
            phone->setCurrentLine(0);
            const QPoint at = phone->viewport()->mapToGlobal(phone->visualRect(phone->model()->index(0, 2)).center());
            // The signal is emitted directly instead of simulating mouse events, so the test
            // covers what the window does with it and not how the list recognises a double click.
            emit phone->doubleClicked(0, 2, 0, at);
            QVERIFY(formOfUrs());
        } else if (action == QStringLiteral("Eingabetaste")) {
            // The row is given only as the signal's argument; unlike in the double click branch,
            // no current line is set first.
            emit phone->signalReturn(0);
            QVERIFY(formOfUrs());
        } else {
            // Only the two export actions get here, and their names are the button texts.
            QAbstractButton *b = button(phone, action);
            QVERIFY(b);
            b->click();
            QCOMPARE(launcher.starts.size(), 1);
            QFile file(launcher.starts.first().filePath);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            // The two files differ in encoding. The Word file is read byte by byte as Latin-1. The
            // Excel file is read as UTF-16: the first two bytes are skipped and the rest is halved
            // to get the number of code units, so 202 bytes give (202 - 2) / 2 = 100.
            const QString text = action == QStringLiteral("--> Word") ? QString::fromLatin1(bytes)
                                                                       : QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
            QVERIFY2(text.contains(QStringLiteral("Zeller")), qPrintable(text));
            QVERIFY2(!text.contains(QStringLiteral("Aebi")), qPrintable(text));
        }
        // Anna's case is untouched whatever was done to Urs.
        QCOMPARE(query(f, QStringLiteral("SELECT nr,f_nr,name,austritt FROM patienten_1_vesk WHERE nr = 1;")),
                 (QList<QStringList>{{"1", "1", "Aebi", ""}}));
        // The asker writes into the local asked and the launcher is itself a local, so both hooks
        // are taken back before these objects go out of scope.
        ListBoxes::setAsker(previous);
        Platform::OfficeLauncher::setInstance(nullptr);
        // Installed before the fixture is destroyed at the closing brace, so that a form still
        // open can have its question about unsaved changes answered with 1. The function captures
        // nothing and may therefore stay installed after the test.
        PInputLines::setUnsavedChangesAsker([](const QString &) { return 1; });
    }

    // An evaluation, then a patient list, back to the evaluation: its "--> Editor" shows its own
    // rows; activating the payments window leaves its buttons as they are.
    void evaluationExportsItsOwnRows()
    {
        MainWindowFixture f;
        MessageWindow::Recorder messages;
        copyForms(f);
        {
            PSQLiteDatabase db(f.folder.file(connectionSettings.databaseFile));
            QVERIFY(db.open());
            db.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname) VALUES (1,1,'Aebi','Anna');"));
            db.close();
        }
        QVERIFY(QMetaObject::invokeMethod(f.window.get(), "analyseTarifs"));
        PDataList *evaluation = listTitled(f, QStringLiteral("Auswertung der verrechneten Leistungen"));
        QVERIFY(evaluation);
        // Added by hand, because the database holds only a patient. "Konsultation" can thus come
        // only from the evaluation and "Aebi" only from the patient list, which is what the checks
        // below tell apart.
        evaluation->addLine({QStringLiteral("00.0010"), QStringLiteral("Konsultation")});
        QVERIFY(QMetaObject::invokeMethod(f.window.get(), "kundenListAllShow"));
        PDataList *patientList = listTitled(f, QStringLiteral("aller Patienten"));
        QVERIFY(patientList);
        // The patient list is built last and activated, then the evaluation is activated again, so
        // the list built last and the active list are different ones when the button is clicked.
        f.window->workspace()->setActiveSubWindow(frameOf(patientList));
        f.window->workspace()->setActiveSubWindow(frameOf(evaluation));

        // Picks the export window among the top-level widgets by its object name and closes it
        // after reading, so that it does not stay open for the next export. Without such a window
        // the text is empty.
        const auto editorText = [] {
            QString text;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *editor = qobject_cast<TextEdit *>(w)) {
                    if (editor->objectName() == QLatin1String("exportEditor") && editor->currentEditor()) {
                        text = editor->currentEditor()->toPlainText();
                        editor->close();
                    }
                }
            }
            return text;
        };
        QAbstractButton *toEditor = button(evaluation, QStringLiteral("--> Editor"));
        QVERIFY(toEditor);
        toEditor->click();
        QString text = editorText();
        QVERIFY2(text.startsWith(QStringLiteral("Auswertung der verrechneten Leistungen")), qPrintable(text));
        // Needed beside the check for "Aebi", which an empty text would pass as well.
        QVERIFY2(text.contains(QStringLiteral("Konsultation")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("Aebi")), qPrintable(text));

        // The patient list active, the evaluation's button still exports the evaluation.
        f.window->workspace()->setActiveSubWindow(frameOf(patientList));
        toEditor->click();
        text = editorText();
        QVERIFY2(text.contains(QStringLiteral("Konsultation")) && !text.contains(QStringLiteral("Aebi")),
                 qPrintable(text));
    }

    // No function of the patient controller keeps or reads a list of its own beyond the one
    // handed for a single export: the actions take the list they act on as a parameter.
    void noActionReadsAControllerList()
    {
        const QList<CppSource::File> files = CppSource::files({QStringLiteral("vesk/patients/widgets")});
        QString header;
        QList<CppSource::File> sources;
        for (const CppSource::File &file : files) {
            if (file.name.endsWith(QLatin1String("patientscontroller.h")))
                header = CppSource::read(file);
            else if (QFileInfo(file.name).fileName().startsWith(QLatin1String("patientscontroller")))
                sources << file;
        }
        QVERIFY(!header.isEmpty());
        // Guards against passing without looking at anything: if the sources were moved or
        // renamed, the loops below would find no reader and the test would succeed.
        QVERIFY(sources.size() >= 3);
        // The data members of the class whose type names a list (PDataList or a list window).
        const QList<CppSource::Token> tokens = CppSource::tokens(header);
        QStringList listMembers;
        // Takes a word starting with m_ for a member declaration when ';', '=' or '{' follows. For
        // "PDataList *m_handedList = nullptr;" the walk back collects "*" and "PDataList" until
        // the previous delimiter. Wrapped types count too, since the joined type only has to
        // contain the class name.
        for (int i = 0; i + 1 < tokens.size(); ++i) {
            if (tokens.at(i).kind != CppSource::Token::Word || !tokens.at(i).text.startsWith(QLatin1String("m_")))
                continue;
            const QString next = tokens.at(i + 1).text;
            if (next != QLatin1String(";") && next != QLatin1String("=") && next != QLatin1String("{"))
                continue;
            // The type: the tokens back to the previous ';', '{', '}' or access label.
            QStringList type;
            for (int j = i - 1; j >= 0; --j) {
                const QString t = tokens.at(j).text;
                if (t == QLatin1String(";") || t == QLatin1String("{") || t == QLatin1String("}") || t == QLatin1String(":"))
                    break;
                type.prepend(t);
            }
            if (type.join(QString()).contains(QLatin1String("PDataList")) || type.join(QString()).contains(QLatin1String("PWorkBox")))
                listMembers << tokens.at(i).text;
        }
        // The one handed list is read by exportListFor() alone.
        QCOMPARE(listMembers, QStringList{QStringLiteral("m_handedList")});
        QStringList readers;
        for (const CppSource::File &file : sources) {
            const QList<CppSource::Token> all = CppSource::tokens(CppSource::read(file));
            // Each function definition "PatientsController :: name ( ... ) ... { body }".
            for (int i = 0; i + 3 < all.size(); ++i) {
                if (all.at(i).text != QLatin1String("PatientsController") || all.at(i + 1).text != QLatin1String("::"))
                    continue;
                const QString name = all.at(i + 2).text;
                int j = i + 3;
                while (j < all.size() && all.at(j).text != QLatin1String("{") && all.at(j).text != QLatin1String(";"))
                    ++j;
                if (j >= all.size() || all.at(j).text != QLatin1String("{"))
                    continue;
                int depth = 0;
                int k = j;
                for (; k < all.size(); ++k) {
                    // Counts braces from the opening one: "{ { } }" gives 1, 2, 1, 0, and the body
                    // ends at 0. The count goes down inside the condition, so the order of these
                    // branches matters.
                    if (all.at(k).text == QLatin1String("{"))
                        ++depth;
                    else if (all.at(k).text == QLatin1String("}") && --depth == 0)
                        break;
                    else if (listMembers.contains(all.at(k).text) && name != QLatin1String("exportListFor"))
                        readers << file.name + QLatin1Char(':') + QString::number(all.at(k).line) + QLatin1Char(' ') + name;
                }
                // Continues behind the body, so that qualified names used inside it are not taken
                // for further definitions.
                i = k;
            }
        }
        // Each entry has the form "file:line function", so a failure names the places to change.
        QVERIFY2(readers.isEmpty(), qPrintable(readers.join(QLatin1Char('\n'))));
    }
};

// The moc include below is needed because the class with Q_OBJECT is defined in this source file
// and not in a header.
VESK_TEST(ListsOwnRowsTest)
#include "tst_listsownrows.moc"
