// The developer menu's tariff tools as the user runs them: guard, questions, choices and
// messages, over a temporary program folder.
#include "messagewindow.h"
#include "programfolder.h"
#include "progressbar.h"
#include "psqlitedatabase.h"
#include "sqliterows.h"
#include "tariffbuilddialogs.h"
#include "tariffschema.h"
#include "tarifftools.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QtTest>

#include <functional>

namespace {

// Runs `answer` on the next modal dialog once it is up (at most 5 s of waiting).
void answerToolDialog(std::function<void(QWidget *)> answer, int triesLeft = 500)
{
    // Must be called before the tool is started: the tool blocks in its modal dialog, and this
    // timer then fires inside that dialog's own event loop. The answer and the count are captured
    // by value, so they live on from one try to the next. When the tries run out the polling just
    // ends, without reporting anything.
    QTimer::singleShot(10, [answer, triesLeft] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible())
            answer(modal);
        else if (triesLeft > 0)
            answerToolDialog(answer, triesLeft - 1);
    });
}

// Clicks the button "ok" or "cancel" of the next tool dialog; its text goes to *text.
void clickToolDialog(const char *button, QString *text = nullptr,
                     std::function<void(QWidget *)> before = {})
{
    // Text is kept as a bare pointer and written only when the dialog is up, so the caller's
    // string must outlive the tool call. Button is kept as a pointer too, which is fine for the
    // string literals passed here.
    answerToolDialog([button, text, before](QWidget *modal) {
        if (text) {
            // Title and text are joined as "title|text" and read before the click, as the click
            // may close the dialog. Without a label named "text" nothing follows the bar.
            auto *label = modal->findChild<QLabel *>(QStringLiteral("text"));
            *text = modal->windowTitle() + QLatin1Char('|') + (label ? label->text() : QString());
        }
        // Runs ahead of the click so that it can set a choice in this dialog, or queue the answer
        // to a dialog that the click will bring up.
        if (before)
            before(modal);
        auto *b = modal->findChild<QPushButton *>(QLatin1String(button));
        // A failed check leaves only this lambda: the test is marked as failed, but the button is
        // not clicked.
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
    });
}

void writeToolFile(const TestSupport::TempProgramFolder &folder, const QString &name,
                   const QString &text)
{
    // The exports lie in subfolders such as tarmed_mdb, which a fresh temporary folder does not
    // have yet. The text is stored as Latin-1, so characters outside that set would be lost.
    QDir().mkpath(QFileInfo(folder.file(name)).absolutePath());
    QVERIFY(folder.write(name, text.toLatin1()));
}

// Writes five linked tab-separated tables, header line first. They hold one chapter 00, one
// service 00.0010 and two tariff versions, just enough to build the database and to make the
// choice of version matter.
void writeSmallExports(const TestSupport::TempProgramFolder &folder)
{
    // Shared end of a row whose last two columns are GUELTIG_VON and GUELTIG_BIS. It brings its
    // own leading tab and line end, so a row before it must stop right after its last other field.
    const QString open = QStringLiteral("\t01.01.2001\t31.12.9999\n");
    writeToolFile(
        folder, QStringLiteral("tarmed_mdb/VERSION.txt"),
        QStringLiteral("GUELTIG_VON\tGUELTIG_BIS\tVERSIONS_NR\tVERSIONS_NAMEN\n"
                       "01.01.2017\t31.12.2017\t8\t1.08\n01.01.2018\t31.12.2018\t9\t1.09\n"));
    writeToolFile(folder, QStringLiteral("tarmed_mdb/KAPITEL_TEXT.txt"),
                  QStringLiteral("KNR\tSPRACHE\tBEZ_255\tGUELTIG_VON\tGUELTIG_BIS\n00\tF\tBase")
                      + open);
    // The service is valid in 2018 only, unlike the chapter and the texts, which are open-ended. A
    // list for the 2017 version could therefore not show it. This is also the single row that the
    // tests count in LEISTUNG.
    writeToolFile(folder, QStringLiteral("tarmed_mdb/LEISTUNG.txt"),
                  QStringLiteral("LNR\tKNR\tF_AL\tF_TL\tTP_AL\tTP_TL\tGUELTIG_VON\tGUELTIG_BIS\n"
                                 "00.0010\t00\t1\t1\t9.57\t8.19\t01.01.2018\t31.12.2018\n"));
    writeToolFile(
        folder, QStringLiteral("tarmed_mdb/LEISTUNG_TEXT.txt"),
        QStringLiteral("LNR\tSPRACHE\tBEZ_255\tMED_INTERPRET\tTECH_INTERPRET\tGUELTIG_VON\t"
                       "GUELTIG_BIS\n00.0010\tF\tConsultation\t\t")
            + open);
    writeToolFile(folder, QStringLiteral("tarmed_mdb/LEISTUNG_HIERARCHIE.txt"),
                  QStringLiteral("LNR_MASTER\tLNR_SLAVE\tGUELTIG_VON\tGUELTIG_BIS\n"
                                 "00.0010\t00.0099")
                      + open);
}

} // namespace

