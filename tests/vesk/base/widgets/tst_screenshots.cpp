// Pictures of the message window, a progress window and the PDF viewer as a user sees them.
// Runs only when VESK_SCREENSHOT_DIR names a folder (scripts/screenshots-base-widgets.sh starts
// it under Xvfb); the ordinary test run skips it.
#include "messagewindow.h"
#include "ppdfview.h"
#include "ppdfviewer.h"
#include "progressbar.h"
#include "testpdf.h"
#include "testregistry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

// Opens windows with fixed sample data and saves a picture of the primary screen for each as a PNG
// file. initTestCase() reads the target folder into m_dir; if it is empty, the skip there makes Qt
// Test skip the other tests too. Each test fills and shows its window, then calls grab() while the
// window is still open.
class ScreenshotTest : public QObject
{
    Q_OBJECT

    QString m_dir;

    void grab(const QString &name)
    {
        // qWait() keeps the event loop running, so the window can be laid out and painted before
        // the picture is taken.
        QTest::qWait(400);
        QScreen *screen = QGuiApplication::primaryScreen();
        // Window id 0 stands for the whole screen, so anything else on it would be in the picture
        // too.
        const QPixmap shot = screen->grabWindow(0);
        // A failed QVERIFY returns from grab() only: the calling test is marked as failed but runs
        // on, so it still closes its window.
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(m_dir + QLatin1Char('/') + name, "PNG"));
    }

private slots:
    void initTestCase()
    {
        m_dir = qEnvironmentVariable("VESK_SCREENSHOT_DIR");
        if (m_dir.isEmpty())
            QSKIP("VESK_SCREENSHOT_DIR not set");
    }

    void messageWindow()
    {
        auto *w = new MessageWindow(QStringLiteral("Die Rechnung Nr. 1042 wurde gespeichert.<br>"
                                                   "Sie kann jetzt gedruckt werden."));
        w->setCaption(QStringLiteral("Rechnung"));
        w->showCentered(0);
        grab(QStringLiteral("messagewindow.png"));
        w->close();
    }

    void progressWindow()
    {
        progressBar p;
        p.setCaption(QStringLiteral("Erstellen der Rechnungen"));
        p.setTotalSteps(10);
        p.setProgress(3);
        p.show();
        // Three steps are done, so the fourth invoice is the one in work: the bar stands at 3
        // while the text says 4.
        p.setText(QStringLiteral("Rechnung 4 von 10: Muster Anna"));
        grab(QStringLiteral("progresswindow.png"));
    }

    void pdfViewer()
    {
        const QByteArray pdf = TestPdf::make({QStringLiteral("Rechnung Nr. 1042"),
                                              QStringLiteral("Seite zwei der Rechnung")});
        PPdfViewer viewer;
        viewer.setWindowTitle(QStringLiteral("Rechnung 1042"));
        viewer.resize(640, 860);
        viewer.move(40, 40);
        viewer.pdfView()->setPdfData(pdf.constData(), uint(pdf.size()), PPdfView::FitWidth);
        viewer.pdfView()->loadData();
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        viewer.pdfView()->findText(QStringLiteral("1042"));
        grab(QStringLiteral("pdfviewer.png"));
    }
};

VESK_TEST(ScreenshotTest)
#include "tst_screenshots.moc"
