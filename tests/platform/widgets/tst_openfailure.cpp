// Opening files and folders with the "Öffnen:" failure boxes, captured through the box sink.
#include "fakedesktop.h"
#include "openfailure.h"
#include "platformconfig.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// Runs the file and folder opening functions against a fake desktop and checks four results: the
// returned value, the failure box, the file on disk and the override cursor. init() puts in the
// fake desktop and a sink that stores each box in m_boxes, so the tests can read title, text,
// button and parent after the call. cleanup() takes both out again, since they are set for the
// whole process. The last test removes them itself and goes through a real opener process and a
// real modal message box.
class TestOpenFailure : public QObject
{
    Q_OBJECT

    Platform::FakeDesktop m_desktop;
    QList<Platform::OpenFailureBox> m_boxes;
    // Same index as m_boxes. The pointers belong to QApplication, so one may be read only while
    // its cursor is still on the override stack; null means no override cursor was set.
    QList<QCursor *> m_cursorAtBox; // the override cursor when each box came up

private slots:
    void init()
    {
        // All tests share one test object, so a new fake clears the recorded calls and a
        // defaultResult that an earlier test set to false.
        m_desktop = Platform::FakeDesktop();
        m_boxes.clear();
        m_cursorAtBox.clear();
        Platform::Desktop::setInstance(&m_desktop);
        Platform::setOpenFailureSink([this](const Platform::OpenFailureBox &box) {
            m_boxes.append(box);
            m_cursorAtBox.append(QApplication::overrideCursor());
        });
    }

    void cleanup()
    {
        Platform::setOpenFailureSink({});
        Platform::Desktop::setInstance(nullptr);
        // One restore pops one level. failure() leaves one cursor in its message rows and two in
        // its silent rows, hence the loop.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        // The environment belongs to the process and would otherwise reach later tests.
        qunsetenv("VESK_OPEN_COMMAND");
        qunsetenv("FAKE_OPENER_EXIT");
        qunsetenv("FAKE_OPENER_LOG");
        Platform::setConfigFolder(QString());
    }

    void acceptedShowsNothing()
    {
        // The empty verb arrives at the desktop as "open".
        QVERIFY(Platform::openFileWithVerb(QStringLiteral("/x/a.pdf"), QString(), true, true));
        QCOMPARE(m_desktop.calls, (QList<Platform::FakeDesktop::Call>{
                                      {QStringLiteral("document"), QStringLiteral("/x/a.pdf"), QStringLiteral("open")}}));
        QVERIFY(m_boxes.isEmpty());
    }

    void verbPassedOn()
    {
        QVERIFY(Platform::openFileWithVerb(QStringLiteral("/x/a.pdf"), QStringLiteral("print"), false, true));
        // value(0) gives an empty Call when nothing was recorded, so the comparison fails instead
        // of reading past the end.
        QCOMPARE(m_desktop.calls.value(0).verb, QStringLiteral("print"));
    }

