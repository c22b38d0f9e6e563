// The main window's slots of the service window: their signatures as other windows call them,
// one service window at a time in the place of the previous one ("Abbrechen" on closing it keeps it
// and opens nothing), the chooser without patients, the reporting reminder of each case and the
// password change beside an open service window.
#include "casestate.h"
#include "cppsource.h"
#include "cryptfile.h"
#include "dialogalterpassword.h"
#include "dialoglist.h"
#include "lewindow.h"
#include "listboxes.h"
#include "mainwindowfixture.h"
#include "messagesink.h"
#include "pdatalist.h"
#include "plistedit.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "psqlitedatabase.h"
#include "pworkspace.h"
#include "servicegrid.h"
#include "testregistry.h"

#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Picks the subwindows by the type of their widget, not by caption, so a changed title does not
// hide one from the count.
QList<QMdiSubWindow *> serviceWindows(mainWindow *w)
{
    QList<QMdiSubWindow *> list;
    for (QMdiSubWindow *sub : w->workspace()->subWindowList()) {
        if (qobject_cast<LEwindow *>(sub->widget()))
            list << sub;
    }
    return list;
}

// Returns null for no service window and also for two or more, so a test that checks the pointer
// has also checked that there is exactly one.
LEwindow *theServiceWindow(mainWindow *w)
{
    const QList<QMdiSubWindow *> subs = serviceWindows(w);
    return subs.size() == 1 ? qobject_cast<LEwindow *>(subs[0]->widget()) : nullptr;
}

// Runs the statements in the given order and stops at the first error; the statements after it are
// not run. Callers wrap the result in QVERIFY so that a broken seed fails there and not in a later
// comparison.
bool seedServices(const QString &file, const QStringList &statements)
{
    PSQLiteDatabase db(file);
    if (!db.open())
        return false;
    for (const QString &statement : statements) {
        db.exec(statement);
        if (!db.lastError().isEmpty())
            return false;
    }
    db.close();
    return true;
}

// An empty list means either no rows or a database that did not open.
QList<QStringList> serviceRowsOf(const QString &file, const QString &query)
{
    PSQLiteDatabase db(file);
    if (!db.open())
        return {};
    db.exec(query);
    const QList<QStringList> rows = db.rows();
    db.close();
    return rows;
}

// The bracket is left open on purpose: callers close it with ") VALUES", or first add ",r_nr" for
// the rows of an invoice. The values must follow this order of twelve columns.
const QString kRowColumns = QStringLiteral(
    "(i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,liste,session,th_nr,pflicht,total");

// Types a quantity into a row of the service window, as a user does, and leaves the cell.
void typeServiceQuantity(LEwindow &w, int row, const QString &text)
{
    // The cell must be in edit mode first, as the line edit used below exists only as its editor.
    w.edit(row, ServiceColumn::Quantity, 1, QPoint());
    auto *line = qobject_cast<QLineEdit *>(w.cellEditor());
    QVERIFY(line);
    // The old text has to go first; otherwise typing 3 into a cell that holds 1 would give a
    // two-digit quantity.
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClicks(line, text);
    QTest::keyClick(w.cellEditor(), Qt::Key_Tab);
}

// Runs action on the next modal dialog once it is open.
void whenServiceModalOpens(std::function<void(QWidget *)> action, int triesLeft = 250)
{
    // Call this before the code that opens the dialog: that code blocks, and the timer then fires
    // inside the dialog's own event loop. Each try without a dialog starts the next one 20 ms
    // later. With the default of 250 further tries that makes 251 checks, about five seconds,
    // after which the action is dropped without a failure.
    QTimer::singleShot(20, [action, triesLeft] {
        if (QWidget *modal = QApplication::activeModalWidget())
            action(modal);
        else if (triesLeft > 0)
            whenServiceModalOpens(action, triesLeft - 1);
    });
}

} // namespace

// The tests work through globals such as currentPatientNr, currentCaseNr and loginPassword, so a
// test that opens a service window directly sets patient and case first. Nearly all of them build
// their own fixture with a fresh window and folder.
class TestMainWindowServices : public QObject
{
    Q_OBJECT

private slots:
    void signatures()
    {
        // Calls by name are resolved at run time, so a changed signature would still compile. A
        // slot with default arguments is registered once for each shorter form too, hence LEnew()
        // beside LEnew(bool). The names are in normalised form, without spaces; indexOfSlot gives
        // -1 for an unknown one.
        for (const char *slot : {"LEnew()", "LEnew(bool)", "LElist()", "LElist(bool)", "LElist(bool,QString)"})
            QVERIFY2(mainWindow::staticMetaObject.indexOfSlot(slot) >= 0, slot);
    }

