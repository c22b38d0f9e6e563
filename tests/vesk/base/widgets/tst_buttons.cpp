// The button family: PButton signals, colours and drag, repeat, double click, sunken, plus/minus,
// up/down.
#include "pbutton.h"
#include "pbuttondblclick.h"
#include "pbuttonrep.h"
#include "pbuttonsunken.h"
#include "pplusminus.h"
#include "pupdown.h"
#include "testregistry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

// Stands in for a signal spy on the list signal. Each call becomes one entry in args, with the
// arguments in the order of the signal, so a test can check both the number of calls and their
// content.
class ListArgsReceiver : public QObject
{
    Q_OBJECT
public:
    QList<QVariantList> args;
public slots:
    void take(const QString &db, PDataList *list, const QString &query, const QString &fields,
              const QStringList &columns, int sortColumn)
    {
        // The list pointer is stored as void *, because QVariant cannot hold a pointer to the
        // incomplete PDataList without further registration. It is only compared by address later
        // and must not be dereferenced.
        args.append({db, QVariant::fromValue<void *>(list), query, fields, columns, sortColumn});
    }
};

// Each private slot is one test, run by QtTest in the order of declaration; a slot ending in _data
// fills the table for the test of the same name. The tests build their own widgets, so none
// depends on what another left behind.
class ButtonsTest : public QObject
{
    Q_OBJECT

private slots:
    // The list signal is expected only when database, list and query are all set. The last three
    // rows each leave out one of them, so a check dropped from the button shows up in exactly one
    // row.
    void pbuttonClickSignals_data()
    {
        QTest::addColumn<QString>("dbFile");
        QTest::addColumn<bool>("withList");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("listSignal");
        QTest::newRow("no arguments") << QString() << false << QString() << false;
        QTest::newRow("all set") << "praxis.db" << true << "SELECT * FROM t" << true;
        QTest::newRow("no list") << "praxis.db" << false << "SELECT * FROM t" << false;
        QTest::newRow("no query") << "praxis.db" << true << QString() << false;
        QTest::newRow("no database") << QString() << true << "SELECT * FROM t" << false;
    }

    void pbuttonClickSignals()
    {
        QFETCH(QString, dbFile);
        QFETCH(bool, withList);
        QFETCH(QString, query);
        QFETCH(bool, listSignal);

        QWidget window;
        PButton button(QStringLiteral("Suchen"), &window);
        window.show();
        // The list is only passed on, never used by the button.
        auto *list = withList ? reinterpret_cast<PDataList *>(&window) : nullptr;
        // Field file, columns and sort column are set in every row, even in "no arguments", so
        // they must not be enough to bring the list signal.
        button.setClickArguments(dbFile, list, query, QStringLiteral("felder.txt"),
                                 {QStringLiteral("Name"), QStringLiteral("Ort")}, 2);
        QSignalSpy plain(&button, &QAbstractButton::clicked);
        // The name clicked is overloaded in PButton, so qOverload has to pick the signature; the
        // plain QAbstractButton signal is watched separately above.
        QSignalSpy self(&button, qOverload<QPushButton *>(&PButton::clicked));
        QSignalSpy text(&button, qOverload<const QString &>(&PButton::clicked));
        // PDataList is incomplete here, so neither a spy nor a typed connection can take the
        // signal; a receiver with a slot of the same signature, connected by name, can.
        ListArgsReceiver receiver;
        // The string form compares normalised signatures, which is why const and & may be left out
        // here. A mistyped signature fails only at run time, hence the QVERIFY around connect.
        QVERIFY(connect(&button, SIGNAL(clicked(QString, PDataList *, QString, QString, QStringList, int)),
                        &receiver, SLOT(take(QString, PDataList *, QString, QString, QStringList, int))));
        const QList<QVariantList> &args = receiver.args;
        QTest::mouseClick(&button, Qt::LeftButton);
        // One mouse click has to bring the plain signal, the one with the button itself and the
        // one with its text in every row. The list signal comes on top of these and does not
        // replace them.
        QCOMPARE(plain.count(), 1);
        QCOMPARE(self.count(), 1);
        QCOMPARE(self.at(0).at(0).value<QPushButton *>(), &button);
        QCOMPARE(text.at(0).at(0).toString(), QStringLiteral("Suchen"));
        QCOMPARE(args.count(), listSignal ? 1 : 0);
        if (listSignal) {
            QCOMPARE(args.at(0).at(0).toString(), dbFile);
            QCOMPARE(args.at(0).at(1).value<void *>(), static_cast<void *>(list));
            QCOMPARE(args.at(0).at(2).toString(), query);
            QCOMPARE(args.at(0).at(3).toString(), QStringLiteral("felder.txt"));
            QCOMPARE(args.at(0).at(4).toStringList(), QStringList({"Name", "Ort"}));
            QCOMPARE(args.at(0).at(5).toInt(), 2);
        }
    }

