// The runs of the developer menu's tariff tools.
#include "tarifftools.h"

#include "buildfiles.h"
#include "codelistbuilder.h"
#include "componenttariffs.h"
#include "developertexts.h"
#include "medicamentbuilder.h"
#include "medicamentmonths.h"
#include "medidatabuilder.h"
#include "plistedit.h"
#include "programfolder.h"
#include "progressbar.h"
#include "psqlitedatabase.h"
#include "tariffbuilddialogs.h"
#include "tarmedcomponentlists.h"
#include "tarmeddatabase.h"
#include "tarmedlists.h"
#include "updatestamp.h"

#include <QApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTextBrowser>

namespace {

using TariffBuildDialogs::showMessage;

// Wait cursor for the lifetime of the object.
class TariffWaitCursor
{
public:
    // Qt keeps override cursors on a stack, so nested objects of this class work as long as each
    // set is matched by one restore. The destructor supplies that restore on every way out of the
    // scope, early returns included.
    TariffWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TariffWaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would call restoreOverrideCursor() a second time for a single set and take away a
    // cursor that belongs to somebody else.
    TariffWaitCursor(const TariffWaitCursor &) = delete;
    TariffWaitCursor &operator=(const TariffWaitCursor &) = delete;
};

// The parts are joined without a separator, here and in the other paths of these tools, so
// programFolder() has to end in a slash.
QString tariffsDbPath()
{
    return programFolder() + QStringLiteral("tariffs/tariffs.db");
}

// Opens an existing database file; a missing one is not created.
bool openExisting(PSQLiteDatabase &db, const QString &path)
{
    // The name is set in either case, but open() is reached only when the file exists. SQLite
    // normally creates a file that is not there, and the tools would then work on an empty
    // database without tables. A false result therefore means missing or not openable; callers who
    // need to tell the two apart test the file themselves.
    db.setDatabaseName(path);
    return QFile::exists(path) && db.open();
}

// Reads one delivered list completely into memory before medidata.db is handed to the builder. A
// missing, unreadable or empty list is reported in the debug output only; a failed build also
// opens a message window for 20 seconds.
void buildMedidataList(MedidataListKind kind)
{
    const QString name = medidataListDisplayName(kind);
    const QString path = programFolder() + QStringLiteral("medidata/") + medidataListFileName(kind);
    if (!QFile::exists(path)) {
        qDebug().noquote() << QStringLiteral("Datei '%1' fehlt.").arg(name);
        return;
    }
    // Windows-1252 as delivered, or UTF-8 when the list was saved so (its mark dropped).
    QString text;
    QString readError;
    if (!readAnsiFile(path, &text, &readError)) {
        qDebug().noquote() << QStringLiteral("Datei '%1' lässt sich nicht öffnen.").arg(name)
                           << readError;
        return;
    }
    // A file of nothing but blanks and line breaks counts as empty too. Leaving here means the
    // builder is not called with a text that holds no entries.
    if (text.trimmed().isEmpty()) {
        qDebug().noquote() << QStringLiteral("Datei '%1' hat keinen Inhalt.").arg(name);
        return;
    }
    QString error;
    // Declared only after the checks, so the early returns never touch the cursor. It lasts to the
    // end of the function and thus covers the whole build.
    TariffWaitCursor wait;
    if (!buildMedidataDatabase(kind, text, programFolder() + QStringLiteral("medidata/medidata.db"),
                               updateStampText(), &error)) {
        qDebug().noquote() << error;
        showMessage(QLatin1Char(' ') + error + QLatin1Char(' '), 20000);
    }
}

// One of the component catalogues into tariffs.db.
void buildComponentTable(bool (*build)(PSQLiteDatabase &, QString *))
{
    // The database is opened and closed here, so the build function passed in only fills its table
    // through the open connection and reports by its result and the error text.
    PSQLiteDatabase db;
    if (!openExisting(db, tariffsDbPath())) {
        showMessage(QStringLiteral(" Die Datei ") + tariffsDbPath()
                        + QStringLiteral(" lässt sich nicht öffnen. "),
                    10000);
        return;
    }
    QString error;
    bool ok = false;
    {
        // The inner block ends the wait cursor as soon as the build returns, before the message
        // window can appear. The same pattern recurs in the other runs below.
        TariffWaitCursor wait;
        ok = build(db, &error);
    }
    db.close();
    if (!ok)
        showMessage(error, 10000);
}

// Takes the HTML description that a component run hands back. An empty text opens no window, so
// callers can pass on the string without testing it.
void showComponentDocumentation(const QString &documentation)
{
    if (documentation.isEmpty())
        return;
    auto *browser = new QTextBrowser;
    // The window has no parent and no pointer to it is kept, so closing it must also delete it;
    // otherwise each call would leave a browser behind.
    browser->setAttribute(Qt::WA_DeleteOnClose);
    browser->setObjectName(QStringLiteral("componentDocumentation"));
    browser->setHtml(documentation);
    browser->resize(600, 500);
    browser->show();
}

// Common path of the three tax-point menu entries, which differ only in the source they pass.
void writeComponentTaxPoints(TaxPointSource source)
{
    if (TariffTools::developerToolsOff())
        return;
    QString error;
    QString documentation;
    bool ok = false;
    {
        TariffWaitCursor wait;
        ok = writeTaxPointList(source, &error, &documentation);
    }
    // Shown before the result is tested, so a description that was already delivered appears even
    // when writing the list failed.
    showComponentDocumentation(documentation);
    if (!ok)
        showMessage(error, 10000);
}

QString tarmedSupportMessage(const QString &first)
{
    return first + QStringLiteral("\n Bitte wenden Sie sich an: support@vesk.ch ");
}

// KPtarmed.txt of the program folder; "" with the message shown when it is missing or unreadable.
bool readProgramFolderIndex(QString *text)
{
    // Missing and unreadable are told apart only for the wording of the message; for the caller
    // both are false, and the run must end.
    const QString path = programFolder() + QStringLiteral("KPtarmed.txt");
    if (!QFile::exists(path)) {
        showMessage(
            tarmedSupportMessage(QStringLiteral(" Es fehlt eine Datei im vesk0000 Ordner. ")),
            5000);
        return false;
    }
    if (!readAnsiFile(path, text)) {
        showMessage(tarmedSupportMessage(QStringLiteral(
                        " Es kann eine Datei im vesk0000 Ordner nicht geöffnet werden. ")),
                    5000);
        return false;
    }
    return true;
}

// What the four TARMED list runs share: the flag, the folder and language choice, the
// component check, the progress window and the cancel.
void runTarmedComponentTool(
    QWidget *parent, bool guarded, bool readsIndex, const QString &progressText,
    const std::function<TarmedRunResult(const QString &folder, int language, const QString &index,
                                        const TarmedRunHooks &hooks, QString *error)> &run)
{
    // Only runs passed as guarded need the developer tools. createTarmedLists passes false and so
    // works with the tools switched off as well.
    if (guarded && TariffTools::developerToolsOff())
        return;
    // The run lets events through (its progress window and cancel button): a second run started
    // from the menu meanwhile would write into the same files.
    static bool running = false;
    if (running) {
        showMessage(QStringLiteral(" Es werden bereits Tarmed-Listen erstellt. Bitte warten Sie, "
                                   "bis dies beendet ist. "),
                    5000);
        return;
    }
    // A reference to the one flag of the program, not a copy: the cancel button, the hook given to
    // the run and this function all see the same value.
    bool &cancelled = TariffTools::tarmedListsCancelled();
    if (cancelled) {
        // A cancel given while no run was going: honoured once, then forgotten, so that it does
        // not stop every later run.
        cancelled = false;
        return;
    }
    // The questions come before the progress window and before anything is written by the run, so
    // a cancelled dialog can simply return with nothing to undo.
    const QString folder = TariffBuildDialogs::chooseFolder(
        parent, QStringLiteral("Ordner als Speicherort für Listen auswählen"));
    if (folder.isEmpty())
        return;
    bool installed = false;
    {
        // The wait cursor covers only the component check and is gone again before the language
        // dialog opens.
        TariffWaitCursor wait;
        installed = tarmedComponentInstalled();
    }
    if (!installed) {
        showMessage(tarmedComponentMissingText(), 5000);
        return;
    }
    const int language = TariffBuildDialogs::chooseLanguage();
    // chooseLanguage() gives 0, 1 or 2 for a language and -1 for a cancel, so the test must be for
    // negative values; 0 is German and valid.
    if (language < 0)
        return;
    // Stays empty for the runs that do not read the index; their lambdas leave that parameter
    // unnamed and ignore it.
    QString index;
    if (readsIndex && !readProgramFolderIndex(&index))
        return;

    auto *progress = new progressBar(parent);
    progress->setText(progressText);
    progress->hideIcon();
    // The lambda may hold the flag by reference because the flag is a static object that outlives
    // this function and the window. The connection itself ends when the progress window is
    // deleted.
    QObject::connect(progress, &progressBar::clickedCancel, [&cancelled] { cancelled = true; });
    progress->show();
    // The bar starts at 100 of 6103 and the step hook adds one per call, so the first call shows
    // 101 and the tenth 110. The total is fixed and does not depend on the folder, the language or
    // the kind of list.
    progress->setTotalSteps(6103);
    progress->setProgress(100);
    // Drops a cancel that was set while the dialogs were open. It has to stand before
    // processEvents(), because from there on a click on the cancel button is meant for this run
    // and must be kept.
    cancelled = false;
    // Handles pending events for up to 100 ms so that the progress window can be painted before
    // the run begins its work.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);

    running = true;
    TarmedRunHooks hooks;
    // The hook holds the bare pointer, so it may be called only until the window is deleted below.
    // That holds as long as the run works synchronously and keeps no copy of the hooks after it
    // returns.
    hooks.step = [progress](const QString &code) {
        progress->setProgress(progress->progress() + 1);
        progress->setText(QStringLiteral("Die Tarmed-Listen werden erstellt ... ") + code);
    };
    // Reads the flag afresh at each call, so a click handled in the middle of the run is seen the
    // next time the run asks.
    hooks.cancelled = [&cancelled] { return cancelled; };
    QString error;
    const TarmedRunResult result = run(folder, language, index, hooks, &error);
    // Must follow the run on every result, whether finished, cancelled or failed; a flag left set
    // would refuse each later start until the program ends.
    running = false;
    // The run is over: a click on its last record would otherwise stop the next one unseen.
    cancelled = false;
    progress->reset();
    progress->hide();
    progress->close();
    // Deleted by hand because a given parent would otherwise keep the closed window until its own
    // end, one more for each run. No hook may be called after this line.
    delete progress;
    // Only a failure is reported. Any other result, such as a run stopped by the user, ends
    // without a message.
    if (result == TarmedRunResult::Failed)
        showMessage(error, 5000);
}

} // namespace