// Qt Test runs each test slot between init() and cleanup(), so every test starts with a new
// program folder. Beyond m_folder the tests also change process-wide state: the program folder
// path, the two choosers and VESK_COMPONENTS.
class TstTariffTools : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void guardedWhileTheSwitchIsOn();
    void tarmedDatabaseAskedAndBuilt();
    void tarmedListsForTheChosenVersion();
    void medicamentStepTwoNamesWhatIsLost();
    void homeopathyExportAsksBeforeOverwriting();
    void componentToolsNameAMissingComponent();
    void tarmedChapterListsFromTheComponent();
    void swissmedicNumbersAndNewestMonth();
    void insurerListSavedAsUtf8();
    void updateStampOnALockedDatabase();

private:
    // Replaced in init() and dropped in cleanup(); the tests reach all program files through it,
    // so no path may be used after the test that built it.
    QScopedPointer<TestSupport::TempProgramFolder> m_folder;
};

void TstTariffTools::init()
{
    m_folder.reset(new TestSupport::TempProgramFolder);
    QVERIFY(m_folder->isValid());
    setProgramFolder(m_folder->path());
    // The guard treats a missing key as on, so the tools would do nothing without this line. Tests
    // of the guard itself overwrite or remove the file.
    QVERIFY(m_folder->write(QStringLiteral("vesk.ini"), "[VESK_TYPE]\nVESK_DEFAULT=OFF\n"));
}

// Runs after a failed test as well. The choosers may hold references to locals of the finished
// test, such as its target folder, so they are cleared before another test could call them.
void TstTariffTools::cleanup()
{
    TariffBuildDialogs::setFolderChooser({});
    TariffBuildDialogs::setFileChooser({});
    m_folder.reset();
}

void TstTariffTools::guardedWhileTheSwitchIsOn()
{
    // The exports are in place, so a missing tarmed.db at the end is due to the guard and not to
    // missing input.
    writeSmallExports(*m_folder);
    QVERIFY(m_folder->write(QStringLiteral("vesk.ini"), "[VESK_TYPE]\nVESK_DEFAULT=ON\n"));
    // No dialog answer is queued for these calls: the guard has to return before any question, or
    // the call would wait in a dialog.
    TariffTools::createTarmedDatabase();
    TariffTools::createMedicaments();
    QVERIFY(QFile::remove(m_folder->file(QStringLiteral("vesk.ini"))));
    TariffTools::createTarmedDatabase(); // a missing key counts as on
    QVERIFY(!QFile::exists(m_folder->file(QStringLiteral("tarmed_mdb/tarmed.db"))));
    QVERIFY(!QFile::exists(m_folder->file(QStringLiteral("medi_list/medi.db"))));
}

