// The tagged message box of the card lookup program, driven through its events.
#include "p4message.h"

#include "testregistry.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <climits>
#include <functional>

// Each test builds its own P4::Message and checks it through its public state or through events
// sent to it. parseTags() takes title, icon, modality and display time from tags in the text, and
// setButtons() chooses the visible buttons. The only state the tests share is
// VESK_CARD_MESSAGE_MS, which has to be unset again after use because it changes display times.
class P4MessageTest : public QObject
{
    Q_OBJECT

private:
    // Runs action as soon as the modal box is up.
    static void whenShown(P4::Message *box, std::function<void()> action)
    {
        // exec() blocks its caller, so the action has to be arranged before it and runs in the
        // box's own event loop. The timer belongs to the box and cannot outlive it.
        auto *timer = new QTimer(box);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, box, [box, timer, action] {
            if (box->isVisible()) {
                // Stopped before the action, as the action may run events itself and must not be
                // started a second time.
                timer->stop();
                action();
            }
        });
        timer->start();
    }

    static QList<bool> visibleButtons(const P4::Message &box)
    {
        // isHidden() tells whether a button was hidden itself. isVisible() would be false for all
        // buttons while the box is not shown yet, and most callers look at such a box.
        return {!box.button(0)->isHidden(), !box.button(1)->isHidden(), !box.button(2)->isHidden()};
    }

