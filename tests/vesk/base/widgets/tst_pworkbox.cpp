// PWorkBox close rules and PWorkspace start screen.
#include "programfolder.h"
#include "pworkbox.h"
#include "pworkspace.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

// Checks how a PWorkBox answers close requests, alone and inside a QMdiArea frame, and how a
// PWorkspace sets up its start buttons and reports clicks and activated windows. The box tests set
// the flags for signalling and refusing a close, then close by key, by close() or through the
// frame, and count the closed() signals. The workspace tests that depend on the start button
// switch choose the program folder before they build the PWorkspace.
class WorkBoxTest : public QObject
{
    Q_OBJECT

    // Shows area and puts a new box into a frame of it: in the workspace, signalling closed(), the
    // box and its frame deleted on close. The frame is not shown yet.
    static QMdiSubWindow *addWorkspaceBox(QMdiArea &area)
    {
        area.resize(600, 400);
        area.show();
        auto *box = new PWorkBox(nullptr, "imArbeitsbereich");
        box->setAttribute(Qt::WA_DeleteOnClose);
        QMdiSubWindow *sub = area.addSubWindow(box);
        // With this flag the frame is deleted after an accepted close, which is what takes it out
        // of subWindowList() in the tests below.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        box->setInWorkspace();
        box->setEmitClosed(true);
        return sub;
    }

private slots:
    void numberedAndNamed()
    {
        // The counter is shared by all boxes of the process, so the test compares with the count
        // found here: if it is 7, the two boxes get 8 and 9.
        const int before = PWorkBox::createdCount();
        PWorkBox a(nullptr, "rechnungen");
        PWorkBox b(nullptr);
        QCOMPARE(a.number(), before + 1);
        QCOMPARE(b.number(), before + 2);
        QCOMPARE(a.objectName(), QStringLiteral("rechnungen"));
        QVERIFY(a.inherits("PWorkBox"));
    }

    void escapeCloses()
    {
        PWorkBox box(nullptr, "box");
        box.resize(200, 100);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QTest::keyClick(&box, Qt::Key_Escape);
        QVERIFY(!box.isVisible());
    }

    // Covers all four combinations of the two flags. The expected signal count follows emitClosed
    // alone and staysOpen follows forbid alone: a refused close is still announced.
    void closeRules_data()
    {
        QTest::addColumn<bool>("emitClosed");
        QTest::addColumn<bool>("forbid");
        QTest::addColumn<int>("emitted");
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("plain") << false << false << 0 << false;
        QTest::newRow("announced") << true << false << 1 << false;
        QTest::newRow("forbidden") << false << true << 0 << true;
        QTest::newRow("announced and forbidden") << true << true << 1 << true;
    }

    void closeRules()
    {
        QFETCH(bool, emitClosed);
        QFETCH(bool, forbid);
        QFETCH(int, emitted);
        QFETCH(bool, staysOpen);

        PWorkBox box(nullptr, "box");
        box.setEmitClosed(emitClosed);
        if (forbid)
            box.forbidClose();
        // closed() exists with and without a widget argument, so qOverload has to pick one for
        // each spy.
        QSignalSpy closed(&box, qOverload<>(&PWorkBox::closed));
        QSignalSpy closedWidget(&box, qOverload<QWidget *>(&PWorkBox::closed));
        box.show();
        box.close();
        QCOMPARE(closed.count(), emitted);
        QCOMPARE(closedWidget.count(), emitted);
        // Only rows that emit have a first entry in the spy; reading it in the others would go
        // past the end of the list.
        if (emitted)
            QCOMPARE(closedWidget.at(0).at(0).value<QWidget *>(), &box);
        QCOMPARE(box.isVisible(), staysOpen);

        // Matters for the two forbidden rows, where the box is still open and allowClose() must
        // lift the ban. In the others the box is already hidden.
        box.allowClose();
        box.close();
        QVERIFY(!box.isVisible());
    }

