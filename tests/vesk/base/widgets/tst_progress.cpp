// progressBar and PProgressBars: stepping, the busy bar, the cancel paths.
#include "pprogressbars.h"
#include "progressbar.h"
#include "testregistry.h"

#include <QLCDNumber>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

class ProgressWindowsTest : public QObject
{
    Q_OBJECT

private slots:
    void cancelButtonEmitsClickedCancel()
    {
        progressBar p;
        p.show();
        QSignalSpy cancel(&p, &progressBar::clickedCancel);
        QCOMPARE(p.cancelButton()->text(), QStringLiteral("Abbrechen"));
        QVERIFY(!p.isCancelled());
        QTest::mouseClick(p.cancelButton(), Qt::LeftButton);
        QCOMPARE(cancel.count(), 1);
        QVERIFY(p.isCancelled());
        QVERIFY(p.isVisible()); // its user closes it

        // A cancel signal that arrives while a loop runs: setText lets it through.
        progressBar loop;
        loop.show();
        QSignalSpy loopCancel(&loop, &progressBar::clickedCancel);
        QTimer::singleShot(0, loop.cancelButton(), &QPushButton::click);
        loop.setText(QStringLiteral("Rechnung 1 von 3"));
        QCOMPARE(loopCancel.count(), 1);
        QCOMPARE(loop.text(), QStringLiteral(" Rechnung 1 von 3"));
    }

    void stepping()
    {
        progressBar p;
        p.setTotalSteps(10);
        p.setProgress(3);
        QCOMPARE(p.progress(), 3);
        QCOMPARE(p.totalSteps(), 3); // the current step, as callers expect
        p.setProgress(p.progress() + 1);
        QCOMPARE(p.bar()->value(), 4);
        QCOMPARE(p.bar()->maximum(), 10);
        p.reset();
        QCOMPARE(p.progress(), 0);
    }

    void busyBarFollowsOnlyWhileShownAndWithoutTotal()
    {
        progressBar p;
        p.show();
        QVERIFY(p.busyBar());
        QCOMPARE(p.busyBar()->maximum(), 0);
        p.setTotalSteps(10);
        p.setProgress(5);
        QCOMPARE(p.busyBar()->value(), 5);

        p.busyBar()->setRange(0, 20); // a caller gave it a total: it is no longer stepped
        p.busyBar()->setValue(2);
        p.setProgress(6);
        QCOMPARE(p.busyBar()->value(), 2);

        progressBar hidden;
        hidden.show();
        hidden.hideBusyBar();
        hidden.setTotalSteps(10);
        const int before = hidden.busyBar()->value();
        hidden.setProgress(7);
        QCOMPARE(hidden.busyBar()->value(), before);
    }

    void hideIconWidensBars()
    {
        progressBar p;
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        const int before = p.bar()->width();
        p.hideIcon();
        QTRY_VERIFY(p.bar()->width() > before);
        p.hideCancelButton();
        QVERIFY(p.cancelButton()->isHidden());
    }

    void centredOverScreenWithoutParent()
    {
        progressBar p;
        p.setCaption(QStringLiteral("Erstellen der Rechnungen"));
        p.show();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY((p.geometry().center() - screen.center()).manhattanLength() <= 2);
        QCOMPARE(p.windowTitle(), QStringLiteral("Erstellen der Rechnungen"));
    }

    void progressBarsRow()
    {
        PProgressBars row(nullptr, "bars");
        QCOMPARE(row.totalLabel->text(), QStringLiteral("   Total:"));
        QCOMPARE(row.fileLabel->text(), QStringLiteral("   Datei:"));
        QCOMPARE(row.cancelButton->text(), QStringLiteral("Abbrechen"));
        QCOMPARE(row.lcd->mode(), QLCDNumber::Dec);
        row.setLabels(QStringLiteral("Alle"), QStringLiteral("Diese"));
        QCOMPARE(row.totalLabel->text(), QStringLiteral("Alle"));
        QCOMPARE(row.fileLabel->text(), QStringLiteral("Diese"));
    }

    // The default button closes its row after 10 s, a row whose cancel button was disconnected
    // and rewired stays open.
    void progressBarsCancelPaths()
    {
        PProgressBars standard;
        PProgressBars rewired;
        standard.show();
        rewired.show();
        rewired.disconnectCancel();
        int rewiredClicks = 0;
        connect(rewired.cancelButton, &QPushButton::clicked, this, [&] { ++rewiredClicks; });

        const auto running = [](const PProgressBars &row) {
            QList<QTimer *> timers;
            for (QTimer *t : row.findChildren<QTimer *>())
                if (t->isActive())
                    timers << t;
            return timers;
        };
        QVERIFY(running(standard).isEmpty());
        QTest::mouseClick(standard.cancelButton, Qt::LeftButton);
        QTest::mouseClick(rewired.cancelButton, Qt::LeftButton);
        // 10 s, read from the running timer rather than waited for on a clock a loaded machine
        // stretches; a second click does not put the close off.
        const QList<QTimer *> timers = running(standard);
        QCOMPARE(timers.size(), 1);
        QCOMPARE(timers.first()->interval(), 10000);
        QVERIFY(timers.first()->isSingleShot());
        const int left = timers.first()->remainingTime();
        QTest::qWait(50);
        QTest::mouseClick(standard.cancelButton, Qt::LeftButton);
        QVERIFY2(timers.first()->remainingTime() < left, qPrintable(QString::number(left)));
        QVERIFY(running(rewired).isEmpty());
        QVERIFY(standard.isVisible());
        // The timer's end closes the row; the rewired row stays.
        timers.first()->start(0);
        QTRY_VERIFY(!standard.isVisible());
        QVERIFY(rewired.isVisible());
        QCOMPARE(rewiredClicks, 1);
    }
};

VESK_TEST(ProgressWindowsTest)
#include "tst_progress.moc"
