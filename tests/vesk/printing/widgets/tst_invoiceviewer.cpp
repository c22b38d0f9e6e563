// Previews and reminders of the invoice writer in their viewer window.
#include "invoiceviewer.h"
#include "invoicewriter.h"
#include "ppdfview.h"
#include "ppdfviewer.h"
#include "programfolder.h"

#include "testregistry.h"
#include "testsupport.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QScopeGuard>
#include <QSet>
#include <QSemaphore>
#include <QTimer>
#include <QtTest>


// Opens invoice documents in the viewer window, once through the invoice writer and once directly.
// The first test installs the viewer as the writer's sink, writes a preview and then looks for the
// window among the top-level widgets, as the writer does not hand it back. The second holds the
// opening of a document with a semaphore, closes the window meanwhile and expects a null result.
class TestInvoiceViewer : public QObject
{
    Q_OBJECT
private slots:
    void previewOpensTheViewer()
    {
        TestSupport::TempProgramFolder folder;
        const QString saved = programFolder();
        setProgramFolder(folder.path());
        // Connects the writer's output to the viewer. Without it the preview would open no window;
        // the null sink at the end undoes it.
        installInvoiceViewer();

        ServicePosition p;
        p.liste = QStringLiteral("Talt");
        p.anzahl = QStringLiteral("1");
        p.tpal = QStringLiteral("20.00");
        p.preis = QStringLiteral("20.00");
        p.total = QStringLiteral("20.00");
        QMap<QString, QString> data;
        data[QStringLiteral("ReNr")] = QStringLiteral("12");
        data[QStringLiteral("patVorname")] = QStringLiteral("Anna");
        data[QStringLiteral("patName")] = QStringLiteral("Muster");
        data[QStringLiteral("patGeboren")] = QStringLiteral("02.03.1965");
        const QDateTime now(QDate(2026, 11, 30), QTime(9, 0));
        InvoiceWriteResult result;
        QVERIFY(writeInvoicePdf(true, false, true, now, nullptr, QStringLiteral("D"), {p}, data,
                                {}, {}, 0, now, false, {}, false, false, &result));

        PPdfViewer *viewer = nullptr;
        // Takes the first viewer found, so no other viewer may be open at this point.
        for (QWidget *w : QApplication::topLevelWidgets())
            viewer = viewer ? viewer : qobject_cast<PPdfViewer *>(w);
        QVERIFY(viewer);
        QCOMPARE(viewer->objectName(), QStringLiteral("PDF Viewer"));
        // The title is put together from the number, name and date of birth in the data map.
        QCOMPARE(viewer->windowTitle(),
                 QStringLiteral(" Vorschau Rechnung Test-Nr. 12, Anna Muster, geb. 02.03.1965"));
        QVERIFY(viewer->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(viewer->pdfView()->pageCount(), 3);
        QVERIFY(viewer->isVisible());
        viewer->close();

        setInvoiceViewerSink(nullptr);
        setProgramFolder(saved);
    }

    // A viewer closed while its document opens (the opening runs the window's events) is
    // touched no more: the caller gets no viewer.
    void viewerClosedWhileOpening()
    {
        QSemaphore gate;
        // Blocks only the opening step and lets the other pages through. The wait must not happen
        // in the window's own thread, or the timer below could not fire.
        const PPdfView::RenderHook previous = PPdfView::setRenderHook([&gate](int page) {
            if (page == kOpeningPage)
                gate.acquire();
        });
        // Runs on early returns too: it first releases whatever still waits at the gate, then puts
        // the former hook back, all before the semaphore is destroyed.
        auto restore = qScopeGuard([&] {
            gate.release(100000);
            PPdfView::setRenderHook(previous);
        });
        const auto viewers = [] {
            QSet<QWidget *> found;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<PPdfViewer *>(w))
                    found << w;
            return found;
        };
        // Viewers left over from elsewhere are subtracted, so only the one opened here is closed
        // and checked.
        const QSet<QWidget *> before = viewers();
        QObject context;
        // Fires while showInvoiceInViewer is still waiting for the document. The window is closed
        // first and the gate opened afterwards, so the opening ends with its window already
        // closed. The context object cancels the timer if the test returns earlier.
        QTimer::singleShot(300, &context, [&] {
            for (QWidget *w : viewers() - before)
                w->close();
            gate.release(100000);
        });
        QByteArray pdf;
        {
            // The block destroys painter, writer and buffer in that order, which completes the PDF
            // before it is used.
            QBuffer buffer(&pdf);
            buffer.open(QIODevice::WriteOnly);
            QPdfWriter writer(&buffer);
            QPainter painter(&writer);
            painter.drawText(100, 100, QStringLiteral("Rechnung"));
        }
        QVERIFY(!showInvoiceInViewer(pdf, QStringLiteral("Rechnung")));
        // The closed window may be deleted only later by the event loop, hence the waiting check.
        QTRY_VERIFY((viewers() - before).isEmpty());
    }
};

VESK_TEST(TestInvoiceViewer)
#include "tst_invoiceviewer.moc"
