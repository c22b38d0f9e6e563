// P5::Message: tags, buttons, answers, timers and the focus-out rule, driven through events.
#include "message.h"
#include "testregistry.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextDocument>
#include <QtTest>

namespace {

// Finds Qt's internal message label by its object name and passes its content through a
// QTextDocument, so markup is interpreted as on screen and unknown tags vanish from the plain
// text. Without such a label the result is empty, so a comparison fails instead of the helper
// crashing. Trimming drops a trailing line break.
QString shownText(P5::Message &box)
{
    auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    QTextDocument doc;
    doc.setHtml(label ? label->text() : QString());
    return doc.toPlainText().trimmed();
}

// Walks the three positions in order and keeps the texts of those not hidden. Visibility is asked
// relative to the box, so the answer is also right before the box itself is shown. It relies on
// positions 0 to 2 holding a button object even when that button is hidden.
QStringList visibleButtonTexts(P5::Message &box)
{
    QStringList texts;
    for (int i = 0; i < 3; ++i)
        if (box.buttonAt(i)->isVisibleTo(&box))
            texts << box.buttonAt(i)->text();
    return texts;
}

} // namespace

// Drives P5::Message with real clicks, keys and sent events and checks results, signals and
// visibility. Each test builds its own boxes; the show hook is static and is the one state they
// share, so cleanup() has to clear it.
class TestMessage : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this after each test function and each data row. The hook set in answers()
    // refers to local variables of that function, so leaving it installed would let a later box
    // reach into a stack frame that is gone.
    void cleanup()
    {
        P5::Message::setShowHook({});
    }

    void tags_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("time");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("modal");

        QTest::newRow("info, time, title")
            << "<info><3000><title:Speichern>Die Daten wurden erfolgreich gespeichert!<br>"
            << int(QMessageBox::Information) << 3000 << "Speichern" << false;
        // Without a title tag the title becomes "Meldung", even though tags() has set another one
        // before parsing.
        QTest::newRow("no title tag") << "Hallo" << int(QMessageBox::NoIcon) << 0 << "Meldung" << false;
        QTest::newRow("warning long form") << "<warning>Achtung" << int(QMessageBox::Warning) << 0 << "Meldung" << false;
        // Rank decides the icon, not position: the info tag comes first here, yet the result is
        // Critical. The next rows continue the order, with warning above info and question above
        // critical.
        QTest::newRow("critic beats info") << "<info>x<critic>" << int(QMessageBox::Critical) << 0 << "Meldung" << false;
        QTest::newRow("warn beats info") << "<information><warn>x" << int(QMessageBox::Warning) << 0 << "Meldung" << false;
        // A question is modal without carrying a modal tag.
        QTest::newRow("question beats critical") << "<critical><question>Weiter?" << int(QMessageBox::Question) << 0 << "Meldung" << true;
        QTest::newRow("capitals") << "<INFO><MODAL><Title:Gross>x" << int(QMessageBox::Information) << 0 << "Gross" << true;
        // Of several number tags the first one counts: 12 and 3000 give 12.
        QTest::newRow("first number tag") << "<12>a<3000>" << int(QMessageBox::NoIcon) << 12 << "Meldung" << false;
        // A sign or a letter keeps a tag from being read as a time, so the value stays 0.
        QTest::newRow("number tag needs digits") << "<-5><4a>x" << int(QMessageBox::NoIcon) << 0 << "Meldung" << false;
    }

    void tags()
    {
        QFETCH(QString, text);
        QFETCH(int, icon);
        QFETCH(int, time);
        QFETCH(QString, title);
        QFETCH(bool, modal);
        P5::Message box;
        // This title must not survive parsing; no row expects it, so a parser that leaves the
        // title alone fails in all of them.
        box.setWindowTitle(QStringLiteral("vorher"));
        box.parseTags(text);
        QCOMPARE(int(box.icon()), icon);
        QCOMPARE(box.autoCloseTime(), time);
        QCOMPARE(box.windowTitle(), title);
        QCOMPARE(box.isModal(), modal);
        QCOMPARE(box.text(), text); // the tags stay in the text
    }

    void tagsAreNotDisplayed()
    {
        P5::Message box;
        box.parseTags(QStringLiteral("<info><3000><title:Speichern>Die Daten wurden erfolgreich gespeichert!<br>"));
        QCOMPARE(shownText(box), QStringLiteral("Die Daten wurden erfolgreich gespeichert!"));
    }

    // setButtonTexts() picks a standard set by count, and the last button of a set of two or three
    // becomes the default. The checks run on one box, so each step also shows that the previous
    // set was fully replaced.
    void buttons()
    {
        P5::Message box;
        QCOMPARE(box.objectName(), QStringLiteral("P5Message"));
        QCOMPARE(visibleButtonTexts(box), QStringList{QStringLiteral("OK")});
        QVERIFY(box.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!box.isModal());
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // The single button sits in the middle of the box.
        QPushButton *ok = box.buttonAt(0);
        // Maps the middle of the button into box coordinates, which is only meaningful once the
        // exposed window has been laid out. One pixel of tolerance absorbs the integer halving of
        // both widths.
        const int centre = ok->mapTo(&box, QPoint(ok->width() / 2, 0)).x();
        QVERIFY2(qAbs(centre - box.width() / 2) <= 1, qPrintable(QString::number(centre)));

        // A count of 5 has no set of its own and leaves the single OK showing.
        box.setButtonTexts(5);
        QCOMPARE(visibleButtonTexts(box), QStringList{QStringLiteral("OK")});
        box.setButtonTexts(3);
        QCOMPARE(visibleButtonTexts(box), (QStringList{QStringLiteral("OK"), QStringLiteral("Anderes"), QStringLiteral("Abbrechen")}));
        QVERIFY(box.buttonAt(2)->isDefault());
        QVERIFY(!box.buttonAt(0)->isDefault());
        box.setButtonTexts(2);
        QCOMPARE(visibleButtonTexts(box), (QStringList{QStringLiteral("OK"), QStringLiteral("Abbrechen")}));
        QVERIFY(box.buttonAt(1)->isDefault());
        box.setButtonTexts(0);
        QCOMPARE(visibleButtonTexts(box), QStringList());

        // setButtonTextAt() counts from 1, while buttonAt() and buttonTextAt() count from 0.
        // Positions 0 and 4 are therefore outside the range and leave the first text at OK, and
        // position 1 below is read back at index 0.
        box.setButtonTextAt(0, QStringLiteral("nie"));
        box.setButtonTextAt(4, QStringLiteral("nie"));
        QCOMPARE(box.buttonTextAt(0), QStringLiteral("OK"));
        box.setButtonTextAt(1, QStringLiteral("Eins"));
        QCOMPARE(box.buttonTextAt(0), QStringLiteral("Eins"));
        // Reading past the last button is allowed and gives a null pointer or an empty text.
        QCOMPARE(box.buttonAt(3), nullptr);
        QCOMPARE(box.buttonTextAt(3), QString());
        box.close();
    }

    // The product runs the box modally; the show hook answers it here as a user would.
    void answers_data()
    {
        QTest::addColumn<int>("buttons");  // -1: question
        QTest::addColumn<int>("press");    // button position, -1: Escape
        QTest::addColumn<int>("result");
        QTest::newRow("question Ja") << -1 << 0 << 1;
        QTest::newRow("question Nein") << -1 << 1 << 2;
        QTest::newRow("question Escape") << -1 << -1 << 2;
        QTest::newRow("two OK") << 2 << 0 << 1;
        QTest::newRow("two Abbrechen") << 2 << 1 << 0;
        QTest::newRow("two closed") << 2 << -1 << 0;
        QTest::newRow("three Anderes") << 3 << 1 << 2;
        QTest::newRow("three Abbrechen") << 3 << 2 << 0;
        // Escape with three buttons returns 2, the same as Anderes, and not the 0 of Abbrechen.
        // With two buttons it returns 0, so a result can only be read together with the number of
        // buttons.
        QTest::newRow("three closed") << 3 << -1 << 2;
        QTest::newRow("one closed") << 1 << -1 << 2;
    }

    void answers()
    {
        QFETCH(int, buttons);
        QFETCH(int, press);
        QFETCH(int, result);
        P5::Message box;
        // A count of -1 leaves the buttons to parseTags(), which installs Ja and Nein for a
        // question. The other rows choose the set first and need the modal tag.
        if (buttons >= 0) {
            box.setButtonTexts(buttons);
            box.parseTags(QStringLiteral("<modal>Frage"));
        } else {
            box.parseTags(QStringLiteral("<question>Wirklich löschen?"));
            QCOMPARE(visibleButtonTexts(box), (QStringList{QStringLiteral("Ja"), QStringLiteral("Nein")}));
            QVERIFY(box.buttonAt(1)->isDefault());
        }
        int shown = 0;
        // Has to be installed before the blocking call below, because the click or key sent from
        // inside it is what ends that call. The counter proves that the hook ran exactly once.
        P5::Message::setShowHook([&](P5::Message *m) {
            ++shown;
            if (press < 0)
                QTest::keyClick(m, Qt::Key_Escape);
            else
                QTest::mouseClick(m->buttonAt(press), Qt::LeftButton);
        });
        QSignalSpy closed(&box, &P5::Message::closed);
        // For a modal text showMessage() waits and returns the answer; timedNotices() covers the
        // other case, where it returns -1 at once.
        const int answer = buttons >= 0 ? box.exec() : box.showMessage();
        QCOMPARE(answer, result);
        QCOMPARE(shown, 1);
        // closed() belongs to Escape only; pressing a button ends the box without it.
        QCOMPARE(closed.count(), press < 0 ? 1 : 0);
    }

    // execText() returns the text of the pressed button instead of a number. The same box runs
    // twice, so the signal count of 1 must hold after Anderes as well: only the first button emits
    // clickedOkay().
    void execTextAndOkaySignal()
    {
        P5::Message box;
        box.setButtonTexts(3);
        QSignalSpy okay(&box, &P5::Message::clickedOkay);
        P5::Message::setShowHook([](P5::Message *m) {
            m->resize(m->width() + 10, m->height()); // resizing again must not double the signal
            QTest::mouseClick(m->buttonAt(0), Qt::LeftButton);
        });
        QCOMPARE(box.execText(), QStringLiteral("OK"));
        QCOMPARE(okay.count(), 1);
        P5::Message::setShowHook([](P5::Message *m) { QTest::mouseClick(m->buttonAt(1), Qt::LeftButton); });
        QCOMPARE(box.execText(), QStringLiteral("Anderes"));
        QCOMPARE(okay.count(), 1);
    }

    // Covers a time given to show(), a time taken from a tag, and a modal box that ignores its
    // time.
    void timedNotices()
    {
        auto *info = new P5::Message;
        // With no buttons, the timer is what has to close this notice.
        info->setButtonTexts(0);
        info->parseTags(QStringLiteral("<info>Gespeichert"));
        QSignalSpy infoClosed(info, &P5::Message::closed);
        info->show(300);
        QVERIFY(info->isVisible());
        // 3000 is only the limit for polling; the box should close after about 300 milliseconds.
        QTRY_COMPARE_WITH_TIMEOUT(infoClosed.count(), 1, 3000);
        // The box must outlive its own closing: it is still queried here and then deleted by the
        // test.
        QVERIFY(!info->isVisible());
        delete info;

        // showMessage uses the closing time of the number tag.
        P5::Message tagged;
        tagged.parseTags(QStringLiteral("<warn><200>Achtung"));
        // A box that is not modal has no answer yet, so the call returns -1 while the box is still
        // on screen.
        QCOMPARE(tagged.showMessage(), -1);
        QVERIFY(tagged.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!tagged.isVisible(), 3000);

        P5::Message modal;
        modal.parseTags(QStringLiteral("<modal><info>Bleibt"));
        modal.show(100);
        // Waits four times the requested 100 milliseconds, so a timer that did start would have
        // fired by now.
        QTest::qWait(400);
        QVERIFY(modal.isVisible());
        modal.close();
    }

    // Losing the focus closes an info box but leaves a warning open.
    void focusOut()
    {
        P5::Message info;
        info.parseTags(QStringLiteral("<INFO>Hinweis"));
        // The time is far longer than the test, so the timer cannot be what hides the box.
        info.show(60000);
        QSignalSpy lost(&info, &P5::Message::lostFocus);
        // Sending the event directly avoids depending on the window system's focus handling, and
        // the effect can be checked on the next line. sendEvent() does not take ownership, so one
        // event on the stack serves both boxes.
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(&info, &out);
        QCOMPARE(lost.count(), 1);
        QVERIFY(!info.isVisible());

        P5::Message warn;
        warn.parseTags(QStringLiteral("<warn>Bleibt"));
        warn.show(60000);
        QApplication::sendEvent(&warn, &out);
        QVERIFY(warn.isVisible());
        warn.close();
    }
};

VESK_TEST(TestMessage)
#include "tst_message.moc"