    void failure_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::addColumn<bool>("message");
        QTest::newRow("message, keep") << false << true;
        QTest::newRow("message, remove") << true << true;
        QTest::newRow("silent, remove") << true << false;
        QTest::newRow("silent, keep") << false << false;
    }

    void failure()
    {
        QFETCH(bool, remove);
        QFETCH(bool, message);
        TestSupport::TempProgramFolder folder;
        // A real file is needed because removal is checked on disk.
        QVERIFY(folder.write(QStringLiteral("temp000_.xls"), "x"));
        const QString path = folder.file(QStringLiteral("temp000_.xls"));
        m_desktop.defaultResult = false;
        // Two different shapes show how many levels were popped: Wait on top afterwards means one,
        // Busy means none.
        QCursor wait(Qt::WaitCursor), busy(Qt::BusyCursor);
        QApplication::setOverrideCursor(wait);
        QApplication::setOverrideCursor(busy);

        QVERIFY(!Platform::openFileWithVerb(path, QString(), remove, message));

        QCOMPARE(QFile::exists(path), !remove);
        if (message) {
            QCOMPARE(m_boxes.size(), 1);
            QCOMPARE(m_boxes.at(0).title, QStringLiteral("Öffnen:"));
            QCOMPARE(m_boxes.at(0).text,
                     QStringLiteral("Die Datei:\n") + path + QStringLiteral("\nkonnte nicht geöffnet werden."));
            QCOMPARE(m_boxes.at(0).button, QStringLiteral("OK"));
            QVERIFY(!m_boxes.at(0).parent);
            // One level taken back before the box: the caller's outer cursor remains.
            QCOMPARE(m_cursorAtBox.at(0)->shape(), Qt::WaitCursor);
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        } else {
            QVERIFY(m_boxes.isEmpty());
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        }
    }

    void folderFailure()
    {
        QVERIFY(Platform::openFolderWithMessage(QStringLiteral("/x/created/")));
        // Checked before the desktop starts refusing, so the single box counted below must come
        // from the second folder.
        QVERIFY(m_boxes.isEmpty());
        m_desktop.defaultResult = false;
        QVERIFY(!Platform::openFolderWithMessage(QStringLiteral("/x/archive/")));
        QCOMPARE(m_desktop.calls.value(1).operation, QStringLiteral("folder"));
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes.at(0).title, QStringLiteral("Öffnen:"));
        QCOMPARE(m_boxes.at(0).text, QStringLiteral("Der Ordner:\n/x/archive/\nkonnte nicht geöffnet werden."));
        QCOMPARE(m_boxes.at(0).button, QStringLiteral("OK"));
    }

    void reportOpenFailureParentsActiveWindow()
    {
        QMainWindow window;
        window.show();
        // Activation may arrive later through the event loop, so the test waits for it before
        // expecting this window as the box's parent.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        Platform::reportOpenFailure(QStringLiteral("/x/Benutzerhandbuch_VO_Dezade.pdf"));
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes.at(0).parent, &window);
        QCOMPARE(m_boxes.at(0).text, QStringLiteral("Die Datei:\n/x/Benutzerhandbuch_VO_Dezade.pdf\n"
                                                    "konnte nicht geöffnet werden."));
        // Reporting a failure makes no attempt to open the file.
        QVERIFY(m_desktop.calls.isEmpty());
    }

    // Through the real desktop and an opener that fails (exit 4), up to the modal box itself.
    void realBoxWithFailingOpener()
    {
        Platform::Desktop::setInstance(nullptr);
        Platform::setOpenFailureSink({});
        QTemporaryDir dir;
        Platform::setConfigFolder(dir.path());
        qputenv("VESK_OPEN_COMMAND", QByteArray(FAKE_OPENER));
        qputenv("FAKE_OPENER_EXIT", "4");
        qputenv("FAKE_OPENER_LOG", dir.filePath(QStringLiteral("log")).toLocal8Bit());

        QString seenTitle, seenText, seenButton;
        QTimer closer;
        closer.setInterval(20);
        // The modal box blocks the opening call in its own event loop, so this timer must already
        // run before that call. It looks every 20 ms until a box is up, then reads and clicks it.
        connect(&closer, &QTimer::timeout, this, [&]() {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            closer.stop();
            seenTitle = box->windowTitle();
            seenText = box->text();
            if (QAbstractButton *button = box->buttons().value(0)) {
                seenButton = button->text();
                QTest::mouseClick(button, Qt::LeftButton);
            }
        });
        closer.start();
        // Returns once the click has closed the box. Had no box come up, the three strings would
        // still be empty and the comparisons would fail.
        QVERIFY(!Platform::openFileWithVerb(QStringLiteral("/x/a b.pdf"), QString(), false, true));
        QCOMPARE(seenTitle, QStringLiteral("Öffnen:"));
        QCOMPARE(seenText, QStringLiteral("Die Datei:\n/x/a b.pdf\nkonnte nicht geöffnet werden."));
        QCOMPARE(seenButton, QStringLiteral("OK"));
    }
};

VESK_TEST(TestOpenFailure)
#include "tst_openfailure.moc"
