// MessageWindow: display times, placement, caption and alignment, and the test recorder / sink.
#include "messagesink.h"
#include "messagewindow.h"
#include "testregistry.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QtTest>

// The windows are created with new and delete themselves when closed, so most tests hold them by
// QPointer or close them at the end. A Recorder, where used, catches the windows instead of
// showing them.
class MessageWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Both ways of showing are tested with a short time and with 0, which means that the window
    // stays until someone closes it.
    void closesAfterItsTime_data()
    {
        QTest::addColumn<bool>("centred");
        QTest::addColumn<int>("ms");
        QTest::addColumn<bool>("closesItself");
        QTest::newRow("centred, 150 ms") << true << 150 << true;
        QTest::newRow("at a point, 150 ms") << false << 150 << true;
        QTest::newRow("centred, 0 stays open") << true << 0 << false;
        QTest::newRow("at a point, 0 stays open") << false << 0 << false;
    }

    void closesAfterItsTime()
    {
        QFETCH(bool, centred);
        QFETCH(int, ms);
        QFETCH(bool, closesItself);

        // The pointer turns null once the window has deleted itself, so closing and deletion can
        // be checked without touching freed memory.
        QPointer<MessageWindow> w = new MessageWindow(QStringLiteral("Gespeichert."));
        if (centred)
            w->showCentered(ms);
        else
            w->showAt(ms, 40, 50);
        QVERIFY(w->isVisible());
        if (closesItself) {
            QVERIFY(w); // not gone at once
            QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 2000); // closed and deleted
        } else {
            // Well beyond the 150 ms of the other rows, so a window that closed by itself would be
            // gone by now.
            QTest::qWait(400);
            QVERIFY(w && w->isVisible());
            w->close();
            // Closing by hand has to delete the window too, just like the timed end.
            QTRY_VERIFY(w.isNull());
        }
    }

    void placement()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        auto *centred = new MessageWindow(QStringLiteral("Mitte"));
        // The time 0 keeps the window open while its geometry is read; 30 and -20 move it right
        // and up from the centre.
        centred->showCentered(0, 30, -20);
        // Centre of the screen, moved; QRect::center rounds, hence a pixel or two of slack.
        const QPoint expected = screen.center() + QPoint(30, -20);
        QVERIFY(qAbs(centred->geometry().center().x() - expected.x()) <= 2);
        QVERIFY(qAbs(centred->geometry().center().y() - expected.y()) <= 2);
        centred->close();

        auto *at = new MessageWindow(QStringLiteral("Ecke"));
        at->showAt(0, 70, 90);
        QCOMPARE(at->pos(), QPoint(70, 90));
        at->close();
    }

    void lookCaptionAndAlignment()
    {
        auto *w = new MessageWindow(QStringLiteral("Eine Meldung"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Achtung!"));
        QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
        // The mask leaves only the window type, without hints such as staying on top.
        QCOMPARE(w->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        auto *label = w->findChild<QLabel *>();
        QVERIFY(label->font().bold());
        QCOMPARE(label->alignment(), Qt::AlignCenter);
        // The width comes from the label plus 17 px. This holds while the default caption needs no
        // more room than the text.
        QCOMPARE(w->width(), label->sizeHint().width() + 17);

        // A long caption widens the window; the caption gets two leading blanks.
        const int narrow = w->width();
        w->setCaption(QStringLiteral("Eine sehr lange Überschrift, die mehr Platz braucht als der Text"));
        QVERIFY(w->windowTitle().startsWith(QLatin1String("  Eine sehr")));
        QVERIFY(w->width() > narrow);

        // Qt 3 used 64 for the vertical centre, but in Qt 5 that bit means bottom. The number must
        // therefore be translated; a plain cast would give left and bottom.
        w->setAlignment(65); // Qt 3: left + vertical centre
        QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignVCenter);

        w->removeCloseButton();
        QVERIFY(!(w->windowFlags() & Qt::WindowCloseButtonHint));
        // This window was never shown or closed, so nothing else would delete it.
        delete w;
    }

    void recorderCapturesInsteadOfShowing()
    {
        // Must exist before the window is shown. While it lives, a request to show a window ends
        // up in its list together with text, caption, time and position.
        MessageWindow::Recorder recorder;
        QPointer<MessageWindow> w = new MessageWindow(QStringLiteral("Nicht zeigen"));
        w->setCaption(QStringLiteral("Hinweis"));
        w->showCentered(2500, 0, 40);
        // The window may be deleted at once or a little later; both are fine as long as it is not
        // visible.
        QVERIFY(!w || !w->isVisible());
        QTRY_VERIFY(w.isNull()); // nobody holds it: it must not leak
        QCOMPARE(recorder.shown.size(), 1);
        const MessageWindow::Shown &s = recorder.shown.first();
        QCOMPARE(s.text, QStringLiteral("Nicht zeigen"));
        // The caption is recorded as the title bar would show it, with the two leading blanks
        // added by setCaption().
        QCOMPARE(s.caption, QStringLiteral("  Hinweis"));
        QCOMPARE(s.ms, 2500);
        QVERIFY(s.centered);
        QCOMPARE(s.y, 40);
    }

    void noticeIsOneSelfDeletingWindow()
    {
        MessageWindow::Recorder recorder;
        MessageWindow::notice(QStringLiteral("Gespeichert"), 1400, QStringLiteral("Speichern"));
        // Without a caption argument the default title "Achtung!" stays, and it has no leading
        // blanks because setCaption() did not add any.
        MessageWindow::notice(QStringLiteral("Ohne Titel"), 3000);
        MessageWindow::notice(QStringLiteral("Tiefer"), 5000, QStringLiteral("Information"), -180);
        QCOMPARE(recorder.texts(),
                 QStringList({QStringLiteral("Gespeichert"), QStringLiteral("Ohne Titel"),
                              QStringLiteral("Tiefer")}));
        QCOMPARE(recorder.shown.at(0).caption, QStringLiteral("  Speichern"));
        QCOMPARE(recorder.shown.at(0).ms, 1400);
        QCOMPARE(recorder.shown.at(1).caption, QStringLiteral("Achtung!"));
        QCOMPARE(recorder.shown.at(1).ms, 3000);
        QCOMPARE(recorder.shown.at(2).caption, QStringLiteral("  Information"));
        for (const MessageWindow::Shown &s : recorder.shown)
            QVERIFY(s.centered);
        QCOMPARE(recorder.shown.at(0).y, 0);
        // The last argument moves the notice vertically from the centre; -180 is upwards, and when
        // it is left out the shift is 0.
        QCOMPARE(recorder.shown.at(2).y, -180);
        // The longest notice stays 5 s: the check waits well beyond, for a loaded machine. The
        // list of windows is taken once per look (two calls would give two different lists).
        const auto noMessageWindow = [] {
            const QWidgetList tops = QApplication::topLevelWidgets();
            return std::none_of(tops.cbegin(), tops.cend(),
                                [](QWidget *w) { return qobject_cast<MessageWindow *>(w); });
        };
        // Checks all windows of the application, so a message window left over from an earlier
        // test would fail here as well.
        QTRY_VERIFY_WITH_TIMEOUT(noMessageWindow(), 20000);
    }

    // Code that only knows Messages reaches the window through the installed sink. The notice must
    // arrive with its time, caption and translated alignment.
    void messageSinkShowsMessageWindow()
    {
        MessageWindow::installAsMessageSink();
        MessageWindow::Recorder recorder;
        Messages::Notice n;
        n.text = QStringLiteral("Die Datenbank fehlt.");
        n.ms = 4000;
        n.caption = QStringLiteral("Datenbank");
        n.qt3Alignment = 65;
        Messages::show(n);
        // The short form carries only text and time, so caption and alignment have to fall back to
        // the window's defaults.
        Messages::show(QStringLiteral("Zweite"), 1000);
        // The sink applies to the whole program, so it is removed again. This stands before the
        // comparisons because a failing QCOMPARE leaves the function at once and would leave the
        // sink installed for the tests that follow.
        Messages::setSink({});

        QCOMPARE(recorder.texts(), QStringList({n.text, QStringLiteral("Zweite")}));
        QCOMPARE(recorder.shown.at(0).caption, QStringLiteral("  Datenbank"));
        QCOMPARE(recorder.shown.at(0).alignment, Qt::AlignLeft | Qt::AlignVCenter);
        QCOMPARE(recorder.shown.at(0).ms, 4000);
        QCOMPARE(recorder.shown.at(1).caption, QStringLiteral("Achtung!"));
        QCOMPARE(recorder.shown.at(1).alignment, Qt::AlignCenter);
    }
};

VESK_TEST(MessageWindowTest)
#include "tst_messagewindow.moc"