void TstTariffTools::tarmedDatabaseAskedAndBuilt()
{
    writeSmallExports(*m_folder);
    const QString db = m_folder->file(QStringLiteral("tarmed_mdb/tarmed.db"));
    TariffTools::createTarmedDatabase(); // no file yet: no question
    QCOMPARE(sqliteRows(db, QStringLiteral("SELECT COUNT(*) FROM LEISTUNG;")),
             (QList<QStringList>{{"1"}}));

    // The new export has two rows against one in the database, so the count tells whether a
    // rebuild took place: 1 means the old file was kept, 2 means it was replaced.
    writeToolFile(*m_folder, QStringLiteral("tarmed_mdb/LEISTUNG.txt"),
                  QStringLiteral("LNR\tKNR\n1\t2\n3\t4\n"));
    QString question;
    clickToolDialog("cancel", &question);
    TariffTools::createTarmedDatabase();
    QCOMPARE(question, QStringLiteral("Datenbankdatei|Soll die Datei ") + db
                           + QStringLiteral(" gelöscht werden?\n Eine neue wird dann erstellt."));
    QCOMPARE(sqliteRows(db, QStringLiteral("SELECT COUNT(*) FROM LEISTUNG;")),
             (QList<QStringList>{{"1"}}));

    // A broken export: the message names the failure, the old database stays.
    writeToolFile(*m_folder, QStringLiteral("tarmed_mdb/LEISTUNG.txt"),
                  QStringLiteral("LNR\tKNR\n1\t2\n3\n"));
    // The row "3" just written has one field under a header of two, which is what breaks the
    // import. The recorder has to exist before the tool runs to catch its message.
    MessageWindow::Recorder recorder;
    clickToolDialog("ok");
    TariffTools::createTarmedDatabase();
    QCOMPARE(recorder.shown.size(), 1);
    QVERIFY(recorder.shown.first().text.startsWith(QStringLiteral("SQL-Abfrage FEHLER:")));
    QVERIFY(recorder.shown.first().text.contains(QStringLiteral("Tabelle LEISTUNG")));
    QCOMPARE(recorder.shown.first().ms, 60000);
    // The user agreed to the deletion, yet the count is still 1: the old file may go only once the
    // new one has been built completely.
    QCOMPARE(sqliteRows(db, QStringLiteral("SELECT COUNT(*) FROM LEISTUNG;")),
             (QList<QStringList>{{"1"}}));

    // With the export repaired, the same question and answer now lead to a replaced database with
    // two rows.
    writeToolFile(*m_folder, QStringLiteral("tarmed_mdb/LEISTUNG.txt"),
                  QStringLiteral("LNR\tKNR\n1\t2\n3\t4\n"));
    clickToolDialog("ok");
    TariffTools::createTarmedDatabase();
    QCOMPARE(sqliteRows(db, QStringLiteral("SELECT COUNT(*) FROM LEISTUNG;")),
             (QList<QStringList>{{"2"}}));
}

