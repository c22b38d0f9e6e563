// The settings menu's slots on a main window: the SQL console and its result window, and the
// validator entry's check mark.
#include "cryptfile.h"
#include "dialoginput.h"
#include "dialogsql.h"
#include "inputcolorsdialog.h"
#include "mainsettings.h"
#include "mainwindowfixture.h"
#include "menubuilder.h"
#include "messagesink.h"
#include "messagewindow.h"
#include "pbutton.h"
#include "pdatainput.h"
#include "pdatalist.h"
#include "patientscontroller.h"
#include "pinifile.h"
#include "pinputlines.h"
#include "practicedatabase.h"
#include "psqlitedatabase.h"
#include "pworkbox.h"
#include "pworkspace.h"
#include "testregistry.h"

#include <QAction>
#include <QAbstractButton>
#include <QMessageBox>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QInputDialog>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QtTest>

namespace {

// Runs action on the next modal widget of type T (polling the event loop); named apart from the
// other tests' helpers, which share this file's translation unit.
template <typename T, typename Action> void settingsMenuOnModal(Action action)
{
    // The helper returns before the dialog exists, so the timer has to outlive this call. It is
    // created on the heap without a parent and removes itself after its one match.
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        // A modal widget of another type is passed over and polling goes on, so a message box
        // shown first does not use up the action meant for a later dialog.
        auto *modal = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!modal)
            return;
        // Stopped before the action runs: the action may start an event loop of its own, in which
        // a running timer would fire again and act twice on the same dialog. Deletion is deferred
        // because this lambda is still being called by the timer.
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

// Runs one statement through the SQL console as a user would. Both pollers are armed before the
// slot is invoked, because the slot is called directly and a dialog running inside it would keep
// any later line here from being reached. A QVERIFY that fails in here leaves only this helper;
// the calling test goes on with its own checks.
void runConsole(mainWindow *window, const QString &statement)
{
    // A statement that changes data is asked about first: the user runs it.
    QTimer answer;
    // Repeats for as long as this function runs and ends with the local timer. A statement that
    // brings up no box with this button, such as the SELECTs below, is unaffected. The click is
    // posted to the event loop with the button as context, so it is dropped if the button has gone
    // by then.
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            for (QAbstractButton *b : box->buttons())
                if (b->text() == QStringLiteral("Ja, ausführen"))
                    QTimer::singleShot(0, b, &QAbstractButton::click);
    });
    answer.start(10);
    // The statement goes into the edit line of the combo box and is sent with Return, so the
    // dialog's own key handling is part of what is tested.
    settingsMenuOnModal<dialogSQL>([statement](dialogSQL *d) {
        d->statementBox()->lineEdit()->setText(statement);
        QTest::keyClick(d->statementBox()->lineEdit(), Qt::Key_Return);
    });
    // The slot is looked up by name at run time; invokeMethod returns false when no such slot
    // exists, so a renamed slot shows up here and not at compile time.
    QVERIFY(QMetaObject::invokeMethod(window, "sqlToList"));
}

} // namespace