private slots:
    void initTestCase()
    {
        // Closing a box would otherwise count as closing the last window and ask the application
        // to quit during later tests.
        qApp->setQuitOnLastWindowClosed(false);
        // The display times are tested in full length, so a cap left in the environment must not
        // apply.
        qunsetenv("VESK_CARD_MESSAGE_MS");
    }

    void newBox()
    {
        P4::Message box;
        QCOMPARE(box.objectName(), QStringLiteral("P4Message"));
        // The title is empty only until parseTags() runs, which sets "Meldung" when the text names
        // no title.
        QVERIFY(box.windowTitle().isEmpty());
        QCOMPARE(box.icon(), QMessageBox::NoIcon);
        QVERIFY(!box.isModal());
        QVERIFY(box.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(box.textFormat(), Qt::RichText);
        QCOMPARE(visibleButtons(box), (QList<bool>{true, false, false}));
        // Only the indexes 0 to 2 exist; others give a null button and an empty text instead of
        // reading out of range.
        QVERIFY(!box.button(3));
        QVERIFY(box.buttonText(-1).isEmpty());
    }

    void tags_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("icon");
        QTest::addColumn<bool>("modal");
        QTest::addColumn<int>("displayTime");

        QTest::newRow("no tags") << "Gespeichert." << "Meldung" << int(QMessageBox::NoIcon) << false << 0;
        QTest::newRow("display time") << "<5000>Gespeichert." << "Meldung" << int(QMessageBox::NoIcon) << false << 5000;
        // Tags are recognised whatever their case.
        QTest::newRow("information in capitals") << "<INFO>x" << "Meldung" << int(QMessageBox::Information) << false << 0;
        // The order in the text does not decide: <warn> gives its icon although <info> stands
        // after it.
        QTest::newRow("later icon wins") << "<warn>x<info>" << "Meldung" << int(QMessageBox::Warning) << false << 0;
        QTest::newRow("critical") << "<critical>x" << "Meldung" << int(QMessageBox::Critical) << false << 0;
        // A question replaces the critical icon and also makes the box modal without a <modal>
        // tag.
        QTest::newRow("question overrides all") << "<critic><question>Sicher?" << "Meldung"
                                                << int(QMessageBox::Question) << true << 0;
        // The title keeps its capitals and its blank, and the display time is found at the end of
        // the text as well.
        QTest::newRow("title as written") << "<Title:Achtung Daten>x <3000>" << "Achtung Daten"
                                          << int(QMessageBox::NoIcon) << false << 3000;
        QTest::newRow("modal") << "<modal>x" << "Meldung" << int(QMessageBox::NoIcon) << true << 0;
        // 99999999999 does not fit into an int, so the time is held at INT_MAX (2147483647)
        // instead of wrapping round.
        QTest::newRow("huge display time") << "<99999999999>x" << "Meldung" << int(QMessageBox::NoIcon) << false << INT_MAX;
    }

    void tags()
    {
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(int, icon);
        QFETCH(bool, modal);
        QFETCH(int, displayTime);
        P4::Message box;
        box.parseTags(text);
        QCOMPARE(box.windowTitle(), title);
        QCOMPARE(int(box.icon()), icon);
        QCOMPARE(box.isModal(), modal);
        QCOMPARE(box.displayTime(), displayTime);
        // The tags stay in the text; parseTags() reads them but does not cut them out.
        QCOMPARE(box.text(), text);
    }

    void questionButtons()
    {
        P4::Message box;
        box.parseTags(QStringLiteral("<question>Löschen?"));
        // The question tag alone sets up the two buttons, without a call of setButtons().
        QCOMPARE(visibleButtons(box), (QList<bool>{true, true, false}));
        QCOMPARE(box.buttonText(0), QStringLiteral("Ja"));
        QCOMPARE(box.buttonText(1), QStringLiteral("Nein"));
    }

    void buttonSets_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QList<bool>>("visible");
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<QStringList>("texts");
        // In these rows -1 as default button means that the default is not compared, and an empty
        // list that no label is.
        QTest::newRow("0: none") << 0 << QList<bool>{false, false, false} << -1 << QStringList{};
        QTest::newRow("1: OK") << 1 << QList<bool>{true, false, false} << 0 << QStringList{};
        // The null string skips the first label. The last visible button is the default, so Enter
        // cancels when there is a choice.
        QTest::newRow("2: OK, Abbrechen") << 2 << QList<bool>{true, true, false} << 1
                                          << QStringList{QString(), "Abbrechen"};
        QTest::newRow("3: three") << 3 << QList<bool>{true, true, true} << 2
                                  << QStringList{QString(), "Anderes", "Abbrechen"};
        // No button is visible here because the test hides them all just before; the unknown code
        // leaves that state as it is.
        QTest::newRow("4: changes nothing") << 4 << QList<bool>{false, false, false} << -1 << QStringList{};
        QTest::newRow("-1: every button visible, nothing else")
            << -1 << QList<bool>{true, true, true} << -1 << QStringList{};
    }

    void buttonSets()
    {
        QFETCH(int, code);
        QFETCH(QList<bool>, visible);
        QFETCH(int, defaultButton);
        QFETCH(QStringList, texts);
        P4::Message box;
        box.setButtons(3); // a set starts from every button visible
        // Every row thus starts with all buttons hidden, so a button that is visible afterwards
        // was shown by the code under test.
        box.setButtons(0);
        box.setButtons(code);
        QCOMPARE(visibleButtons(box), visible);
        if (defaultButton >= 0) {
            for (int i = 0; i < 3; ++i)
                QCOMPARE(box.button(i)->isDefault(), i == defaultButton);
        }
        for (int i = 0; i < texts.size(); ++i) {
            if (!texts.at(i).isNull())
                QCOMPARE(box.buttonText(i), texts.at(i));
        }
    }

    // -1 as button closes the box with Escape.
    void exec_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<QString>("relabel");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("resultText");
        // A click returns the button's index plus 1, so the first gives 1 and the second 2.
        QTest::newRow("OK") << 3 << 0 << QString() << 1 << "OK";
        QTest::newRow("Anderes") << 3 << 1 << QString() << 2 << "Anderes";
        // By its place the third button would give 3, but the label "Abbrechen" makes the result
        // 0.
        QTest::newRow("third labelled Abbrechen") << 3 << 2 << QString() << 0 << "Abbrechen";
        // The same rule holds for the first button once it is relabelled: the label decides, not
        // the place.
        QTest::newRow("first labelled Abbrechen") << 1 << 0 << "Abbrechen" << 0 << "Abbrechen";
        // Escape gives 0 like a cancel, but an empty text, so execButtonText() can tell the two
        // apart.
        QTest::newRow("closed without a button") << 2 << -1 << QString() << 0 << "";
    }

    void exec()
    {
        QFETCH(int, code);
        QFETCH(int, clicked);
        QFETCH(QString, relabel);
        QFETCH(int, result);
        QFETCH(QString, resultText);
        // Both ways of running the box are tested with the same row, each on a fresh box, as a
        // finished run could leave its result behind.
        for (bool asText : {false, true}) {
            P4::Message box;
            box.parseTags(QStringLiteral("Weiter?"));
            box.setButtons(code);
            // setButtonText() counts buttons from 1 while button() counts from 0, so button(0) is
            // relabelled with number 1.
            if (!relabel.isEmpty())
                box.setButtonText(clicked + 1, relabel);
            whenShown(&box, [&box, clicked] {
                if (clicked < 0)
                    QTest::keyClick(&box, Qt::Key_Escape);
                else
                    QTest::mouseClick(box.button(clicked), Qt::LeftButton);
            });
            if (asText)
                QCOMPARE(box.execButtonText(), resultText);
            else
                QCOMPARE(box.exec(), result);
        }
    }

    // A plain QMessageBox ignores Escape when it has no button to stand for it. This box has to
    // close all the same, since the lookup's waiting message shows no button and is given up in
    // this way.
    void escapeClosesBoxWithoutButtons()
    {
        P4::Message box;
        box.setButtons(0);
        box.parseTags(QStringLiteral("Bitte warten ..."));
        QSignalSpy finished(&box, &QDialog::finished);
        box.show();
        // The key is sent only once the window is on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QTest::keyClick(&box, Qt::Key_Escape);
        QVERIFY(!box.isVisible());
        // finished() must come exactly once, so that code connected to it does not run twice.
        QCOMPARE(finished.count(), 1);
    }

    void focusLoss_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("closes");
        QTest::newRow("info closes") << "<info>Gespeichert" << true;
        QTest::newRow("information closes") << "<Information>Gespeichert" << true;
        QTest::newRow("warn stays") << "<warn>Achtung" << false;
    }

    void focusLoss()
    {
        QFETCH(QString, text);
        QFETCH(bool, closes);
        P4::Message box;
        box.parseTags(text);
        QSignalSpy lost(&box, &P4::Message::lostFocus);
        box.show();
        // The event is built by hand, so the test does not depend on the window system moving the
        // focus.
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(&box, &out);
        // The signal is sent for every kind of box; only the closing depends on the tag.
        QCOMPARE(lost.count(), 1);
        QCOMPARE(box.isVisible(), !closes);
    }

    void showRaisedClosesAfterItsTime()
    {
        P4::Message box;
        box.parseTags(QStringLiteral("<50>kurz"));
        // A box that is not modal returns at once with -1, as no button has been chosen yet.
        QCOMPARE(box.showMessage(), -1);
        QVERIFY(box.isVisible());
        // The box asks for 50 ms; the 5 s are only room for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(!box.isVisible(), 5000);
    }

    void modalBoxGetsNoTimer()
    {
        P4::Message box;
        box.parseTags(QStringLiteral("<modal>bleibt"));
        // A time of 1 ms would have closed the box long before the 200 ms are over, so a visible
        // box proves that no timer was started.
        box.showRaised(1);
        QTest::qWait(200);
        QVERIFY(box.isVisible());
        box.close();
    }

    void testCapOfDisplayTimes()
    {
        qputenv("VESK_CARD_MESSAGE_MS", "40");
        // The variable is an upper limit: with 40 set, 30000 becomes 40 and 10 stays 10. It is
        // read at every call, so setting and removing it takes effect at once.
        QCOMPARE(P4::Message::effectiveTime(30000), 40);
        QCOMPARE(P4::Message::effectiveTime(10), 10);
        qunsetenv("VESK_CARD_MESSAGE_MS");
        QCOMPARE(P4::Message::effectiveTime(30000), 30000);
    }

    void buttonsAreCentred_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
        QTest::newRow("three") << 3;
    }

    void buttonsAreCentred()
    {
        QFETCH(int, code);
        P4::Message box;
        // The long text makes the box wider than its three buttons with their gaps; in a narrow
        // box the expected positions could lie outside it.
        box.parseTags(QStringLiteral("Eine etwas längere Frage, damit die Box breit genug wird?"));
        box.setButtons(code);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // The buttons are placed on a resize event. One is sent with the final size, so the
        // positions measured below belong to the width read after it.
        QResizeEvent resize(box.size(), box.size());
        QApplication::sendEvent(&box, &resize);

        const int w = box.width();
        const int b = box.button(0)->width();
        // Positions are mapped to the box, as a button's own x() counts from its direct parent.
        auto left = [&box](int i) { return box.button(i)->mapTo(&box, QPoint(0, 0)).x(); };
        if (code == 1) {
            // With w = 400 and b = 80 the single button starts at 200 - 40 = 160.
            QCOMPARE(left(0), w / 2 - b / 2);
        } else if (code == 2) {
            // With the same numbers the first button starts at 116 and ends at 196, and the second
            // starts at 208, so the gap of 12 lies around the middle at 200.
            QCOMPARE(left(0), w / 2 - b - 4);
            QCOMPARE(left(1), w / 2 + 8);
        } else {
            // Again with 400 and 80: x is 200 - 8 - 120 = 72, and the buttons start at 72, 160 and
            // 248. The last one ends at 328, which leaves 72 on the right as well.
            const int x = w / 2 - 8 - (3 * b) / 2;
            QCOMPARE(left(0), x);
            QCOMPARE(left(1), x + b + 8);
            QCOMPARE(left(2), x + 2 * b + 16);
        }
        // The last visible button has to stand in the same row as the first.
        QCOMPARE(box.button(code - 1)->y(), box.button(0)->y());
    }
};

VESK_TEST(P4MessageTest)
#include "tst_p4message.moc"