void TstTariffTools::tarmedListsForTheChosenVersion()
{
    writeSmallExports(*m_folder);
    TariffTools::createTarmedDatabase();
    QTemporaryDir target;
    // Gives the folder only for the expected caption. Any other caption gets an empty path, as if
    // no folder was chosen, and the list file compared at the end would be missing.
    TariffBuildDialogs::setFolderChooser([&target](const QString &caption) {
        return caption == QStringLiteral("Ordner als Speicherort für Listen auswählen")
                   ? target.path()
                   : QString();
    });
    QStringList items;
    // The items are collected by reference, which holds because createTarmedDatabaseFiles()
    // returns only after its dialogs are answered.
    answerToolDialog([&items](QWidget *modal) {
        auto *combo = modal->findChild<QComboBox *>();
        QVERIFY(combo);
        for (int i = 0; i < combo->count(); ++i)
            items.append(combo->itemText(i));
        // Entry 1 is the version starting 01.01.2018. The entries are compared after the run, so a
        // wrong order shows up there.
        combo->setCurrentIndex(1);
        // The click ends the version dialog, but the tool goes on only when this handler returns.
        // The answer for the language dialog, queued right after, is thus in place before that
        // dialog opens.
        QTest::mouseClick(modal->findChild<QPushButton *>(QStringLiteral("ok")), Qt::LeftButton);
        // The language dialog follows: French.
        clickToolDialog("ok", nullptr, [](QWidget *language) {
            QCOMPARE(language->windowTitle(), QStringLiteral("Tarmed-Listen erstellen"));
            const QList<QRadioButton *> radios = language->findChildren<QRadioButton *>();
            QCOMPARE(radios.size(), 3);
            // The first language is preselected, so the click on the second radio button is a real
            // change and the folder "français" in the result proves that it was used.
            QVERIFY(radios.at(0)->isChecked());
            QTest::mouseClick(radios.at(1), Qt::LeftButton);
        });
    });
    TariffTools::createTarmedDatabaseFiles(nullptr);
    QCOMPARE(items, QStringList({"01.01.2017 Version: 1.08", "01.01.2018 Version: 1.09"}));
    // The key date is the chosen version's start: 00.0010 is valid in 2018 only.
    const QString out = target.path() + QStringLiteral("/tariffs/tar_list/français/20180101/");
    // The file is named after chapter 00. The chapter line comes first and the service is indented
    // by one tab, followed by its text and the two tax point values; the remaining columns are
    // empty.
    QCOMPARE(QString::fromLatin1(TestSupport::readFile(out + QStringLiteral("lists/00.txt"))),
             QStringLiteral("00\tBase\n\t00.0010\tConsultation\t9.57\t8.19\t\t\t\n"));
}

void TstTariffTools::medicamentStepTwoNamesWhatIsLost()
{
    QString first;
    // Filled by the inner clickToolDialog(), which is queued while the first dialog is still open.
    // Queued any later, nobody would answer the second question, as createMedicaments() does not
    // return between the two.
    QString second;
    // The second question comes from the same call once the first was declined.
    clickToolDialog("cancel", &first, [&second](QWidget *) { clickToolDialog("cancel", &second); });
    TariffTools::createMedicaments();
    QVERIFY(first.contains(QStringLiteral("1. Schritt: soll die Vorbereitungs-Datei ")));
    QVERIFY(
        second.contains(QStringLiteral("2. Schritt: soll aus medi.db die Tabelle MEDIKAMENTE")));
    QVERIFY(second.contains(QStringLiteral("eigenen Medikamente und die Homöopathie")));
    // With both steps declined the tool must not leave even an empty medi.db behind.
    QVERIFY(!QFile::exists(m_folder->file(QStringLiteral("medi_list/medi.db"))));
}

