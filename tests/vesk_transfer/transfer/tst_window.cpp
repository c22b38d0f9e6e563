// The window itself: title and bottom-bar buttons by target, folders made absolute, missing folders.
#include "startup.h"
#include "testregistry.h"
#include "transferfixture.h"

#include <QPushButton>
#include <QtTest>

using namespace TransferTest;
using P5::InvoiceTransfer_Window;

// Each test builds the window another way: through the fixture with a target text, through the
// start-up function with filled options, and straight from the constructor with relative folders.
// The checks then read the window from outside, by title, child buttons, geometry and list state.
// In each test the Folder is declared before the window, so the window is destroyed first and its
// files outlast it.
class TestTransferWindow : public QObject
{
    Q_OBJECT
private slots:
    void titleAndButtonsByTarget_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("buttons");
        const QString head = QStringLiteral(" * VESK v9.9 *  Rechnungen");
        const QString tail = QStringLiteral(" erstellen und versenden * XML Release 4.4 *");
        const QString create = QStringLiteral("Rechnungen als XML-Dateien für den Versand erstellen");
        QTest::newRow("MediData") << "MediData" << head + " an MediData" + tail
                                  << QStringList{create, "Alle versenden", "Markierte versenden", "Archiv", "XSD-Handbuch",
                                                 "Aktualisieren"};
        QTest::newRow("trust centre") << "TrustCenter X" << head + " ans TrustCenter" + tail
                                      << QStringList{create, "Alle versenden", "XSD-Handbuch", "TrustX-Handbuch",
                                                     "Aktualisieren"};
        // Case and order in the target do not matter: trustcenter stands first and in small
        // letters here, yet the title names MediData first. The buttons are the union of the two
        // rows above.
        QTest::newRow("both") << "trustcenter+MEDIDATA" << head + " an MediData ans TrustCenter" + tail
                              << QStringList{create, "Alle versenden", "Markierte versenden", "Archiv", "XSD-Handbuch",
                                             "TrustX-Handbuch", "Aktualisieren"};
        QTest::newRow("empty") << "" << head + tail
                               << QStringList{create, "Alle versenden", "XSD-Handbuch", "Aktualisieren"};
    }

    void titleAndButtonsByTarget()
    {
        QFETCH(QString, target);
        Folder f;
        std::unique_ptr<InvoiceTransfer_Window> w(openWindow(f, target));
        QTEST(w->windowTitle(), "title");
        QStringList buttons;
        // Buttons without an object name are left out; the named ones are compared in the order
        // findChildren returns them, so a swapped pair fails too.
        for (QPushButton *b : w->findChildren<QPushButton *>())
            if (!b->objectName().isEmpty())
                buttons << b->objectName();
        QTEST(buttons, "buttons");
    }

    // The start-up opens the window 1200 pixels wide with its 11-point font, and every button of
    // both header bars and of the bottom bar lies inside it (on a screen 1366 pixels wide).
    void opensAt1200Wide()
    {
        Folder f;
        P5::StartOptions o;
        o.programFolder = f.base;
        o.createdFolder = f.created;
        o.transmittedFolder = f.transmitted;
        o.archiveFolder = f.archive;
        o.databaseFile = f.base + QStringLiteral("/praxis.db");
        o.settingsFile = f.base + QStringLiteral("/vesk.ini");
        std::unique_ptr<InvoiceTransfer_Window> w(P5::openTransferWindow(o));
        // Sizes and positions are reliable once the window has been shown and laid out, so the
        // measuring waits for that.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(settle(w.get()));
        QCOMPARE(w->width(), 1200);
        QVERIFY2(w->minimumSizeHint().width() <= 1200,
                 qPrintable(QString::number(w->minimumSizeHint().width())));
        const QList<QPushButton *> buttons = w->findChildren<QPushButton *>();
        // Keeps the loop from passing because no buttons were found.
        QVERIFY(buttons.size() >= 8);
        for (QPushButton *b : buttons) {
            // Hidden buttons may keep a geometry no layout has set, so they are not measured.
            if (!b->isVisibleTo(w.get()))
                continue;
            // A button's position is relative to its parent; mapTo brings it into window
            // coordinates, and contains() demands that the whole rectangle fits.
            const QRect r(b->mapTo(w.get(), QPoint(0, 0)), b->size());
            QVERIFY2(w->rect().contains(r),
                     qPrintable(b->text() + QStringLiteral(" at ") + QString::number(r.right())));
        }
    }

    void foldersAbsoluteAndMissingOnes()
    {
        Folder f;
        const QString old = QDir::currentPath();
        QDir::setCurrent(f.base);
        // Relative folders, the created one missing: the window opens and lists nothing.
        std::unique_ptr<InvoiceTransfer_Window> w(new InvoiceTransfer_Window(
            nullptr, QApplication::font(), "MediData", "de", ".", "medidata440/none", "medidata440/XMLinvoices/transmitted",
            "medidata440/XMLinvoices/archive", "1"));
        // The old folder is back before the getters are asked. Results below f.base therefore show
        // that the constructor itself resolved the paths: medidata440/none became
        // f.base/medidata440/none.
        QDir::setCurrent(old);
        QCOMPARE(w->createdFolder(), f.base + "/medidata440/none");
        QCOMPARE(w->programFolder(), f.base);
        w->show();
        w->fillDataAndAdjust();
        QVERIFY(settle(w.get()));
        QCOMPARE(w->createdList()->rowCount(), 0);
        QCOMPARE(w->createdList()->currentRow(), -1);
        // The sending refuses an empty list with its message.
        w->transferAllToMediData();
        // The refusal leaves no sending under way, and the message is looked for in everything
        // collected so far.
        QVERIFY(!w->isSending());
        QVERIFY(takeMessages().join(QString()).contains(
            QStringLiteral("Es sind keine XML-Dateien von Rechnungen zum Versenden erstellt worden.")));
    }
};

VESK_TEST(TestTransferWindow)
#include "tst_window.moc"