    // The text colour shows the state: (255, 0, 0) with the focus or after the mouse has entered,
    // (80, 0, 0) otherwise. The test moves the focus from a to b and reads the palettes on the
    // way.
    void pbuttonColoursAndFocus()
    {
        QWidget window;
        PButton a(QStringLiteral("A"), &window);
        PButton b(QStringLiteral("B"), &window);
        b.move(0, 40);
        window.show();
        // Qt gives the keyboard focus to a widget only in an active window, so the focus checks
        // below would fail without this wait.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(a.focusPolicy(), Qt::StrongFocus);
        QCOMPARE(a.cursor().shape(), Qt::PointingHandCursor);
        a.setFocus();
        QTRY_VERIFY(a.hasFocus());
        QCOMPARE(a.palette().color(QPalette::Active, QPalette::ButtonText), QColor(255, 0, 0));
        QCOMPARE(b.palette().color(QPalette::Active, QPalette::ButtonText), QColor(80, 0, 0));
        QSignalSpy lost(&a, &PButton::lostFocus);
        b.setFocus();
        QTRY_COMPARE(lost.count(), 1);
        QCOMPARE(a.palette().color(QPalette::Active, QPalette::ButtonText), QColor(80, 0, 0));
        // The Enter event is sent by hand, so the result does not depend on where the real mouse
        // pointer is. By now a has lost the focus, so the red can come only from this event.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&a, &enter);
        QCOMPARE(a.palette().color(QPalette::Inactive, QPalette::ButtonText), QColor(255, 0, 0));

        // The constructor with sizes sets them only when given.
        PButton sized(&window, QStringLiteral("S"), QPixmap(), Qt::NoFocus, 0, 30, QString());
        QCOMPARE(sized.maximumHeight(), 30);
        // The width was passed as 0, which must leave Qt's very large default maximum in place;
        // 1000 is just a bound far below that default and far above 30.
        QVERIFY(sized.maximumWidth() > 1000);
        QCOMPARE(sized.focusPolicy(), Qt::NoFocus);
        QVERIFY(sized.toolTip().isEmpty());
    }

    // The parent is 400 px wide and the button starts at x 100. A drag keeps the distance between
    // pointer and left edge, and a move beyond a limit is ignored as a whole instead of being cut
    // to the limit.
    void pbuttonDragsSidewaysWithinLimits()
    {
        QWidget parent;
        parent.resize(400, 60);
        PButton b(QStringLiteral("Spalte"), &parent);
        b.setGeometry(100, 0, 60, 24);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        b.setMinX(20);
        b.setRightLimit(50);

        // Events are built and sent directly, so position and button state are exactly those given
        // here. The position is local to the button.
        auto press = [&](Qt::MouseButton button, QPoint at) {
            QMouseEvent e(QEvent::MouseButtonPress, at, b.mapToGlobal(at), button, button, Qt::NoModifier);
            QApplication::sendEvent(&b, &e);
        };
        // Takes the target in the parent's coordinates and converts it anew on each call. The
        // button moves during the drag, so the same parent point has a different local position
        // after every accepted step.
        auto moveTo = [&](int parentX) {
            const QPoint local = b.mapFromParent(QPoint(parentX, 10));
            // For a move, Qt reports no causing button and puts the held ones in the buttons
            // argument; the right button there is what makes this a drag.
            QMouseEvent e(QEvent::MouseMove, local, b.mapToGlobal(local), Qt::NoButton,
                          Qt::RightButton, Qt::NoModifier);
            QApplication::sendEvent(&b, &e);
        };

        // Not movable: a right-button drag does nothing.
        press(Qt::RightButton, QPoint(10, 10));
        moveTo(200);
        QCOMPARE(b.x(), 100);

        b.setMovable(true);
        press(Qt::RightButton, QPoint(10, 10)); // 10 px from the button's left edge
        QCOMPARE(b.cursor().shape(), Qt::CrossCursor);
        moveTo(200);
        // The pointer is at 200 and grabbed the button 10 px from its left edge, so the button
        // lands at 200 - 10 = 190.
        QCOMPARE(b.pos(), QPoint(190, 0));
        moveTo(15); // left of minX
        // 15 - 10 = 5 lies left of the minimum of 20. The button stays at 190 and does not jump to
        // 20.
        QCOMPARE(b.x(), 190);
        moveTo(360); // closer than rightLimit to the right edge
        // 360 - 10 = 350 is already refused, with the parent 400 wide and a right limit of 50.
        QCOMPARE(b.x(), 190);
        moveTo(349);
        // 349 - 10 = 339 is accepted although the button, 60 px wide, then ends at 399. The limit
        // is therefore not measured from the button's right edge.
        QCOMPARE(b.x(), 339);
        QMouseEvent release(QEvent::MouseButtonRelease, QPoint(10, 10), Qt::RightButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&b, &release);
        QCOMPARE(b.cursor().shape(), Qt::PointingHandCursor);
    }