void TstTariffTools::homeopathyExportAsksBeforeOverwriting()
{
    // The database is created directly in its folder, and creating the file does not replace
    // creating the folder first.
    QVERIFY(QDir().mkpath(m_folder->file(QStringLiteral("tariffs"))));
    const QString tariffs = m_folder->file(QStringLiteral("tariffs/tariffs.db"));
    QVERIFY(createTariffDatabase(TariffDatabaseKind::Tariffs, tariffs));
    {
        // The block ends the connection before the tool opens the same file.
        PSQLiteDatabase db(tariffs);
        QVERIFY(db.open());
        db.exec(
            QStringLiteral("INSERT INTO MEDIKAMENTE (BEZ_D,GRUPPE) VALUES ('Arnica','70.01.');"));
        db.close();
    }
    const QString file = m_folder->file(QStringLiteral("homoeo.txt"));
    // Known old content, so that a declined export can be told from one that has written
    // something.
    QVERIFY(m_folder->write(QStringLiteral("homoeo.txt"), "alt"));
    // One chooser serves the export and the later import, so both work on the same file.
    TariffBuildDialogs::setFileChooser([file](const QString &) { return file; });
    MessageWindow::Recorder recorder;

    // This question is a QMessageBox, whose buttons are looked up by their caption instead of the
    // object names "ok" and "cancel" that clickToolDialog() needs.
    answerToolDialog([](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("Achtung!"));
        for (QAbstractButton *b : box->buttons())
            if (b->text() == QLatin1String("Nein, abbrechen"))
                QTest::mouseClick(b, Qt::LeftButton);
    });
    TariffTools::exportHomeopathy(nullptr);
    // Declining leaves the file byte for byte as it was and is silent: no success message and no
    // error.
    QCOMPARE(TestSupport::readFile(file), QByteArray("alt"));
    QVERIFY(recorder.shown.isEmpty());

    answerToolDialog([](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        for (QAbstractButton *b : box->buttons())
            if (b->text() == QLatin1String("Ja"))
                QTest::mouseClick(b, Qt::LeftButton);
    });
    TariffTools::exportHomeopathy(nullptr);
    // Only the end is compared, so whatever precedes the remedy is left open. Columns that were
    // not set in the INSERT must come out as empty fields, keeping GRUPPE at its fixed position.
    QVERIFY(TestSupport::readFile(file).endsWith("\nArnica\t\t\t\t\t\t\t\t70.01.\t\t\t\t\t\t\t\n"));
    QCOMPARE(recorder.texts(), QStringList{" Die Homöopathie wurde erfolgreich exportiert! "});

    // A file that is no 8-bit text (UTF-16 without its mark) is not imported, and the user
    // learns it; the remedies stay.
    recorder.shown.clear();
    // The length must be given: the text contains zero bytes, and without it the array would end
    // after the "B". Ten characters of two bytes make 20.
    QVERIFY(m_folder->write(QStringLiteral("homoeo.txt"),
                            QByteArray("B\0E\0Z\0_\0D\0\n\0N\0e\0u\0\n\0", 20)));
    TariffTools::importHomeopathy(nullptr);
    QCOMPARE(recorder.shown.size(), 1);
    QVERIFY2(recorder.texts().first().startsWith(
                 QStringLiteral(" Die Homöopathie wurde nicht importiert: ")),
             qPrintable(recorder.texts().first()));
    QCOMPARE(sqliteRows(tariffs, QStringLiteral("SELECT BEZ_D FROM MEDIKAMENTE;")),
             (QList<QStringList>{{"Arnica"}}));

    // Without tariffs.db there is nothing to export, and the user is told so.
    QVERIFY(QFile::remove(tariffs));
    // The old export is removed too, so that a file found at the end could only come from this
    // call. It also means there is nothing to overwrite and no question to answer.
    QVERIFY(QFile::remove(file));
    recorder.shown.clear();
    TariffTools::exportHomeopathy(nullptr);
    QCOMPARE(recorder.shown.size(), 1);
    QVERIFY(recorder.texts().first().contains(QLatin1String("tariffs/tariffs.db")));
    QVERIFY(!QFile::exists(file));
}

void TstTariffTools::componentToolsNameAMissingComponent()
{
    // The folder is never created, so no component can be found in it, whatever is installed on
    // the machine.
    qputenv("VESK_COMPONENTS", m_folder->file(QStringLiteral("keine_komponenten/")).toUtf8());
    QVERIFY(QDir().mkpath(m_folder->file(QStringLiteral("tariffs"))));
    const QString tariffs = m_folder->file(QStringLiteral("tariffs/tariffs.db"));
    // The database exists, so the messages can only be about the component and not about a missing
    // tariffs.db.
    QVERIFY(createTariffDatabase(TariffDatabaseKind::Tariffs, tariffs));
    MessageWindow::Recorder recorder;
    TariffTools::createMigel();
    TariffTools::createPhysio();
    TariffTools::createTarmedTaxPoints();
    // Unset before the comparisons: a failing one returns from the test at once, and the variable
    // would stay set for the tests after it.
    qunsetenv("VESK_COMPONENTS");
    QCOMPARE(recorder.texts(),
             QStringList({" Die Sumex-Komponente 'MiGeL' ist nicht installiert! ",
                          " Die Sumex-Komponente 'Physio' ist nicht installiert! ",
                          " Die Sumex-Komponente 'TarmedTPV' ist nicht installiert! "}));
    QVERIFY(!QFile::exists(m_folder->file(QStringLiteral("c/tpwList.txt"))));
}

