// Quitting the program: clean-up, the question, the veto of a child window; and the start of the
// medical-history program.
#include "fakeprocesstable.h"
#include "mainwindow.h"
#include "messagewindow.h"
#include "pinifile.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "pworkbox.h"
#include "pworkspace.h"
#include "unsavedwork.h"
#include "testregistry.h"
#include "textedit.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// A workspace window that refuses to close while `refuse` is set, as a form does when the user
// answers "Abbrechen" to its unsaved-changes question.
class QuitRefusingWindow : public QWidget
{
public:
    // Cleared by the test to let a later quit through.
    bool refuse = true;

protected:
    // Ignoring the event alone keeps just this window open; doNotQuit() tells the main window that
    // the running quit has to stop. It goes through the global mainWindowInstance, so a main
    // window must exist.
    void closeEvent(QCloseEvent *event) override
    {
        if (refuse) {
            mainWindowInstance->doNotQuit();
            event->ignore();
        } else {
            event->accept();
        }
    }
};

// A window with the close protocol: its work, whether its save goes through, and how often it
// was saved.
template <class Base>
class EditingWindow : public Base, public UnsavedWork
{
public:
    bool unsaved = true;
    // The result of every save; false plays a save that fails.
    bool saveWorks = false;
    int saves = 0;
    bool hasUnsavedWork() const override { return unsaved; }
    // A failing save leaves the work unsaved: with unsaved true and saveWorks false it stays true,
    // with saveWorks true it becomes false. The attempt is counted either way.
    bool saveUnsavedWork() override
    {
        ++saves;
        unsaved = unsaved && !saveWorks;
        return saveWorks;
    }
    void dropUnsavedWork() override { unsaved = false; }
    QWidget *unsavedWorkWindow() override { return this; }

protected:
    // The base class sees the event only once the work is settled, be it saved, dropped or absent.
    void closeEvent(QCloseEvent *event) override
    {
        if (settleOnClose(event))
            Base::closeEvent(event);
    }
};

// Has to be called before the question opens, because the modal box then blocks the caller. It
// looks every 20 ms for a modal window and, with 250 tries left at the start, gives up after about
// 5 seconds.
void answerQuestion(const QString &answer, QString *caption = nullptr, int triesLeft = 250)
{
    // Everything is captured by value, but caption is a pointer: its string has to live until the
    // timer has fired.
    QTimer::singleShot(20, [=] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            // The question may not be up yet, so a new timer is set with one try less.
            if (triesLeft > 0)
                answerQuestion(answer, caption, triesLeft - 1);
            return;
        }
        // Read before the click, which closes the box.
        if (caption)
            *caption = modal->windowTitle();
        for (QAbstractButton *b : modal->findChildren<QAbstractButton *>()) {
            // The text has to match exactly; the first such button is clicked.
            if (b->text() == answer) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        }
    });
}

// Runs the event loop around quitMain(): 0 when the program was told to quit, 42 when it goes on.
int runQuit(const std::function<void()> &quit)
{
    // Started only after quit() has returned, so the time a question stays open does not count. If
    // the program was told to quit, the loop ends with 0 before this timer can fire; otherwise it
    // fires at once and ends the loop with 42. Being local, it cannot fire into the next run.
    QTimer goesOn;
    goesOn.setSingleShot(true);
    QObject::connect(&goesOn, &QTimer::timeout, [] { QCoreApplication::exit(42); });
    // quit() has to run inside exec(), since a request to quit has no effect on a loop not yet
    // started.
    QTimer::singleShot(0, [&] {
        quit();
        goesOn.start(0);
    });
    return QCoreApplication::exec();
}

} // namespace

// Every test gets a fresh folder and main window from init(). Most of them queue the answer first
// and then run the quit, whose outcome shows in the exit code and in vesk.ini.
class TestQuit : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TempProgramFolder> m_folder;
    // Declared after the folder, so that it is also destroyed before it.
    std::unique_ptr<mainWindow> m_window;
    Platform::FakeProcessTable m_processes;

    // The tests take this section as the mark of a quit that went through: it is missing after a
    // stopped quit and present after a completed one.
    bool toolbarSettingsWritten() const
    {
        return m_folder->read("vesk.ini").contains("[Symbolleiste]");
    }