    void workspaceChildClosesItsFrame()
    {
        QMdiArea area;
        QMdiSubWindow *sub = addWorkspaceBox(area);
        auto *box = static_cast<PWorkBox *>(sub->widget());
        box->forbidClose();
        sub->show();
        QSignalSpy closed(box, qOverload<>(&PWorkBox::closed));

        // Refused through the frame's close button as well as by the box itself.
        sub->close();
        box->close();
        // One signal for each of the two refused requests. A request that passes through both the
        // frame and the box must not be counted twice.
        QCOMPARE(closed.count(), 2);
        QCOMPARE(area.subWindowList().size(), 1);

        // QPointer becomes null when the frame is deleted, whereas the plain pointer sub would
        // dangle.
        QPointer<QMdiSubWindow> frame(sub);
        box->allowClose();
        // The key goes to the box, not to the frame, so the box has to take its frame along when
        // it closes.
        QTest::keyClick(box, Qt::Key_Escape);
        QCOMPARE(closed.count(), 3); // once per close request
        // Deletion by WA_DeleteOnClose is put off to the event loop, so the check has to be
        // retried while events are handled.
        QTRY_VERIFY(frame.isNull()); // no empty frame stays behind
        QCOMPARE(area.subWindowList().size(), 0);
    }

    void workspaceChildClosesByItsFrameButton()
    {
        // The frame's own close (its title-bar button) must close a workspace box that allows it.
        QMdiArea area;
        QMdiSubWindow *sub = addWorkspaceBox(area);
        auto *box = static_cast<PWorkBox *>(sub->widget());
        sub->show();
        QSignalSpy closed(box, qOverload<>(&PWorkBox::closed));
        QPointer<QMdiSubWindow> frame(sub);
        // close() returns true only when the close event was accepted, so this also shows that the
        // box did not refuse.
        QVERIFY(sub->close());
        QCOMPARE(closed.count(), 1);
        QTRY_VERIFY(frame.isNull());
        QCOMPARE(area.subWindowList().size(), 0);
    }

    void childrenStackInOneColumn()
    {
        PWorkBox box(nullptr, "box");
        box.setMargin(4);
        box.setSpacing(3);
        // The two labels only get the box as parent; the test adds them to no layout, so the box
        // itself must pick them up.
        auto *top = new QLabel(QStringLiteral("oben"), &box);
        auto *bottom = new QLabel(QStringLiteral("unten"), &box);
        // A widget the derived window places itself is left where it put it.
        auto *row = new QHBoxLayout;
        box.boxLayout()->addLayout(row);
        auto *inRow = new QLabel(QStringLiteral("Zeile"), &box);
        row->addWidget(inRow);
        box.show();
        // The row was added by hand and holds index 0, so the labels follow at 1 and 2. The box
        // takes them in later, hence the retry.
        QTRY_COMPARE(box.boxLayout()->indexOf(bottom), 2);
        QCOMPARE(box.boxLayout()->indexOf(top), 1);
        // -1 means that the column did not take the label a second time, although it is a child of
        // the box like the other two.
        QCOMPARE(box.boxLayout()->indexOf(inRow), -1);
        QCOMPARE(row->indexOf(inRow), 0);
        QTRY_VERIFY(top->y() < bottom->y()); // the layout places them on its next turn
    }

    void modalDialog()
    {
        PWorkBox box(nullptr, "dialog");
        box.setModalDialog();
        QVERIFY(box.isModal());
        QCOMPARE(box.windowType(), Qt::Dialog);
    }
};

// The program folder is a setting of the whole process. The value found before the first test is
// kept in m_savedFolder and put back after the last one, since the tests point it at temporary
// folders that vanish when they return.
class WorkspaceTest : public QObject
{
    Q_OBJECT

    QString m_savedFolder;

private slots:
    void initTestCase() { m_savedFolder = programFolder(); }
    void cleanupTestCase() { setProgramFolder(m_savedFolder); }

