// The patient area reached through the main window's menus and start buttons.
#include "mainwindowfixture.h"
#include "menubuilder.h"
#include "messagewindow.h"
#include "patientfileactions.h"
#include "patientscontroller.h"
#include "pdatainput.h"
#include "pdatalist.h"
#include "pinputlines.h"
#include "psqlitedatabase.h"
#include "pworkspace.h"
#include "testregistry.h"

#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

namespace {

// Follows the texts level by level: for {"Patienten", "Neu erfassen"} it finds "Patienten" in the
// menu bar, goes on with the actions of its submenu and returns the entry found there. A missing
// text, or an empty path, gives nullptr.
QAction *patientMenuAction(QWidget *menuOwner, const QStringList &path)
{
    QList<QAction *> actions = menuOwner->actions();
    QAction *found = nullptr;
    for (const QString &text : path) {
        found = nullptr;
        for (QAction *a : actions) {
            // Menu texts carry '&' for the shortcut key, so it is taken out before comparing. With
            // equal texts on one level the last one wins.
            if (a->text().remove(QLatin1Char('&')).trimmed() == text)
                found = a;
        }
        if (!found)
            return nullptr;
        // An entry without a submenu leaves the actions as they are, so it belongs at the end of a
        // path.
        if (found->menu())
            actions = found->menu()->actions();
    }
    return found;
}

// The list of the patient list window opened last.
PDataList *newestList(MainWindowFixture &f)
{
    // In creation order the newest window is last, hence the walk from the end. Windows without a
    // "patientList" are passed over, so a form or service window opened later does not hide the
    // list.
    const QList<QMdiSubWindow *> subs = f.window->workspace()->subWindowList(QMdiArea::CreationOrder);
    for (int i = subs.size() - 1; i >= 0; --i) {
        if (auto *list = subs.at(i)->findChild<PDataList *>(QStringLiteral("patientList")))
            return list;
    }
    return nullptr;
}

} // namespace

// One long run on a single fixture: each step builds on the database rows and windows that the
// earlier ones left, so the order of the steps matters.
class PatientsMainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void menusReachThePatientArea()
    {
        MainWindowFixture f;
        // Collects the notices, so that the import's result can be checked at the end.
        MessageWindow::Recorder messages;
        // The menus and lists work with the shipped configuration, which the temporary program
        // folder gets as a copy.
        const QDir shipped(TestSupport::sourceDir() + QStringLiteral("/data/programfolder/config_1"));
        QDir(f.folder.path()).mkpath(QStringLiteral("config_1"));
        for (const QString &name : shipped.entryList(QDir::Files))
            QVERIFY(QFile::copy(shipped.filePath(name), f.folder.file(QStringLiteral("config_1/") + name)));
        {
            // The row goes in through a connection of its own, closed before the menu is used. The
            // main window exists already, so the list has to read the database when it opens.
            PSQLiteDatabase db(f.folder.file(connectionSettings.databaseFile));
            QVERIFY(db.open());
            db.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname) VALUES (1,1,'Huber','Lea');"));
            db.close();
        }

        QAction *all = patientMenuAction(f.window->menuBar(), {"Patienten", "Auflisten zur Verwaltung", "Alle"});
        QVERIFY(all);
        QVERIFY(all->isEnabled());
        all->trigger();
        PDataList *list = newestList(f);
        QVERIFY(list);
        // The inserted case is the only one; column 2 holds the name.
        QCOMPARE(list->numRows(), 1);
        QCOMPARE(list->cellText(0, 2), QStringLiteral("Huber"));

        // The start button of the patients in treatment.
        f.window->startFuncWorkspaceButtons(8);
        // The newest list must now be the one the button opened. Its title tells it apart from the
        // list of all patients, which would show the same row.
        QCOMPARE(newestList(f)->parentWidget()->windowTitle(),
                 QStringLiteral("Verwaltung: Liste der Patienten in Behandlung"));

        QAction *quick = patientMenuAction(f.window->menuBar(), {"Patienten", "Neu erfassen", "Wichtigste Daten"});
        QVERIFY(quick);
        QVERIFY(quick->isEnabled());
        quick->trigger();
        auto *form = f.window->findChild<PDataInput *>(QStringLiteral("PDataInput_childsNEWkunde"));
        QVERIFY(form);
        // Field 0 is the patient number: 1 is taken by Huber, so the new form offers 2.
        QCOMPARE(form->form()->text(0), QStringLiteral("2"));

        // The case menu's services entry opens the service window on the case of its row.
        QMenu *caseMenu = f.window->patients()->casePopupMenu(newestList(f), 0);
        // The popup menu is searched like the menu bar, here with a path of one entry. It is
        // handed to the caller, so the test deletes it after the trigger.
        QAction *services = patientMenuAction(caseMenu, {"Leistungen erfassen"});
        QVERIFY(services);
        services->trigger();
        delete caseMenu;
        auto *serviceWindow = f.window->findChild<QWidget *>(QStringLiteral("childLEWspace"));
        QVERIFY(serviceWindow);
        // The title names the patient and case of row 0, and is printed if the check fails.
        QVERIFY2(serviceWindow->windowTitle().contains(QStringLiteral("Lea Huber (Nr 1, Fall 1")),
                 qPrintable(serviceWindow->windowTitle()));
        QVERIFY(patientMenuAction(f.window->menuBar(), {"Patienten", "Neu erfassen mit Versichertenkarte"})->isEnabled());

        // The person list of another practice program is imported from the patient menu.
        QVERIFY(f.folder.write(QStringLiteral("personen.txt"),
                               "perId\tperAnrede\tperFamilienname\tperVorname\tperGeb\r\n"
                               "7\tHerr\tZbinden\tUrs\t01.02.1950\r\n"));
        const QString personList = f.folder.file(QStringLiteral("personen.txt"));
        // Stands in for the file dialog, which would wait for a user. The path is captured by
        // value, and the asker is cleared after the import.
        PatientFileActions::setFileAsker(
            [personList](const QString &, bool) { return personList; });
        QAction *personImport
            = patientMenuAction(f.window->menuBar(), {"Patienten", "Personenliste importieren"});
        QVERIFY(personImport);
        QVERIFY(personImport->isEnabled());
        personImport->trigger();
        PatientFileActions::setFileAsker({});
        // The blanks at both ends belong to the message; the list is searched for the whole text.
        QVERIFY(messages.texts().contains(QStringLiteral(" Es wurde ein Patient hinzugefügt! ")));
        PSQLiteDatabase db(f.folder.file(connectionSettings.databaseFile));
        QVERIFY(db.open());
        db.exec(QStringLiteral("SELECT geb FROM patienten_1_vesk WHERE name = 'Zbinden';"));
        // A fresh connection reads what the import stored: the file's 01.02.1950, day first, has
        // become 19500201, year first.
        QCOMPARE(db.rows(), QList<QStringList>{{QStringLiteral("19500201")}});
        db.close();
    }
};

VESK_TEST(PatientsMainWindowTest)
#include "tst_patientsmainwindow.moc"