    // Holding the button brings one downHolded at once and then one per timer tick, until release,
    // stopRepeat() or disabling. The three ways to end it are tried on the same button, one after
    // the other.
    void repeatWhileHeld()
    {
        PButtonRep b;
        b.show();
        QSignalSpy held(&b, &PButtonRep::downHolded);
        QElapsedTimer clock;
        QList<qint64> times;
        // The spy counts signals but keeps no times, so a second connection notes when each one
        // arrived.
        connect(&b, &PButtonRep::downHolded, this, [&] { times.append(clock.elapsed()); });
        clock.start();
        QTest::mousePress(&b, Qt::LeftButton);
        QCOMPARE(held.count(), 1); // at once
        // Every 200 ms, read from the running timer: the wall clock below bounds only the short
        // side.
        QList<int> intervals;
        // Only active child timers count, and exactly one is expected. A further running timer
        // inside the button would make this comparison fail, even if the repeat still worked.
        for (const QTimer *t : b.findChildren<QTimer *>())
            if (t->isActive())
                intervals << t->interval();
        QCOMPARE(intervals, QList<int>{200});
        // Four signals are the one from the press plus three repeats.
        QTRY_VERIFY_WITH_TIMEOUT(held.count() >= 4, 3000);
        QTest::mouseRelease(&b, Qt::LeftButton);
        // Every 200 ms: three repeats take at least 3 x 200 ms (a coarse timer may fire up to 5 %
        // early), and the shortest step stays near 200 ms.
        QVERIFY2(times.at(3) - times.at(0) >= 3 * 190 - 5, qPrintable(QString::number(times.at(3))));
        // Takes the shortest of the three steps, so a single tick delayed by a busy machine does
        // not fail the test; only when all three are longer than 350 ms does it fail.
        qint64 shortest = times.at(1) - times.at(0);
        for (int i = 2; i < 4; ++i)
            shortest = qMin(shortest, times.at(i) - times.at(i - 1));
        QVERIFY2(shortest <= 350, qPrintable(QString::number(shortest)));
        const int afterRelease = held.count();
        // 600 ms would be time for three more repeats if the release had not stopped the timer.
        QTest::qWait(600);
        QCOMPARE(held.count(), afterRelease);

        // stopRepeat and disabling end a running repetition too.
        QTest::mousePress(&b, Qt::LeftButton);
        b.stopRepeat();
        QVERIFY(!b.isDown());
        // Read after the press, because the press itself already brought one signal; from here on
        // the number must stand still for two intervals.
        int count = held.count();
        QTest::qWait(400);
        QCOMPARE(held.count(), count);
        QTest::mouseRelease(&b, Qt::LeftButton);

        QTest::mousePress(&b, Qt::LeftButton);
        // The mouse button is still held here, so it is the disabling alone that has to stop the
        // timer.
        b.setEnabled(false);
        count = held.count();
        QTest::qWait(400);
        QCOMPARE(held.count(), count);
    }