// The test functions share no members: each one builds its own MainWindowFixture and reads
// settings from that folder. Several also check program-wide variables such as connectionSettings
// or labSupplementOn, which the window's slots change. A function ending in _data supplies the
// rows for the test of the same name, which then runs once per row.
class SettingsMenuTest : public QObject
{
    Q_OBJECT

private slots:
    // An UPDATE typed into the console changes the data once, although the console runs it and
    // the result window shows it; the next query replaces the result window.
    void consoleStatementRunsOnce()
    {
        MainWindowFixture f;
        {
            // The counter table is prepared over a separate connection that is closed before the
            // console runs. Starting from 0 makes the number of runs readable later: one UPDATE
            // gives 1, a second hidden one would give 2.
            PSQLiteDatabase db(f.folder.file(connectionSettings.databaseFile));
            QVERIFY(db.open());
            db.exec(QStringLiteral("CREATE TABLE zaehler (n INTEGER);"));
            db.exec(QStringLiteral("INSERT INTO zaehler VALUES (0);"));
            db.close();
        }
        runConsole(f.window.get(), QStringLiteral("UPDATE zaehler SET n = n + 1;"));
        runConsole(f.window.get(), QStringLiteral("SELECT n AS wert FROM zaehler;"));

        // The value is read from the database file over a new connection, so it does not depend on
        // what the result window shows.
        PSQLiteDatabase db(f.folder.file(connectionSettings.databaseFile));
        QVERIFY(db.open());
        QCOMPARE(db.firstRow(QStringLiteral("SELECT n FROM zaehler;")),
                 QStringList{QStringLiteral("1")});
        db.close();

        // The history puts the newest statement first, each with a line break before it: after the
        // UPDATE it holds one entry, and the SELECT is then placed in front of it.
        QCOMPARE(f.folder.read(QStringLiteral("sqlqueries.txt")),
                 QByteArray("\nSELECT n AS wert FROM zaehler;\nUPDATE zaehler SET n = n + 1;"));
        // Windows closed with deleteLater stay children of the main window until their deferred
        // delete is handled. Without this flush the result window of the UPDATE could still be
        // found beside that of the SELECT, and the count of 1 would fail.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QList<PWorkBox *> boxes
            = f.window->findChildren<PWorkBox *>(QStringLiteral("childSQLliste"));
        QCOMPARE(boxes.size(), 1);
        auto *list = boxes.first()->findChild<PDataList *>();
        QVERIFY(list);
        QCOMPARE(list->numRows(), 1);
        QCOMPARE(list->cellValue(0, 0), QStringLiteral("1"));
        QCOMPARE(boxes.first()->windowTitle(),
                 QStringLiteral("Liste gemäss SQL-Abfrage 'SELECT n AS wert FROM zaehler;'"));
    }