private slots:
    void init()
    {
        m_folder.reset(new TestSupport::TempProgramFolder);
        setProgramFolder(m_folder->path());
        QDir::setCurrent(m_folder->path());
        loginPassword = QStringLiteral("tramolix");
        connectionSettings = ConnectionSettings();
        connectionSettings.databaseFile.clear(); // no question about a database file
        // Set before the main window is built, so that ending helper programs touches the fake
        // table and no real process.
        Platform::ProcessTable::setInstance(&m_processes);
        // The fake table is a member and outlives the single test, so the names recorded earlier
        // have to go.
        m_processes.killed.clear();
        m_window.reset(new mainWindow);
    }

    // The window goes first, while the process table and the folder it works with are still in
    // place.
    void cleanup()
    {
        m_window.reset();
        Platform::ProcessTable::setInstance(nullptr);
        m_folder.reset();
    }

    void answerNoKeepsEverything()
    {
        Platform::ProcessInfo reader;
        reader.pid = 4711;
        reader.exeName = QStringLiteral("AcroRd32");
        Platform::ProcessInfo messages;
        messages.pid = 4712;
        messages.exeName = QStringLiteral("vesk_mes2");
        // One process of each of the two helper programs that a quit ends.
        m_processes.processes = {reader, messages};

        for (const char *name : {"temp_kontoauszug_000.txt", "brief.tmp", "medidata/temp/temp1.xml",
                                 "medidata/temp_S/x.TMP", "medidata/temp_R/temp", "medidata/temp_R/antwort.xml",
                                 "tempfolder/inside.txt", "notes.txt"})
            QVERIFY(m_folder->write(name, "x"));

        QString caption;
        answerQuestion(QStringLiteral("Nein"), &caption);
        // 42 means that the event loop went on after "Nein".
        QCOMPARE(runQuit([this] { m_window->quitMain(); }), 42);

        QCOMPARE(caption, QStringLiteral(" VESK beenden"));
        // Four names are asked for in this order, though only AcroRd32 and vesk_mes2 are running.
        // The helpers are ended even though the answer is "Nein".
        QCOMPARE(m_processes.killed,
                 QStringList({"AcroRd32", "Acrobat", "vesk_mes2", "vesk_mes"}));
        QVERIFY(m_processes.processes.isEmpty());
        // The program goes on: its temporary files are still its own.
        for (const char *kept : {"temp_kontoauszug_000.txt", "brief.tmp", "medidata/temp/temp1.xml",
                                 "medidata/temp_S/x.TMP", "medidata/temp_R/temp",
                                 "medidata/temp_R/antwort.xml", "tempfolder/inside.txt", "notes.txt"})
            QVERIFY2(QFile::exists(m_folder->file(kept)), kept);
        QVERIFY(m_window->isVisible());
        QVERIFY(!toolbarSettingsWritten());
        // No wait cursor may be left over when the program goes on.
        QVERIFY(!QApplication::overrideCursor());
    }

    void answerYesQuits()
    {
        // In the program folder only the program's own temporary files go; the user's files stay
        // whatever their names.
        for (const char *name : {"temp000_.doc", "temp_list.htm", "temp_kontoauszug_000.txt", "brief.tmp",
                                 "Template.docx", "medidata/temp/temp1.xml", "medidata/temp_S/x.TMP",
                                 "medidata/temp_R/temp", "medidata/temp_R/antwort.xml", "tempfolder/inside.txt",
                                 "notes.txt"})
            QVERIFY(m_folder->write(name, "x"));
        answerQuestion(QStringLiteral("Ja"));
        QCOMPARE(runQuit([this] { m_window->quitMain(); }), 0);
        QVERIFY(toolbarSettingsWritten());
        // The place counts as well as the name: x.TMP goes from medidata/temp_S while brief.tmp
        // stays in the program folder, and in medidata/temp_R only temp goes, not the answer file.
        for (const char *gone : {"temp000_.doc", "temp_list.htm", "medidata/temp/temp1.xml", "medidata/temp_S/x.TMP",
                                 "medidata/temp_R/temp"})
            QVERIFY2(!QFile::exists(m_folder->file(gone)), gone);
        for (const char *kept : {"temp_kontoauszug_000.txt", "brief.tmp", "Template.docx",
                                 "medidata/temp_R/antwort.xml", "tempfolder/inside.txt", "notes.txt"})
            QVERIFY2(QFile::exists(m_folder->file(kept)), kept);
    }

    void refusingChildStopsTheQuit()
    {
        // Added before the plain window, so the refusal comes from one child while another would
        // close willingly.
        auto *form = new QuitRefusingWindow;
        form->setObjectName(QStringLiteral("childForm"));
        m_window->workspace()->addSubWindow(form)->show();
        auto *other = new QWidget;
        other->setObjectName(QStringLiteral("childList"));
        m_window->workspace()->addSubWindow(other)->show();

        answerQuestion(QStringLiteral("Ja"));
        // The question is answered with "Ja", so it is the child's veto alone that keeps the
        // program running.
        QCOMPARE(runQuit([this] { m_window->quitMain(); }), 42);
        QVERIFY(!m_window->quitVetoed()); // cleared, so the next quit starts afresh
        QVERIFY(!toolbarSettingsWritten());
        QVERIFY(form->isVisible());

        // The next quit asks again; now the form lets go.
        form->refuse = false;
        answerQuestion(QStringLiteral("Ja"));
        // With the form no longer refusing, the same steps end with 0, which shows that nothing of
        // the first veto lingers.
        QCOMPARE(runQuit([this] { m_window->quitMain(); }), 0);
        QVERIFY(toolbarSettingsWritten());
    }

    // Unsaved work in a workspace box and in a top-level window: quitting asks each in the
    // order they were opened and stops at the first that stays; "Nein" lets the program go.
    void unsavedWorkIsAskedBeforeQuitting_data()
    {
        // The answers are used up in order, one for each window asked. A row with exit code 42
        // stops at the window that cancels or cannot save; asked says how many windows were
        // reached by then.
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("saveWorks");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("asked");
        QTest::newRow("Abbrechen in the first") << QList<int>{UnsavedWork::Cancel} << true << 42 << 1;
        QTest::newRow("Ja, the save fails") << QList<int>{UnsavedWork::Save} << false << 42 << 1;
        QTest::newRow("Ja, Abbrechen in the second")
            << QList<int>{UnsavedWork::Save, UnsavedWork::Cancel} << true << 42 << 2;
        QTest::newRow("Ja and Nein") << QList<int>{UnsavedWork::Save, UnsavedWork::Drop} << true << 0 << 2;
    }

    void unsavedWorkIsAskedBeforeQuitting()
    {
        QFETCH(QList<int>, answers);
        QFETCH(bool, saveWorks);
        QFETCH(int, exitCode);
        QFETCH(int, asked);
        // On the heap, because the workspace takes it over; the top-level window below stays a
        // local and is opened second.
        auto *box = new EditingWindow<PWorkBox>;
        box->setObjectName(QStringLiteral("childPayments"));
        box->setInWorkspace();
        box->saveWorks = saveWorks;
        m_window->workspace()->addSubWindow(box)->show();
        // Closing the workspace may delete the box, so the last check goes through a guarded
        // pointer.
        const QPointer<QWidget> alive(box);
        EditingWindow<QWidget> topLevel;
        topLevel.show();
        QList<QWidget *> questions;
        // Replaces the question about unsaved work and notes which window it was for. Should more
        // windows ask than there are answers, the rest get "Abbrechen".
        const UnsavedWork::Asker old = UnsavedWork::setAsker([&](QWidget *w, const QString &) {
            questions << w;
            return answers.isEmpty() ? int(UnsavedWork::Cancel) : answers.takeFirst();
        });
        // Answers the quit question itself, a real box that does not pass through the asker.
        answerQuestion(QStringLiteral("Ja"));
        QCOMPARE(runQuit([this] { m_window->quitMain(); }), exitCode);
        // The asker refers to locals of this test, so the old one comes back before they go.
        UnsavedWork::setAsker(old);
        QCOMPARE(questions.size(), asked);
        QCOMPARE(questions.value(0), static_cast<QWidget *>(box));
        if (exitCode == 42) {
            QVERIFY(box->isVisible());
            QVERIFY(topLevel.isVisible());
            // When both were asked, the box was saved once. When only the box was asked, a working
            // save means that the answer was "Abbrechen", so 0 saves; a failing one means that
            // "Ja" was tried, so 1.
            QCOMPARE(box->saves, asked == 2 ? 1 : int(!saveWorks));
            QVERIFY(!toolbarSettingsWritten());
        } else {
            // The box was saved and closed with the workspace.
            QCOMPARE(questions.value(1), static_cast<QWidget *>(&topLevel));
            QVERIFY(!alive || !alive->isVisible());
        }
    }

    // The export editor is a window of its own: quitting asks about its changed text, and
    // "Abbrechen" keeps the program and the text.
    void exportEditorIsAskedBeforeQuitting()
    {
        auto *editor = new TextEdit(nullptr, "exportEditor");
        // The editor deletes itself when closed, hence the guarded pointer below.
        editor->setAttribute(Qt::WA_DeleteOnClose);
        editor->fileNew();
        editor->show();
        // Real key strokes make the new document count as changed.
        QTest::keyClicks(editor->currentEditor(), QStringLiteral("Liste"));
        const QPointer<TextEdit> alive(editor);
        // One answer for each of the two quits: the first is stopped, the second drops the text.
        QList<int> answers{UnsavedWork::Cancel, UnsavedWork::Drop};
        int asked = 0;
        const UnsavedWork::Asker old = UnsavedWork::setAsker([&](QWidget *w, const QString &) {
            // Adds 1 only when the question is about the editor.
            asked += w == editor;
            return answers.takeFirst();
        });
        answerQuestion(QStringLiteral("Ja"));
        QCOMPARE(runQuit([this] { m_window->quitMain(); }), 42);
        QCOMPARE(asked, 1);
        QVERIFY(alive && alive->isVisible());
        QCOMPARE(editor->currentEditor()->toPlainText(), QStringLiteral("Liste"));
        answerQuestion(QStringLiteral("Ja"));
        QCOMPARE(runQuit([this] { m_window->quitMain(); }), 0);
        UnsavedWork::setAsker(old);
        QCOMPARE(asked, 2);
        // Deleting a null pointer does nothing, so this also holds when the editor is already
        // gone.
        delete alive.data();
    }

    void closeBoxAsksTheSameQuestion()
    {
        QString caption;
        answerQuestion(QStringLiteral("Nein"), &caption);
        // The window's own close has to end in the same question, and "Nein" has to keep the
        // window open.
        QCOMPARE(runQuit([this] { m_window->close(); }), 42);
        QCOMPARE(caption, QStringLiteral(" VESK beenden"));
        QVERIFY(m_window->isVisible());
    }

    void medicalHistoryProgramMissing()
    {
        MessageWindow::Recorder notices;
        // The fresh program folder holds no veskplus/vesk_kg, so the start fails with two notices:
        // first that the program was not found, then that it could not be started.
        m_window->kgVerlauf();
        QCOMPARE(notices.texts(), QStringList({" Der Programm konnte nicht gefunden werden. ",
                                               " Der Programm KG konnte nicht gestartet werden. "}));
        QCOMPARE(notices.shown.at(0).ms, 5000);
    }

    void medicalHistoryProgramGetsTheDatabase()
    {
        const QString log = m_folder->file("kg_arguments.txt");
        // A shell script plays the program: it writes the number of its arguments and then each
        // one on a line of its own.
        QVERIFY(m_folder->write("veskplus/vesk_kg",
                                "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + log.toUtf8() + "'\n"));
        // The written file has to be made executable before it can be started.
        QFile::setPermissions(m_folder->file("veskplus/vesk_kg"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The blank in the name is the point: passed on unquoted, it would arrive as two arguments
        // and the log would begin with 2. It is set only now, after init() has built the window
        // without a database file.
        connectionSettings.databaseFile = QStringLiteral("meine praxis.db");
        MessageWindow::Recorder notices;
        m_window->kgVerlauf();
        // The program runs as a process of its own, so its log is waited for.
        QTRY_VERIFY(QFile::exists(log));
        // The shell creates the log before printf fills it, so the content is waited for too. The
        // expected text is 1, then the folder's path joined directly to the file name.
        QTRY_COMPARE(m_folder->read("kg_arguments.txt"),
                     "1\n" + m_folder->path().toUtf8() + "meine praxis.db\n");
        QVERIFY(notices.shown.isEmpty());
    }
};

VESK_TEST(TestQuit)
#include "tst_quit.moc"
