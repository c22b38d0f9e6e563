// P5 buttons: re-emitted clicks, repeating buttons, dragging, the pop-up button's click area.
#include "button.h"
#include "buttonmove.h"
#include "popupwidget.h"
#include "testregistry.h"
#include "toolbuttonrep.h"

#include <QSignalSpy>
#include <QtTest>

// Drives the buttons with synthetic mouse and hover events and reads the result from signal spies,
// palettes and positions. clicked has several overloads across these classes, so each connection
// names its parameter types with qOverload. The repeat tests depend on real time and therefore
// accept a range of counts.
class TestButtons : public QObject
{
    Q_OBJECT

private slots:
    void buttonSendsItsObjects()
    {
        P5::Button plain(QStringLiteral("Senden"));
        QCOMPARE(plain.focusPolicy(), Qt::NoFocus);
        QCOMPARE(plain.cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(plain.palette().color(QPalette::Active, QPalette::ButtonText), QColor(80, 0, 0));
        QCOMPARE(plain.palette().color(QPalette::Inactive, QPalette::ButtonText), QColor(80, 0, 0));
        QSignalSpy three(&plain, qOverload<QObject *, QObject *, const QString &>(&P5::Button::clicked));
        QSignalSpy one(&plain, qOverload<QObject *>(&P5::Button::clicked));
        plain.click();
        QCOMPARE(three.count(), 1);
        // Before any object or text is set, the signal still comes, with null pointers and an
        // empty text.
        QCOMPARE(three.at(0).at(0).value<QObject *>(), nullptr);
        QCOMPARE(three.at(0).at(2).toString(), QString());

        QObject first, second;
        plain.setFirstObject(&first);
        plain.setSecondObject(&second);
        plain.setClickText(QStringLiteral("xml"));
        // Each overload writes its own mark, so the list shows the order in which one click sends
        // them: most parameters first, the single object last.
        QStringList order;
        connect(&plain, qOverload<QObject *, QObject *, const QString &>(&P5::Button::clicked), [&] { order << "oot"; });
        connect(&plain, qOverload<QObject *, QObject *>(&P5::Button::clicked), [&] { order << "oo"; });
        connect(&plain, qOverload<QObject *, const QString &>(&P5::Button::clicked), [&] { order << "ot"; });
        connect(&plain, qOverload<QObject *>(&P5::Button::clicked), [&](QObject *o) { order << (o == &first ? "o" : "?"); });
        QTest::mouseClick(&plain, Qt::LeftButton);
        QCOMPARE(order, (QStringList{"oot", "oo", "ot", "o"}));
        QCOMPARE(three.last().at(1).value<QObject *>(), &second);
        QCOMPARE(three.last().at(2).toString(), QStringLiteral("xml"));

        // The colour turns bright red while the mouse is over the button.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&plain, &enter);
        QCOMPARE(plain.palette().color(QPalette::Active, QPalette::ButtonText), QColor(255, 0, 0));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&plain, &leave);
        QCOMPARE(plain.palette().color(QPalette::Active, QPalette::ButtonText), QColor(80, 0, 0));
    }

    void repeatWhileHeld_data()
    {
        QTest::addColumn<bool>("tool");
        QTest::newRow("ButtonRep") << false;
        QTest::newRow("ToolButtonRep") << true;
    }

    void repeatWhileHeld()
    {
        QFETCH(bool, tool);
        QWidget parent;
        QWidget *button = tool ? static_cast<QWidget *>(new P5::ToolButtonRep(&parent))
                               : static_cast<QWidget *>(new P5::ButtonRep(&parent));
        button->resize(40, 20);
        parent.show();
        // The string form of the signal is needed because the two classes are held as a plain
        // QWidget pointer here.
        QSignalSpy held(button, SIGNAL(downHolded()));
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(held.count(), 1); // at the press
        QTest::qWait(700);
        const int whileHeld = held.count();
        // The count includes the signal from the press itself, so 2 to 4 repeats within 700 ms are
        // accepted; the range allows for timer delays.
        QVERIFY2(whileHeld >= 3 && whileHeld <= 5, qPrintable(QString::number(whileHeld)));
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
        // Long enough for a timer still running to add to the count.
        QTest::qWait(500);
        QCOMPARE(held.count(), whileHeld);

        // Right button: no signal, no repeating.
        QTest::mousePress(button, Qt::RightButton, {}, QPoint(5, 5));
        QTest::qWait(300);
        QTest::mouseRelease(button, Qt::RightButton, {}, QPoint(5, 5));
        QCOMPARE(held.count(), whileHeld);

        // Disabling while held stops the repeating.
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
        // Calling by name looks the slot up in the button's own class. QWidget::setEnabled is not
        // virtual, so a direct call through this pointer would miss a version declared in the
        // button class.
        QMetaObject::invokeMethod(button, "setEnabled", Q_ARG(bool, false));
        // Taken after disabling, so the signal from the press itself is already included.
        const int atDisable = held.count();
        QTest::qWait(500);
        QCOMPARE(held.count(), atDisable);
        QVERIFY(!static_cast<QAbstractButton *>(button)->isDown());
    }

