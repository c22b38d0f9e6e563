// P5::ComboBox: navigation keys as signals, Up/Down handed on, the popup width.
#include "combobox.h"
#include "testregistry.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>
#include <vector>

using P5::ComboBox;

// Qt Test runs the private slots as separate tests, and calls a slot once per row of the table
// built by the slot of the same name ending in _data. The tests build their own boxes, drive them
// with synthetic input or direct calls, and compare the recorded signals or the resulting width,
// so no state passes from one test to the next.
class TestComboBox : public QObject
{
    Q_OBJECT

private slots:
    // The signalNames column must follow the order in which keysBecomeSignals() collects them:
    // sendKey first, then the order of its list of names. Return therefore lists pressedTabKey
    // before pressedReturnKey.
    void keysBecomeSignals_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("signalNames");
        const int none = Qt::NoModifier;
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << none << QStringList{"pressedTabKey"};
        // Qt delivers Shift+Tab as Key_Backtab with the Shift modifier, so a row with Key_Tab
        // would not test the real key press.
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << QStringList{"pressedShiftTabKey"};
        QTest::newRow("Return") << int(Qt::Key_Return) << none << QStringList{"pressedTabKey", "pressedReturnKey"};
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << QStringList{"pressedTabKey", "pressedReturnKey"};
        QTest::newRow("PageUp") << int(Qt::Key_PageUp) << none << QStringList{"pressedPageUp"};
        QTest::newRow("PageDown") << int(Qt::Key_PageDown) << none << QStringList{"pressedPageDown"};
        QTest::newRow("Escape") << int(Qt::Key_Escape) << none << QStringList{"pressedEscapeKey"};
        QTest::newRow("F4") << int(Qt::Key_F4) << none << QStringList{"pressedF4Key"};
        QTest::newRow("Ctrl+Up") << int(Qt::Key_Up) << ctrl << QStringList{"pressedCtrlUpKey"};
        QTest::newRow("Ctrl+Down") << int(Qt::Key_Down) << ctrl << QStringList{"pressedCtrlDownKey"};
        QTest::newRow("Ctrl+Right") << int(Qt::Key_Right) << ctrl << QStringList{"pressedTabKey"};
        QTest::newRow("Ctrl+Left") << int(Qt::Key_Left) << ctrl << QStringList{"pressedShiftTabKey"};
        QTest::newRow("Up") << int(Qt::Key_Up) << none << QStringList{"sendKey"};
        QTest::newRow("Down") << int(Qt::Key_Down) << none << QStringList{"sendKey"};
    }

    void keysBecomeSignals()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QStringList, signalNames);

        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *box = new ComboBox(&window);
        // A second widget that accepts focus gives the focus somewhere to go. Without it the focus
        // check at the end could not fail for Tab.
        auto *other = new QLineEdit(&window);
        layout->addWidget(box);
        layout->addWidget(other);
        box->addItems({QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei")});
        // The middle item leaves room on both sides, so a key that stepped the box up or down
        // would show as index 0 or 2.
        box->setCurrentIndex(1);
        window.show();
        // Keyboard focus needs an active window, so the test waits here before it gives the box
        // the focus.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box->setFocus();

        // The list also holds signals that no row expects, such as pressedF3Key. If a key sets one
        // of them off once, it lands in the result and the comparison fails.
        const QStringList all{"pressedEscapeKey", "pressedTabKey", "pressedReturnKey", "pressedShiftTabKey",
                              "pressedCtrlUpKey", "pressedCtrlDownKey", "pressedPageUp", "pressedPageDown",
                              "pressedF3Key", "pressedF4Key", "pressedF5Key", "pressedF6Key"};
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const QString &name : all) {
            // The leading "2" is what Qt's SIGNAL() macro puts in front of a signature. Adding it
            // by hand allows the signal to be chosen by name at run time, for example
            // "2pressedTabKey()".
            const QByteArray signature = QByteArray("2") + name.toLatin1() + "()";
            spies.push_back(std::make_unique<QSignalSpy>(box, signature.constData()));
        }
        // Return's two signals come in this order.
        QStringList order;
        // Separate spies count emissions but do not show which of two signals came first, so these
        // two also write to a common list.
        connect(box, &ComboBox::pressedTabKey, this, [&order] { order << "tab"; });
        connect(box, &ComboBox::pressedReturnKey, this, [&order] { order << "return"; });
        int sentKey = -1;
        // The key is copied out while the slot runs, because the event belongs to its delivery. A
        // value of -1 means that sendKey was not emitted.
        connect(box, &ComboBox::sendKey, this, [&sentKey](QKeyEvent *event) { sentKey = event->key(); });
        QTest::keyClick(box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QStringList emitted;
        if (sentKey >= 0) {
            QCOMPARE(sentKey, key);
            emitted << QStringLiteral("sendKey");
        }
        // A signal is listed with exactly one emission. An expected signal sent twice is left out,
        // and the comparison with the row fails.
        for (size_t i = 0; i < spies.size(); ++i)
            if (spies[i]->count() == 1)
                emitted << all.at(int(i));
        if (order.size() == 2)
            QCOMPARE(order, (QStringList{"tab", "return"}));
        QCOMPARE(emitted, signalNames);
        QCOMPARE(box->currentIndex(), 1);  // no key changes the item itself
        QVERIFY(box->hasFocus());          // nor moves the focus
    }

    void userChoiceEmitsTextAndBox()
    {
        ComboBox box;
        box.addItems({QStringLiteral("eins"), QStringLiteral("zwei")});
        // The text form of the signature picks the activated signal that carries both the text and
        // the box.
        QSignalSpy chosen(&box, SIGNAL(activated(QString, P5::ComboBox *)));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.showPopup();
        QAbstractItemView *list = box.view();
        // The click position comes from the laid-out list, so the popup has to be on screen before
        // visualRect() is asked.
        QTRY_VERIFY(list->isVisible());
        const QRect item = list->visualRect(list->model()->index(1, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
        QTRY_COMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("zwei"));
        QCOMPARE(chosen.at(0).at(1).value<P5::ComboBox *>(), &box);
    }

    void popupWidth()
    {
        ComboBox box;
        box.resize(200, 24);
        QCOMPARE(box.view()->minimumWidth(), 0);
        // Adding an empty list still works out the popup width, which moves the minimum from 0 to
        // the 200 pixels of the box.
        box.addItems({});
        QCOMPARE(box.view()->minimumWidth(), 200); // no items: the box's own width

        const QFontMetrics fm(box.view()->font());
        QString wide = QStringLiteral("W");
        // The text grows until it measures at least 1500 pixels, so the test does not depend on
        // the font. That is wider than the limit of 1200 that holds when setMaxPopupWidth() was
        // not called.
        while (fm.horizontalAdvance(wide) < 1500)
            wide += QLatin1Char('W');
        box.addItem(wide);
        QCOMPARE(box.view()->minimumWidth(), 1200);

        // With a limit of 300 the width stays between the box and the limit: a short text gives
        // 200, and one of at least 400 pixels gives 300.
        ComboBox limited;
        limited.resize(200, 24);
        limited.setMaxPopupWidth(300);
        limited.addItem(QStringLiteral("kurz"));
        QCOMPARE(limited.view()->minimumWidth(), 200);
        QString mid = QStringLiteral("W");
        while (fm.horizontalAdvance(mid) < 400)
            mid += QLatin1Char('W');
        limited.addItem(mid);
        QCOMPARE(limited.view()->minimumWidth(), 300);
        QCOMPARE(limited.items().size(), 2);
    }
};

// Declares the pointer type to Qt's metatype system, through which a QVariant holds the box that
// the spy recorded.
Q_DECLARE_METATYPE(P5::ComboBox *)
VESK_TEST(TestComboBox)
#include "tst_combobox.moc"
