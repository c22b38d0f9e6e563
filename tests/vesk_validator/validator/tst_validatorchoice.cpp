// The dignity and section choice: the catalogue in a data sheet, the marked rows and the current
// row stored in [Sumex] of the program folder's vesk.ini.
#include "inifile.h"
#include "inilines.h"
#include "sumexsetting.h"
#include "message.h"
#include "sumexfixture.h"
#include "tarmedvalidator.h"
#include "testregistry.h"
#include "testsupport.h"
#include "view.h"
#include "widget.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QtTest>

#include <thread>

using namespace Z5;

namespace {

// Runs the slot; while its dialog is open, sets up the rows and presses the button.
bool runChoice(TarmedValidator *window, const char *slot,
               const std::function<void(DATA::Widget *)> &setUp, const QString &button,
               QStringList *rows = nullptr)
{
    bool seen = false;
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [&] {
        QWidget *dialog = TarmedValidator::openChoiceDialog();
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        seen = true;
        auto *sheet = dialog->findChild<DATA::Widget *>();
        if (rows) {
            for (int r = 0; r < sheet->view()->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < sheet->view()->columnCount(); ++c)
                    cells << sheet->cellValue(r, c, false);
                *rows << cells.join(QLatin1Char('|'));
            }
            *rows << dialog->windowTitle();
        }
        setUp(sheet);
        for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
            if (b->text() == button)
                QTest::mouseClick(b, Qt::LeftButton);
        }
    });
    poll->start();
    QMetaObject::invokeMethod(window, slot);
    delete poll;
    return seen;
}

QString storedValue(const QString &iniPath, const QString &key)
{
    P5::IniFile ini(iniPath, false);
    ini.setGroup(QStringLiteral("Sumex"));
    return ini.readEntry(key, QStringLiteral("<fehlt>"));
}

} // namespace

class TstValidatorChoice : public QObject
{
    Q_OBJECT

    TestSupport::SumexFixture m_fixture;

private slots:
    void initTestCase() { qputenv("VESK_COMPONENTS", m_fixture.componentsFolder().toLocal8Bit()); }

    void dignities_data()
    {
        QTest::addColumn<QList<int>>("marked");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("stored");
        QTest::newRow("nothing marked: the current row") << QList<int>() << 0 << "0500,";
        QTest::newRow("marked rows, then the current one")
            << QList<int>{1, 2} << 0 << "1100,3000,0500,";
        QTest::newRow("current row marked: once") << QList<int>{2, 0} << 0 << "0500,3000,";
        QTest::newRow("no current row: no empty code") << QList<int>{2} << -1 << "3000,";
    }

    void dignities()
    {
        QFETCH(QList<int>, marked);
        QFETCH(int, current);
        QFETCH(QString, stored);
        TestSupport::TempProgramFolder folder;
        QVERIFY(folder.write(QStringLiteral("vesk.ini"), "[Menus]\r\nStart = G\r\n"));
        TarmedValidator window(true);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.setProgramFolder(folder.path());
        QStringList rows;
        QVERIFY(runChoice(
            &window, "setDignities",
            [&](DATA::Widget *sheet) {
                for (int r : marked)
                    sheet->view()->setRowSelected(r, true);
                sheet->view()->setCurrentRow(current);
            },
            QStringLiteral("Auswählen"), &rows));
        QCOMPARE(rows, QStringList({"0500|Allgemeine Innere Medizin", "1100|Kardiologie",
                                    "3000|Praktischer Arzt", "Dignitäten auswählen"}));
        QCOMPARE(
            storedValue(folder.file(QStringLiteral("vesk.ini")), QStringLiteral("Dignitaeten")),
            stored);
        P5::IniFile ini(folder.file(QStringLiteral("vesk.ini")), false);
        ini.setGroup(QStringLiteral("Menus"));
        QCOMPARE(ini.readEntry(QStringLiteral("Start")), QStringLiteral("G"));
    }

