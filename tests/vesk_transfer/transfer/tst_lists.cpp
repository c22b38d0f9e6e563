// The two lists of the window with the sample invoices: verdicts of the validation threads against
// the published schemas, refills while the threads run, the folder watching, missing schemas.
#include "filesystemwatcher.h"
#include "testregistry.h"
#include "threadfilldata.h"
#include "transferfixture.h"
#include "xmlfilerow.h"

#include <QMenu>
#include <QtTest>

using namespace TransferTest;
using P5::InvoiceTransfer_Window;

// Drives the real window over a temporary program folder and reads its lists back as cell texts. A
// test puts invoices into the folder, opens the window, asks for a fill and calls settle() before
// it looks at verdicts, because those come from threads and reach the rows through the event loop.
// A verdict is "1" for valid, "0" for invalid and empty when no schema could be used. The tests
// share no state, since each builds its own Folder, but the window must be gone before that folder
// is, so it is deleted at the end of the test.
class TestTransferLists : public QObject
{
    Q_OBJECT
private slots:
    void everySampleGetsItsVerdict()
    {
        Folder f;
        const QStringList samples = sampleNames();
        // The loop over the rows expects "0" for this one name, so without the file no invalid
        // case would be tested.
        QVERIFY(samples.contains(QStringLiteral("erroneous44_2.xml")));
        for (const QString &name : samples)
            f.copySample(name, f.created);
        // The same files sent, to show the right list works alike.
        f.copySample(QStringLiteral("md_440_tg_kvg_de.xml"), f.transmitted);
        f.copySample(QStringLiteral("erroneous44_2.xml"), f.transmitted);
        QPointer<InvoiceTransfer_Window> w = openWindow(f);
        w->fillDataAndAdjust();
        QVERIFY(settle(w));

        const QMap<QString, QStringList> rows = rowsByName(w->createdList());
        // rowsByName sorts by file name, as sampleNames does, so this one comparison finds both
        // missing and foreign files.
        QCOMPARE(rows.keys(), samples);
        for (const QString &name : samples) {
            const QString expected = name == QLatin1String("erroneous44_2.xml") ? QStringLiteral("0") : QStringLiteral("1");
            QVERIFY2(rows.value(name).at(P5::TransferRow::Valid) == expected, qPrintable(name));
        }
        const QMap<QString, QStringList> sent = rowsByName(w->transmittedList());
        QCOMPARE(sent.value(QStringLiteral("md_440_tg_kvg_de.xml")).at(3), QStringLiteral("1"));
        QCOMPARE(sent.value(QStringLiteral("erroneous44_2.xml")).at(3), QStringLiteral("0"));
        // The same schemas also lie beside the invoices in the created folder, so the full path
        // proves that the program's own copy was used.
        QCOMPARE(rows.value(QStringLiteral("212_m1.xml")).at(5), f.schemas + QStringLiteral("/generalInvoiceRequest_440.xsd"));
        QCOMPARE(rows.value(QStringLiteral("readReq400.xml")).at(5), f.schemas + QStringLiteral("/MDInvoiceRequest_400.xsd"));

        // Shown in the order of the sort keys.
        const QStringList keys = column(w->createdList(), P5::TransferRow::SortNr);
        // The keys are compared as text, not as numbers: "10" would stand before "9".
        QStringList sorted = keys;
        std::stable_sort(sorted.begin(), sorted.end());
        QCOMPARE(keys, sorted);

        QCOMPARE(w->validateXML(f.created + "/erroneous44_2.xml"), QStringLiteral("0"));
        QCOMPARE(w->validateXML(f.created + "/existing44_1.xml"), QStringLiteral("1"));
        // The copy in the created folder stays, and the same invoice was valid one line earlier.
        // The empty result shows that the schema is looked for again at each of these calls and
        // that the copy beside the invoice does not replace it.
        QVERIFY(QFile::remove(f.schemas + "/generalInvoiceRequest_440.xsd"));
        QCOMPARE(w->validateXML(f.created + "/existing44_1.xml"), QString());
        // (Closing the window asks the application to quit, which would end later tests' loops.)
        delete w;
    }

