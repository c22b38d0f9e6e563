// P5::ProgressBar and P5::ProgressBars: window or panel, message height, bars, cancel signals.
#include "hbox.h"
#include "progressbar.h"
#include "testregistry.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

// Checks P5::ProgressBar and P5::ProgressBars through their accessors, real clicks and signal
// receivers. Objects that delete themselves on closing are either created on the heap or have that
// attribute switched off.
class TestProgress : public QObject
{
    Q_OBJECT

private slots:
    // The parent decides the form. No parent gives a window, a VBox takes the bar into its layout,
    // a plain widget named InvoiceToolBox gets it as a centred child, and the widget with another
    // name gets a separate window.
    void windowOrPanel()
    {
        QPointer<P5::ProgressBar> window = new P5::ProgressBar;
        QCOMPARE(window->objectName(), QStringLiteral("P5ProgressBar"));
        QVERIFY(window->isWindow());
        QVERIFY(window->windowFlags() & Qt::WindowStaysOnTopHint);
        const int lineSpacing = window->textLabel()->fontMetrics().lineSpacing();
        QCOMPARE(window->width(), 476);
        // Room for two text lines plus 38 pixels: a line spacing of 15 gives 68.
        QCOMPARE(window->height(), 2 * lineSpacing + 38);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
        const QPoint screenCentre = QGuiApplication::primaryScreen()->geometry().center();
        QVERIFY((window->frameGeometry().center() - screenCentre).manhattanLength() <= 2);
        window->close();
        // Closing deletes the bar through the event loop, so the guarded pointer is polled until
        // it turns null.
        QTRY_VERIFY(window.isNull());

        P5::VBox box;
        auto *panel = new P5::ProgressBar(&box);
        QVERIFY(!panel->isWindow());
        QVERIFY(box.boxLayout()->indexOf(panel) >= 0);

        QWidget plain;
        plain.setObjectName(QStringLiteral("InvoiceToolBox"));
        plain.resize(800, 600);
        auto *inNamedBox = new P5::ProgressBar(&plain);
        QVERIFY(!inNamedBox->isWindow());
        // Centres are computed from size minus one, as QRect does. For a width of 800 that is 399,
        // less 475 / 2 = 237, so x is 162.
        QCOMPARE(inNamedBox->pos(), QPoint(399 / 1 - 475 / 2, 599 / 2 - (inNamedBox->height() - 1) / 2));

        QWidget other;
        other.setObjectName(QStringLiteral("transferWindow"));
        other.resize(600, 400);
        QPointer<P5::ProgressBar> separate = new P5::ProgressBar(&other);
        QVERIFY(separate->isWindow());
        QCOMPARE(separate->pos(), QPoint(599 / 2 - 475 / 2, 399 / 2 - (separate->height() - 1) / 2));
    }

    // The text row is as high as its lines plus 4 pixels, and an empty text still counts as one
    // line. With a spacing of 15, one line gives 19 and three lines give 49, and the whole bar
    // grows by the same 30.
    void messageLines()
    {
        auto *bar = new P5::ProgressBar;
        const int lineSpacing = bar->textLabel()->fontMetrics().lineSpacing();
        bar->setText(QStringLiteral("Rechnung 1"));
        QCOMPARE(bar->textLabel()->text(), QStringLiteral(" Rechnung 1"));
        const int oneLine = bar->height();
        QCOMPARE(bar->textRow()->height(), lineSpacing + 4);
        bar->setText(QStringLiteral("a\nb\nc"));
        QCOMPARE(bar->textRow()->height(), 3 * lineSpacing + 4);
        QCOMPARE(bar->height() - oneLine, 2 * lineSpacing);
        bar->setText(QString());
        QCOMPARE(bar->textRow()->height(), lineSpacing + 4);
        bar->hideIcon();
        QCOMPARE(bar->busyBar()->width(), 290);
        QCOMPARE(bar->mainBar()->width(), 290);
        bar->close();
    }

    void barsFollowEachOther()
    {
        P5::ProgressBar bar;
        // The bar lives on the stack, so closing it must not delete it.
        bar.setAttribute(Qt::WA_DeleteOnClose, false);
        bar.show();
        bar.setRange(0, 10);
        QCOMPARE(bar.busyBar()->maximum(), 10);
        bar.setValue(5);
        QCOMPARE(bar.value(), 5);
        // -1 is the value of a QProgressBar that has not been given one: the busy bar took over
        // the range but not the 5.
        QCOMPARE(bar.busyBar()->value(), -1); // its maximum is no longer 0
        bar.setRange(0, 0);
        bar.setValue(0);
        // From here on the range goes to the main bar alone. The busy bar keeps the maximum of 0
        // set just before, which the last check confirms.
        bar.hideBusyBar();
        bar.setRange(0, 100);
        bar.setValue(50);
        QCOMPARE(bar.maximum(), 100);
        QCOMPARE(bar.value(), 50);
        QCOMPARE(bar.busyBar()->maximum(), 0);
    }

