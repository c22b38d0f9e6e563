// The tariff and list downloads of the update windows against loopback FTP servers: lists
// replaced with the old one kept, a cancel or a cut transfer leaving the list in use, and the
// tariff database installed only when whole and newer, with the own medicaments carried over.
#include "ftptestservers.h"
#include "listboxes.h"
#include "pprogressbars.h"
#include "psqlitedatabase.h"
#include "samplefolder.h"
#include "testregistry.h"
#include "updatefixture.h"
#include "updatestamp.h"
#include "updatewindows.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

namespace {

using namespace UpdateFixture;

// Answers the question boxes with the button of the given text (none: Return, the default
// button) and records their texts.
struct Answers
{
    // The lambda keeps this object's address, so the object must outlive the asker's use and must
    // not be copied. Tests that expect no question still install it and check that asked stays
    // empty.
    explicit Answers(const QString &button)
    {
        m_old = ListBoxes::setAsker([this, button](const ListBoxes::Box &box) {
            asked << box.text;
            // An empty text stands for pressing Return. Otherwise the answer is the position of
            // the text among the box's buttons, and a text the box does not offer gives -1.
            return button.isEmpty() ? box.defaultButton : int(box.buttons.indexOf(button));
        });
    }
    // Runs on an early return from a test too, so the next test does not meet an asker that
    // belongs to a destroyed object.
    ~Answers() { ListBoxes::setAsker(m_old); }
    QStringList asked;

private:
    ListBoxes::Asker m_old;
};

// Looks directly in the program folder and not below it; for the prefix "labList" it finds names
// starting with "labList_old_". Kept tariff databases lie in the tariffs folder and need a look of
// their own.
QStringList keptCopies(const SampleFolder &f, const QString &prefix)
{
    return QDir(f.path()).entryList({prefix + QStringLiteral("_old_*")}, QDir::Files);
}

// The order of the values in the rows the tests insert. The last column must be "Eigene", since
// that is how ownRows() recognises an own medicament.
const QStringList kOwnColumns{"BEZ_D",      "SUBSTANZ", "PHARMACODE", "SM_NR", "PREIS",
                              "HERSTELLER", "DAT_VON",  "DAT_BIS",    "GRUPPE"};

// Returns the own medicaments sorted by name, with the first eight of kOwnColumns; GRUPPE is left
// out because the query fixes it. A database that does not open gives an empty list.
QList<QStringList> ownRows(const QString &db)
{
    PSQLiteDatabase d(db);
    if (!d.open())
        return {};
    d.exec(QStringLiteral(
        "SELECT BEZ_D,SUBSTANZ,PHARMACODE,SM_NR,PREIS,HERSTELLER,DAT_VON,DAT_BIS FROM MEDIKAMENTE "
        "WHERE GRUPPE = 'Eigene' ORDER BY BEZ_D;"));
    const QList<QStringList> rows = d.rows();
    d.close();
    return rows;
}

// An empty result can mean that the database did not open, so compare it with the stamp expected
// and not with another result of this function.
QString stampOf(const QString &db)
{
    PSQLiteDatabase d(db);
    if (!d.open())
        return QString();
    const QString s = readUpdateStamp(d, QStringLiteral("UPDATE_TARIFFS_VESK"));
    d.close();
    return s;
}

// A copy of the sample tariff database with the given stamp, as the server offers it.
QByteArray tariffDatabase(const SampleFolder &f, const QString &stamp)
{
    // The copy is made in a folder that disappears on return; only its bytes leave the function.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.db"));
    // Copies the sample folder's database as it is at this moment, own medicaments and changed
    // prices included. The tests therefore call this before they add rows to the installed
    // database or damage it.
    QFile::copy(f.file(QStringLiteral("tariffs/tariffs.db")), path);
    PSQLiteDatabase d(path);
    d.open();
    writeUpdateStamp(d, QStringLiteral("UPDATE_TARIFFS_VESK"), stamp);
    // Closed before the file is read back, so that the bytes returned contain the stamp.
    d.close();
    return readAll(path);
}

// Reports a failure to open or to write, so the tests wrap it in QVERIFY and do not go on with a
// database whose stamp was never set.
bool setStamp(const QString &db, const QString &stamp)
{
    PSQLiteDatabase d(db);
    if (!d.open())
        return false;
    const bool ok = writeUpdateStamp(d, QStringLiteral("UPDATE_TARIFFS_VESK"), stamp);
    d.close();
    return ok;
}

// Serves the files of `root` on the loopback FTP server with the update account.
bool serveFolder(PyFtpServer &server, const QTemporaryDir &root)
{
    return server.start(root.path(), QString::fromLatin1(user()), QString::fromLatin1(password()));
}

// Runs the tariff update to its end (the button reads "Schliessen").
bool runTariffUpdate(UpdateWindows &updates)
{
    updates.tariffsUpdate();
    // Keeps the event loop running until the button changes, and returns false after 15 seconds.
    // The text is the same after an installation and after a refusal, so true means finished, not
    // installed; callers have to look at the log and the files.
    return QTest::qWaitFor(
        [&updates] {
            return updates.bars()
                   && updates.bars()->cancelButton->text() == QLatin1String("Schliessen");
        },
        15000);
}

} // namespace