    // The date column shows a date whole at the window's font: after the start-up fill with its
    // column widths, and after "Spaltenbreiten anpassen" from the list's context menu in a window
    // too narrow for equal shares. The cell margins are 4 left and 6 right.
    void dateColumnFitsADate_data()
    {
        QTest::addColumn<int>("pointSize");
        QTest::newRow("9 points") << 9;
        QTest::newRow("11 points, as the program starts") << 11;
        QTest::newRow("16 points") << 16;
    }
    void dateColumnFitsADate()
    {
        QFETCH(int, pointSize);
        Folder f;
        f.copySample(QStringLiteral("md_440_tg_kvg_de.xml"), f.created);
        QFont font = QApplication::font();
        font.setPointSize(pointSize);
        // openWindow passes the application's own font, so the window is built here by hand to get
        // the font size of the data row.
        QPointer<InvoiceTransfer_Window> w = new InvoiceTransfer_Window(
            nullptr, font, QStringLiteral("MediData"), QStringLiteral("de"), f.base, f.created,
            f.transmitted, f.archive, QStringLiteral("9.9"));
        w->resize(1200, 900);
        w->show();
        w->balanceSplitter();
        w->fillDataAndAdjust();
        QVERIFY(settle(w));
        P5::TableView *list = w->createdList();
        QCOMPARE(list->rowCount(), 1);
        const QString date = list->cellText(0, P5::TransferRow::Datum);
        // An empty or shortened cell would make the width needed below too small and let the test
        // pass for nothing.
        QCOMPARE(date.size(), 10);

        const QFontMetrics fm(list->font());
        QCOMPARE(list->font().pointSize(), pointSize);
        const int padding = list->cellMarginLeft() + list->cellMarginRight();
        // Digits can differ in width, so the wider of a fixed date and the shown one counts. With
        // margins of 4 and 6, a date 70 pixels wide needs a column of 80.
        const int needed
            = qMax(fm.horizontalAdvance(QStringLiteral("20.03.2013")), fm.horizontalAdvance(date))
              + padding;
        // grab() paints the list at once, so the width is read after a real painting and not
        // before the first one.
        list->grab();
        QVERIFY2(list->columnWidth(P5::TransferRow::Datum) >= needed,
                 qPrintable(QStringLiteral("%1 < %2")
                                .arg(list->columnWidth(P5::TransferRow::Datum))
                                .arg(needed)));

        w->resize(500, 900);
        w->balanceSplitter();
        QCoreApplication::processEvents();
        // Three pixels below the top of the first row, and half way into column 0, the point lies
        // inside a row and not on a border.
        const int y = list->rowTops().value(0) + 3;
        const QPoint at(list->columnWidth(0) / 2, y);
        QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list, &move);
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, list->mapToGlobal(at));
        QApplication::sendEvent(list, &menuEvent);
        QMenu *menu = list->contextMenuWidget();
        // The menu may appear only after further events, so its visibility is polled instead of
        // checked once.
        QTRY_VERIFY(menu && menu->isVisible());
        QAction *equal = nullptr;
        for (QAction *a : menu->actions())
            if (a->text() == QLatin1String("Spaltenbreiten anpassen"))
                equal = a;
        QVERIFY(equal);
        // trigger() runs the action without closing the menu, which is why it is hidden by hand
        // before the list is painted again.
        equal->trigger();
        menu->hide();
        list->grab();
        QVERIFY2(list->columnWidth(P5::TransferRow::Datum) >= needed,
                 qPrintable(QStringLiteral("%1 < %2")
                                .arg(list->columnWidth(P5::TransferRow::Datum))
                                .arg(needed)));
        delete w;
    }

    void missingSchemaGivesNoVerdict()
    {
        // With false no schema is copied anywhere, so the loop below alone decides which schema
        // lies where.
        Folder f(false);
        // The 4.40 schema lies in the invoice folder only: it is none of the program's.
        for (const QString &name : {QStringLiteral("MDInvoiceRequest_400.xsd"), QStringLiteral("generalInvoiceRequest_440.xsd")})
            QFile::copy(sharedDir() + "/xsd/" + name, (name.startsWith('M') ? f.schemas : f.created) + '/' + name);
        f.copySample(QStringLiteral("md_440_tg_kvg_de.xml"), f.created);
        f.copySample(QStringLiteral("readReq400.xml"), f.created);
        f.copySample(QStringLiteral("md_440_tp_kvg_de.xml"), f.created);
        QPointer<InvoiceTransfer_Window> w = openWindow(f);
        w->fillData();
        QVERIFY(settle(w));
        const QMap<QString, QStringList> rows = rowsByName(w->createdList());
        // Empty is not "0": an invoice that could not be checked must not be shown as invalid.
        QCOMPARE(rows.value(QStringLiteral("md_440_tg_kvg_de.xml")).at(3), QString());
        QCOMPARE(rows.value(QStringLiteral("md_440_tp_kvg_de.xml")).at(3), QString());
        QCOMPARE(rows.value(QStringLiteral("readReq400.xml")).at(3), QStringLiteral("1"));

        // Such rows are not sent (the user is told which); the checked one is.
        w->transferAllToMediData();
        QVERIFY(takeMessages().join(QString()).contains(QStringLiteral("md_440_tg_kvg_de.xml")));
        // The sending goes on after the call returns, so the client's recorded arguments are read
        // only when it has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!w->isSending(), 10000);
        const QByteArray args = f.program.read(QStringLiteral("medidata440/log/fake_args.txt"));
        QVERIFY(args.contains("readReq400"));
        QVERIFY(!args.contains("md_440"));
        delete w;
    }

    void refillsWhileThreadsRun()
    {
        Folder f;
        const QStringList samples = sampleNames();
        int n = 0;
        // The prefixes r0_ to r5_ keep the copies apart, so ten samples would give 60 files. The
        // sample's name stays at the end of the path, where the verdict check looks for it.
        for (int round = 0; round < 6; ++round)
            for (const QString &name : samples)
                f.copySample(name, f.created, QStringLiteral("r%1_%2").arg(round).arg(name)), ++n;
        QPointer<InvoiceTransfer_Window> w = openWindow(f);
        w->fillData();
        // Refills asked for from every side while validations run and while a fill runs.
        for (int i = 0; i < 5; ++i) {
            // Only the first pass must meet a running validation, which proves that the refills
            // really overlap with one. Later passes may find the thread stopped between two fills.
            QVERIFY(w->createdThread()->isRunning() || i > 0);
            // The timers fire when events are next processed, be it inside a fill or in qWait,
            // while the direct call below runs at once. The window as receiver cancels them if it
            // is destroyed.
            QTimer::singleShot(0, w, &InvoiceTransfer_Window::fillData);
            QTimer::singleShot(1, w, &InvoiceTransfer_Window::startFillDataCreated);
            w->fillData();
            QTest::qWait(5);
        }
        QVERIFY(settle(w, 60000));
        // The column is read directly because rowsByName would merge two rows of the same file
        // name. The row count alone would miss one file lost and another doubled; the set of paths
        // finds that.
        const QStringList files = column(w->createdList(), P5::TransferRow::Datei);
        QCOMPARE(files.size(), n);
        QCOMPARE(QSet<QString>(files.begin(), files.end()).size(), n);
        for (const QStringList &row : rowsByName(w->createdList()))
            QVERIFY2(row.at(3) == (row.at(4).endsWith("erroneous44_2.xml") ? "0" : "1"), qPrintable(row.at(4)));
        delete w;
    }

    // The fill thread reads a folder into a list without touching the list from the thread; its
    // rows mark a request "role" of "test" as a test file, where the window reads "modus".
    void fillThreadReadsAFolderIntoAList()
    {
        Folder f;
        f.copySample(QStringLiteral("md_440_tg_kvg_de.xml"), f.created, QStringLiteral("a.xml"));
        const QString testFile = f.copySample(QStringLiteral("md_440_tp_kvg_de.xml"), f.created, QStringLiteral("b.xml"));
        QFile file(testFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        // The search for the role starts at the request element, so a role attribute further up in
        // the file stays as it is.
        const int request = bytes.indexOf("invoice:request");
        QVERIFY(request >= 0);
        const int role = bytes.indexOf("role=\"", request);
        QVERIFY(role > request);
        // The 6 skips role=" to find the closing quote. For role="production" at 100 that quote is
        // at 116, so 116 - 100 + 1 = 17 characters are replaced, both quotes included.
        bytes.replace(role, bytes.indexOf('"', role + 6) - role + 1, "role=\"test\"");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();

        QPointer<InvoiceTransfer_Window> w = openWindow(f);
        w->fillData();
        QVERIFY(settle(w));
        const QMap<QString, QStringList> windowRows = rowsByName(w->createdList());
        QCOMPARE(windowRows.size(), 2);
        QVERIFY(!windowRows.value("b.xml").at(0).endsWith(", TEST"));

        P5::ThreadFillData thread;
        // The thread fills the transmitted list, still empty because its folder has no invoices,
        // from the created folder. Both ways of reading thus see the same two files.
        thread.setTableView(w->transmittedList());
        thread.setDirectory(f.created);
        thread.start(); // not active: nothing read
        QVERIFY(thread.wait(10000));
        // Rows still waiting in the event queue would be delivered here, so a count of 0 means
        // that none were sent.
        QCoreApplication::processEvents();
        QCOMPARE(w->transmittedList()->rowCount(), 0);

        thread.setActive(1);
        thread.start();
        QVERIFY(thread.wait(10000));
        // The rows reach the list through the event loop, possibly after the thread has ended, so
        // the count is polled.
        QTRY_COMPARE(w->transmittedList()->rowCount(), 2);
        const QMap<QString, QStringList> threadRows = rowsByName(w->transmittedList());
        // Columns 4 to 6 must agree with the window's own reading. Column 0 is compared apart,
        // because for b.xml it differs by the ending.
        QCOMPARE(threadRows.value("a.xml").mid(4), windowRows.value("a.xml").mid(4));
        QCOMPARE(threadRows.value("a.xml").at(0), windowRows.value("a.xml").at(0));
        QCOMPARE(threadRows.value("b.xml").at(0), windowRows.value("b.xml").at(0) + ", TEST");
        QVERIFY(threadRows.value("b.xml").at(6).endsWith("07"));
        // The column is hidden, yet cellText still gives its path, from which rowsByName takes its
        // keys.
        QVERIFY(w->transmittedList()->isColumnHidden(4));
        delete w;
    }

    void folderChangesRefillOnce()
    {
        Folder f;
        f.copySample(QStringLiteral("existing44_1.xml"), f.created);
        QPointer<InvoiceTransfer_Window> w = openWindow(f);
        w->fillData();
        QVERIFY(settle(w));
        const int before = w->fillCount(0);
        for (int i = 0; i < 10; ++i)
            f.copySample(QStringLiteral("existing44_2.xml"), f.created, QStringLiteral("n%1.xml").arg(i));
        // One invoice from the start and ten copies make 11 rows.
        QTRY_COMPARE_WITH_TIMEOUT(w->createdList()->rowCount(), 11, 5000);
        QVERIFY(settle(w));
        // A second refill for the same burst of copies could come late; without this wait the
        // count below might be read before it.
        QTest::qWait(600);
        QCOMPARE(w->fillCount(0), before + 1);
        // The transmitted list keeps the one fill from the start: a change in the created folder
        // must not refill it.
        QCOMPARE(w->fillCount(1), 1);
        QCOMPARE(rowsByName(w->createdList()).value(QStringLiteral("n9.xml")).at(3), QStringLiteral("1"));

        // A change of a file that came in later is seen too.
        const int now = w->fillCount(0);
        QFile changed(f.created + "/n3.xml");
        // White space after the root element is allowed in XML, so the file changes but stays
        // well-formed.
        QVERIFY(changed.open(QIODevice::Append));
        changed.write("\n");
        changed.close();
        QTRY_COMPARE_WITH_TIMEOUT(w->fillCount(0), now + 1, 5000);
        delete w;
    }
};

VESK_TEST(TestTransferLists)
#include "tst_lists.moc"