    void oneServiceWindowInPlaceOfTheOld()
    {
        MainWindowFixture f;
        {
            // The inner block ends this connection before the window reads the patients.
            PSQLiteDatabase db(f.folder.file("praxis.db"));
            QVERIFY(db.open());
            // The 1 in zahl_gesetz for Anna is what appears as "UVG" in the caption checked below.
            db.exec("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,zahl_gesetz) VALUES (1,1,'Muster','Anna','1'),"
                    "(2,1,'Zeller','Urs','0');");
            db.close();
        }
        currentPatientNr = "1";
        currentCaseNr = "1";
        // Called by name without arguments, so the defaults apply; invokeMethod returns false if
        // no such slot exists.
        QVERIFY(QMetaObject::invokeMethod(f.window.get(), "LElist"));
        QList<QMdiSubWindow *> subs = serviceWindows(f.window.get());
        QCOMPARE(subs.size(), 1);
        QCOMPARE(subs[0]->widget()->objectName(), QString("childLEWspace"));
        QCOMPARE(subs[0]->windowTitle(), QString("Leistungserfassung: Anna Muster (Nr 1, Fall 1, Gesetz: UVG)"));
        QVERIFY(subs[0]->isMaximized());
        // A first service window opens maximised. Giving it a normal state and an unusual
        // rectangle makes it visible whether the next window takes over both or just starts with
        // the defaults.
        subs[0]->showNormal();
        const QRect place(20, 30, 700, 500);
        subs[0]->setGeometry(place);
        QApplication::processEvents();

        // Only the patient changes; the case number stays 1, which Urs has as well.
        currentPatientNr = "2";
        QVERIFY(QMetaObject::invokeMethod(f.window.get(), "LElist", Q_ARG(bool, false), Q_ARG(QString, QString())));
        QApplication::processEvents();
        subs = serviceWindows(f.window.get());
        // Still one window, now with the other patient: the old one was replaced, not joined by a
        // second.
        QCOMPARE(subs.size(), 1);
        QVERIFY(subs[0]->windowTitle().contains("Zeller"));
        QVERIFY(!subs[0]->isMaximized());
        QCOMPARE(subs[0]->geometry(), place);
        QCOMPARE(currentPatientNr, QString("2"));
    }