void TstTariffTools::tarmedChapterListsFromTheComponent()
{
    QVERIFY(
        m_folder->write(QStringLiteral("components/sumex_tarmed/component.ini"), "[Properties]\n"));
    // A single service in chapter 00.01 with an empty Language field. Being the only record, it is
    // also the last one, which the timers below rely on when they wait for its code in the
    // progress text.
    QVERIFY(
        m_folder->write(QStringLiteral("components/sumex_tarmed/services.tsv"),
                        "Language\tCode\tChapter\tName255\tTP_MT\tTP_TT\tInternalFactor_MT\t"
                        "InternalFactor_TT\n\t00.0010\t00.01\tKonsultation\t9.57\t8.19\t1\t1\n"));
    qputenv("VESK_COMPONENTS", m_folder->file(QStringLiteral("components/")).toUtf8());
    QTemporaryDir target;
    TariffBuildDialogs::setFolderChooser([&target](const QString &) { return target.path(); });
    MessageWindow::Recorder recorder;

    // Without KPtarmed.txt in the program folder: the message, no file.
    clickToolDialog("ok");
    TariffTools::createTarmedLists(nullptr);
    QCOMPARE(recorder.texts(),
             QStringList{" Es fehlt eine Datei im vesk0000 Ordner. \n Bitte wenden Sie "
                         "sich an: support@vesk.ch "});
    // Chapter number, language and title per line. 00.01 lies below 00, which gives the list its
    // two chapter levels.
    QVERIFY(m_folder->write(QStringLiteral("KPtarmed.txt"),
                            "00\tD\tGrundleistungen\n00.01\tD\tKonsultation\n"));

    // A cancel given while nothing runs stops the next start, and that one only.
    TariffTools::tarmedListsCancelled() = true;
    TariffTools::createTarmedLists(nullptr);
    QVERIFY(!QFile::exists(target.path() + QStringLiteral("/00.txt")));
    QVERIFY(!TariffTools::tarmedListsCancelled());

    // "Abbrechen" clicked while the last record is shown: the run ends normally, and the click
    // does not stop the next run.
    QTimer canceller;
    // An interval of 0 fires each time the event loop gets a turn, so the short moment in which
    // the last record is displayed is not missed.
    canceller.setInterval(0);
    bool clicked = false;
    QObject::connect(&canceller, &QTimer::timeout, [&canceller, &clicked] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *bar = qobject_cast<progressBar *>(w);
            if (bar && bar->isVisible() && bar->text().contains(QLatin1String("00.0010"))) {
                // Stopped before the signal is emitted, so that the cancel is given exactly once.
                canceller.stop();
                clicked = true;
                emit bar->clickedCancel();
            }
        }
    });
    canceller.start();
    clickToolDialog("ok");
    TariffTools::createTarmedLists(nullptr);
    canceller.stop();
    // Without this check the test would also pass if the progress window had never shown the
    // record and nothing had been cancelled.
    QVERIFY(clicked);
    QVERIFY(!TariffTools::tarmedListsCancelled());
    // The removal succeeds only if the file was written, which shows that the late cancel did not
    // cut the run short. It also clears the way for the next run.
    QVERIFY(QFile::remove(target.path() + QStringLiteral("/00.txt")));

    // The menu entry used again while a run shows its progress: no second run, a message.
    int chosen = 0;
    TariffBuildDialogs::setFolderChooser([&target, &chosen](const QString &) {
        // A second run that got this far would end here, at a folder choice not made.
        return ++chosen == 1 ? target.path() : QString();
    });
    QTimer again;
    again.setInterval(0);
    QObject::connect(&again, &QTimer::timeout, [&again] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *bar = qobject_cast<progressBar *>(w);
            if (bar && bar->isVisible() && bar->text().contains(QLatin1String("00.0010"))) {
                // Stopping first matters here: the call below enters the tool from within its own
                // running event handling, and a timer still active could do so again.
                again.stop();
                TariffTools::createTarmedLists(nullptr);
            }
        }
    });
    again.start();
    recorder.shown.clear();
    clickToolDialog("ok");
    TariffTools::createTarmedLists(nullptr);
    again.stop();
    // One folder choice in total: the first run asked, the second was turned away before it got to
    // that question.
    QCOMPARE(chosen, 1);
    QCOMPARE(recorder.texts(), QStringList{" Es werden bereits Tarmed-Listen erstellt. Bitte "
                                           "warten Sie, bis dies beendet ist. "});
    QVERIFY(QFile::remove(target.path() + QStringLiteral("/00.txt")));
    // Replaces the counting chooser, which would give an empty path from its second call on.
    TariffBuildDialogs::setFolderChooser([&target](const QString &) { return target.path(); });

    clickToolDialog("ok");
    TariffTools::createTarmedLists(nullptr);
    qunsetenv("VESK_COMPONENTS");
    // Each level adds a tab: chapter 00 has none, 00.01 one, the service two.
    const QByteArray list = "00\tGrundleistungen\n\t00.01\tKonsultation\n"
                            "\t\t00.0010\tKonsultation\t9.57\t8.19\t\t\t\n";
    QCOMPARE(TestSupport::readFile(target.path() + QStringLiteral("/00.txt")), list);
    QCOMPARE(TestSupport::readFile(target.path() + QStringLiteral("/00_99.txt")), list);
    // Still the one message from the repeated start; the last run has added none.
    QCOMPARE(recorder.shown.size(), 1);
    QVERIFY(!TariffTools::tarmedListsCancelled());
}