namespace TariffTools {

// The function-local static gives one flag for the whole program. Returning a reference lets
// callers both test and assign it, as in tarmedListsCancelled() = false.
bool &tarmedListsCancelled()
{
    static bool cancelled = false;
    return cancelled;
}

// The chooser returns the folder without a final slash, so the lambda adds it for the writer,
// which expects a prefix to put file names behind.
void createTarmedLists(QWidget *parent)
{
    runTarmedComponentTool(
        parent, false, true, QStringLiteral("Die Tarmed-Listen werden erstellt ..."),
        [](const QString &folder, int language, const QString &index, const TarmedRunHooks &hooks,
           QString *error) {
            return writeTarmedChapterTree(folder + QLatin1Char('/'), language, index, hooks, error);
        });
}

void createTarmedCodeLists(QWidget *parent)
{
    runTarmedComponentTool(
        parent, true, false, QStringLiteral("Die Tarmed-Listen werden erstellt ..."),
        [](const QString &folder, int language, const QString &, const TarmedRunHooks &hooks,
           QString *error) {
            return writeTarmedCodeLists(folder + QLatin1Char('/'), language, hooks, error);
        });
}

// Besides the chosen folder this run is given the path of test_listen.txt, which lies in the
// program folder and not among the lists in the chosen folder.
void createTarmedCumulationList(QWidget *parent)
{
    runTarmedComponentTool(
        parent, true, true, QStringLiteral("Die Tarmed-Listen werden erstellt ..."),
        [](const QString &folder, int language, const QString &index, const TarmedRunHooks &hooks,
           QString *error) {
            return writeTarmedCumulationProbes(folder + QLatin1Char('/'), language, index,
                                               programFolder() + QStringLiteral("test_listen.txt"),
                                               hooks, error);
        });
}

// Here the folder is passed on as chosen, without the added slash of the other three runs; keep
// that difference when changing the calls. The database path is the one createTarmedDatabase()
// builds.
void createTarmedFiles(QWidget *parent)
{
    runTarmedComponentTool(
        parent, true, false, QStringLiteral("Die Tarmed-Dateien werden erstellt ..."),
        [](const QString &folder, int language, const QString &, const TarmedRunHooks &hooks,
           QString *error) {
            return writeTarmedComponentFiles(
                folder, language, programFolder() + QStringLiteral("tarmed_mdb/tarmed.db"), hooks,
                error);
        });
}

// Runs directly, without the folder choice, progress window or cancel flag of the four list runs.
// The target is a fixed file on drive C, and the description is shown whatever the result.
void createTarmedChapter02Listing()
{
    QString error;
    QString documentation;
    const bool ok = writeTarmedChapter02Listing(driveCPath(QStringLiteral("tarmedTEST.xls")),
                                                &error, &documentation);
    showComponentDocumentation(documentation);
    if (!ok)
        showMessage(error, 5000);
}

// Reads the index directly and not through readProgramFolderIndex(), so an index that cannot be
// read ends the call without a message.
void createTarmedTestChapterFiles()
{
    if (developerToolsOff())
        return;
    QString index;
    if (!readAnsiFile(programFolder() + QStringLiteral("KPtarmed.txt"), &index))
        return;
    QString error;
    if (!writeTarmedTestChapterFiles(programFolder(), index, &error))
        showMessage(error, 5000);
}

void createTarmedPositionListing()
{
    if (developerToolsOff())
        return;
    QString error;
    QString documentation;
    const bool ok = writeTarmedPositionListing(programFolder() + QStringLiteral("tarmedTEST.txt"),
                                               &error, &documentation);
    showComponentDocumentation(documentation);
    if (!ok)
        showMessage(error, 5000);
}

// Runs whether or not the developer tools are on, unlike the LABOR and PHYSIO builds that follow.
void createMigel()
{
    buildComponentTable(&buildMigelTable);
}

void createLabor()
{
    if (!developerToolsOff())
        buildComponentTable(&buildLaborTable);
}

void createPhysio()
{
    if (!developerToolsOff())
        buildComponentTable(&buildPhysioTable);
}

void createLaborTaxPoints()
{
    writeComponentTaxPoints(TaxPointSource::Labor);
}

void createPhysioTaxPoints()
{
    writeComponentTaxPoints(TaxPointSource::Physio);
}

void createTarmedTaxPoints()
{
    writeComponentTaxPoints(TaxPointSource::Tarmed);
}

// Builds a sample list for trying out the editor by hand; it is connected to no database or file.
// Columns are addressed by their zero-based position in the titles, so inserting a title shifts
// the indexes in all the calls below.
void showListEditTest()
{
    if (developerToolsOff())
        return;
    auto *list = new PListEdit;
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->setObjectName(QStringLiteral("listEditTest"));
    list->setColumnTitles({QStringLiteral("Zahl"), QStringLiteral("Datum"),
                           QStringLiteral("Geboren"), QStringLiteral("Text Umbruch"),
                           QStringLiteral("Text"), QStringLiteral("Combo"), QStringLiteral("Preis"),
                           QStringLiteral("Check")});
    list->setAddLineOnDoubleClick(true);
    // Index 5 is the column "Combo", 6 is "Preis" with two decimals and 7 is "Check".
    list->setColComboItems(
        5, {QStringLiteral("text1"), QStringLiteral("text2"), QStringLiteral("text3")});
    list->setColDecimals(6, 2);
    list->setCheckCol(7, false);
    list->setChecked(3, 7, true);
    list->setColMaxLength(0, 6);
    list->setColMaxLength(3, 60);
    list->setColMaxLength(4, 10);
    list->breakText(3, true);
    list->setAutoAdjustCols();
    // The first four columns each get a different sort rule that fits their title: number, date,
    // birthday and text.
    list->setColSortNumber(0);
    list->setColSortDate(1);
    list->setColSortBirthday(2);
    list->setColSortText(3);
    list->show();
}

// Off when the lookup of VESK_DEFAULT answers with that very name; any other answer switches the
// tools on. The guarded entries ask this first, before a dialog opens or a file is touched.
bool developerToolsOff()
{
    return getVESK_Type(QStringLiteral("VESK_DEFAULT")) == QLatin1String("VESK_DEFAULT");
}

void createTarmedDatabase()
{
    if (developerToolsOff())
        return;
    const QString path = programFolder() + QStringLiteral("tarmed_mdb/tarmed.db");
    // The question appears only when there is a file to lose; without one the build starts at
    // once. Nothing is deleted here even after a yes: replacing the file is left to
    // buildTarmedDatabase().
    if (QFile::exists(path)
        && !TariffBuildDialogs::confirm(QStringLiteral("Datenbankdatei"),
                                        QStringLiteral("Soll die Datei ") + path
                                            + QStringLiteral(" gelöscht werden?\n Eine neue wird "
                                                             "dann erstellt.")))
        return;
    QString error;
    bool ok = false;
    {
        TariffWaitCursor wait;
        ok = buildTarmedDatabase(programFolder() + QStringLiteral("tarmed_mdb"), path, &error);
    }
    if (!ok)
        showMessage(QStringLiteral("SQL-Abfrage FEHLER:\n\nDie Datenbank konnte nicht erstellt "
                                   "werden; die bisherige Datei bleibt unverändert.\n\n")
                        + error,
                    60000);
}

void createTarmedDatabaseFiles(QWidget *parent)
{
    if (developerToolsOff())
        return;
    const QString path = programFolder() + QStringLiteral("tarmed_mdb/tarmed.db");
    PSQLiteDatabase db;
    // Tested separately from openExisting(), which would answer false for both cases, so that the
    // user learns whether the file is missing or cannot be opened.
    if (!QFile::exists(path)) {
        showMessage(QStringLiteral("Datei fehlt:\n\n") + path, 20000);
        return;
    }
    if (!openExisting(db, path)) {
        showMessage(QStringLiteral("Datenbank konnte nicht geöffnet werden:\n\n") + path, 20000);
        return;
    }
    const QList<TarmedVersion> versions = tarmedVersions(db);
    if (versions.isEmpty()) {
        db.close();
        showMessage(QStringLiteral(" Die Tabelle VERSION nennt keine Version, für die Listen "
                                   "erstellt werden können. "),
                    20000);
        return;
    }
    // Filled in the order of versions, so the index chosen in the dialog is also the index into
    // that list. Sorting or filtering the labels alone would pick the wrong version.
    QStringList labels;
    for (const TarmedVersion &v : versions)
        labels.append(v.label());
    const int chosen
        = TariffBuildDialogs::chooseItem(QStringLiteral("Tarmed-Listen Datum auswählen"), labels);
    if (chosen < 0) {
        db.close();
        return;
    }
    // The start of validity of the chosen version serves as the key date for both the folder name
    // and the content of the lists.
    const QString keyDate = versions.at(chosen).validFrom;
    qDebug().noquote() << QStringLiteral("Stichdatum gewählt: ") + keyDate;
    // Same rule as in the component runs: a cancel that is still pending ends this one call and is
    // cleared, so the next start goes through.
    if (tarmedListsCancelled()) {
        tarmedListsCancelled() = false;
        db.close();
        return;
    }

    const QString folder = TariffBuildDialogs::chooseFolder(
        parent, QStringLiteral("Ordner als Speicherort für Listen auswählen"));
    // An empty folder yields -1 without asking for the language, so the one test below covers a
    // cancel in either dialog and closes the database for both.
    const int language = folder.isEmpty() ? -1 : TariffBuildDialogs::chooseLanguage();
    if (language < 0) {
        db.close();
        return;
    }
    const TarmedListLanguage lang = tarmedListLanguage(language);
    const QString out = tarmedListFolder(folder, lang, keyDate);
    QStringList failures;
    bool ok = false;
    {
        TariffWaitCursor wait;
        ok = writeTarmedLists(db, lang, keyDate, out, &failures);
    }
    db.close();
    // Three outcomes: a false result means that the folder could not be created; a true result
    // with failures lists the files concerned, one per line; a true result without failures is
    // only noted in the debug output.
    if (!ok)
        showMessage(QStringLiteral(" Der Ordner %1 kann nicht angelegt werden. ").arg(out), 20000);
    else if (!failures.isEmpty())
        showMessage(failures.join(QLatin1Char('\n')), 20000);
    else
        qDebug().noquote() << QStringLiteral("Verzeichnis erstellt: ") + out;
}

void createUnicodeFiles(QWidget *parent)
{
    const QString folder
        = TariffBuildDialogs::chooseFolder(parent, QStringLiteral("Ordner auswählen"));
    if (folder.isEmpty())
        return;
    qDebug().noquote() << QStringLiteral("dirP: ") + folder + QLatin1Char('/');
    // Nothing is shown when all went well; the window names only the entries that failed, one per
    // line.
    const Utf8ConversionResult result = convertFolderToUtf8(folder + QLatin1Char('/'));
    if (!result.failed.isEmpty())
        showMessage(result.failed.join(QLatin1Char('\n')), 20000);
}

void createPostcodeList()
{
    if (developerToolsOff())
        return;
    QString text;
    QString error;
    if (!readAnsiFile(driveCPath(QStringLiteral("plz_kt.txt")), &text, &error)) {
        showMessage(QLatin1Char(' ') + error + QLatin1Char(' '), 10000);
        return;
    }
    // The filtered lines go into a second file, so the source list stays as it was and the run can
    // be repeated.
    if (!writeAnsiFile(driveCPath(QStringLiteral("plz_kt_NEU.txt")), filterPostcodeLines(text),
                         &error)) {
        showMessage(QLatin1Char(' ') + error + QLatin1Char(' '), 10000);
        return;
    }
    qDebug().noquote() << QStringLiteral("c:/plz_kt_NEU.txt erstellt");
}

void createTariffsUpdateStamp()
{
    PSQLiteDatabase db;
    if (!openExisting(db, tariffsDbPath())) {
        showMessage(QStringLiteral(" Die Datei ") + tariffsDbPath()
                        + QStringLiteral(" lässt sich nicht öffnen; es wurde kein Update-Datum "
                                         "gespeichert. "),
                    10000);
        return;
    }
    // Taken once, so the date in the debug lines and the date written to the database are the
    // same.
    const QString stamp = updateStampText();
    qDebug().noquote() << QString(58, QLatin1Char('-'));
    qDebug().noquote() << QStringLiteral(
        "Update-Versionsdatum in der aktuellen Datenbank speichern:");
    qDebug().noquote() << QStringLiteral("Datum: ") + stamp;
    qDebug().noquote() << QString(58, QLatin1Char('-'));
    QString error;
    // The stamp is written only when BEGIN succeeded. If BEGIN failed, error is still empty and
    // the second branch fetches the database's text; if the writing failed with a text of its own,
    // that text is kept.
    db.exec(QStringLiteral("BEGIN;"));
    if (db.lastError().isEmpty()
        && writeUpdateStamp(db, QStringLiteral("UPDATE_TARIFFS_VESK"), stamp, &error)) {
        db.exec(QStringLiteral("COMMIT;"));
        // Empty after a successful commit, which is what the tests below take as success. A
        // refused commit leaves its text here and leads to the rollback.
        error = db.lastError();
    } else if (error.isEmpty()) {
        error = db.lastError();
    }
    // The cause is already stored in error, so the message still names it and not the outcome of
    // the rollback.
    if (!error.isEmpty())
        db.exec(QStringLiteral("ROLLBACK;"));
    db.close();
    // The lines above name the date: a stamp that was not stored must not pass for stored.
    if (!error.isEmpty())
        showMessage(QStringLiteral(" Das Update-Datum wurde nicht gespeichert; das bisherige "
                                   "bleibt: ")
                        + error + QLatin1Char(' '),
                    10000);
}

void createMedidataPartnerList()
{
    buildMedidataList(MedidataListKind::PartnerList);
}

void createMedidataInsurerList()
{
    buildMedidataList(MedidataListKind::OlderInsurerList);
}

void createAllCodes()
{
    PSQLiteDatabase tariffs;
    PSQLiteDatabase tarmed;
    // Both databases must be open before anything is written, since the code lists are built from
    // the two together. This tarmed.db lies in the tariffs folder and is not the file in
    // tarmed_mdb that createTarmedDatabase() builds.
    if (!openExisting(tariffs, tariffsDbPath())) {
        qDebug().noquote() << QStringLiteral("FEHLER: tariffs/tariffs.db nicht gefunden !!!");
        return;
    }
    if (!openExisting(tarmed, programFolder() + QStringLiteral("tariffs/tarmed.db"))) {
        tariffs.close();
        qDebug().noquote() << QStringLiteral("FEHLER: tariffs/tarmed.db nicht gefunden !!!");
        return;
    }
    QString error;
    {
        TariffWaitCursor wait;
        tariffs.exec(QStringLiteral("BEGIN;"));
        if (buildCodeLists(tariffs, tarmed, &error)) {
            // A commit the disk refuses (full, read-only) leaves the lists as they were.
            tariffs.exec(QStringLiteral("COMMIT;"));
            // The text is saved before the rollback is sent, and a non-empty error then leads to
            // the failure message after both databases are closed.
            if (!tariffs.lastError().isEmpty()) {
                error = tariffs.lastError();
                tariffs.exec(QStringLiteral("ROLLBACK;"));
            }
        } else {
            tariffs.exec(QStringLiteral("ROLLBACK;"));
        }
    }
    tariffs.close();
    tarmed.close();
    if (!error.isEmpty()) {
        showMessage(QStringLiteral(" Die Code-Liste konnte nicht erstellt werden: ") + error,
                    20000);
        return;
    }
    qDebug().noquote() << QStringLiteral("-----");
    qDebug().noquote() << QStringLiteral(" FERTIG Datenbank geschlossen ------");
}

// One call does at most one step. A yes to the first question builds the preparation file and
// returns; only a no leads to the question for the second step. A full rebuild therefore takes two
// calls, the second one answered with no and then yes.
void createMedicaments()
{
    if (developerToolsOff())
        return;
    const QString prep = programFolder() + QStringLiteral("medi_list/medi.db");
    QString error;
    if (TariffBuildDialogs::confirm(QStringLiteral("Datenbankdatei"),
                                    QStringLiteral("1. Schritt: soll die Vorbereitungs-Datei ")
                                        + prep
                                        + QStringLiteral(" gelöscht werden?\n Eine neue wird "
                                                         "dann erstellt."))) {
        bool ok = false;
        {
            TariffWaitCursor wait;
            ok = buildMedicamentPreparation(programFolder() + QStringLiteral("medi_list"), prep,
                                            &error);
        }
        if (!ok)
            showMessage(QStringLiteral(" SQL-Abfrage FEHLER:\n\n Die Vorbereitungs-Datei wurde "
                                       "nicht ersetzt! ")
                            + error,
                        60000);
        return;
    }
    if (!TariffBuildDialogs::confirm(
            QStringLiteral("Datenbankdatei"),
            QStringLiteral("2. Schritt: soll aus medi.db die Tabelle MEDIKAMENTE in "
                           "tariffs/tariffs.db erstellt werden?\n Die eigenen Medikamente und die "
                           "Homöopathie in tariffs.db gehen dabei verloren.\n")))
        return;
    // The second step reads the file the first one produced and opens no database here; both paths
    // go to the builder together with the stamp.
    bool ok = false;
    {
        TariffWaitCursor wait;
        ok = buildMedicamentTable(prep, tariffsDbPath(), updateStampText(), &error);
    }
    if (!ok) {
        showMessage(QLatin1Char(' ') + error + QLatin1Char(' '), 60000);
        return;
    }
    qDebug().noquote() << QStringLiteral("Tabelle MEDIKAMENTE in ") + tariffsDbPath()
                              + QStringLiteral(" erstellt");
}

void fillSwissmedicNumbers()
{
    PSQLiteDatabase db;
    if (!openExisting(db, tariffsDbPath()))
        return;
    // Eight zeros are put in front and the last eight characters kept: '1234' becomes
    // '000000001234' and then '00001234'. Empty values, a single '0', NULL and numbers of eight or
    // more characters stay as they are. A padded number no longer matches the condition, so a
    // second run changes nothing.
    db.exec(QStringLiteral("UPDATE MEDIKAMENTE SET SM_NR = substr('00000000' || SM_NR, -8, 8) "
                           "WHERE LENGTH(SM_NR)<8 AND LENGTH(SM_NR)>0 AND SM_NR!='' AND "
                           "SM_NR!='0';"));
    const QString error = db.lastError();
    db.close();
    // The success text depends only on the statement having run without error; it also appears
    // when no number needed filling.
    showMessage(error.isEmpty() ? QStringLiteral(" Die SwissMedic-Nummern wurden links mit "
                                                 "Nummern aufgefüllt! ")
                                : QStringLiteral(" FEHLER: ") + error,
                3500);
}

void setNewestMonthOpen()
{
    PSQLiteDatabase db;
    if (!openExisting(db, tariffsDbPath()))
        return;
    const QStringList row = db.firstRow(
        newestOfficialMedicamentMonthSql());
    // value(0) gives an empty string when the query returned no row, where at(0) would fail, so an
    // empty table ends in the first branch below.
    const QString latest = row.value(0);
    qDebug().noquote() << QStringLiteral("Folgendes Datum wird auf 99991231 hoch gesetzt "
                                         "(datStr): ")
                              + latest;
    if (latest.isEmpty()) {
        showMessage(QStringLiteral(" FEHLER: höchste Datum konnte nicht gefunden werden."), 15000);
    } else if (latest == QLatin1String("99991231")) {
        showMessage(QStringLiteral(" Höchste Datum wurde bereits gesetzt."), 12000);
    } else {
        // Moves every official row that ends on the newest date to the open end, not just one. The
        // date is bound as a parameter, while officialMedicamentRows() supplies the rest of the
        // condition as SQL text and keeps other rows out. The check for 99991231 above keeps a
        // repeated call from updating again.
        db.exec(QStringLiteral("UPDATE MEDIKAMENTE SET DAT_BIS = '99991231' WHERE DAT_BIS = ? AND ")
                    + officialMedicamentRows() + QLatin1Char(';'),
                {latest});
        if (!db.lastError().isEmpty())
            showMessage(QStringLiteral(" FEHLER: ") + db.lastError(), 30000);
        else
            showMessage(QStringLiteral(" Der letzte Monat ") + latest
                            + QStringLiteral(" wurde auf unendlich gesetzt: 99991231 "),
                        12000);
    }
    // Closed only after the messages, because the failure text is still read from the open
    // database.
    db.close();
}

void sortMedicamentTable()
{
    if (developerToolsOff())
        return;
    qDebug().noquote() << QStringLiteral("Medikamente werden sortiert und in die Datenbank neu "
                                         "gespeichert ...");
    PSQLiteDatabase db;
    if (!openExisting(db, tariffsDbPath())) {
        qDebug().noquote() << QStringLiteral("Fehler: Datenbankdatei tariffs.db liess sich nicht "
                                             "öffnen!");
        return;
    }
    QString error;
    int rows = 0;
    bool ok = false;
    {
        TariffWaitCursor wait;
        // Success and failure both go to the debug output only; rows is used only when the sort
        // succeeded.
        ok = sortMedicaments(db, &error, &rows);
    }
    db.close();
    if (!ok) {
        qDebug().noquote() << QStringLiteral("Fehler: ") + error;
        return;
    }
    qDebug().noquote() << QStringLiteral("Neue sortierte Liste: %1 Medikamente").arg(rows);
}

void exportHomeopathy(QWidget *parent)
{
    const QString path = TariffBuildDialogs::chooseFile(parent, QStringLiteral("Dateiname"));
    if (path.isEmpty())
        return;
    if (QFile::exists(path)) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Achtung!"),
                        QStringLiteral("Die Datei\n\n") + path
                            + QStringLiteral("\n\nexistiert bereits!\n\nSoll sie trotzdem "
                                             "überschrieben werden?"),
                        QMessageBox::NoButton, parent);
        QPushButton *yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
        box.addButton(QStringLiteral("Nein, abbrechen"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.exec();
        // Comparing with the one accepting button treats every other way out as a no, including
        // closing the box with the window frame or the Escape key.
        if (box.clickedButton() != yes)
            return;
    }
    PSQLiteDatabase db;
    if (!openExisting(db, tariffsDbPath())) {
        showMessage(QStringLiteral(" Die Homöopathie konnte nicht exportiert werden: die Datei ")
                        + tariffsDbPath() + QStringLiteral(" lässt sich nicht öffnen. "),
                    10000);
        return;
    }
    QString text;
    QString error;
    // The file is written only after the whole text was built, so a failing database leaves an
    // existing export untouched. Both calls share error, which then holds the text of whichever
    // one failed.
    const bool ok
        = homeopathyTransferText(db, &text, &error) && writeAnsiFile(path, text, &error);
    db.close();
    showMessage(ok ? QStringLiteral(" Die Homöopathie wurde erfolgreich exportiert! ")
                   : QStringLiteral(" Die Homöopathie konnte nicht exportiert werden: ") + error
                         + QLatin1Char(' '),
                3500);
}

void importHomeopathy(QWidget *parent)
{
    const QString path = TariffBuildDialogs::chooseFile(parent, QStringLiteral("Dateiname"));
    if (path.isEmpty())
        return;
    QString text;
    QString error;
    PSQLiteDatabase db;
    // The file is read completely before the database is opened, so an unreadable file ends the
    // import without touching tariffs.db.
    if (!readAnsiFile(path, &text, &error)) {
        showMessage(QStringLiteral(" Die Homöopathie wurde nicht importiert: ") + error
                        + QLatin1Char(' '),
                    10000);
        return;
    }
    if (!openExisting(db, tariffsDbPath())) {
        showMessage(QStringLiteral(" Die Homöopathie wurde nicht importiert: die Datei ")
                        + tariffsDbPath() + QStringLiteral(" lässt sich nicht öffnen. "),
                    10000);
        return;
    }
    // The leading :: selects the global function that does the import, as this function bears the
    // same name inside TariffTools.
    const bool ok = ::importHomeopathy(db, text, &error);
    db.close();
    showMessage(ok ? QStringLiteral(" Die Homöopathie wurde importiert! ")
                   : QStringLiteral(" Die Homöopathie wurde nicht importiert: ") + error
                         + QLatin1Char(' '),
                3500);
}

void createMedicamentIndex()
{
    PSQLiteDatabase db;
    if (!openExisting(db, tariffsDbPath()))
        return;
    // There is no IF NOT EXISTS, so a second call on the same database fails in SQLite and the
    // user sees that text as the reason. An index that is already there stays unchanged.
    db.exec(QStringLiteral("CREATE INDEX MEDIKAMENTE_GRUPPE ON MEDIKAMENTE(GRUPPE ASC);"));
    const QString error = db.lastError();
    db.close();
    if (!error.isEmpty()) {
        showMessage(QStringLiteral(" Der Index wurde nicht erstellt: ") + error + QLatin1Char(' '), 20000);
        return;
    }
    showMessage(QStringLiteral(" Index erstellt! "), 3500);
}

} // namespace TariffTools