    void chooserWithoutPatients()
    {
        MainWindowFixture f;
        QList<Messages::Notice> notices;
        // The sink writes into a local list, so the old one is put back before the checks, which
        // leave the function at once when they fail.
        const Messages::Sink old = Messages::setSink([&notices](const Messages::Notice &n) { notices << n; });
        f.window->LEnew();
        Messages::setSink(old);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0].text, QString("Keine Patienten zum Abrechnen vorhanden!"));
        QVERIFY(serviceWindows(f.window.get()).isEmpty());
    }

    // Choosing a case in the chooser opens its service window.
    void chooserOpensCase()
    {
        MainWindowFixture f;
        {
            PSQLiteDatabase db(f.folder.file("praxis.db"));
            QVERIFY(db.open());
            // Patient 7 and case 2 differ, so swapped numbers would show in the comparisons at the
            // end.
            db.exec("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname) VALUES (7,2,'Muster','Anna');");
            db.close();
        }
        // LEnew blocks while its chooser is open. The timer must already be running then, so that
        // it can accept the dialog from within the dialog's event loop; ticks without an active
        // dialog do nothing.
        QTimer accept;
        QObject::connect(&accept, &QTimer::timeout, [] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                d->accept();
        });
        accept.start(20);
        f.window->LEnew();
        // Stopped at once, so that it cannot accept a dialog that is opened later.
        accept.stop();
        QCOMPARE(currentPatientNr, QString("7"));
        QCOMPARE(currentCaseNr, QString("2"));
        QCOMPARE(serviceWindows(f.window.get()).size(), 1);
    }

    // Change mode: after the case, the chooser of the case's open invoices; the chosen one opens
    // in the service window's change mode.
    void changeModeChoosesInvoice()
    {
        MainWindowFixture f;
        {
            PSQLiteDatabase db(f.folder.file("praxis.db"));
            QVERIFY(db.open());
            db.exec("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname) VALUES "
                    "(7,2,'Muster','Anna');");
            // The two invoices differ in how "nothing paid" is written, as '0' for 103 and as an
            // empty text for 104; both must count as open.
            db.exec("INSERT INTO r_vesk "
                    "(nr,pat_nr,pat_fallnr,storno,bezahlt_ok,bezahlt_betrag,datum_uhr,esr) VALUES "
                    "(103,7,2,'','','0','03.03.2026 10:00','0100000123453>'),"
                    "(104,7,2,'','','','04.03.2026 10:00','-1200>');");
            db.close();
        }
        QStringList offered;
        QTimer answer;
        // One handler answers both choosers, as they open one after the other within the same
        // LEnew call. The visibility check leaves alone a dialog that is not yet shown or already
        // closed, so the rows are not collected twice.
        QObject::connect(&answer, &QTimer::timeout, [&offered] {
            auto *d = qobject_cast<dialogList *>(QApplication::activeModalWidget());
            if (!d || !d->isVisible())
                return;
            // Any other caption means the chooser of cases, where the only case is accepted as it
            // stands.
            if (!d->windowTitle().startsWith(QLatin1String("Rechnung "))) {
                d->accept();
                return;
            }
            // Collects the number in column 0 of each row and moves the selection to 104. As that
            // is the second row, a result of 104 shows that the selection counts and not simply
            // the first line.
            for (int r = 0; r < d->list->numRows(); ++r) {
                offered << d->list->cellText(r, 0);
                if (d->list->cellText(r, 0) == QLatin1String("104"))
                    d->list->setCurrentLine(r);
            }
            // The value 1 is QDialog::Accepted, so this ends the chooser as a confirmed choice.
            d->done(1);
        });
        answer.start(20);
        f.window->LEnew(true);
        answer.stop();
        QCOMPARE(offered, QStringList({"103", "104"}));
        const QList<QMdiSubWindow *> subs = serviceWindows(f.window.get());
        QCOMPARE(subs.size(), 1);
        auto *services = qobject_cast<LEwindow *>(subs[0]->widget());
        QVERIFY(services);
        QCOMPARE(services->changeInvoiceNr(), QString("104"));

        // A case without open invoices: the notice and no service window.
        for (QMdiSubWindow *sub : serviceWindows(f.window.get()))
            sub->close();
        // Lets the events posted by closing run before the second part starts.
        QApplication::processEvents();
        {
            PSQLiteDatabase db(f.folder.file("praxis.db"));
            QVERIFY(db.open());
            // The patient's case stays, only its invoices go, so the chooser of cases still has
            // something to offer.
            db.exec("DELETE FROM r_vesk;");
            db.close();
        }
        QList<Messages::Notice> notices;
        const Messages::Sink old
            = Messages::setSink([&notices](const Messages::Notice &n) { notices << n; });
        // Emptied so that the check below shows that no invoice chooser came up this time. The
        // timer is still needed for the chooser of cases, which comes first.
        offered.clear();
        answer.start(20);
        f.window->LEnew(true);
        answer.stop();
        Messages::setSink(old);
        QVERIFY(offered.isEmpty());
        QCOMPARE(notices.size(), 1);
        QVERIFY(notices[0].text.contains("Keine alte Rechnung"));
    }
    // The one-window rule holds by construction: outside the service window's own code, no loop
    // over the workspace's windows closes the service window by its caption or work area; only
    // closeServiceWindows does, which answers whether the window stayed.
    void serviceWindowsCloseOnlyThroughOneFunction()
    {
        using CppSource::Token;
        QStringList bypasses;
        int scanned = 0;
        for (const CppSource::File &file : CppSource::files(CppSource::programFolders())) {
            // These places are allowed to close the service window themselves, so they are left
            // out of the search.
            if (file.name.startsWith("vesk/services/") || file.name == "vesk/mainwindow/servicewindows.cpp")
                continue;
            const QList<Token> t = CppSource::tokens(CppSource::read(file));
            // The bound keeps the look ahead to the next tokens inside the list.
            for (int i = 0; i + 3 < t.size(); ++i) {
                // for ( QMdiSubWindow * ... ) and for ( auto * ... )
                if (!(t[i].text == "for" && t[i + 1].text == "("
                      && QStringList({"QMdiSubWindow", "auto", "const"}).contains(t[i + 2].text)))
                    continue;
                // Finds the bracket that closes the loop head by counting depth. In "for (auto *s
                // : w->list())" the depth goes 1, 2, 1, 0, so the inner pair does not end the
                // search.
                int k = i + 1;
                for (int depth = 0; k < t.size(); ++k) {
                    depth += t[k].text == "(" ? 1 : t[k].text == ")" ? -1 : 0;
                    if (depth == 0)
                        break;
                }
                // The body starts after the head: either a block, whose end is its matching brace,
                // or a single statement, which runs to the next semicolon.
                const int bodyStart = k + 1;
                int end = bodyStart;
                if (end < t.size() && t[end].text == "{") {
                    for (int depth = 0; end < t.size(); ++end) {
                        depth += t[end].text == "{" ? 1 : t[end].text == "}" ? -1 : 0;
                        if (depth == 0)
                            break;
                    }
                } else {
                    while (end < t.size() && t[end].text != ";")
                        ++end;
                }
                // Counts each loop examined, whether it offends or not, for the check on the total
                // at the end.
                ++scanned;
                bool namesServiceWindow = false;
                bool closes = false;
                for (int j = bodyStart; j < end && j + 2 < t.size(); ++j) {
                    // The service window can be named in three ways: by the start of its caption,
                    // by its object name, or as the type in a template argument such as
                    // qobject_cast<LEwindow *>.
                    namesServiceWindow = namesServiceWindow
                                         || (t[j].kind == Token::String
                                             && (t[j].text.startsWith("Leistungserfassung")
                                                 || t[j].text == "childLEWspace"))
                                         || (t[j].text == "LEwindow" && j > 0 && t[j - 1].text == "<");
                    // Only a call through "->" or "." counts; the word close in another place does
                    // not.
                    closes = closes
                             || (t[j].text == "close" && (t[j - 1].text == "->" || t[j - 1].text == ".")
                                 && t[j + 1].text == "(");
                }
                // Both signs must be in the same loop. A loop that merely looks for the service
                // window, or closes other windows, is allowed.
                if (namesServiceWindow && closes)
                    bypasses << file.name + ":" + QString::number(t[i].line);
            }
        }
        // Guards against an empty pass: if the sources were not found or the pattern matched
        // nothing, there would be no bypasses either.
        QVERIFY(scanned > 5);
        QVERIFY2(bypasses.isEmpty(), qPrintable(bypasses.join(", ")));
    }

    // Closing the open service window asks about its edits; "Abbrechen" keeps it with them, and
    // neither a second service window nor the invoice generator opens beside it. "Verwerfen" lets
    // the new window take its place.
    void cancelKeepsTheOpenServiceWindow()
    {
        MainWindowFixture f;
        const QString praxis = f.folder.file("praxis.db");
        // Anna has invoice 5 with one position of quantity 1, which is opened in change mode; Urs
        // has an uninvoiced position for the window that is to replace hers.
        QVERIFY(seedServices(praxis,
                     {"INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,zahl_gesetz) VALUES "
                      "(1,1,'Aebi','Anna','0'),(2,1,'Zeller','Urs','0');",
                      "INSERT INTO r_vesk (nr,pat_nr,pat_fallnr) VALUES (5,1,1);",
                      "INSERT INTO r_rechpos_1_vesk " + kRowColumns
                          + ",r_nr) VALUES (1,1,1,'20261001','1','00.0050','w','TarM','1','5','','5.00','5');",
                      "INSERT INTO rechpos_1_vesk " + kRowColumns
                          + ") VALUES (1,2,1,'20261002','1','00.0010','x','TarM','1','5','','9.57');"}));
        currentPatientNr = "1";
        currentCaseNr = "1";
        f.window->LElist(true, "5");
        // A QPointer turns null when the window is destroyed, so the later checks fail cleanly
        // instead of reading a dead object.
        QPointer<LEwindow> anna = theServiceWindow(f.window.get());
        QVERIFY(anna);
        QVERIFY(anna->isChangeMode());
        // The 3 exists only in the grid from here on; the database still holds 1.
        typeServiceQuantity(*anna, 0, "3");
        QVERIFY(anna->hasUnsavedWork());

        QStringList questions;
        int answer = 1; // "Abbrechen"
        // The returned number is the index of the button. The variable is captured by reference,
        // so changing it below changes the reply to later questions without setting a new asker.
        ListBoxes::setAsker([&](const ListBoxes::Box &b) {
            questions << b.text;
            return answer;
        });
        currentPatientNr = "2";
        f.window->LElist(false, QString());
        QApplication::processEvents();
        QCOMPARE(questions.size(), 1);
        QVERIFY(questions[0].contains("Rechnung 5"));
        QCOMPARE(serviceWindows(f.window.get()).size(), 1);
        // Compares the object itself, as one window alone could also be a new one for the same
        // case.
        QCOMPARE(theServiceWindow(f.window.get()), anna.data());
        QVERIFY(anna->isVisible());
        QVERIFY(anna->isChangeMode());
        // The typed quantity must have survived the cancelled change, not just the window.
        QCOMPARE(anna->gridWidget()->cellText(0, ServiceColumn::Quantity), QString("3"));

        // Generating invoices also has to get past the open service window, so it asks a second
        // time and gets the same "Abbrechen".
        f.window->generateBills();
        QApplication::processEvents();
        QCOMPARE(questions.size(), 2);
        // Looks at all subwindows and not only service windows, because the generator would be of
        // another type.
        for (QMdiSubWindow *sub : f.window->workspace()->subWindowList())
            QCOMPARE(sub->widget(), static_cast<QWidget *>(anna.data()));
        QCOMPARE(anna->gridWidget()->cellText(0, ServiceColumn::Quantity), QString("3"));

        answer = 0; // "Verwerfen"
        f.window->LElist(false, QString());
        QApplication::processEvents();
        // The asker refers to local variables and must be gone before the function ends, also when
        // one of the following checks fails.
        ListBoxes::setAsker({});
        // One question for each of the three attempts: two cancelled, one discarded.
        QCOMPARE(questions.size(), 3);
        QCOMPARE(serviceWindows(f.window.get()).size(), 1);
        QVERIFY(serviceWindows(f.window.get())[0]->windowTitle().contains("Zeller"));
        // Discarding must not write: the invoice position still has its seeded 1, not the typed 3.
        QCOMPARE(serviceRowsOf(praxis, "SELECT anzahl FROM r_rechpos_1_vesk WHERE r_nr = '5';"),
                 QList<QStringList>{{"1"}});
    }

    // The reporting reminder is kept for each case: Anna's save shows hers, Urs's save in the
    // next window shows his, though the text is the same; Anna's next save does not repeat it.
    void reportingReminderForEachCase()
    {
        MainWindowFixture f;
        const QString praxis = f.folder.file("praxis.db");
        QStringList statements{"INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,zahl_gesetz) VALUES "
                               "(1,1,'Aebi','Anna','0'),(2,1,'Zeller','Urs','0');"};
        // Each patient gets three positions 00.0010 of quantity 1 under the same case number 1, so
        // the two cases differ only in the patient.
        for (const char *patient : {"1", "2"}) {
            for (int i = 1; i <= 3; ++i)
                statements << "INSERT INTO rechpos_1_vesk " + kRowColumns + ") VALUES (" + QString::number(i)
                                  + "," + patient + ",1,'20261002','1','00.0010','x','TarM','1','5','','9.57');";
        }
        QVERIFY(seedServices(praxis, statements));
        // These settings are global and would carry over into later tests, so they are kept here
        // and put back after the loop.
        const bool wasOn = reportingOn;
        const QStringList wasList = reportingList;
        reportingOn = true;
        // The three seeded positions of each case add up to the 3 given here for 00.0010, which
        // gives the "insgesamt 3 Mal" in the reminder.
        reportingList = QStringList{"3", "00.0010"};
        QStringList reminders;
        const Messages::Sink old = Messages::setSink([&reminders](const Messages::Notice &n) {
            // Other notices may come up while saving; only the reminder is counted.
            if (n.text.contains("insgesamt 3 Mal verrechnet"))
                reminders << n.text;
        });
        QList<int> shown;
        for (const char *patient : {"1", "2"}) {
            currentPatientNr = patient;
            currentCaseNr = "1";
            f.window->LElist(false, QString());
            LEwindow *w = theServiceWindow(f.window.get());
            QVERIFY(w);
            QVERIFY(w->windowTitle().contains(patient[0] == '1' ? "Aebi" : "Zeller"));
            // The count is noted after each of two saves in a row: the first shows whether the
            // case gets its reminder, the second whether it is repeated.
            w->saveAllRows();
            shown << reminders.size();
            w->saveAllRows();
            shown << reminders.size();
        }
        Messages::setSink(old);
        reportingOn = wasOn;
        reportingList = wasList;
        // Anna's first save brings the count to 1 and her second leaves it there; Urs brings it to
        // 2, where it stays. A memory by text alone would give 1, 1, 1, 1, and none at all 1, 2,
        // 3, 4.
        QCOMPARE(shown, QList<int>({1, 1, 2, 2}));
    }

    // "Passwort ändern" while another workstation has pointed db_con to another database: db_con
    // keeps that text under the new password, and the running program its connection, so the
    // open service window still saves into its own database.
    void passwordChangeKeepsTheConnectionInUse()
    {
        MainWindowFixture f;
        const QString praxis = f.folder.file("praxis.db");
        const QString zweite = f.folder.file("zweite.db");
        QVERIFY(createPracticeDatabase(zweite));
        // Only the first database gets this position. Patient 1 exists in both, so a save into the
        // wrong one would not stand out by the patient number.
        const QString row = "INSERT INTO rechpos_1_vesk " + kRowColumns
                            + ") VALUES (1,1,1,'20261002','1','00.0010','x','TarM','1','5','','9.57');";
        const QString patients = "INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,zahl_gesetz) VALUES ";
        QVERIFY(seedServices(praxis, {patients + "(1,1,'Aebi','Anna','0');", row}));
        QVERIFY(seedServices(zweite, {patients + "(1,1,'Zeller','Urs','0');"}));
        currentPatientNr = "1";
        currentCaseNr = "1";
        f.window->LElist(false, QString());
        LEwindow *anna = theServiceWindow(f.window.get());
        QVERIFY(anna);

        // The third line names the other database file; the whole text is compared again after the
        // change.
        const QString otherConnection = QStringLiteral("SQLite\n\nzweite.db\n\n\n0");
        // The password hash and the connection file must both match the current password, which is
        // the state the dialog starts from.
        QVERIFY(writePasswordHashFile(loginPassword, f.folder.file("pwd")));
        QVERIFY(writeCryptFile(otherConnection, f.folder.file("db_con"), loginPassword));
        // A copy is needed because loginPassword itself changes while the dialog is handled.
        const QString oldPassword = loginPassword;
        // Set up before the call that opens the dialog, since that call returns only once the
        // dialog is closed. A failed check in here leaves just this function, not the test.
        whenServiceModalOpens([oldPassword](QWidget *modal) {
            auto *d = qobject_cast<dialogAlterPassword *>(modal);
            QVERIFY(d);
            d->oldEdit()->setText(oldPassword);
            d->newEdit()->setText("Neues-Passwort");
            d->repeatEdit()->setText("Neues-Passwort");
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        });
        f.window->optionAlterPassword();
        QCOMPARE(loginPassword, QString("Neues-Passwort"));
        // Reading with the new password gives the same text, so the file was encrypted anew
        // without its content being replaced by the connection in use.
        QCOMPARE(readCryptFile(f.folder.file("db_con"), loginPassword), otherConnection);

        // The edit and the save come after the password change, through the window that was opened
        // before it.
        typeServiceQuantity(*anna, 0, "2");
        anna->saveAllRows();
        // Quantity 2 has arrived in the database the window was opened on, and the other one has
        // no position at all.
        QCOMPARE(serviceRowsOf(praxis, "SELECT k_nr, anzahl FROM rechpos_1_vesk;"), QList<QStringList>({{"1", "2"}}));
        QCOMPARE(serviceRowsOf(zweite, "SELECT k_nr, anzahl FROM rechpos_1_vesk;"), QList<QStringList>());
        // The settings in memory must not take over the file name that db_con now holds.
        QCOMPARE(connectionSettings.databaseFile, QString("praxis.db"));
    }
};

VESK_TEST(TestMainWindowServices)
#include "tst_services.moc"