    // Sections show whether an EAN is required; the choice goes under "Sparten", and a missing
    // settings file is created for it.
    void sections()
    {
        TestSupport::TempProgramFolder folder;
        TarmedValidator window(true);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.setProgramFolder(folder.path());
        QStringList rows;
        QVERIFY(runChoice(
            &window, "setSections",
            [](DATA::Widget *sheet) { sheet->view()->setRowSelected(1, true); },
            QStringLiteral("Auswählen"), &rows));
        QCOMPARE(rows,
                 QStringList({"0001|Praxis|(EAN zwingend)", "0002|Labor|", "Sparten auswählen"}));
        QCOMPARE(storedValue(folder.file(QStringLiteral("vesk.ini")), QStringLiteral("Sparten")),
                 QStringLiteral("0002,0001,"));
    }

    // "Abbrechen" stores nothing and creates no file.
    void cancelStoresNothing()
    {
        TestSupport::TempProgramFolder folder;
        TarmedValidator window(true);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.setProgramFolder(folder.path());
        QVERIFY(runChoice(
            &window, "setDignities",
            [](DATA::Widget *sheet) { sheet->view()->setRowSelected(1, true); },
            QStringLiteral("Abbrechen")));
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("vesk.ini"))));
    }

    // vesk.ini belongs to the practice program, which keeps a "#" inside a value (its form
    // colours are "#rrggbb") and keeps no comments: storing the choice changes the one key and
    // leaves every other byte, the encoding and the line ends as they were.
    void otherSettingsKeepTheirBytes_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("key replaced, colours and comments kept")
            << QByteArray("; Praxis\r\n[colors_input]\r\ncolorInputText = #102030\r\n"
                          "Briefkopf = Dr. M\xfcller #2 # Z\xfcrich\r\n\r\n[Sumex]\r\n"
                          "Sparten = 0001,\r\nDignitaeten = 1100,3000,\r\n\r\n[Menus]\r\n"
                          "Start = G\r\n")
            << QByteArray("; Praxis\r\n[colors_input]\r\ncolorInputText = #102030\r\n"
                          "Briefkopf = Dr. M\xfcller #2 # Z\xfcrich\r\n\r\n[Sumex]\r\n"
                          "Sparten = 0001,\r\nDignitaeten = 0500,\r\n\r\n[Menus]\r\n"
                          "Start = G\r\n");
        QTest::newRow("key added to its section")
            << QByteArray("[Sumex]\nSparten = 0001,\n\n[Menus]\nStart = G")
            << QByteArray("[Sumex]\nSparten = 0001,\nDignitaeten = 0500,\n\n[Menus]\nStart = G");
        QTest::newRow("key added after the last line, which has no end")
            << QByteArray("[Sumex]\r\nSparten = 0001,")
            << QByteArray("[Sumex]\r\nSparten = 0001,\r\nDignitaeten = 0500,");
        QTest::newRow("two sections: the one read, the last")
            << QByteArray("[Sumex]\r\nSparten = 0001,\r\n[Menus]\r\nStart = G\r\n[Sumex]\r\n"
                          "Dignitaeten = 1100,\r\n")
            << QByteArray("[Sumex]\r\nSparten = 0001,\r\n[Menus]\r\nStart = G\r\n[Sumex]\r\n"
                          "Dignitaeten = 0500,\r\n");
        auto utf16 = [](const QString &text) -> QByteArray {
            return QByteArray("\xff\xfe")
                   + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        };
        QTest::newRow("UTF-16 stays UTF-16")
            << utf16(QStringLiteral("[Praxis]\r\nOrt = Zürich\r\n"))
            << utf16(QStringLiteral(
                   "[Praxis]\r\nOrt = Zürich\r\n[Sumex]\r\nDignitaeten = 0500,\r\n"));
        QTest::newRow("section added, UTF-8 with its mark")
            << QByteArray("\xef\xbb\xbf[Praxis]\r\nOrt = Z\xc3\xbcrich #3\r\n")
            << QByteArray("\xef\xbb\xbf[Praxis]\r\nOrt = Z\xc3\xbcrich #3\r\n[Sumex]\r\n"
                          "Dignitaeten = 0500,\r\n");
    }

    void otherSettingsKeepTheirBytes()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        TestSupport::TempProgramFolder folder;
        QVERIFY(folder.write(QStringLiteral("vesk.ini"), before));
        TarmedValidator window(true);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.setProgramFolder(folder.path());
        QVERIFY(runChoice(
            &window, "setDignities", [](DATA::Widget *) {}, QStringLiteral("Auswählen")));
        QCOMPARE(folder.read(QStringLiteral("vesk.ini")), after);
    }

    // A settings file that cannot be read or written loses the choice: the user is told so
    // instead of finding the old lists at the next validation.
    void unwritableSettingsAreReported()
    {
        TestSupport::TempProgramFolder folder;
        QVERIFY(QDir().mkpath(folder.file(QStringLiteral("vesk.ini")))); // not a file
        TarmedValidator window(true);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.setProgramFolder(folder.path());
        QStringList notes;
        P5::Message::setShowHook([&notes](P5::Message *box) {
            notes << box->windowTitle() + QLatin1Char(':') + box->text();
            box->close();
        });
        const bool seen = runChoice(
            &window, "setSections", [](DATA::Widget *) {}, QStringLiteral("Auswählen"));
        P5::Message::setShowHook({});
        QVERIFY(seen);
        QCOMPARE(notes.size(), 1);
        QVERIFY2(
            notes.first().startsWith(QStringLiteral("Sumex Validator:"))
                && notes.first().contains(QStringLiteral("Die Auswahl wurde nicht gespeichert"))
                && notes.first().contains(folder.file(QStringLiteral("vesk.ini"))),
            qPrintable(notes.value(0)));
        QVERIFY(QFileInfo(folder.file(QStringLiteral("vesk.ini"))).isDir());
    }

    // The store of the choice waits for the folder's settings lock: a save of the practice program
    // that holds it (read, edit, replace) is not written over, and the choice lands on top of it.
    void storeWaitsForTheSettingsLock()
    {
        TestSupport::TempProgramFolder folder;
        const QString ini = folder.file(QStringLiteral("vesk.ini"));
        QVERIFY(folder.write(QStringLiteral("vesk.ini"), QByteArray("[Praxis]\nOrt = Bern\n")));
        bool stored = false;
        QString error;
        std::thread validator;
        {
            IniLine::SaveLock lock(ini); // the practice program's save, begun first
            QVERIFY(lock.isHeld());
            const QByteArray read = folder.read(QStringLiteral("vesk.ini"));
            validator = std::thread([&] {
                stored = storeSumexSetting(ini, QStringLiteral("Dignitaeten"), QStringLiteral("0500,"), &error);
            });
            QThread::msleep(200); // lets a store that does not wait run first
            QVERIFY(folder.write(QStringLiteral("vesk.ini"), read + "Telefon = 031\n"));
        }
        validator.join();
        QVERIFY2(stored, qPrintable(error));
        const QByteArray after = folder.read(QStringLiteral("vesk.ini"));
        QVERIFY2(after.contains("Telefon = 031") && after.contains("Dignitaeten = 0500,"), after.constData());
    }

    // "Auswählen" with no row marked and none current stores nothing: the stored choice stays.
    void nothingChosenKeepsTheStoredChoice()
    {
        TestSupport::TempProgramFolder folder;
        const QByteArray before("[Sumex]\r\nDignitaeten = 1100,3000,\r\n");
        QVERIFY(folder.write(QStringLiteral("vesk.ini"), before));
        TarmedValidator window(true);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.setProgramFolder(folder.path());
        QStringList notes;
        P5::Message::setShowHook([&notes](P5::Message *box) {
            notes << box->text();
            box->close();
        });
        const bool seen = runChoice(
            &window, "setDignities", [](DATA::Widget *sheet) { sheet->view()->setCurrentRow(-1); },
            QStringLiteral("Auswählen"));
        P5::Message::setShowHook({});
        QVERIFY(seen);
        QCOMPARE(folder.read(QStringLiteral("vesk.ini")), before);
        QCOMPARE(notes.size(), 1);
        QVERIFY2(notes.first().contains(QStringLiteral("Es wurde nichts ausgewählt")),
                 qPrintable(notes.first()));
    }

    // After "Keine Fehler!" the program ends by itself 3000 ms later; a choice the user is
    // making then is finished and stored first, not thrown away with the dialog.
    void endAfterNoErrorsWaitsForTheChoice()
    {
        TestSupport::TempProgramFolder folder;
        TarmedValidator window(true);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.setProgramFolder(folder.path());
        window.setServices({});
        // A quit asked for where no event loop runs stays pending and ends every later loop at
        // once; the program's own loop starts after it. Here a short loop takes it.
        auto settleQuit = [] {
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            QCoreApplication::exec();
        };
        QElapsedTimer clock;
        clock.start();
        window.validateAndAnswer(); // "Keine Fehler!" on this test's output
        settleQuit();
        // The dialog is open when the program's end is due; only later the user chooses.
        bool openWhenDue = false;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, [&] {
            QWidget *dialog = TarmedValidator::openChoiceDialog();
            if (!dialog || !dialog->isVisible() || clock.elapsed() < 3200)
                return;
            openWhenDue = true;
            poll.stop();
            for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
                if (b->text() == QStringLiteral("Auswählen"))
                    QTest::mouseClick(b, Qt::LeftButton);
            }
        });
        QStringList notes;
        P5::Message::setShowHook([&notes](P5::Message *box) {
            notes << box->text();
            box->close();
        });
        poll.start();
        QMetaObject::invokeMethod(&window, "setDignities");
        poll.stop();
        P5::Message::setShowHook({});
        settleQuit();
        QVERIFY(openWhenDue);
        QVERIFY2(notes.isEmpty(), qPrintable(notes.join(QLatin1Char('\n'))));
        QCOMPARE(
            storedValue(folder.file(QStringLiteral("vesk.ini")), QStringLiteral("Dignitaeten")),
            QStringLiteral("0500,"));
    }

    // An empty catalogue still shows one row of empty cells; choosing it stores no empty code,
    // which the next validation would hand on in place of "9999".
    void emptyCatalogue()
    {
        TestSupport::SumexFixture empty;
        empty.write(QStringLiteral("dignities.tsv"), "Code\tName\tFlag1\tFlag2\n");
        qputenv("VESK_COMPONENTS", empty.componentsFolder().toLocal8Bit());
        TestSupport::TempProgramFolder folder;
        TarmedValidator window(true);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        qputenv("VESK_COMPONENTS", m_fixture.componentsFolder().toLocal8Bit());
        window.setProgramFolder(folder.path());
        QStringList rows;
        QVERIFY(runChoice(
            &window, "setDignities", [](DATA::Widget *) {}, QStringLiteral("Abbrechen"), &rows));
        QCOMPARE(rows, QStringList({"|", "Dignitäten auswählen"}));

        QStringList notes;
        P5::Message::setShowHook([&notes](P5::Message *box) {
            notes << box->text();
            box->close();
        });
        const bool seen = runChoice(
            &window, "setDignities", [](DATA::Widget *) {}, QStringLiteral("Auswählen"));
        P5::Message::setShowHook({});
        QVERIFY(seen);
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("vesk.ini"))));
        QCOMPARE(notes.size(), 1);
    }
};

VESK_TEST(TstValidatorChoice)
#include "tst_validatorchoice.moc"