    // The repeating ignores the right button, but the click signal inherited from ButtonMove is
    // still sent for it.
    void rightReleaseOfRepeatButtonStillClicks()
    {
        P5::ButtonRep button;
        button.resize(40, 20);
        button.show();
        QSignalSpy clicked(&button, qOverload<QPushButton *>(&P5::ButtonMove::clicked));
        QTest::mouseClick(&button, Qt::RightButton, {}, QPoint(5, 5));
        QCOMPARE(clicked.count(), 1);
    }

    void dragging()
    {
        QWidget parent;
        parent.resize(300, 40);
        auto *button = new P5::ButtonMove(QStringLiteral("Monat"), &parent);
        button->setGeometry(50, 10, 40, 20);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        auto drag = [&](int toParentX) {
            QTest::mousePress(button, Qt::RightButton, {}, QPoint(10, 5));
            // The event carries button coordinates, so the button's own x is subtracted to put the
            // pointer at toParentX in the parent: 150 - 50 = 100 for the first drag. A move has no
            // button of its own; the held right button is given in the second button argument.
            QMouseEvent move(QEvent::MouseMove, QPointF(toParentX - button->x(), 5), Qt::NoButton,
                             Qt::RightButton, Qt::NoModifier);
            QApplication::sendEvent(button, &move);
            QTest::mouseRelease(button, Qt::RightButton, {}, QPoint(10, 5));
        };
        drag(150);
        // Dragging has no effect until setMovable(true).
        QCOMPARE(button->pos(), QPoint(50, 10)); // not movable

        button->setMovable(true);
        button->setMoveLeftLimit(20);
        button->setMoveRightMargin(50);
        drag(150);
        // The button keeps the point where it was gripped under the pointer: 150 - 10 = 140. Its y
        // goes from 10 to 0.
        QCOMPARE(button->pos(), QPoint(140, 0));
        drag(20); // not strictly right of the left limit
        QCOMPARE(button->pos(), QPoint(140, 0));
        drag(250); // not strictly left of 300 - 50
        QCOMPARE(button->pos(), QPoint(140, 0));
        // The limits apply to the pointer, not to the button's edges. 249 is below 250 and is
        // accepted, giving 249 - 10 = 239, although the button's right side then lies at 279.
        drag(249);
        QCOMPARE(button->pos(), QPoint(239, 0));
    }

    void popupClickArea_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("reported");
        // Column 0 and row 0 do not count as inside, but the last column does: x = 59 is still
        // within the width of 60.
        QTest::newRow("inside") << QPoint(10, 10) << true;
        QTest::newRow("left-most column") << QPoint(0, 10) << false;
        QTest::newRow("top row") << QPoint(10, 0) << false;
        QTest::newRow("right-most column") << QPoint(59, 10) << true;
    }

    void popupClickArea()
    {
        QFETCH(QPoint, at);
        QFETCH(bool, reported);
        QWidget parent;
        auto *button = new P5::ButtonPopup(&parent, 4);
        button->setText(QStringLiteral("April"));
        button->setGeometry(30, 0, 60, 24);
        parent.show();
        QSignalSpy id(button, qOverload<int>(&P5::ButtonPopup::clicked));
        QSignalSpy text(button, qOverload<const QString &>(&P5::ButtonPopup::clicked));
        QSignalSpy point(button, qOverload<const QPoint &>(&P5::ButtonPopup::clicked));
        QSignalSpy any(button, qOverload<QPushButton *>(&P5::ButtonMove::clicked));
        QTest::mouseClick(button, Qt::LeftButton, {}, at);
        QCOMPARE(id.count(), reported ? 1 : 0);
        // The general click signal from ButtonMove is sent for every row; only the pop-up signals
        // depend on the position.
        QCOMPARE(any.count(), 1);
        if (reported) {
            QCOMPARE(id.at(0).at(0).toInt(), 4);
            QCOMPARE(text.at(0).at(0).toString(), QStringLiteral("April"));
            // The point is the button's lower left corner in the parent's coordinates: x 30, y 0 +
            // 24.
            QCOMPARE(point.at(0).at(0).toPoint(), QPoint(30, 24));
        }
    }

    void popupWidgetIsAPopup()
    {
        P5::PopupWidget popup;
        QCOMPARE(popup.windowType(), Qt::Popup);
    }
};

VESK_TEST(TestButtons)
#include "tst_buttons.moc"