void TstTariffTools::swissmedicNumbersAndNewestMonth()
{
    QVERIFY(QDir().mkpath(m_folder->file(QStringLiteral("tariffs"))));
    const QString tariffs = m_folder->file(QStringLiteral("tariffs/tariffs.db"));
    QVERIFY(createTariffDatabase(TariffDatabaseKind::Tariffs, tariffs));
    {
        PSQLiteDatabase db(tariffs);
        QVERIFY(db.open());
        // SM_NR, DAT_BIS and GRUPPE. The numbers cover one too short, a plain 0, one of nine
        // digits, an empty one and one already eight digits long. The remedy in 70.01. ends in
        // 2019, later than the list rows, so it would be taken for the newest month if it were not
        // left out.
        const char *rows[][3] = {{"123", "20180131", "01."},
                                 {"0", "20180228", "01."},
                                 {"123456789", "20180228", "02."},
                                 {"", "20190331", "70.01."},
                                 {"99000001", "99991231", "Eigene"}};
        for (const auto &r : rows)
            db.exec(
                QStringLiteral("INSERT INTO MEDIKAMENTE (SM_NR,DAT_BIS,GRUPPE) VALUES (?,?,?);"),
                {QString::fromLatin1(r[0]), QString::fromLatin1(r[1]), QString::fromLatin1(r[2])});
        db.close();
    }
    MessageWindow::Recorder recorder;
    // Only "123" changes, to "00000123": numbers are padded to eight digits, while 0, empty and
    // longer values stay as they are.
    TariffTools::fillSwissmedicNumbers();
    QCOMPARE(sqliteRows(tariffs, QStringLiteral("SELECT SM_NR FROM MEDIKAMENTE ORDER BY rowid;")),
             (QList<QStringList>{{"00000123"}, {"0"}, {"123456789"}, {""}, {"99000001"}}));
    // The newest month of the lists (the remedies and the own medicaments, valid for ever, left
    // out) becomes open-ended, once.
    TariffTools::setNewestMonthOpen();
    TariffTools::setNewestMonthOpen();
    // 20180228 is the newest month of the list rows, so both rows with it become 99991231, and
    // 20180131 stays. The second call finds 99991231 as the newest date and changes nothing, or
    // 20180131 would be opened as well.
    QCOMPARE(sqliteRows(tariffs, QStringLiteral("SELECT DAT_BIS FROM MEDIKAMENTE ORDER BY rowid;")),
             (QList<QStringList>{
                 {"20180131"}, {"99991231"}, {"99991231"}, {"20190331"}, {"99991231"}}));
    QCOMPARE(recorder.texts(),
             QStringList({" Die SwissMedic-Nummern wurden links mit Nummern aufgefüllt! ",
                          " Der letzte Monat 20180228 wurde auf unendlich gesetzt: 99991231 ",
                          " Höchste Datum wurde bereits gesetzt."}));
}

