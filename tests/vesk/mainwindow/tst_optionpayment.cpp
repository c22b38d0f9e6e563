// The menu entry of the payment-slip layout window: a new window per call, and its "Abbrechen"
// to the unsaved-changes question stopping a running quit; shown again, it shows billopt as
// stored now.
#include "billopt.h"
#include "mainwindow.h"
#include "messagewindow.h"
#include "pinputlines.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "sliplayoutfile.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QtTest>

#include <memory>

// Both slots point the global program folder at a temporary one and put the old one back at the
// end. They call optionPayment by name through the meta-object system, where invokeMethod()
// returns false if no such slot exists.
class TestOptionPayment : public QObject
{
    Q_OBJECT

private slots:
    void oneWindowForEveryCallAndItsVeto()
    {
        TestSupport::TempProgramFolder folder;
        const QString saved = programFolder();
        setProgramFolder(folder.path());
        loginPassword = QStringLiteral("tramolix");
        connectionSettings = ConnectionSettings();
        // With no database file named, the main window starts without a question about it.
        connectionSettings.databaseFile.clear();
        MessageWindow::Recorder notices;
        {
            // The inner block destroys the main window while the temporary folder is still the
            // program folder; only then is the saved one restored.
            mainWindow window;
            QVERIFY(QMetaObject::invokeMethod(&window, "optionPayment"));
            QVERIFY(QMetaObject::invokeMethod(&window, "optionPayment"));
            QList<billOpt *> opened;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *b = qobject_cast<billOpt *>(w))
                    opened << b;
            // A second window would save its older settings over the first one's.
            QCOMPARE(opened.size(), 1);
            // The window is looked up among the top-level widgets, so it counts only while it is a
            // window of its own and not part of the workspace.
            QVERIFY(opened.at(0)->isVisible());
            QCOMPARE(opened.at(0)->objectName(), QStringLiteral("child"));

            // The typed text gives the close below something unsaved to ask about.
            opened.at(0)->form()->setText(0, QStringLiteral("5.0"));
            // 2 stands for "Abbrechen": close() is refused, the window stays visible and the main
            // window notes the veto.
            PInputLines::setUnsavedChangesAsker([](const QString &) { return 2; });
            opened.at(0)->close();
            // The asker is set through a static function and would otherwise go on answering for
            // forms in later tests.
            PInputLines::setUnsavedChangesAsker({});
            QVERIFY(opened.at(0)->isVisible());
            QVERIFY(window.quitVetoed());
            qDeleteAll(opened);
        }
        setProgramFolder(saved);
    }

    // "Nein" drops the typing, and billopt written elsewhere while the window was hidden is
    // what the menu shows next; the next save is not refused.
    void shownAgainReadsTheFile()
    {
        TestSupport::TempProgramFolder folder;
        const QString saved = programFolder();
        setProgramFolder(folder.path());
        loginPassword = QStringLiteral("tramolix");
        connectionSettings = ConnectionSettings();
        connectionSettings.databaseFile.clear();
        MessageWindow::Recorder notices;
        {
            mainWindow window;
            QVERIFY(QMetaObject::invokeMethod(&window, "optionPayment"));
            billOpt *w = nullptr;
            for (QWidget *top : QApplication::topLevelWidgets())
                w = qobject_cast<billOpt *>(top) ? qobject_cast<billOpt *>(top) : w;
            // The loop keeps an earlier match when a later widget is no billOpt. The same pointer
            // is used to the end, so the checks below also show that the menu brings back this
            // window.
            QVERIFY(w);
            const QString initial = w->form()->text(3);
            w->form()->setText(3, QStringLiteral("99.9"));
            PInputLines::setUnsavedChangesAsker([](const QString &) { return 1; }); // "Nein"
            w->close();
            PInputLines::setUnsavedChangesAsker({});
            QVERIFY(!w->isVisible());

            QStringList values;
            for (int i = 0; i < 56; ++i)
                values << w->form()->text(i);
            QCOMPARE(values.at(3), initial);
            // Only field 4 differs from what the form held. After the next call, 7.5 there proves
            // that the file was read again, and the initial text in field 3 proves that the
            // dropped 99.9 did not come back.
            values[4] = QStringLiteral("7.5");
            QVERIFY(folder.write(QStringLiteral("billopt"), SlipLayoutFile::fileText(values).toLatin1()));
            QVERIFY(QMetaObject::invokeMethod(&window, "optionPayment"));
            QVERIFY(w->isVisible());
            QCOMPARE(w->form()->text(4), QStringLiteral("7.5"));
            QCOMPARE(w->form()->text(3), initial);
            // The save succeeds without the "inzwischen geändert" notice only if showing the
            // window also renewed what it takes as the file's last known state.
            QVERIFY(w->saveUnsavedWork());
            QVERIFY(!notices.texts().join('|').contains(QStringLiteral("inzwischen geändert")));
            delete w;
        }
        setProgramFolder(saved);
    }
};

VESK_TEST(TestOptionPayment)
#include "tst_optionpayment.moc"