    // A click cannot be told from the start of a double click at first, so the single-click signal
    // is held back until the double-click interval has passed.
    void singleAndDoubleClick()
    {
        PButtonDblClick b(QStringLiteral("Liste"));
        b.show();
        QVERIFY(b.isCheckable());
        QVERIFY(!b.isChecked());
        QSignalSpy single(&b, &PButtonDblClick::click);
        QSignalSpy dbl(&b, &PButtonDblClick::dblClick);

        QTest::mouseClick(&b, Qt::LeftButton);
        QCOMPARE(single.count(), 0); // not before the double-click interval has passed
        // The wait is built from the interval set in the application, as this may differ between
        // desktops; the extra second is for a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(single.count(), 1, QApplication::doubleClickInterval() + 1000);
        QCOMPARE(dbl.count(), 0);

        // This click alone would lead to a single-click signal, as above; the double click right
        // after it has to cancel that.
        QTest::mouseClick(&b, Qt::LeftButton);
        QTest::mouseDClick(&b, Qt::LeftButton);
        // Waits longer than the interval, so that a wrongly pending single click would have
        // arrived before the counts are read.
        QTest::qWait(QApplication::doubleClickInterval() + 200);
        QCOMPARE(dbl.count(), 1);
        QCOMPARE(single.count(), 1); // the double click brought no single click
    }

    // setSunken() changes the checked state while toggled stays silent. The same value is set
    // twice to cover the call that changes nothing. Qt ignores checking on a button that is not
    // checkable, so isChecked() also shows that the button was made checkable.
    void sunkenWithoutSignal()
    {
        PButtonSunken b;
        QSignalSpy toggled(&b, &QToolButton::toggled);
        b.setSunken(true);
        QVERIFY(b.isChecked());
        b.setSunken(true);
        b.setSunken(false);
        QVERIFY(!b.isChecked());
        QCOMPARE(toggled.count(), 0);
    }

    // The widget holds two values and steps the selected one, the first after setValues(). The
    // signal carries the new value and a flag that is true for plus and false for minus.
    void plusMinusStepsSelectedValue()
    {
        PPlusMinus pm;
        pm.show();
        QVERIFY(pm.maximumWidth() <= 16 && pm.maximumHeight() <= 32);
        pm.setValues(3, 5);
        QSignalSpy clicked(&pm, &PPlusMinus::clicked);
        QTest::mouseClick(pm.plusButton(), Qt::LeftButton);
        pm.selectSecondRange();
        QTest::mouseClick(pm.minusButton(), Qt::LeftButton);
        pm.selectFirstRange();
        QTest::mouseClick(pm.minusButton(), Qt::LeftButton);
        QCOMPARE(clicked.count(), 3);
        // Starting from 3 and 5: plus on the first gives 4, minus on the second 5 - 1 = 4, and
        // minus back on the first 4 - 1 = 3. The last result shows that the first value was kept
        // while the second was selected.
        QCOMPARE(clicked.at(0), QList<QVariant>({4, true}));
        QCOMPARE(clicked.at(1), QList<QVariant>({4, false}));
        QCOMPARE(clicked.at(2), QList<QVariant>({3, false}));
        // Without a focus policy, a click on the button leaves the keyboard focus in the field
        // being edited.
        QCOMPARE(pm.plusButton()->focusPolicy(), Qt::NoFocus);
    }

    void upDownHalves()
    {
        PUpDown ud;
        ud.show();
        QCOMPARE(ud.size(), QSize(33, 32));
        QSignalSpy next(&ud, &PUpDown::nextLine);
        QSignalSpy prev(&ud, &PUpDown::prevLine);
        // The widget is 32 px high, so y 5 lies in the upper half and y 27 in the lower one.
        QTest::mouseClick(&ud, Qt::LeftButton, Qt::NoModifier, QPoint(16, 5));
        QTest::mouseClick(&ud, Qt::LeftButton, Qt::NoModifier, QPoint(16, 27));
        QCOMPARE(prev.count(), 1);
        QCOMPARE(next.count(), 1);
        ud.setUpEnabled(false);
        ud.setDownEnabled(false);
        // The same two clicks again with both halves switched off; the counts must stay at 1.
        QTest::mouseClick(&ud, Qt::LeftButton, Qt::NoModifier, QPoint(16, 5));
        QTest::mouseClick(&ud, Qt::LeftButton, Qt::NoModifier, QPoint(16, 27));
        QCOMPARE(prev.count(), 1);
        QCOMPARE(next.count(), 1);
    }
};

VESK_TEST(ButtonsTest)
#include "tst_buttons.moc"