    void cancelSignals()
    {
        P5::ProgressBar bar;
        bar.setAttribute(Qt::WA_DeleteOnClose, false);
        bar.show();
        QStringList received;
        connect(&bar, qOverload<>(&P5::ProgressBar::clickedCancel), [&] { received << QStringLiteral("plain"); });
        connect(&bar, qOverload<int>(&P5::ProgressBar::clickedCancel),
                [&](int n) { received << QString::number(n); });
        QTest::mouseClick(bar.cancelButton(), Qt::LeftButton);
        // One click emits both overloads, the plain one first. The number is -1 until
        // setProcessID() has been called, and the click does not close the bar.
        QCOMPARE(received, (QStringList{QStringLiteral("plain"), QStringLiteral("-1")}));
        QVERIFY(bar.isVisible());

        bar.setProcessID(7);
        // Hides the button; showCloseButton() brings it back under a new text, and it still emits
        // the same two signals, now with 7.
        bar.resetCancelButton();
        QVERIFY(!bar.cancelButton()->isVisible());
        bar.showCloseButton();
        QCOMPARE(bar.cancelButton()->text(), QStringLiteral("Schliessen"));
        received.clear();
        QTest::mouseClick(bar.cancelButton(), Qt::LeftButton);
        QCOMPARE(received, (QStringList{QStringLiteral("plain"), QStringLiteral("7")}));

        // A cancel click during setText reaches the receiver inside the call.
        received.clear();
        QTimer::singleShot(0, bar.cancelButton(), &QPushButton::click);
        // The zero timer can only fire while events are processed, and nothing else here does that
        // before the check. Callers of setText() must therefore expect their cancel slots to run
        // before it returns.
        bar.setText(QStringLiteral("Datei 2 von 9"));
        QCOMPARE(received.size(), 2);
    }

    // Without a parent the row is a window of its own; inside a window it is a visible row of it.
    void rowAloneOrInsideAWindow()
    {
        P5::ProgressBars alone;
        alone.setAttribute(Qt::WA_DeleteOnClose, false);
        QVERIFY(alone.isWindow());
        QVERIFY(alone.windowFlags() & Qt::WindowStaysOnTopHint);

        P5::VBox window;
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        auto *bars = new P5::ProgressBars(&window);
        window.resize(500, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!bars->isWindow());
        QCOMPARE(bars->window(), &window);
        QVERIFY(window.boxLayout()->indexOf(bars) >= 0);
        QVERIFY(bars->isVisible());
        QVERIFY(bars->cancelButton->isVisible());
        // The geometry is relative to the window because the row is its direct child, and it is
        // valid only after the exposed window has been laid out.
        QVERIFY(window.rect().contains(bars->geometry()));
    }

    // Compares two rows clicked at nearly the same moment: one closes and deletes itself after the
    // delay, the other has given up its own cancel handling and must stay.
    void rowClosesTenSecondsAfterCancel()
    {
        QPointer<P5::ProgressBars> bars = new P5::ProgressBars;
        QCOMPARE(bars->objectName(), QStringLiteral("P5HBox"));
        QCOMPARE(bars->boxLayout()->indexOf(bars->totalLabel), 0);
        QCOMPARE(bars->boxLayout()->indexOf(bars->cancelButton), 5);
        QCOMPARE(bars->totalLabel->text(), QStringLiteral("   Total:"));
        bars->show();

        // Its owner took over the cancel button: a click does nothing by itself.
        P5::ProgressBars kept;
        kept.setAttribute(Qt::WA_DeleteOnClose, false);
        kept.disconnectCancel();
        kept.show();
        QSignalSpy keptClosing(&kept, &P5::HBox::closing);

        QElapsedTimer clock;
        // Started before the click, so the measured time cannot come out shorter than the real
        // delay.
        clock.start();
        QTest::mouseClick(bars->cancelButton, Qt::LeftButton);
        QTest::mouseClick(kept.cancelButton, Qt::LeftButton);
        // After one second the row must still exist, which rules out closing directly on the
        // click.
        QTest::qWait(1000);
        QVERIFY(bars);
        QTRY_VERIFY_WITH_TIMEOUT(bars.isNull(), 15000);
        QVERIFY(clock.elapsed() >= 9000); // Qt's coarse timers may fire up to 5 % early
        // The second row was clicked slightly later, so it gets a little extra time in which a
        // wrongly started timer would show.
        QTest::qWait(200);
        QVERIFY(kept.isVisible());
        QCOMPARE(keptClosing.count(), 0);
    }
};

VESK_TEST(TestProgress)
#include "tst_progress.moc"