    // sqlqueries.txt that cannot be written: the statement still runs and shows its result, the
    // old file stays as it was, and the user is told that it was not saved.
    void consoleTellsAnUnsavedHistory_data()
    {
        // The obstacle chooses how writing is prevented, and the reason is the German word the
        // notice must contain for that case.
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder of the name") << "folder" << "Ordner";
        QTest::newRow("write-protected file") << "readonly" << "schreibgeschützt";
    }
    void consoleTellsAnUnsavedHistory()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, reason);
        MainWindowFixture f;
        const QString path = f.folder.file(QStringLiteral("sqlqueries.txt"));
        const QByteArray old = "\nSELECT 1;";
        if (obstacle == QLatin1String("folder")) {
            // A folder with the file's name makes opening it for writing fail, even though the
            // program folder itself can be written to.
            QVERIFY(QDir().mkpath(path));
        } else {
            QVERIFY(f.folder.write(QStringLiteral("sqlqueries.txt"), old));
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        }
        // Created after the window and before the console, so it collects the notices of this one
        // statement and not those of the fixture's start.
        MessageWindow::Recorder notices;
        runConsole(f.window.get(), QStringLiteral("SELECT 2 AS zwei;"));
        // Write permission comes back before the checks, because a failing QCOMPARE returns at
        // once and would leave the file protected while the temporary folder is cleared.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        // Only the write-protected row has earlier content to compare; in the other row the path
        // is a folder.
        if (obstacle == QLatin1String("readonly"))
            QCOMPARE(f.folder.read(QStringLiteral("sqlqueries.txt")), old);
        QCOMPARE(notices.texts().size(), 1);
        const QString text = notices.texts().first();
        QVERIFY2(text.contains(QStringLiteral("nicht in sqlqueries.txt gespeichert"))
                     && text.contains(path) && text.contains(reason),
                 qPrintable(text));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QList<PWorkBox *> boxes
            = f.window->findChildren<PWorkBox *>(QStringLiteral("childSQLliste"));
        QCOMPARE(boxes.size(), 1);
        // The result is there although the history could not be saved, so a failed save must not
        // end the slot early.
        QCOMPARE(boxes.first()->findChild<PDataList *>()->cellValue(0, 0), QStringLiteral("2"));
    }

    void validatorEntryFollowsTheStoredValue()
    {
        // The text given to the fixture becomes the window's vesk.ini. EIN is the stored value
        // that has the entry checked from the start.
        MainWindowFixture f("[Validatoren]\r\nVESK=EIN\r\n");
        // The same action pointer is checked before and after the change, so the test also needs
        // the existing menu entry to be updated in place.
        QAction *entry = f.window->menus()->action(MenuData::Mark::Validator);
        QVERIFY(entry && entry->isChecked());
        settingsMenuOnModal<QInputDialog>([](QInputDialog *d) {
            d->setTextValue(QStringLiteral("Ausschalten"));
            d->accept();
        });
        QVERIFY(QMetaObject::invokeMethod(f.window.get(), "option_validator"));
        QVERIFY(!entry->isChecked());
    }

    // on, off, on for the same provider: the EAN once in the list.
    void reductionFactorKeepsTheProviderOnce()
    {
        // The factor starts switched off, and chefNrLe=1 refers to the provider with nr 1, whose
        // EAN is inserted below. The switch takes the EAN for its list from that row.
        MainWindowFixture f("[DavUzodo]\r\nReduktionsfaktor=Aus\r\n[Therapeut]\r\nchefNrLe=1\r\n");
        {
            PSQLiteDatabase db(f.folder.file(connectionSettings.databaseFile));
            QVERIFY(db.open());
            QVERIFY(db.exec(QStringLiteral(
                        "INSERT INTO therapeuten_1_vesk (nr, ean) VALUES (1, '7601000000001');"))
                    >= 0);
            db.close();
        }
        MessageWindow::Recorder notices;
        // Starting from Aus, the three calls give Ein, Aus, Ein: the EAN is added, deleted and
        // added again. A switch-off that left it in place would end with the number in the list
        // twice.
        for (int i = 0; i < 3; ++i)
            QVERIFY(QMetaObject::invokeMethod(f.window.get(), "switchDavUzodoFAKTOR"));
        // Read through a new PIniFile after the last switch, so the values come from the stored
        // file and not from the window's memory.
        PIniFile ini(f.folder.file(QStringLiteral("vesk.ini")));
        ini.setGroup(QStringLiteral("DavUzodo"));
        QCOMPARE(ini.readEntry(QStringLiteral("Reduktion_EAN_Liste")),
                 QStringLiteral("7601000000001;"));
        QCOMPARE(ini.readEntry(QStringLiteral("Reduktionsfaktor")), QStringLiteral("Ein"));
        QVERIFY(reductionFactorOn);
        // Index 1 is the notice of the second call, the one that switches off. value() gives an
        // empty string when there are fewer notices, so the comparison fails cleanly instead of
        // reading past the end.
        QCOMPARE(
            notices.texts().value(1),
            QStringLiteral(
                " Der Reduktionsfaktor bei 'nicht FMH-Facharzt' ist ausgeschaltet und \n für den "
                "aktuellen Leistungserbringer (EAN 7601000000001) gelöscht. "));
        // The entry names what a click would do next, not the present state: with the factor on it
        // reads Ausschalten.
        QAction *entry = f.window->menus()->action(MenuData::Mark::ReductionSwitch);
        QVERIFY(entry);
        QCOMPARE(entry->text(), QStringLiteral("Ausschalten"));
    }

    void simpleSwitchStoresAndConfirms()
    {
        MainWindowFixture f("[Labor]\r\nZuschlag=EIN\r\n");
        QVERIFY(labSupplementOn);
        MessageWindow::Recorder notices;
        QVERIFY(QMetaObject::invokeMethod(f.window.get(), "switchLaborSuffix"));
        QVERIFY(!labSupplementOn);
        QVERIFY(
            f.folder.read(QStringLiteral("vesk.ini")).contains("[Labor]\r\nZuschlag = Aus\r\n"));
        // Comparing the whole list also rules out a second notice for the same switch.
        QCOMPARE(notices.texts(),
                 QStringList{QStringLiteral(" Labor Zuschlag ist ausgeschaltet. ")});
        QCOMPARE(f.window->menus()->action(MenuData::Mark::LabSupplementSwitch)->text(),
                 QStringLiteral("Einschalten"));
    }

    // A switch that cannot be stored in a write-protected vesk.ini stays as it was and the user
    // is told, instead of a confirmation the next start would contradict.
    void unstoredSwitchStaysAsItWas()
    {
        // One switch starts off and the other on, so both directions are tried against the
        // protected file.
        const QByteArray ini
            = "[DavUzodo]\r\nReduktionsfaktor = Aus\r\n[Labor]\r\nZuschlag = Ein\r\n";
        MainWindowFixture f(ini.constData());
        const QString path = f.folder.file(QStringLiteral("vesk.ini"));
        // The exact bytes are written again after the window has started, so the comparison at the
        // end does not depend on anything the start may have stored. The file is protected only
        // after this write.
        QVERIFY(f.folder.write(QStringLiteral("vesk.ini"), ini));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        QStringList errors;
        // The sink holds a reference to the local list, so the previous sink has to be back before
        // this function ends. It is restored ahead of the checks, since a failing check returns
        // immediately.
        const Messages::Sink previous
            = Messages::setSink([&errors](const Messages::Notice &n) { errors << n.text; });
        MessageWindow::Recorder notices;
        QVERIFY(QMetaObject::invokeMethod(f.window.get(), "switchLaborSuffix"));
        QVERIFY(QMetaObject::invokeMethod(f.window.get(), "switchDavUzodoFAKTOR"));
        Messages::setSink(previous);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(labSupplementOn);
        QVERIFY(!reductionFactorOn);
        QCOMPARE(f.folder.read(QStringLiteral("vesk.ini")), ini);
        // One error for each of the two switches; a single one would mean that a slot failed
        // silently.
        QCOMPARE(errors.size(), 2);
        for (const QString &e : errors)
            QVERIFY2(e.contains(QStringLiteral("'vesk.ini' kann nicht geschrieben")),
                     qPrintable(e));
        // Other notices are allowed here, but none may claim that something was switched on or
        // saved.
        for (const QString &t : notices.texts())
            QVERIFY2(!t.contains(QStringLiteral("eingeschaltet"))
                         && !t.contains(QStringLiteral("gespeichert")),
                     qPrintable(t));
        QCOMPARE(f.window->menus()->action(MenuData::Mark::LabSupplementSwitch)->text(),
                 QStringLiteral("Ausschalten"));
    }

    // The birthday window at start and the statistics window, both in the workspace.
    void birthdayAndStatisticsWindows()
    {
        MainWindowFixture f;
        {
            PSQLiteDatabase db(f.folder.file(connectionSettings.databaseFile));
            QVERIFY(db.open());
            // The birth date takes today's month and day, so the patient has a birthday on
            // whatever day the test runs: on 5 March it is 19900305.
            const QString birth
                = QStringLiteral("1990") + QDate::currentDate().toString(QStringLiteral("MMdd"));
            db.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr, geb, name, vorname) VALUES "
                                   "(1, ?, 'Weg', 'Max');"),
                    {birth});
            db.close();
        }
        QVERIFY(QMetaObject::invokeMethod(f.window.get(), "alarmBirthdays"));
        auto *birthdays = f.window->findChild<PWorkBox *>(QStringLiteral("childGeburtliste"));
        QVERIFY(birthdays);
        QCOMPARE(birthdays->windowTitle(), QStringLiteral("Geburtstage!"));
        QCOMPARE(birthdays->findChild<PDataList *>()->numRows(), 1);
        // Counted before Escape is pressed, so the check asks for exactly one window fewer,
        // whatever else is open in the workspace. The deferred delete must be handled first, or
        // the closed window could still be counted.
        const int windows = f.window->workspace()->subWindowList().size();
        QTest::keyClick(birthdays->findChild<PDataList *>(), Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(f.window->workspace()->subWindowList().size(), windows - 1);

        // A year 15 years back is refused without a window.
        settingsMenuOnModal<dialogInput>([](dialogInput *d) {
            QCOMPARE(d->inputLines->text(0), QString::number(QDate::currentDate().year() - 1));
            d->inputLines->setText(0, QString::number(QDate::currentDate().year() - 15));
            QTest::mouseClick(d->buttonOk, Qt::LeftButton);
        });
        QVERIFY(QMetaObject::invokeMethod(f.window.get(), "diagnosenToList"));
        QVERIFY(!f.window->findChild<PWorkBox *>(QStringLiteral("childDiagnosenliste")));
        MessageWindow::Recorder notices;
        // Called directly with a year, which goes past the year dialog and its limit tested just
        // above.
        f.window->diagnosesStatistics(QStringLiteral("2012"), QStringLiteral(",;"));
        auto *statistics = f.window->findChild<PWorkBox *>(QStringLiteral("childDiagnosenliste"));
        QVERIFY(statistics);
        QCOMPARE(statistics->findChild<PDataList *>()->numRows(), 8);
    }

    // A query the database refuses (here a table of an older database missing) is reported, not
    // shown as an empty evaluation that reads as "nothing invoiced".
    void refusedEvaluationIsReported()
    {
        MainWindowFixture f;
        {
            PSQLiteDatabase db(f.folder.file(connectionSettings.databaseFile));
            QVERIFY(db.open());
            db.exec(QStringLiteral("DROP TABLE r_rechpos_1_vesk;"));
            // An empty error shows that the table was there and is now gone. Without this check a
            // misspelt name would leave the evaluations working and make the later failures hard
            // to understand.
            QCOMPARE(db.lastError(), QString());
            db.close();
        }
        MessageWindow::Recorder notices;
        f.window->diagnosesStatistics(QStringLiteral("2012"), QStringLiteral(",;"));
        QVERIFY(QMetaObject::invokeMethod(f.window.get(), "analyseTarifs"));
        QVERIFY(!f.window->findChild<PWorkBox *>(QStringLiteral("childDiagnosenliste")));
        QVERIFY(!f.window->findChild<PWorkBox *>(QStringLiteral("childAnalyseTarifs")));
        // Only the failure notices are collected, so other messages on the way do not disturb the
        // count of one per evaluation.
        QStringList failures;
        for (const QString &t : notices.texts()) {
            if (t.contains(QStringLiteral("konnte nicht erstellt werden")))
                failures << t;
        }
        QCOMPARE(failures.size(), 2);
        QVERIFY(failures.first().contains(QStringLiteral("r_rechpos_1_vesk")));
        // A waiting cursor set for the evaluation must also be taken back on the path where the
        // query fails, otherwise it would stay over the whole program.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // The list colours are stored whatever the dialog's end; cancelled input colours are not.
    void colourDialogs()
    {
        MainWindowFixture f;
        settingsMenuOnModal<QDialog>([](QDialog *d) { d->reject(); });
        QVERIFY(QMetaObject::invokeMethod(f.window.get(), "optionListColors"));
        // The dialog was rejected and the file is still written, with the seven colours in use at
        // that moment.
        QCOMPARE(f.folder.read(QStringLiteral("rgb_list")).trimmed(),
                 QByteArray("#fafadc,#cdc8c8,#000000,#ff0000,#afaaaa,#b90000,#b4b4b4"));
        // Taken right before the input colour dialog, so the comparison afterwards shows that
        // cancelling it changed no byte of vesk.ini.
        const QByteArray ini = f.folder.read(QStringLiteral("vesk.ini"));
        settingsMenuOnModal<QDialog>([](QDialog *d) { d->reject(); });
        QVERIFY(QMetaObject::invokeMethod(f.window.get(), "optionInputColors"));
        QCOMPARE(f.folder.read(QStringLiteral("vesk.ini")), ini);

        // Colours that cannot be stored are in use until the end, and the user learns so.
        QVERIFY(QFile::remove(f.folder.file(QStringLiteral("rgb_list"))));
        // As a folder now has the name of the colour file, the list colours cannot be written.
        QVERIFY(QDir(f.folder.path()).mkdir(QStringLiteral("rgb_list")));
        QVERIFY(QFile::setPermissions(f.folder.file(QStringLiteral("vesk.ini")), QFile::ReadOwner));
        MessageWindow::Recorder notices;
        settingsMenuOnModal<QDialog>([](QDialog *d) { d->reject(); });
        QVERIFY(QMetaObject::invokeMethod(f.window.get(), "optionListColors"));
        // This dialog is ended with OK, unlike the one before: cancelling it stores nothing, so no
        // write would be tried and no notice would follow.
        settingsMenuOnModal<colorDialogForPInputLines>(
            [](colorDialogForPInputLines *d) { QTest::mouseClick(d->buttonOk, Qt::LeftButton); });
        QVERIFY(QMetaObject::invokeMethod(f.window.get(), "optionInputColors"));
        QFile::setPermissions(f.folder.file(QStringLiteral("vesk.ini")),
                              QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(notices.shown.size(), 2);
        QVERIFY(notices.texts().at(0).contains(QStringLiteral("'rgb_list'")));
        QVERIFY(notices.texts().at(1).contains(QStringLiteral("'vesk.ini'")));
    }

    // The connection dialog's OK renews the caption; a connection that fails brings the dialog
    // back after 1500 ms with the values just entered.
    void connectionDialogRenewsTheCaption()
    {
        MainWindowFixture f;
        QVERIFY(createPracticeDatabase(f.folder.file(QStringLiteral("zweite.db"))));
        MessageWindow::Recorder notices;
        settingsMenuOnModal<dialogInput>([](dialogInput *d) {
            d->inputLines->setText(3, QStringLiteral("zweite.db"));
            QTest::mouseClick(d->buttonOk, Qt::LeftButton);
        });
        QVERIFY(QMetaObject::invokeMethod(f.window.get(), "optionConnectDB"));
        QVERIFY(
            f.window->windowTitle().contains(QStringLiteral("Datenbankdatei: zweite.db (SQLite)")));
        QVERIFY(notices.texts().contains(QStringLiteral(" Datenbankverbindung erfolgreich! ")));

        bool reopened = false;
        // The inner poller is armed only after OK was clicked, so it waits for the dialog that
        // comes back. An empty file name makes the connection fail, and finding it empty again
        // proves that the entered values were kept.
        settingsMenuOnModal<dialogInput>([&reopened](dialogInput *d) {
            d->inputLines->setText(3, QString());
            QTest::mouseClick(d->buttonOk, Qt::LeftButton);
            settingsMenuOnModal<dialogInput>([&reopened](dialogInput *again) {
                reopened = again->inputLines->text(3).isEmpty();
                QTest::mouseClick(again->buttonCancel, Qt::LeftButton);
            });
        });
        QVERIFY(QMetaObject::invokeMethod(f.window.get(), "optionConnectDB"));
        QVERIFY(f.window->windowTitle().contains(QStringLiteral("Keine Datenbankverbindung.")));
        // The dialog returns from a timer after 1500 ms, so the event loop has to keep running;
        // 4000 ms leaves room for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(reopened, 4000);
        QVERIFY(
            notices.texts().contains(QStringLiteral(" Datenbankverbindung nicht hergestellt! ")));
        // Cancelling the dialog that came back puts the working connection back, in memory, in
        // db_con and in the caption, instead of leaving the one that failed.
        QTRY_COMPARE_WITH_TIMEOUT(connectionSettings.databaseFile, QStringLiteral("zweite.db"),
                                  4000);
        // The file is decrypted with the login password and holds six lines, of which the third is
        // the database file. It must name the working database again, or the next start would use
        // the failed connection.
        QCOMPARE(readCryptFile(f.folder.file(QStringLiteral("db_con")), loginPassword),
                 QStringLiteral("SQLite\n\nzweite.db\n\n\n0"));
        QVERIFY(
            f.window->windowTitle().contains(QStringLiteral("Datenbankdatei: zweite.db (SQLite)")));
    }

    // While a window of records is open the connection does not change under it: the dialog
    // does not open and the user reads which windows to close; once they are closed it opens.
    // Every kind of record window is refused through what its base says, the real windows of
    // the menus as they open; a calendar holds no records and stays open.
    void connectionStaysWhileRecordWindowsAreOpen_data()
    {
        // The opener is the name of a window slot, except for form and widget, which the test
        // builds itself. The second column says whether the open window must block the connection
        // dialog.
        QTest::addColumn<QString>("opener");
        QTest::addColumn<bool>("refused");
        QTest::newRow("patient list") << QStringLiteral("kundenListAllShow") << true;
        QTest::newRow("patient form") << QStringLiteral("form") << true;
        QTest::newRow("many-patient entry") << QStringLiteral("addTarmedforMany") << true;
        QTest::newRow("payments") << QStringLiteral("ZElist") << true;
        QTest::newRow("own tariff") << QStringLiteral("tarifNew") << true;
        QTest::newRow("own medicaments") << QStringLiteral("mediOwnImport") << true;
        QTest::newRow("XML files to send") << QStringLiteral("showFilesForTransferMediData") << true;
        QTest::newRow("window of another kind") << QStringLiteral("widget") << true;
        QTest::newRow("calendar") << QStringLiteral("calendarShow") << false;
    }

    void connectionStaysWhileRecordWindowsAreOpen()
    {
        QFETCH(QString, opener);
        QFETCH(bool, refused);
        MainWindowFixture f;
        QVERIFY(createPracticeDatabase(f.folder.file(QStringLiteral("zweite.db"))));
        const QString before = connectionSettings.databaseFile;
        // If the fixture already used this name, the later checks for a changed connection would
        // pass without any change.
        QVERIFY(before != QLatin1String("zweite.db"));
        {
            PSQLiteDatabase db(f.folder.file(before));
            QVERIFY(db.open());
            db.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname) "
                                   "VALUES (1,1,'Muster','Anna');"));
            db.close();
        }
        MessageWindow::Recorder notices;
        if (opener == QLatin1String("form")) {
            // The patient form needs its form files, so they are copied from the source tree into
            // the temporary folder before a case is opened.
            const QDir shipped(TestSupport::sourceDir()
                               + QStringLiteral("/data/programfolder/config_1"));
            QDir(f.folder.path()).mkpath(QStringLiteral("config_1"));
            for (const QString &name : shipped.entryList(QDir::Files))
                QVERIFY(QFile::copy(shipped.filePath(name),
                                    f.folder.file(QStringLiteral("config_1/") + name)));
            QVERIFY(QMetaObject::invokeMethod(f.window.get(), "kundenListAllShow"));
            QVERIFY(f.window->patients()->openCase(
                f.window->findChild<PDataList *>(QStringLiteral("patientList")), 0, true));
            // Only the form stays: the list that opened it is closed.
            for (QMdiSubWindow *sub : f.window->workspace()->subWindowList()) {
                if (!qobject_cast<PDataInput *>(sub->widget()))
                    sub->close();
            }
        } else if (opener == QLatin1String("widget")) {
            // A plain QWidget with only a title stands for a kind of window the program has no
            // special knowledge of; it must be refused as well. Deleting it on close lets the list
            // of sub-windows become empty further down.
            auto *record = new QWidget;
            record->setWindowTitle(QStringLiteral("Leistungserfassung: Anna Muster (Nr 1, Fall 1)"));
            QMdiSubWindow *sub = f.window->workspace()->addSubWindow(record);
            sub->setAttribute(Qt::WA_DeleteOnClose);
            sub->show();
        } else {
            QVERIFY(QMetaObject::invokeMethod(f.window.get(), qPrintable(opener)));
        }
        QTest::qWait(20);
        QStringList titles;
        for (QMdiSubWindow *sub : f.window->workspace()->subWindowList()) {
            if (sub->isVisible())
                titles << sub->windowTitle();
        }
        // Exactly one visible window, so the title looked for in the notice is certain to be the
        // one that blocks the connection.
        QCOMPARE(titles.size(), 1);

        int opened = 0;
        // In the refused rows no dialog appears at the first call, so this poller stays armed and
        // answers the dialog of the second call at the end. That is why it is not set up again
        // there and why opened is then 1.
        settingsMenuOnModal<dialogInput>([&opened](dialogInput *d) {
            ++opened;
            d->inputLines->setText(3, QStringLiteral("zweite.db"));
            QTest::mouseClick(d->buttonOk, Qt::LeftButton);
        });
        QVERIFY(QMetaObject::invokeMethod(f.window.get(), "optionConnectDB"));
        // Gives the 5 ms poller several turns, so a dialog opened with a delay would still be
        // counted.
        QTest::qWait(50);
        if (!refused) {
            QCOMPARE(opened, 1);
            QCOMPARE(connectionSettings.databaseFile, QStringLiteral("zweite.db"));
            return;
        }
        QCOMPARE(opened, 0);
        QCOMPARE(connectionSettings.databaseFile, before);
        const QString told = notices.texts().join('|');
        QVERIFY2(told.contains(QStringLiteral("Datenbankverbindung kann nicht geändert werden"))
                     && told.contains(titles.first()),
                 qPrintable(told));

        for (QMdiSubWindow *sub : f.window->workspace()->subWindowList())
            sub->close();
        // Closing may finish only in the event loop, so the test waits for an empty workspace
        // before it tries the connection again.
        QTRY_VERIFY(f.window->workspace()->subWindowList().isEmpty());
        QVERIFY(QMetaObject::invokeMethod(f.window.get(), "optionConnectDB"));
        QCOMPARE(opened, 1);
        QCOMPARE(connectionSettings.databaseFile, QStringLiteral("zweite.db"));
    }

    void logoFromTheFileDialog()
    {
        MainWindowFixture f;
        // Switched off first, so that the logo being on afterwards can only come from the import.
        f.window->setLogoOn(false);
        QImage image(30, 20, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(f.folder.file(QStringLiteral("praxislogo.png"))));
        MessageWindow::Recorder notices;
        const QString chosen = f.folder.file(QStringLiteral("praxislogo.png"));
        // The accept slot of QFileDialog is protected, so it is called by name through the
        // meta-object instead of directly.
        settingsMenuOnModal<QFileDialog>([chosen](QFileDialog *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Logo-Grafik für Rechnung importieren"));
            d->selectFile(chosen);
            QMetaObject::invokeMethod(d, "accept");
        });
        QVERIFY(QMetaObject::invokeMethod(f.window.get(), "loadIconForBill"));
        QVERIFY(f.window->logoOn());
        // The bytes ff d8 open every JPEG file. The chosen picture is a PNG, so the import must
        // convert it and not just copy it under the new name.
        QVERIFY(f.folder.read(QStringLiteral("logo0000.jpg")).startsWith("\xff\xd8"));
        QCOMPARE(notices.texts(),
                 QStringList{QStringLiteral(" Logo für Rechnung ist geladen und eingeschaltet. ")});
        QVERIFY(QMetaObject::invokeMethod(f.window.get(), "setOffIconForBill"));
        QVERIFY(!f.window->logoOn());
    }
};

VESK_TEST(SettingsMenuTest)
#include "tst_settingsmenu.moc"