    void recognisedByNameAndClass()
    {
        TestSupport::TempProgramFolder folder;
        setProgramFolder(folder.path());
        PWorkspace ws;
        QCOMPARE(ws.objectName(), QStringLiteral("PWorkspace"));
        QVERIFY(QString::fromLatin1(ws.metaObject()->className()).toLower().contains(QLatin1String("pworkspace")));
        QVERIFY(ws.hasMouseTracking());
        QVERIFY(!ws.hasStartButtons()); // the switch is OFF by default
        QVERIFY(ws.startButtonRect(0).isNull());
    }

    void startButtonsWhenSwitchedOn()
    {
        TestSupport::TempProgramFolder folder;
        // The settings file is written and the folder set before the PWorkspace is built, so the
        // switch is in place whenever the workspace reads it.
        QVERIFY(folder.write(QStringLiteral("vesk.ini"), "[VESK_TYPE]\nBUTTONSWORKSPACE=ON\n"));
        setProgramFolder(folder.path());
        PWorkspace ws;
        ws.resize(800, 700);
        ws.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ws));
        QVERIFY(ws.hasStartButtons());
        QCOMPARE(PWorkspace::startButtonText(3),
                 QStringList({QStringLiteral("Zahlungseingänge"), QStringLiteral("erfassen")}));

        QSignalSpy clicked(&ws, &PWorkspace::clicked);
        // The clicks go to the viewport, because a QMdiArea is a scroll area and receives its
        // mouse events there.
        for (int n : {0, 4, 9}) {
            QTest::mouseClick(ws.viewport(), Qt::LeftButton, Qt::NoModifier,
                              ws.startButtonRect(n).center());
        }
        // Press on one button, release on another: no click.
        QTest::mousePress(ws.viewport(), Qt::LeftButton, Qt::NoModifier, ws.startButtonRect(1).center());
        QTest::mouseRelease(ws.viewport(), Qt::LeftButton, Qt::NoModifier, ws.startButtonRect(2).center());
        // Still 3, from the clicks on 0, 4 and 9: the press and release on different buttons added
        // nothing.
        QCOMPARE(clicked.count(), 3);
        QCOMPARE(clicked.at(0).at(0).toInt(), 0);
        QCOMPARE(clicked.at(1).at(0).toInt(), 4);
        QCOMPARE(clicked.at(2).at(0).toInt(), 9);
        // Groups are set apart: the gap between 2 and 3 is wider than between 1 and 2.
        QVERIFY(ws.startButtonRect(3).top() - ws.startButtonRect(2).bottom()
                > ws.startButtonRect(2).top() - ws.startButtonRect(1).bottom());

        ws.hideText();
        QVERIFY(!ws.isTextShown());
    }

    void windowActivatedNamesTheWindow()
    {
        PWorkspace ws;
        ws.resize(600, 400);
        ws.show();
        QVERIFY(QTest::qWaitForWindowActive(&ws));
        QSignalSpy activated(&ws, &PWorkspace::windowActivated);
        auto *a = new QLabel(QStringLiteral("A"));
        auto *b = new QLabel(QStringLiteral("B"));
        ws.addSubWindow(a)->show();
        ws.addSubWindow(b)->show();
        // The frame of b was shown last, so choosing the first frame, that of a, forces a real
        // change of the active window.
        ws.setActiveSubWindow(ws.subWindowList().first());
        // Showing the two windows may already have sent signals, so only a minimum is asked for
        // and the last signal is the one examined.
        QVERIFY(activated.count() >= 1);
        // The signal carries the inner widget, not the QMdiSubWindow around it.
        QCOMPARE(activated.last().at(0).value<QWidget *>(), a);
    }
};

VESK_TEST(WorkBoxTest)
VESK_TEST(WorkspaceTest)
#include "tst_pworkbox.moc"