// The older insurer list has no header: saved as UTF-8 with a mark, its first partner keeps
// its name, and umlauts stay umlauts.
void TstTariffTools::insurerListSavedAsUtf8()
{
    // Fields are separated by semicolons and taken by position: the name is the first, the
    // postcode the fourth and the town the fifth. The mark is put in front as raw bytes, directly
    // before the name.
    QVERIFY(m_folder->write(QStringLiteral("medidata/Versicherer_MediData_20090210.txt"),
                            QByteArray("\xef\xbb\xbf")
                                + QStringLiteral("Assura Zürich;Weg 1;;8000;"
                                                 "Zürich;;KVG;xml;;J;"
                                                 "7601000000001;"
                                                 "7601000000001\r\n")
                                      .toUtf8()));
    TariffTools::createMedidataInsurerList();
    QCOMPARE(
        sqliteRows(m_folder->file(QStringLiteral("medidata/medidata.db")),
                   QStringLiteral("SELECT firma_bez, plz, ort FROM zahler_2_vesk;")),
        (QList<QStringList>{{QStringLiteral("Assura Zürich"), "8000", QStringLiteral("Zürich")}}));
}

// Another program writing in tariffs.db: the stamp is not stored, and the tool says so.
void TstTariffTools::updateStampOnALockedDatabase()
{
    MessageWindow::Recorder recorder;
    // There is no tariffs.db yet, so the first message has to name the missing file.
    TariffTools::createTariffsUpdateStamp();
    QCOMPARE(recorder.shown.size(), 1);
    QVERIFY(recorder.texts().first().contains(QLatin1String("tariffs/tariffs.db")));

    const QString path = m_folder->file(QStringLiteral("tariffs/tariffs.db"));
    QVERIFY(createTariffDatabase(TariffDatabaseKind::Tariffs, path));
    PSQLiteDatabase other(path);
    QVERIFY(other.open());
    // Stored before the transaction begins, so the later ROLLBACK does not take it back. It is the
    // value that must survive the failed attempt.
    other.exec(QStringLiteral("INSERT INTO UPDATE_TARIFFS_VESK VALUES ('20200101000000');"));
    // SQLite keeps this lock until the transaction ends, so the tool's own connection cannot write
    // in the meantime.
    other.exec(QStringLiteral("BEGIN EXCLUSIVE;"));
    TariffTools::createTariffsUpdateStamp();
    // The lock is released before the table is read again, as sqliteRows() needs access to the
    // same file.
    other.exec(QStringLiteral("ROLLBACK;"));
    other.close();
    QCOMPARE(recorder.shown.size(), 2);
    QVERIFY2(recorder.texts().last().contains(QLatin1String("nicht gespeichert")),
             qPrintable(recorder.texts().last()));
    QCOMPARE(sqliteRows(path, QStringLiteral("SELECT update_datetime FROM UPDATE_TARIFFS_VESK;")),
             (QList<QStringList>{{"20200101000000"}}));
}

// Registers the class with the test runner. As the Q_OBJECT class is defined in this source file
// and not in a header, its moc output has to be included after it.
VESK_TEST(TstTariffTools)
#include "tst_tarifftools.moc"