// The tests keep to one order: prepare the folder, write and sign the files to serve, start the
// server, make the settings with its port, install an answer where one is needed, and start the
// update last. Signing comes after the last intended change to a served file, because the
// signature covers its bytes.
class TstUpdateWindows : public QObject
{
    Q_OBJECT

private slots:
    // A row pairs the slot, called by its name, with the file it must replace, so one test body
    // covers the three lists.
    void listReplacedAndOldOneKept_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("file");
        QTest::newRow("lab") << "labListUpdate"
                             << "labList.txt";
        QTest::newRow("physio") << "physioListUpdate"
                                << "physioList.txt";
        QTest::newRow("migel") << "migelUpdate"
                               << "migel.txt";
    }
    void listReplacedAndOldOneKept()
    {
        QFETCH(QString, slot);
        QFETCH(QString, file);
        SampleFolder f;
        QTemporaryDir root;
        // The tab and the CRLF are there on purpose: the list must arrive byte for byte, without
        // any conversion of line ends.
        QVERIFY(writeFile(root.filePath(file), "neu\tliste\r\n"));
        Publisher publisher(f);
        QVERIFY(publisher.ready);
        // The signature is made over the file as it stands now, so the file must be written first.
        QVERIFY(publisher.sign(root.filePath(file), QStringLiteral("20260101120000")));
        PyFtpServer server;
        QVERIFY2(serveFolder(server, root), qPrintable(server.output()));
        ServerSettings settings(f, server.port());
        QVERIFY(f.write(file, "alt"));
        // Takes off the four characters of ".txt": "labList.txt" becomes "labList", the start of
        // the kept copy's name.
        const QString base = file.left(file.size() - 4);

        UpdateWindows updates;
        // Both spies are connected before the start, so no outcome can be missed.
        QSignalSpy ok(&updates, &UpdateWindows::downloadOk);
        QSignalSpy failed(&updates, &UpdateWindows::downloadFailed);
        // Returns false if the class has no slot of that name, so a misspelt row fails here and
        // not in the wait below.
        QVERIFY(QMetaObject::invokeMethod(&updates, slot.toLatin1().constData()));
        // The window has to exist as soon as the slot returns; the check for a second start relies
        // on it.
        QVERIFY(updates.window());
        // A second start while the first runs does nothing.
        QWidget *first = updates.window();
        QMetaObject::invokeMethod(&updates, slot.toLatin1().constData());
        // The same pointer shows that the second start opened no window of its own; the single
        // downloadOk below shows that it began no second download.
        QCOMPARE(updates.window(), first);

        // Waits for the signal and not for the button text, because it is the signal that tells
        // other windows the new list is in place.
        QTRY_COMPARE_WITH_TIMEOUT(ok.count(), 1, 15000);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(readAll(f.file(file)), QByteArray("neu\tliste\r\n"));
        const QStringList kept = keptCopies(f, base);
        QCOMPARE(kept.size(), 1);
        // The copy's name carries date and time down to the second, in the form
        // labList_old_2026_01_31_09_05_00.txt.
        QVERIFY(kept.first().contains(QRegularExpression(
            QStringLiteral("_old_\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d\\.txt$"))));
        // The copy must hold the replaced contents, not the new ones.
        QCOMPARE(readAll(f.file(kept.first())), QByteArray("alt"));
        QVERIFY(updates.log()->toPlainText().contains(
            QStringLiteral("Ihre vorherige Liste ist noch zu finden unter: ")));
        QCOMPARE(updates.bars()->cancelButton->text(), QStringLiteral("Schliessen"));
        QVERIFY(!QFileInfo::exists(f.file(QStringLiteral(".update_download"))));
    }

    // A transfer that the server cuts short, or that the user cancels, leaves the list in use.
    void cutOrCancelledListLeavesListInUse_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cut") << false;
        QTest::newRow("cancelled") << true;
    }
    // Both cases use the scripted server, since an ordinary one would not break off or stall a
    // transfer. The expected state of the files is the same for both; what differs is the signal.
    void cutOrCancelledListLeavesListInUse()
    {
        QFETCH(bool, cancel);
        SampleFolder f;
        FakeFtpServer server;
        // The listing announces 5000 bytes while the server has 1200 to send. The shortfall of
        // 3800 is what tells a cut transfer from a complete one.
        server.listLines = {"03-15-11  02:30PM                 5000 labList.txt"};
        server.retrData = QByteArray(1200, 'x');
        // With this set the server holds the transfer back, so that the cancel meets a download
        // that is still running.
        server.stallRetr = cancel;
        ServerSettings settings(f, server.port());
        QVERIFY(f.write(QStringLiteral("labList.txt"), "alt"));
        UpdateWindows updates;
        QSignalSpy ok(&updates, &UpdateWindows::downloadOk);
        QSignalSpy failed(&updates, &UpdateWindows::downloadFailed);
        updates.labListUpdate();
        if (cancel) {
            // Waits until the server has received the RETR command; an earlier click would cancel
            // before the transfer was even requested.
            QTRY_VERIFY_WITH_TIMEOUT(server.received.contains(QStringLiteral("RETR")), 10000);
            QTest::mouseClick(updates.bars()->cancelButton, Qt::LeftButton);
            // Checked right after the click without waiting, so the cancel must have taken effect
            // by the time the click returns. It is neither a success nor a failure, and no signal
            // is sent.
            QCOMPARE(ok.count(), 0);
            QCOMPARE(failed.count(), 0);
            QVERIFY(updates.log()->toPlainText().contains(QStringLiteral("Update abgebrochen.")));
        } else {
            // A list cut short is no download that succeeded: a window waiting for one hears so.
            QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 15000);
            QCOMPARE(ok.count(), 0);
            QVERIFY(
                updates.log()->toPlainText().contains(QStringLiteral("unvollständig angekommen")));
        }
        // In both cases the list is unchanged and, as the next check shows, no copy was set aside:
        // the old list must not be moved before the new one is complete.
        QCOMPARE(readAll(f.file(QStringLiteral("labList.txt"))), QByteArray("alt"));
        QVERIFY(keptCopies(f, QStringLiteral("labList")).isEmpty());
        QCOMPARE(updates.bars()->cancelButton->text(), QStringLiteral("Schliessen"));
        QVERIFY(!QFileInfo::exists(f.file(QStringLiteral(".update_download"))));
    }

    // The regular tariff update: a newer signed database replaces the installed one without a
    // question, the user's own medicaments move over in a tidied form, and those of the served
    // database are dropped.
    void newerTariffsInstalledWithOwnMedicaments()
    {
        SampleFolder f;
        const QString installed = f.file(QStringLiteral("tariffs/tariffs.db"));
        // Older than the 20240101120000 of the served database, so the update counts as new.
        QVERIFY(setStamp(installed, QStringLiteral("20200101120000")));
        QTemporaryDir root;
        // The server's database brings an own medicament of its own, which must not survive.
        QVERIFY(writeFile(root.filePath(QStringLiteral("tariffs_new.db")),
                          tariffDatabase(f, QStringLiteral("20240101120000"))));
        // The served file takes a detour through x.db because f.insert works on files of the
        // sample folder; after "Fremd" has been added it is written back to the server's folder.
        QVERIFY(f.write(QStringLiteral("x.db"),
                        readAll(root.filePath(QStringLiteral("tariffs_new.db")))));
        QVERIFY(f.insert(QStringLiteral("x.db"), QStringLiteral("MEDIKAMENTE"), kOwnColumns,
                         {{"Fremd", "", "1", "", "1.00", "", "20000101", "99999999", "Eigene"}}));
        QVERIFY(writeFile(root.filePath(QStringLiteral("tariffs_new.db")),
                          readAll(f.file(QStringLiteral("x.db")))));
        // Signing waits until the served file has its final contents; signed before the insert
        // above, it would no longer match.
        Publisher publisher(f);
        QVERIFY(publisher.ready);
        QVERIFY(publisher.sign(root.filePath(QStringLiteral("tariffs_new.db")),
                               QStringLiteral("20240101120000")));
        // Inserted after the served copy was made, so these rows exist in the installed database
        // alone. They cover an apostrophe, a duplicate, blanks around a name, a short SM_NR and a
        // row without a name.
        QVERIFY(f.insert(
            QStringLiteral("tariffs/tariffs.db"), QStringLiteral("MEDIKAMENTE"), kOwnColumns,
            {{"Salbe O'Brien", "Zink", "1234567", "", "12.50", "Müller, Basel", "20000101",
              "99999999", "Eigene"},
             {"Salbe O'Brien", "Zink", "1234567", "", "12.50", "Müller, Basel", "20000101",
              "99999999", "Eigene"},
             {" Tropfen ", "", "", "98765", "3.00", "", "20100101", "20301231", "Eigene"},
             {"", "", "", "", "", "nur Hersteller", "", "", "Eigene"}}));
        PyFtpServer server;
        QVERIFY2(serveFolder(server, root), qPrintable(server.output()));
        ServerSettings settings(f, server.port());
        // A question would be answered with a refusal, so an unexpected one would stop the
        // installation as well as show up in asked.
        Answers answers(QStringLiteral("Nein, abbrechen"));

        UpdateWindows updates;
        QVERIFY(runTariffUpdate(updates));
        QVERIFY2(updates.log()->toPlainText().contains(
                     QStringLiteral("Es wurden die neuen Tarife installiert.")),
                 qPrintable(updates.log()->toPlainText()));
        QVERIFY(answers.asked.isEmpty());
        QCOMPARE(stampOf(installed), QStringLiteral("20240101120000"));
        // The five rows become two: the duplicate is written once and the row without a name is
        // left out. " Tropfen " loses its blanks, 98765 is filled up to 00098765, and the comma in
        // "Müller, Basel" becomes a full stop.
        QCOMPARE(
            ownRows(installed),
            (QList<QStringList>{{"Salbe O'Brien", "Zink", "1234567", "", "12.50", "Müller. Basel",
                                 "20000101", "99999999"},
                                {"Tropfen", "", "", "00098765", "3.00", "", "20100101",
                                 "20301231"}}));
        // The pattern matches tariffs_new.db and tariffs_old_ names too, so this also shows that
        // neither the download nor a copy of the replaced database is left behind.
        QStringList left = QDir(f.file(QStringLiteral("tariffs")))
                               .entryList({QStringLiteral("tariffs*")}, QDir::Files);
        QCOMPARE(left, QStringList{"tariffs.db"});
    }

    // The release installed already: asked, and Return keeps the installed one; it is installed
    // again only on "Ja, weiter".
    void equalStampAsksAndNoKeepsInstalled_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("Return") << QString();
        QTest::newRow("Nein") << "Nein, abbrechen";
        QTest::newRow("Ja") << "Ja, weiter";
    }
    // With equal stamps the user decides. The rows differ in the answer alone; the question must
    // be the same and come up exactly once.
    void equalStampAsksAndNoKeepsInstalled()
    {
        QFETCH(QString, answer);
        SampleFolder f;
        const QString installed = f.file(QStringLiteral("tariffs/tariffs.db"));
        QVERIFY(setStamp(installed, QStringLiteral("20240101120000")));
        QTemporaryDir root;
        QVERIFY(writeFile(root.filePath(QStringLiteral("tariffs_new.db")),
                          tariffDatabase(f, QStringLiteral("20240101120000"))));
        // Changes the installed prices after the served copy was made. The stamps stay equal while
        // the contents differ, so a second installation can be told from none.
        QVERIFY(f.exec(QStringLiteral("tariffs/tariffs.db"),
                       QStringLiteral("UPDATE MEDIKAMENTE SET PREIS = '3.10';")));
        const QByteArray before = readAll(installed);
        Publisher publisher(f);
        QVERIFY(publisher.ready);
        QVERIFY(publisher.sign(root.filePath(QStringLiteral("tariffs_new.db")),
                               QStringLiteral("20240101120000")));
        PyFtpServer server;
        QVERIFY(server.start(root.path(), QString::fromLatin1(user()),
                             QString::fromLatin1(password())));
        ServerSettings settings(f, server.port());
        // The empty answer of the "Return" row makes Answers take the box's default button, which
        // must be the one that keeps the installed database.
        Answers answers(answer);
        UpdateWindows updates;
        QVERIFY(runTariffUpdate(updates));
        QCOMPARE(answers.asked, QStringList{"Es sind keine neuen Tarife für ein Update vorhanden.\n"
                                            "Möchten Sie dennoch ein Re-Update durchführen?"});
        if (answer == QLatin1String("Ja, weiter")) {
            QVERIFY(updates.log()->toPlainText().contains(
                QStringLiteral("Es wurden die neuen Tarife installiert.")));
            // The changed prices are gone, so the file can no longer equal the bytes read before.
            QVERIFY(readAll(installed) != before);
        } else {
            QVERIFY(updates.log()->toPlainText().contains(
                QStringLiteral("Tarife wurden nicht installiert")));
            // Holds for "Nein" and for Return: the file is not touched at all, not merely equal in
            // its prices.
            QCOMPARE(readAll(installed), before);
        }
        // Whatever the answer, the downloaded database must not stay in the tariffs folder.
        QVERIFY(!QFile::exists(f.file(QStringLiteral("tariffs/tariffs_new.db"))));
    }

    // An own medicament saved in the editor while the update waits (here: while its question is
    // open, after it read the installed database) is carried into the new database too.
    void medicamentSavedDuringTheUpdateIsCarried()
    {
        SampleFolder f;
        const QString installed = f.file(QStringLiteral("tariffs/tariffs.db"));
        // The same stamp as the served database brings up the question, and the time it stays open
        // is when the editor's save is played.
        QVERIFY(setStamp(installed, QStringLiteral("20240101120000")));
        QTemporaryDir root;
        QVERIFY(writeFile(root.filePath(QStringLiteral("tariffs_new.db")),
                          tariffDatabase(f, QStringLiteral("20240101120000"))));
        Publisher publisher(f);
        QVERIFY(publisher.ready);
        QVERIFY(publisher.sign(root.filePath(QStringLiteral("tariffs_new.db")),
                               QStringLiteral("20240101120000")));
        // Added after the served copy was made, so in the end both own medicaments can come from
        // nowhere but the installed database.
        QVERIFY(f.insert(QStringLiteral("tariffs/tariffs.db"), QStringLiteral("MEDIKAMENTE"), kOwnColumns,
                         {{"Salbe", "Zink", "1234567", "", "12.50", "", "20000101", "99999999", "Eigene"}}));
        PyFtpServer server;
        QVERIFY2(serveFolder(server, root), qPrintable(server.output()));
        ServerSettings settings(f, server.port());
        // Answers is not enough here, since this asker has to write to the installed database
        // while the question is open; it counts the calls and notes whether the write succeeded.
        int asked = 0;
        bool savedMeanwhile = false;
        const ListBoxes::Asker before = ListBoxes::setAsker([&](const ListBoxes::Box &box) {
            ++asked;
            // The editor, meanwhile, through a connection of its own.
            savedMeanwhile = f.insert(QStringLiteral("tariffs/tariffs.db"), QStringLiteral("MEDIKAMENTE"),
                                      kOwnColumns,
                                      {{"Tropfen neu", "", "", "98765", "3.00", "", "20100101", "20301231",
                                        "Eigene"}});
            // Agrees to the installation once the new medicament is stored, so the update has to
            // read the own medicaments again after this point.
            return int(box.buttons.indexOf(QStringLiteral("Ja, weiter")));
        });
        UpdateWindows updates;
        const bool ran = runTariffUpdate(updates);
        // Put back before the first check: a failing QVERIFY leaves the function at once, and the
        // lambda would then refer to variables that no longer exist.
        ListBoxes::setAsker(before);
        QVERIFY(ran);
        QCOMPARE(asked, 1);
        // Without this, a save that failed would look like a medicament that was not carried over.
        QVERIFY(savedMeanwhile);
        QVERIFY2(updates.log()->toPlainText().contains(QStringLiteral("Es wurden die neuen Tarife installiert.")),
                 qPrintable(updates.log()->toPlainText()));
        // Both rows are there: the one present from the start and the one saved during the
        // question, whose 98765 was filled up to 00098765 like any other.
        QCOMPARE(ownRows(installed),
                 (QList<QStringList>{{"Salbe", "Zink", "1234567", "", "12.50", "", "20000101", "99999999"},
                                     {"Tropfen neu", "", "", "00098765", "3.00", "", "20100101", "20301231"}}));
        QVERIFY(updates.log()->toPlainText().contains(QStringLiteral("Das Medikament 'Tropfen neu' wurde transferiert.")));
    }

    // A genuine older release served over a newer installed database would put older prices
    // back: it is refused without a question, naming both dates, as the lists are.
    void olderSignedTariffsRefusedNamingBothDates()
    {
        SampleFolder f;
        const QString installed = f.file(QStringLiteral("tariffs/tariffs.db"));
        // The installed database is of 5 January 2026, the served one of 1 January 2025. The
        // latter is correctly signed, so its age is the reason left for refusing it.
        QVERIFY(setStamp(installed, QStringLiteral("20260105080000")));
        const QByteArray before = readAll(installed);
        QTemporaryDir root;
        QVERIFY(writeFile(root.filePath(QStringLiteral("tariffs_new.db")),
                          tariffDatabase(f, QStringLiteral("20250101120000"))));
        Publisher publisher(f);
        QVERIFY(publisher.ready);
        QVERIFY(publisher.sign(root.filePath(QStringLiteral("tariffs_new.db")),
                               QStringLiteral("20250101120000")));
        PyFtpServer server;
        QVERIFY2(serveFolder(server, root), qPrintable(server.output()));
        ServerSettings settings(f, server.port());
        // Would agree to any question, so an installation could not be prevented by the answer;
        // the check below that nothing was asked shows that the refusal does not depend on the
        // user.
        Answers answers(QStringLiteral("Ja, weiter"));
        UpdateWindows updates;
        QVERIFY(runTariffUpdate(updates));
        const QString log = updates.log()->toPlainText();
        QVERIFY(answers.asked.isEmpty());
        // The log gives the stamps in readable form: 20250101120000 becomes 01.01.2025 12:00:00
        // and 20260105080000 becomes 05.01.2026 08:00:00.
        QVERIFY2(log.contains(QStringLiteral("vom 01.01.2025 12:00:00"))
                     && log.contains(QStringLiteral("installierte vom 05.01.2026 08:00:00"))
                     && log.contains(QStringLiteral("Neue Tarife wurden nicht installiert")),
                 qPrintable(log));
        QCOMPARE(readAll(installed), before);
        QCOMPARE(QDir(f.file(QStringLiteral("tariffs")))
                     .entryList({QStringLiteral("tariffs*")}, QDir::Files),
                 QStringList{"tariffs.db"});
    }

    // The signature is checked over the downloaded bytes before SQLite reads them: an unsigned
    // file is refused for its signature, never opened; a signed one must hold real tables, not
    // views of their names.
    void tariffDatabaseCheckedOnlyAfterItsSignature_data()
    {
        QTest::addColumn<bool>("signedFile");
        QTest::newRow("unsigned, no tariff tables") << false;
        QTest::newRow("signed, views in place of the tables") << true;
    }
    // Tells by the message which check refused the file. Both rows lack the real tables, so if the
    // contents were examined first, the unsigned row would report the missing tables too.
    void tariffDatabaseCheckedOnlyAfterItsSignature()
    {
        QFETCH(bool, signedFile);
        SampleFolder f;
        const QString installed = f.file(QStringLiteral("tariffs/tariffs.db"));
        QVERIFY(setStamp(installed, QStringLiteral("20200101120000")));
        const QByteArray before = readAll(installed);
        QTemporaryDir root;
        const QString file = root.filePath(QStringLiteral("tariffs_new.db"));
        {
            PSQLiteDatabase d(file);
            QVERIFY(d.open());
            // One real table makes the file a valid SQLite database in both rows; without any
            // statement it would stay empty.
            d.exec(QStringLiteral("CREATE TABLE T(A TEXT);"));
            if (signedFile) {
                // This view yields the very stamp that is signed below, so a look at the stamp
                // alone would find nothing wrong.
                d.exec(QStringLiteral("CREATE VIEW UPDATE_TARIFFS_VESK AS SELECT "
                                      "'20240101120000' AS update_datetime;"));
                // Offers the right column names and, through WHERE 0, no rows. A query on it
                // succeeds, so the check has to ask whether the name belongs to a table.
                d.exec(QStringLiteral("CREATE VIEW MEDIKAMENTE AS SELECT '' AS BEZ_D, '' AS "
                                      "SUBSTANZ, '' AS PHARMACODE, '' AS SM_NR, '' AS PREIS, '' "
                                      "AS HERSTELLER, '' AS DAT_VON, '' AS DAT_BIS, '' AS GRUPPE "
                                      "WHERE 0;"));
            }
            // Makes sure the statements worked; a view that was not created would also lead to
            // missing tables, and the row would pass without testing views.
            QCOMPARE(d.lastError(), QString());
            d.close();
        }
        Publisher publisher(f);
        QVERIFY(publisher.ready);
        if (signedFile)
            QVERIFY(publisher.sign(file, QStringLiteral("20240101120000")));
        PyFtpServer server;
        QVERIFY2(serveFolder(server, root), qPrintable(server.output()));
        ServerSettings settings(f, server.port());
        Answers answers(QStringLiteral("Ja, weiter"));
        UpdateWindows updates;
        QVERIFY(runTariffUpdate(updates));
        const QString log = updates.log()->toPlainText();
        if (signedFile) {
            QVERIFY2(log.contains(QStringLiteral("fehlen Tabellen")), qPrintable(log));
        } else {
            // The absence of the second message matters as much as the presence of the first: it
            // shows that the contents were not examined before the signature.
            QVERIFY2(log.contains(QStringLiteral("keine gültige Signatur"))
                         && !log.contains(QStringLiteral("fehlen Tabellen")),
                     qPrintable(log));
        }
        QVERIFY(log.contains(QStringLiteral("Neue Tarife wurden nicht installiert")));
        QCOMPARE(readAll(installed), before);
    }

    // A damaged installed database must not block the update that repairs it: the user is asked,
    // and the damaged file is kept beside the new one (its own medicaments may still be saved).
    void damagedInstalledDatabaseReplacedOnRequest_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("install") << "Ja, installieren";
        QTest::newRow("keep") << "Nein, abbrechen";
    }
    // The damaged database can be neither compared by stamp nor searched for own medicaments, so
    // the user decides. The test checks both answers down to the files left in the tariffs folder.
    void damagedInstalledDatabaseReplacedOnRequest()
    {
        QFETCH(QString, answer);
        SampleFolder f;
        // Has to be made first: tariffDatabase() copies the installed file, which is overwritten a
        // few lines below.
        const QByteArray offered = tariffDatabase(f, QStringLiteral("20240101120000"));
        const QString installed = f.file(QStringLiteral("tariffs/tariffs.db"));
        // The bytes lack the SQLite header, so the file is there but unreadable.
        const QByteArray damaged = QByteArray(8192, '\x5a');
        QVERIFY(writeFile(installed, damaged));
        QTemporaryDir root;
        QVERIFY(writeFile(root.filePath(QStringLiteral("tariffs_new.db")), offered));
        Publisher publisher(f);
        QVERIFY(publisher.ready);
        QVERIFY(publisher.sign(root.filePath(QStringLiteral("tariffs_new.db")),
                               QStringLiteral("20240101120000")));
        PyFtpServer server;
        QVERIFY(server.start(root.path(), QString::fromLatin1(user()),
                             QString::fromLatin1(password())));
        ServerSettings settings(f, server.port());
        // The button that agrees reads "Ja, installieren" here, unlike the "Ja, weiter" of the
        // question about equal stamps.
        Answers answers(answer);
        UpdateWindows updates;
        QVERIFY(runTariffUpdate(updates));
        QCOMPARE(answers.asked.size(), 1);
        QVERIFY(answers.asked.first().contains(QStringLiteral("lässt sich nicht lesen")));
        // The databases (the note of damage the check leaves beside a file is no database).
        const QStringList left = QDir(f.file(QStringLiteral("tariffs")))
                                     .entryList({QStringLiteral("tariffs*.db")}, QDir::Files);
        if (answer == QLatin1String("Ja, installieren")) {
            QCOMPARE(stampOf(installed), QStringLiteral("20240101120000"));
            QCOMPARE(left.size(), 2);
            // Picks the entry that is not tariffs.db by its name, so the result does not depend on
            // how the two are sorted.
            const QString kept = left.value(left.first() == QLatin1String("tariffs.db") ? 1 : 0);
            QVERIFY(kept.startsWith(QStringLiteral("tariffs_old_")));
            // The damaged file is kept byte for byte, not repaired or rewritten.
            QCOMPARE(readAll(f.file(QStringLiteral("tariffs/") + kept)), damaged);
            // The log has to name the kept file, so that the user can find it.
            QVERIFY(updates.log()->toPlainText().contains(kept));
        } else {
            // After a refusal nothing is renamed either: the damaged file is still tariffs.db and
            // stands alone.
            QCOMPARE(readAll(installed), damaged);
            QCOMPARE(left, QStringList{"tariffs.db"});
        }
    }

    // A database that arrives cut short, one with a damaged page (its own medicaments and stamp
    // still readable) and a file that is no database are never installed.
    void damagedTariffDatabaseRefused_data()
    {
        QTest::addColumn<int>("damage");
        QTest::newRow("transfer cut short") << 0;
        QTest::newRow("damaged page") << 1;
        QTest::newRow("not a database") << 2;
        QTest::newRow("database without the medicaments") << 3;
        QTest::newRow("server stops sending") << 4;
    }
    // Each kind prepares what the scripted server sends (served) and the size it announces
    // (listed). The outcome is the same for all: the log reports no installation and the installed
    // file is untouched.
    void damagedTariffDatabaseRefused()
    {
        QFETCH(int, damage);
        SampleFolder f;
        const QString installed = f.file(QStringLiteral("tariffs/tariffs.db"));
        QVERIFY(setStamp(installed, QStringLiteral("20200101120000")));
        const QByteArray before = readAll(installed);
        const QByteArray good = tariffDatabase(f, QStringLiteral("20240101120000"));
        QByteArray served = good;
        qint64 listed = good.size();
        if (damage == 0) {
            // 100 bytes fewer than listed, so the transfer ends before the announced size is
            // reached.
            served = good.left(good.size() - 100);
        } else if (damage == 1) {
            // The page number is looked up in the installed database; it holds for the served
            // bytes too, because those are a copy of that file.
            PSQLiteDatabase d(installed);
            QVERIFY(d.open());
            const int page
                = d.firstRow(
                       QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'MIGEL';"))
                      .value(0)
                      .toInt();
            d.close();
            // Page 1 holds the file header and the schema, which must stay readable here; 0 would
            // mean that no such table was found.
            QVERIFY(page > 1);
            // Pages count from 1 and are taken as 4096 bytes long: page 3, for example, starts at
            // 8192, and bytes 8200 to 8399 are overwritten. The same number of bytes goes in as
            // comes out, so the listed size stays right and does not give the damage away.
            served.replace((page - 1) * 4096 + 8, 200, QByteArray(200, char(0xff)));
        } else if (damage == 2) {
            // As long as the good database, so here too the size is no clue.
            served = QByteArray(good.size(), 'z');
        } else if (damage == 3) {
            // A readable database with a stamp but without the table of medicaments; it is built
            // in the sample folder because f.exec works there.
            QVERIFY(f.write(QStringLiteral("wrong.db"), good));
            QVERIFY(f.exec(QStringLiteral("wrong.db"), QStringLiteral("DROP TABLE MEDIKAMENTE;")));
            served = readAll(f.file(QStringLiteral("wrong.db")));
            // Adjusted to the changed file, so that this row is not mistaken for a cut transfer.
            listed = served.size();
        }
        FakeFtpServer fake;
        fake.listLines = {"03-15-11  02:30PM                " + QByteArray::number(listed)
                          + " tariffs_new.db"};
        fake.retrData = served;
        // Nobody presses cancel in this row, so the update itself has to give up the silent
        // transfer within the 15 seconds runTariffUpdate() allows.
        fake.stallRetr = damage == 4;
        ServerSettings settings(f, fake.port());
        // Agrees to any question, so the refusal cannot come from the answer.
        Answers answers(QStringLiteral("Ja, weiter"));
        UpdateWindows updates;
        QVERIFY(runTariffUpdate(updates));
        QVERIFY2(updates.log()->toPlainText().contains(
                     QStringLiteral("Neue Tarife wurden nicht installiert")),
                 qPrintable(updates.log()->toPlainText()));
        QCOMPARE(readAll(installed), before);
        QStringList left = QDir(f.file(QStringLiteral("tariffs")))
                               .entryList({QStringLiteral("tariffs*")}, QDir::Files);
        // Neither the rejected download nor a set-aside copy of the installed database may remain.
        QCOMPARE(left, QStringList{"tariffs.db"});
    }

    // Prices change what is billed: a tariff database is installed only as the publisher signed
    // it, with the stamp it signed, and never with a stamp from the future.
    void tariffDatabaseOnlyFromThePublisher_data()
    {
        QTest::addColumn<QString>("served");
        QTest::addColumn<bool>("installed");
        QTest::newRow("signed") << "signed" << true;
        QTest::newRow("price changed after signing") << "tampered" << false;
        QTest::newRow("signed by another key") << "other key" << false;
        QTest::newRow("no signature") << "unsigned" << false;
        QTest::newRow("stamp in the future, signed") << "future" << false;
        QTest::newRow("signed stamp is not the database's") << "other stamp" << false;
    }
    // All rows serve a readable tariff database; what varies is how signature, contents and stamp
    // fit together. The first row is the counterpart that must install, so the refusals are not
    // due to the setup.
    void tariffDatabaseOnlyFromThePublisher()
    {
        QFETCH(QString, served);
        QFETCH(bool, installed);
        SampleFolder f;
        const QString installedPath = f.file(QStringLiteral("tariffs/tariffs.db"));
        QVERIFY(setStamp(installedPath, QStringLiteral("20200101120000")));
        const QByteArray before = readAll(installedPath);
        // The future stamp goes into the database and, further down, into the signature as well.
        // The two agree, so the date itself has to be the reason for refusing.
        const QString stamp = served == QLatin1String("future")
                                  ? QStringLiteral("20991231235959")
                                  : QStringLiteral("20240101120000");
        QTemporaryDir root;
        const QString file = root.filePath(QStringLiteral("tariffs_new.db"));
        QVERIFY(writeFile(file, tariffDatabase(f, stamp)));
        Publisher publisher(f);
        QVERIFY(publisher.ready);
        // For "other stamp" the signature names 1 February 2024 while the database says 1 January
        // 2024. For "other key" the last argument is true and stamp and contents are right.
        if (served != QLatin1String("unsigned"))
            QVERIFY(publisher.sign(file,
                                   served == QLatin1String("other stamp")
                                       ? QStringLiteral("20240201120000")
                                       : stamp,
                                   served == QLatin1String("other key")));
        // The price is changed after signing and the file written back under its old name; the
        // signature made above stays beside it and no longer fits the bytes.
        if (served == QLatin1String("tampered")) {
            QVERIFY(f.write(QStringLiteral("t.db"), readAll(file)));
            QVERIFY(f.exec(QStringLiteral("t.db"),
                           QStringLiteral("UPDATE MEDIKAMENTE SET PREIS = '235.00';")));
            QVERIFY(writeFile(file, readAll(f.file(QStringLiteral("t.db")))));
        }
        PyFtpServer server;
        QVERIFY2(serveFolder(server, root), qPrintable(server.output()));
        ServerSettings settings(f, server.port());
        // Would agree to everything, so a refused row is refused by the update and not by the
        // user.
        Answers answers(QStringLiteral("Ja, weiter"));
        UpdateWindows updates;
        QVERIFY(runTariffUpdate(updates));
        const QString log = updates.log()->toPlainText();
        if (installed) {
            QVERIFY2(log.contains(QStringLiteral("Es wurden die neuen Tarife installiert.")),
                     qPrintable(log));
            QCOMPARE(stampOf(installedPath), stamp);
        } else {
            QVERIFY2(log.contains(QStringLiteral("Neue Tarife wurden nicht installiert")),
                     qPrintable(log));
            QCOMPARE(readAll(installedPath), before);
        }
        // Checked for the installed row too: after success as after refusal, tariffs.db is the one
        // file of that name pattern.
        QCOMPARE(QDir(f.file(QStringLiteral("tariffs")))
                     .entryList({QStringLiteral("tariffs*")}, QDir::Files),
                 QStringList{"tariffs.db"});
    }

    // A list changed after signing, or signed with a stamp from the future, leaves the list in use.
    void tamperedListLeavesListInUse()
    {
        SampleFolder f;
        QTemporaryDir root;
        Publisher publisher(f);
        QVERIFY(publisher.ready);
        QVERIFY(writeFile(root.filePath(QStringLiteral("labList.txt")), "neu\tliste\r\n"));
        QVERIFY(publisher.sign(root.filePath(QStringLiteral("labList.txt")),
                               QStringLiteral("20260101120000")));
        // Written after signing and of the same length, with nothing but upper-case letters for
        // lower-case ones, so the size cannot give the change away.
        QVERIFY(writeFile(root.filePath(QStringLiteral("labList.txt")), "neu\tLISTE\r\n"));
        QVERIFY(writeFile(root.filePath(QStringLiteral("migel.txt")), "neu\r\n"));
        // This list is not changed afterwards: its signature fits, and the stamp in the year 2099
        // is what must be refused.
        QVERIFY(publisher.sign(root.filePath(QStringLiteral("migel.txt")),
                               QStringLiteral("20991231235959")));
        PyFtpServer server;
        QVERIFY2(serveFolder(server, root), qPrintable(server.output()));
        ServerSettings settings(f, server.port());
        QVERIFY(f.write(QStringLiteral("labList.txt"), "alt"));
        QVERIFY(f.write(QStringLiteral("migel.txt"), "alt"));
        // New windows and spies are made for each list, so the counts start at zero and the log
        // holds the messages of one download.
        for (const char *slot : {"labListUpdate", "migelUpdate"}) {
            UpdateWindows updates;
            QSignalSpy ok(&updates, &UpdateWindows::downloadOk);
            QSignalSpy failed(&updates, &UpdateWindows::downloadFailed);
            QVERIFY(QMetaObject::invokeMethod(&updates, slot));
            // A refused list has to be reported as failed; otherwise a window waiting for the
            // download would wait on.
            QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 15000);
            QCOMPARE(ok.count(), 0);
            QVERIFY2(updates.log()->toPlainText().contains(
                         QStringLiteral("Die bisherige Liste bleibt in Gebrauch.")),
                     qPrintable(updates.log()->toPlainText()));
        }
        QCOMPARE(readAll(f.file(QStringLiteral("labList.txt"))), QByteArray("alt"));
        QCOMPARE(readAll(f.file(QStringLiteral("migel.txt"))), QByteArray("alt"));
        // No copies were set aside, so the lists in use were not moved before the checks had
        // passed.
        QVERIFY(keptCopies(f, QStringLiteral("labList")).isEmpty());
        QVERIFY(keptCopies(f, QStringLiteral("migel")).isEmpty());
    }

    // An older list, even one the publisher signed, is not put back over a newer one: the stamp
    // of the installed list stays beside it. A list installed without a kept stamp takes the
    // first signed one.
    void olderSignedListRefused()
    {
        SampleFolder f;
        QTemporaryDir root;
        Publisher publisher(f);
        QVERIFY(publisher.ready);
        const QString served = root.filePath(QStringLiteral("labList.txt"));
        PyFtpServer server;
        QVERIFY2(serveFolder(server, root), qPrintable(server.output()));
        ServerSettings settings(f, server.port());
        QVERIFY(f.write(QStringLiteral("labList.txt"), "alt"));
        // Publishes a list with a stamp, runs one download in new windows and returns outcome and
        // log as one text. If writing, signing or the wait fails the text stays empty, so it
        // matches neither "ok" nor "failed" in the checks below.
        auto serve = [&](const QByteArray &list, const QString &stamp) {
            QString log;
            if (!writeFile(served, list) || !publisher.sign(served, stamp))
                return log;
            UpdateWindows updates;
            QSignalSpy ok(&updates, &UpdateWindows::downloadOk);
            QSignalSpy failed(&updates, &UpdateWindows::downloadFailed);
            updates.labListUpdate();
            // The log, with the outcome the window was told in front: "ok" or "failed".
            if (QTest::qWaitFor([&] { return ok.count() + failed.count() == 1; }, 15000))
                log = (ok.count() == 1 ? QStringLiteral("ok\n") : QStringLiteral("failed\n"))
                      + updates.log()->toPlainText();
            return log;
        };
        // "alt" was written without a stamp beside it, so there is nothing to compare with and the
        // first signed list is taken. Its stamp, 1 June 2026, is the measure for the lists that
        // follow.
        QVERIFY(serve("juni\r\n", QStringLiteral("20260601120000")).startsWith(QStringLiteral("ok\n")));
        QCOMPARE(readAll(f.file(QStringLiteral("labList.txt"))), QByteArray("juni\r\n"));

        // Five months older than the installed list. The signature is genuine, so it must be the
        // comparison with the kept stamp that refuses it.
        const QString log = serve("januar\r\n", QStringLiteral("20260101120000"));
        QVERIFY2(log.startsWith(QStringLiteral("failed\n")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral(
                     "Die Datei 'labList.txt' ist vom 01.01.2026 12:00:00 und damit älter als die "
                     "installierte vom 01.06.2026 12:00:00; sie wird nicht verwendet. Die "
                     "bisherige Liste bleibt in Gebrauch.")),
                 qPrintable(log));
        // The June list is still there, and the refused download set no second copy aside.
        QCOMPARE(readAll(f.file(QStringLiteral("labList.txt"))), QByteArray("juni\r\n"));
        QCOMPARE(keptCopies(f, QStringLiteral("labList")).size(), 1); // "alt", from the first

        // The same stamp again and a newer one are taken.
        for (const QString &stamp :
             {QStringLiteral("20260601120000"), QStringLiteral("20260701120000")}) {
            for (const QString &kept : keptCopies(f, QStringLiteral("labList")))
                QVERIFY(QFile::remove(f.file(kept))); // kept copies are named by the second
            // The stamp also serves as the contents of the list, so the next check can tell which
            // of the lists was installed.
            QVERIFY(serve(stamp.toLatin1(), stamp).startsWith(QStringLiteral("ok\n")));
            QCOMPARE(readAll(f.file(QStringLiteral("labList.txt"))), stamp.toLatin1());
            // The signature file beside the list starts with the stamp, and after each
            // installation it must be that of the new list, since the next comparison depends on
            // it.
            QVERIFY(readAll(f.file(QStringLiteral("labList.txt.sig"))).startsWith(stamp.toLatin1()));
        }
    }
};

VESK_TEST(TstUpdateWindows)
#include "tst_updatewindows.moc"
