// The patient area reached through the main window's menus and start buttons.
#include "mainwindowfixture.h"
#include "menubuilder.h"
#include "messagewindow.h"
#include "patientscontroller.h"
#include "pdatainput.h"
#include "pdatalist.h"
#include "pinputlines.h"
#include "psqlitedatabase.h"
#include "pworkspace.h"
#include "testregistry.h"

#include <QMenuBar>
#include <QtTest>

namespace {

// Drives the main window's patient menus against a database holding one patient, checking the
// list, the treatment list reached by a start button and the quick input form in that order.
// menuAction() walks the titles in path one menu level at a time, ignoring ampersands and outer
// spaces. It returns null as soon as a title has no match, or when path is empty; if two entries
// share a title, the later one wins.
QAction *menuAction(QWidget *menuOwner, const QStringList &path)
{
    QList<QAction *> actions = menuOwner->actions();
    QAction *found = nullptr;
    for (const QString &text : path) {
        found = nullptr;
        for (QAction *a : actions) {
            if (a->text().remove(QLatin1Char('&')).trimmed() == text)
                found = a;
        }
        if (!found)
            return nullptr;
        if (found->menu())
            actions = found->menu()->actions();
    }
    return found;
}

} // namespace

class PatientsMainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void menusReachThePatientArea()
    {
        MainWindowFixture f;
        MessageWindow::Recorder messages;
        const QDir shipped(TestSupport::sourceDir() + QStringLiteral("/data/programfolder/config_1"));
        QDir(f.folder.path()).mkpath(QStringLiteral("config_1"));
        // QFile::copy() does not overwrite, so a file of the same name already in config_1 would
        // fail the test here.
        for (const QString &name : shipped.entryList(QDir::Files))
            QVERIFY(QFile::copy(shipped.filePath(name), f.folder.file(QStringLiteral("config_1/") + name)));
        {
            // The block closes this connection before the menus are used, so the row is in the
            // file when the list is filled.
            PSQLiteDatabase db(f.folder.file(connectionSettings.databaseFile));
            QVERIFY(db.open());
            db.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname) VALUES (1,1,'Huber','Lea');"));
            db.close();
        }

        QAction *all = menuAction(f.window->menuBar(), {"Patienten", "Auflisten zur Verwaltung", "Alle"});
        QVERIFY(all);
        QVERIFY(all->isEnabled());
        all->trigger();
        PDataList *list = f.window->patients()->patientList();
        QVERIFY(list);
        QCOMPARE(list->numRows(), 1);
        QCOMPARE(list->cellText(0, 2), QStringLiteral("Huber"));

        // The start button of the patients in treatment.
        f.window->startFuncWorkspaceButtons(8);
        // patientList() is asked again instead of reusing list, so the title checked belongs to
        // the list that is current after the button.
        QCOMPARE(f.window->patients()->patientList()->parentWidget()->windowTitle(),
                 QStringLiteral("Verwaltung: Liste der Patienten in Behandlung"));

        QAction *quick = menuAction(f.window->menuBar(), {"Patienten", "Neu erfassen", "Wichtigste Daten"});
        QVERIFY(quick);
        QVERIFY(quick->isEnabled());
        quick->trigger();
        auto *form = f.window->findChild<PDataInput *>(QStringLiteral("PDataInput_childsNEWkunde"));
        QVERIFY(form);
        // The inserted patient holds nr 1, so the new form has to start with 2.
        QCOMPARE(form->form()->text(0), QStringLiteral("2"));

        // The case menu's services entry goes to the service window's slot, a no-op until it exists.
        emit f.window->patients()->servicesRequested();
        QVERIFY(menuAction(f.window->menuBar(), {"Patienten", "Neu erfassen mit Versichertenkarte"})->isEnabled());
    }
};

VESK_TEST(PatientsMainWindowTest)
#include "tst_patientsmainwindow.moc"
