// The backups without windows: settings, backup files and their rotation, the restore, the log
// and backauto, in temporary program folders.
#include "aes.h"
#include "asnobody.h"
#include "backuprules.h"
#include "cppsource.h"
#include "cryptfile.h"
#include "databasesnapshot.h"
#include "foldercontainer.h"
#include "casestore.h"
#include "patientcases.h"
#include "pinifile.h"
#include "practicedatabase.h"
#include "psqlitedatabase.h"
#include "servicegrid.h"
#include "recorddeletions.h"
#include "sendjournal.h"
#include "testregistry.h"
#include "testsupport.h"
#include "../backuptestfiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QFile>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QSysInfo>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <ctime>
#include <chrono>
#include <functional>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>

using namespace Backup;
using BackupTestFiles::readWithPython;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

const QByteArray backupKey = cryptKeyText(QStringLiteral("Sicherung-2026"));

// The stamp of a backup file's name as digits ("20261215220000").
QString stampOfName(const QString &name)
{
    return name.right(15).remove(QLatin1Char('_'));
}

void setIni(const QString &ini, const QString &group, const QString &key, const QString &value)
{
    PIniFile f(ini);
    f.setGroup(group);
    f.writeEntry(key, value);
    QVERIFY(f.save());
}

// A small program folder: settings, a database, a program, hidden and nested files.
void fillProgramFolder(const QString &folder)
{
    // A database of about 300 kB, written in one transaction so that the backup's page copy
    // comes back byte for byte: the backups check databases, so bytes would not do.
    QFile::remove(folder + QStringLiteral("praxis.db"));
    QDir().mkpath(folder);
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(folder + QStringLiteral("praxis.db")).constData(), &db);
    sqlite3_exec(db,
                 "BEGIN; CREATE TABLE fuellung (x BLOB);"
                 "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 70)"
                 " INSERT INTO fuellung SELECT randomblob(4000) FROM k; COMMIT;",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    writeFile(folder + QStringLiteral("vesk.ini"), "[Backup]\r\n");
    writeFile(folder + QStringLiteral("pwd"), "01234567890123456789");
    writeFile(folder + QStringLiteral(".hidden"), "hidden");
    writeFile(folder + QStringLiteral("config_1/geo_kd.cf"), "geo");
    writeFile(folder + QStringLiteral("config_1/patienten_1_vesk001.ini"), "[table]\r\n");
    writeFile(folder + QStringLiteral("ocrb/ocrb.pfb"), QByteArray(4000, 'o'));
    writeFile(folder + QStringLiteral("tariffs/tariffs.dat"), QByteArray(100000, 't'));
    writeFile(folder + QStringLiteral("vesk"), QByteArray("\x7f"
                                                          "ELF",
                                                          4)
                                                   + QByteArray(5000, 'p'));
    QFile::setPermissions(folder + QStringLiteral("vesk"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeFile(folder + QStringLiteral("Überweisung ä.txt"), "umlaut");
}

// The rows of a practice database and a writer that keeps adding to them: every transaction adds
// a batch of rows, raises the count kept in `meta` and stamps its batch number on every 40th row,
// which lie all through the file. A copy made from one state has count(*) = meta.n and a single
// stamp on the marked rows; a copy torn between two states does not.
constexpr int WriterBatchRows = 20;

bool execSql(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

qint64 queryNumber(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    qint64 value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

QByteArray queryText(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    QByteArray value;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        value = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    return value;
}

bool createPracticeDatabase(const QString &file, const QByteArray &journalMode)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    const bool ok
        = execSql(db, QByteArray("PRAGMA journal_mode=" + journalMode).constData())
          && execSql(db, "CREATE TABLE meta(n INTEGER);"
                         "CREATE TABLE rows(id INTEGER PRIMARY KEY, batch INTEGER, data BLOB);"
                         "BEGIN;"
                         "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k "
                         "WHERE i < 4000) INSERT INTO rows(batch, data) SELECT 0, "
                         "randomblob(900) FROM k;"
                         "INSERT INTO meta VALUES (4000);"
                         "COMMIT;");
    sqlite3_close(db);
    return ok;
}

// A minimal backup of the files below root, written into `targets` and restored into its folder
// "restored", which is returned; "" when the backup or the restore failed.
QString minimalBackupRestored(const QTemporaryDir &targets, const QString &root,
                              const QStringList &files)
{
    AES aes;
    const Result r = writeBackup(Container::Job{aes}, backupKey, Kind::Minimal, root, files,
                                 targets.path(), QStringLiteral("_20261212_143000"), false);
    const QString target = targets.path() + QStringLiteral("/restored");
    AES back;
    if (!r.error.isEmpty()
        || !restoreBackup(Container::Job{back}, backupKey, r.file, planRestore(r.file), target)
                .isEmpty())
        return QString();
    return target;
}

class RowWriter
{
public:
    explicit RowWriter(const QString &file) : m_file(QFile::encodeName(file))
    {
        m_thread = std::thread([this] { run(); });
    }
    ~RowWriter() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    int commits() const { return m_commits; }
    int failures() const { return m_failures; }
    // Blocks until `more` further transactions are committed (at most ten seconds).
    bool waitForCommits(int more) const
    {
        const int goal = m_commits + more;
        QDeadlineTimer deadline(10000);
        while (m_commits < goal && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return m_commits >= goal;
    }
    // The same as an action: the result goes to *done.
    std::function<void()> waiter(int more, bool *done) const
    {
        return [this, more, done] { *done = waitForCommits(more); };
    }

private:
    void run()
    {
        sqlite3 *db = nullptr;
        sqlite3_open(m_file.constData(), &db);
        sqlite3_busy_timeout(db, 10000);
        for (int batch = 1; !m_stop; ++batch) {
            const QByteArray sql = "BEGIN IMMEDIATE;"
                                   "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k "
                                   "WHERE i < "
                                   + QByteArray::number(WriterBatchRows)
                                   + ") INSERT INTO rows(batch, data) SELECT "
                                   + QByteArray::number(batch)
                                   + ", randomblob(900) FROM k;"
                                     "UPDATE meta SET n = n + "
                                   + QByteArray::number(WriterBatchRows)
                                   + ";UPDATE rows SET batch = " + QByteArray::number(batch)
                                   + " WHERE id % 40 = 0;"
                                     "COMMIT;";
            if (execSql(db, sql.constData())) {
                ++m_commits;
            } else {
                ++m_failures;
                execSql(db, "ROLLBACK");
            }
        }
        sqlite3_close(db);
    }

    QByteArray m_file;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_commits{0};
    std::atomic<int> m_failures{0};
};

// Calls `act` once, at the first bytes packed of the file whose name the progress text names.
class WhilePacking : public Container::Progress
{
public:
    WhilePacking(const QString &name, std::function<void()> act)
        : m_name(QLatin1Char(' ') + name + QLatin1Char(' ')), m_act(std::move(act))
    {
    }
    void begin(const QString &, qint64) override {}
    void setText(const QString &text) override { m_current = text; }
    void advance(qint64) override
    {
        if (!m_done && m_current.contains(m_name)) {
            m_done = true;
            m_act();
        }
    }
    void end() override {}
    bool acted() const { return m_done; }

private:
    QString m_name;
    std::function<void()> m_act;
    QString m_current;
    bool m_done = false;
};

} // namespace

class TestBackupRules : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The backup times are local times: the practice's zone, with its clock changes.
        qputenv("TZ", "Europe/Zurich");
        tzset();
    }

    void settings()
    {
        TestSupport::TempProgramFolder pf;
        const QString ini = pf.file(QStringLiteral("vesk.ini"));
        writeFile(ini, QByteArray());
        QCOMPARE(targetFolders(ini), QStringList());
        setIni(ini, QStringLiteral("Backup"), QStringLiteral("Ablage"), QStringLiteral("alle"));
        setIni(ini, QStringLiteral("Backup"), QStringLiteral("2. Zielordner"),
               QStringLiteral("  /mnt/zwei "));
        QCOMPARE(targetFolders(ini), QStringList{QStringLiteral("/mnt/zwei")});
        QVERIFY(storeTargetFolder(ini, QStringLiteral("d:\\sicherung")));
        QCOMPARE(targetFolders(ini),
                 (QStringList{QStringLiteral("d:/sicherung"), QStringLiteral("/mnt/zwei")}));
        setIni(ini, QStringLiteral("Backup"), QStringLiteral("Ablage"), QStringLiteral("2"));
        QCOMPARE(targetFolders(ini), QStringList{QStringLiteral("/mnt/zwei")});

        writeFile(pf.file(QStringLiteral("test.db")), "x");
        writeFile(pf.file(QStringLiteral("hallo.txt")), "x");
        setIni(ini, QStringLiteral("Backup"), QStringLiteral("Zusatzdateien"),
               QStringLiteral(" test.db ;;hallo.txt;fehlt.txt;"));
        QCOMPARE(extraFiles(ini, pf.path()),
                 (QStringList{QStringLiteral("test.db"), QStringLiteral("hallo.txt")}));
        // Names written with the other separator are found as well.
        writeFile(pf.file(QStringLiteral("vorlagen/brief.odt")), "x");
        setIni(ini, QStringLiteral("Backup"), QStringLiteral("Zusatzdateien"),
               QStringLiteral("vorlagen\\brief.odt;test.db"));
        QCOMPARE(extraFiles(ini, pf.path()),
                 (QStringList{QStringLiteral("vorlagen/brief.odt"), QStringLiteral("test.db")}));
        QVERIFY(!overwriteEnabled(ini));
        setIni(ini, QStringLiteral("Backup"), QStringLiteral("Ueberschreiben"),
               QStringLiteral("1"));
        QVERIFY(overwriteEnabled(ini));
        QVERIFY(!restoreChooseFolder(ini));
    }

    // Every item of "Zusätzliche Dateien" is taken (a folder whole) or named with its reason;
    // none vanishes without a word.
    void extraFilesAreTakenOrNamed_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("why");
        QTest::newRow("file") << "vorlagen/brief.odt" << QStringList{"vorlagen/brief.odt"} << "";
        QTest::newRow("windows separator")
            << "vorlagen\\brief.odt" << QStringList{"vorlagen/brief.odt"} << "";
        QTest::newRow("folder whole")
            << "Dokumente" << QStringList{"Dokumente/a.txt", "Dokumente/tief/b.txt"} << "";
        QTest::newRow("misspelt") << "vorlagen/brif.odt" << QStringList() << "nicht gefunden";
        QTest::newRow("above") << "../aussen.txt" << QStringList() << "nicht im Programmordner";
        QTest::newRow("absolute") << "/etc/hosts" << QStringList() << "nicht im Programmordner";
        QTest::newRow("link") << "verweis.txt" << QStringList() << "Verknüpfung";
    }

    void extraFilesAreTakenOrNamed()
    {
        QFETCH(QString, item);
        QFETCH(QStringList, taken);
        QFETCH(QString, why);
        TestSupport::TempProgramFolder pf;
        const QString ini = pf.file(QStringLiteral("vesk.ini"));
        QVERIFY(writeFile(ini, "[Backup]\n"));
        QVERIFY(writeFile(pf.file(QStringLiteral("vorlagen/brief.odt")), "brief"));
        QVERIFY(writeFile(pf.file(QStringLiteral("Dokumente/a.txt")), "a"));
        QVERIFY(writeFile(pf.file(QStringLiteral("Dokumente/tief/b.txt")), "b"));
        QVERIFY(writeFile(pf.file(QStringLiteral("../aussen.txt")), "aussen"));
        QVERIFY(QFile::link(pf.file(QStringLiteral("../aussen.txt")),
                            pf.file(QStringLiteral("verweis.txt"))));
        setIni(ini, QStringLiteral("Backup"), QStringLiteral("Zusatzdateien"), item);
        QStringList leftOut;
        QCOMPARE(extraFiles(ini, pf.path(), &leftOut), taken);
        if (why.isEmpty()) {
            QCOMPARE(leftOut, QStringList());
            QCOMPARE(extraFilesLeftOutText(leftOut), QString());
            // What is taken comes back from the minimal backup.
            QTemporaryDir targets;
            const QString target = minimalBackupRestored(
                targets, pf.path().chopped(1),
                minimalBackupFiles(pf.path(), QString(), extraFiles(ini, pf.path())));
            QVERIFY(!target.isEmpty());
            for (const QString &name : taken)
                QCOMPARE(readFile(target + QLatin1Char('/') + name), readFile(pf.file(name)));
        } else {
            QCOMPARE(leftOut.size(), 1);
            QVERIFY2(leftOut.first().startsWith(item) && leftOut.first().contains(why),
                     qPrintable(leftOut.first()));
            QVERIFY(extraFilesLeftOutText(leftOut).contains(item));
        }
    }

    void fullBackupRestoresTheProgramFolder()
    {
        TestSupport::TempProgramFolder pf;
        fillProgramFolder(pf.path());
        QTemporaryDir targets;
        AES aes;
        const QString stamp = stampOf(QDateTime(QDate(2026, 12, 12), QTime(14, 30, 0)));
        QCOMPARE(stamp, QStringLiteral("_20261212_143000"));
        const Result r = writeBackup(Container::Job{aes}, backupKey, Kind::Full, pf.path(), {},
                                     targets.path(), stamp, false);
        QCOMPARE(r.error, QString());
        QCOMPARE(r.file, targets.path() + QStringLiteral("/backup_vesk0000_20261212_143000"));
        QCOMPARE(Container::readTrailer(r.file),
                 QByteArray("_VESK_BACKUP_ENCRYPTED_COMPRESSED_V001_20261212_143000"));

        const RestorePlan plan = planRestore(r.file);
        QVERIFY(plan.readable && plan.compressed && plan.sourcePathStored);
        const QString folder = pf.path().chopped(1);
        QCOMPARE(restoreTarget(plan, QStringLiteral("/anders/")),
                 folder + QStringLiteral(".restored"));
        const QString target = numberedTarget(restoreTarget(plan, pf.path()));
        AES back;
        QCOMPARE(restoreBackup(Container::Job{back}, backupKey, r.file, plan, target), QString());
        QCOMPARE(BackupTestFiles::tree(target).keys(), BackupTestFiles::tree(folder).keys());
        QCOMPARE(BackupTestFiles::tree(target), BackupTestFiles::tree(folder));
        // A second and third restore of the same file are numbered.
        QCOMPARE(numberedTarget(restoreTarget(plan, pf.path())),
                 folder + QStringLiteral(".restored.1"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral(".restored.1")));
        QCOMPARE(numberedTarget(restoreTarget(plan, pf.path())),
                 folder + QStringLiteral(".restored.2"));
        AES wrong;
        QCOMPARE(restoreBackup(Container::Job{wrong}, cryptKeyText(QStringLiteral("Falsch-2026")),
                               r.file, plan, folder + QStringLiteral(".restored.2")),
                 QStringLiteral("Falsches Passwort"));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral(".restored.2")));
        QDir(folder + QStringLiteral(".restored")).removeRecursively();
        QDir(folder + QStringLiteral(".restored.1")).removeRecursively();

        // The independent reader gets the database back byte for byte.
        const TestSupport::RunResult py
            = readWithPython(QStringLiteral("folder"), r.file, QStringLiteral("Sicherung-2026"),
                             targets.path() + QStringLiteral("/py"),
                             {QStringLiteral("--stored-path"), QStringLiteral("--compressed")});
        QVERIFY2(py.exitCode == 0, py.err.constData());
        QVERIFY(readFile(targets.path() + QStringLiteral("/py/praxis.db"))
                == readFile(pf.file(QStringLiteral("praxis.db"))));
    }

    // A backup made while a sending held the program folder's lock (here another workstation's,
    // which is never taken over) brings no lock back: the restored folder sends, and a lock lying
    // in the target stays as it is. Everything else comes back as it was.
    void restoreBringsNoLockOfASendingBack()
    {
        for (const Kind kind : {Kind::Full, Kind::Automatic}) {
            TestSupport::TempProgramFolder pf;
            fillProgramFolder(pf.path());
            const QByteArray otherWorkstation = "4711\nvesk_transfer\npraxis2-" + QSysInfo::machineHostName().toUtf8() + "\n";
            QVERIFY(writeFile(pf.file(QStringLiteral("versand.lock")), otherWorkstation));
            QVERIFY(!SentRecord::SendingLock(pf.path()).tryLock());
            QTemporaryDir targets;
            AES aes;
            const Result r = writeBackup(Container::Job{aes}, backupKey, kind, pf.path(), {}, targets.path(),
                                         QStringLiteral("_20261212_143000"), false);
            QCOMPARE(r.error, QString());
            const RestorePlan plan = planRestore(r.file);
            QMap<QString, QByteArray> expected = BackupTestFiles::tree(pf.path());
            QVERIFY(expected.remove(QStringLiteral("versand.lock")) == 1);

            const QString target = targets.path() + QStringLiteral("/zurueck");
            AES back;
            QCOMPARE(restoreBackup(Container::Job{back}, backupKey, r.file, plan, target), QString());
            QCOMPARE(BackupTestFiles::tree(target), expected);
            SentRecord::SendingLock restored(target);
            QVERIFY2(restored.tryLock(), qPrintable(restored.holderText()));
            restored.unlock();

            // Into a folder holding a lock of its own: that one stays.
            const QString own = targets.path() + QStringLiteral("/eigen");
            const QByteArray ownLock = "99\nvesk\n" + QSysInfo::machineHostName().toUtf8() + "\n";
            QVERIFY(writeFile(own + QStringLiteral("/versand.lock"), ownLock));
            AES again;
            QCOMPARE(restoreBackup(Container::Job{again}, backupKey, r.file, plan, own), QString());
            QCOMPARE(readFile(own + QStringLiteral("/versand.lock")), ownLock);
            expected.insert(QStringLiteral("versand.lock"), ownLock);
            QCOMPARE(BackupTestFiles::tree(own), expected);
        }
    }

    // A target folder inside the backed-up folder: each backup leaves the earlier backups there
    // out, else every backup would carry all the ones before it and double in size.
    void backupsInsideTheSourceLeaveEarlierBackupsOut()
    {
        for (const Kind kind : {Kind::Full, Kind::Automatic}) {
            TestSupport::TempProgramFolder pf;
            fillProgramFolder(pf.path());
            const QString inside = pf.file(QStringLiteral("sicherung"));
            QVERIFY(QDir().mkpath(inside));
            QVERIFY(writeFile(inside + QStringLiteral("/notiz.txt"), "kein Backup"));
            const QMap<QString, QByteArray> original = BackupTestFiles::tree(pf.path());
            QStringList written;
            for (const QString &stamp :
                 {QStringLiteral("_20261212_143000"), QStringLiteral("_20261213_143000"),
                  QStringLiteral("_20261214_143000")}) {
                AES aes;
                const Result r = writeBackup(Container::Job{aes}, backupKey, kind, pf.path(), {},
                                             inside, stamp, false);
                QCOMPARE(r.error, QString());
                written << r.file;
            }
            QVERIFY(QFileInfo(written.last()).size() < QFileInfo(written.first()).size() * 3 / 2);
            const RestorePlan plan = planRestore(written.last());
            const QString target = pf.path().chopped(1) + QStringLiteral(".zurueck");
            AES back;
            QCOMPARE(restoreBackup(Container::Job{back}, backupKey, written.last(), plan, target),
                     QString());
            QCOMPARE(BackupTestFiles::tree(target), original);
            QDir(target).removeRecursively();
        }
    }

    // The minimal backup holds what the program writes into the program folder for the practice:
    // besides the settings the own code lists, the invoice logo and the tariff database with the
    // own medicaments.
    void minimalBackupRestoresItsFiles()
    {
        TestSupport::TempProgramFolder pf;
        fillProgramFolder(pf.path());
        QVERIFY(writeFile(pf.file(QStringLiteral("_rfecode.txt")), "R01\tEigener Code\n"));
        QVERIFY(writeFile(pf.file(QStringLiteral("_reporting.txt")), "B1\tBericht\n"));
        QVERIFY(writeFile(pf.file(QStringLiteral("logo0000.jpg")), "\xff\xd8\xff logo"));
        QVERIFY(writeFile(pf.file(QStringLiteral("logo_alt.jpg")), "\xff\xd8\xff alt"));
        {
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(pf.file(QStringLiteral("tariffs/tariffs.db"))).constData(),
                         &db);
            QVERIFY(execSql(db, "CREATE TABLE MEDIKAMENTE (NAME TEXT, GRUPPE TEXT);"
                                "INSERT INTO MEDIKAMENTE VALUES ('Hausmischung', 'Eigene');"));
            sqlite3_close(db);
        }
        const QStringList files = minimalBackupFiles(
            pf.path(), QStringLiteral("praxis.db"),
            {QStringLiteral("vesk.ini"), QStringLiteral("tariffs/tariffs.dat")});
        const QString root = pf.path().chopped(1);
        QCOMPARE(files,
                 (QStringList{root + QStringLiteral("/vesk.ini"),
                              root + QStringLiteral("/config_1/geo_kd.cf"),
                              root + QStringLiteral("/config_1/patienten_1_vesk001.ini"),
                              root + QStringLiteral("/ocrb/ocrb.pfb"),
                              root + QStringLiteral("/pwd"),
                              root + QStringLiteral("/_rfecode.txt"),
                              root + QStringLiteral("/_reporting.txt"),
                              root + QStringLiteral("/logo0000.jpg"),
                              root + QStringLiteral("/logo_alt.jpg"),
                              root + QStringLiteral("/tariffs/tariffs.db"),
                              root + QStringLiteral("/praxis.db"),
                              root + QStringLiteral("/tariffs/tariffs.dat")}));
        QTemporaryDir targets;
        AES aes;
        const Result r = writeBackup(Container::Job{aes}, backupKey, Kind::Minimal, root, files,
                                     targets.path(), QStringLiteral("_20261212_143000"), false);
        QCOMPARE(r.error, QString());
        QVERIFY(r.file.endsWith(QStringLiteral("/backup_dat_vesk_20261212_143000")));
        const RestorePlan plan = planRestore(r.file);
        QVERIFY(plan.readable && plan.compressed);
        const QString target = targets.path() + QStringLiteral("/restored");
        AES back;
        QCOMPARE(restoreBackup(Container::Job{back}, backupKey, r.file, plan, target), QString());
        QCOMPARE(readFile(target + QStringLiteral("/config_1/geo_kd.cf")), QByteArray("geo"));
        QCOMPARE(readFile(target + QStringLiteral("/ocrb/ocrb.pfb")), QByteArray(4000, 'o'));
        QCOMPARE(readFile(target + QStringLiteral("/tariffs/tariffs.dat")), QByteArray(100000, 't'));
        QCOMPARE(readFile(target + QStringLiteral("/praxis.db")),
                 readFile(pf.file(QStringLiteral("praxis.db"))));
        for (const char *name : {"_rfecode.txt", "_reporting.txt", "logo0000.jpg", "logo_alt.jpg"})
            QCOMPARE(readFile(target + QLatin1Char('/') + QLatin1String(name)),
                     readFile(pf.file(QLatin1String(name))));
        {
            sqlite3 *db = nullptr;
            sqlite3_open_v2(QFile::encodeName(target + QStringLiteral("/tariffs/tariffs.db")).constData(),
                            &db, SQLITE_OPEN_READONLY, nullptr);
            QCOMPARE(queryText(db, "SELECT NAME FROM MEDIKAMENTE WHERE GRUPPE = 'Eigene';"),
                     QByteArray("Hausmischung"));
            sqlite3_close(db);
        }

        // A file named like a minimal backup without its trailer is not read.
        QVERIFY(QFile::copy(r.file, targets.path() + QStringLiteral("/backup_dat_vesk_x")));
        QFile f(targets.path() + QStringLiteral("/backup_dat_vesk_x"));
        QVERIFY(f.resize(f.size() - 70));
        QVERIFY(!planRestore(f.fileName()).readable);
    }

    // A flipped bit in a backup: compressed pieces carry zlib's check, plain payloads none; a
    // restored database that SQLite's integrity check refuses is named and fails the restore like
    // a damaged file: nothing stays, and a good database that it would have replaced in an
    // existing folder is still there. Each flip garbles one 16-byte block of the database: the
    // page header of a page, or the header of the file itself.
    void damagedDatabaseInABackupIsReported_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("journal");
        QTest::newRow("automatic (plain)") << int(Kind::Automatic) << QStringLiteral("delete");
        QTest::newRow("automatic, database in WAL mode")
            << int(Kind::Automatic) << QStringLiteral("wal");
        QTest::newRow("full (compressed)") << int(Kind::Full) << QStringLiteral("delete");
    }
    void damagedDatabaseInABackupIsReported()
    {
        QFETCH(int, kind);
        QFETCH(QString, journal);
        TestSupport::TempProgramFolder pf;
        const QString database = pf.file(QStringLiteral("praxis.db"));
        {
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(database).constData(), &db);
            QVERIFY(execSql(db, QByteArray("PRAGMA page_size=1024; PRAGMA journal_mode="
                                           + journal.toLatin1())
                                    .constData()));
            QVERIFY(execSql(db, "CREATE TABLE konto(id INTEGER PRIMARY KEY, name TEXT, betrag REAL);"
                                "CREATE INDEX konto_name ON konto(name);"
                                "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k "
                                "WHERE i < 1500) INSERT INTO konto(name, betrag) "
                                "SELECT 'Patient ' || i, i * 1.5 FROM k;"));
            sqlite3_close(db);
        }
        QVERIFY(writeFile(pf.file(QStringLiteral("vesk.ini")), "[Backup]\n"));
        const QByteArray original = readFile(database);
        const int pages = original.size() / 1024;
        QVERIFY(pages > 20);
        QTemporaryDir targets;
        AES aes;
        const Result r = writeBackup(Container::Job{aes}, backupKey, Kind(kind), pf.path().chopped(1),
                                     {}, targets.path(), QStringLiteral("_20261212_143000"), false);
        QCOMPARE(r.error, QString());
        const QByteArray whole = readFile(r.file);
        const RestorePlan plan = planRestore(r.file);
        const QString target = targets.path() + QStringLiteral("/zurueck");
        {
            AES back;
            QStringList damaged;
            QCOMPARE(restoreBackup(Container::Job{back}, backupKey, r.file, plan, target, QString(),
                                   &damaged),
                     QString());
            QCOMPARE(damaged, QStringList());
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(target + QStringLiteral("/praxis.db")).constData(), &db);
            QCOMPARE(queryText(db, "SELECT sum(betrag) FROM konto;"), QByteArray("1688625.0"));
            sqlite3_close(db);
            QVERIFY(QDir(target).removeRecursively());
        }
        // The payload of praxis.db follows its name and its size; a plain payload is the IV and
        // the blocks, so block i of the file is at 16 + 16 * i.
        const QByteArray name = QByteArray("\0\0\0\x09praxis.db", 13);
        const int record = whole.indexOf(name);
        QVERIFY(record > 0);
        const int payload = record + name.size() + 4;
        QList<int> flips;
        if (Kind(kind) == Kind::Full) {
            flips << payload + 40 << payload + 4000;
        } else {
            flips << payload + 16 + 3; // the text of the header
            // Header bytes 16-31 (page size, payload fractions, change counter) behind an intact
            // header text: SQLite calls the file no database at all.
            flips << payload + 16 + 16 << payload + 16 + 24;
            for (int page = 1; page < pages; page += 3)
                flips << payload + 16 + page * 1024 + 5;
        }
        const QString damaged = targets.path() + QStringLiteral("/damaged");
        // A folder that holds a good database of its own.
        const QString existing = targets.path() + QStringLiteral("/bestehend");
        QVERIFY(writeFile(existing + QStringLiteral("/praxis.db"), original));
        QVERIFY(writeFile(existing + QStringLiteral("/notiz.txt"), "bleibt"));
        const auto before = BackupTestFiles::tree(existing);
        for (int at : flips) {
            QByteArray bytes = whole;
            bytes[at] = char(bytes.at(at) ^ 0x10);
            QVERIFY(writeFile(damaged, bytes));
            const QString where = QStringLiteral("flip at %1").arg(at - payload);
            for (const QString &into : {target, existing}) {
                AES back;
                QStringList found;
                const QString error = restoreBackup(Container::Job{back}, backupKey, damaged,
                                                    plan, into, QString(), &found);
                QVERIFY2(!error.isEmpty(), qPrintable(where));
                if (Kind(kind) != Kind::Full) // a full backup fails already at zlib's check
                    QVERIFY2(found.size() == 1
                                 && found.first().contains(QStringLiteral("praxis.db"))
                                 && error.contains(QStringLiteral("praxis.db")),
                             qPrintable(where + QLatin1Char(' ') + found.join(QLatin1Char('|'))));
            }
            QVERIFY2(!QFileInfo::exists(target), qPrintable(where));
            QVERIFY2(BackupTestFiles::tree(existing) == before, qPrintable(where));
        }
    }

    // A backup whose side database is damaged (a bit flipped on the medium) still restores the
    // practice's data: the damaged database alone is left out and named, into a new folder and
    // into an existing one, where the side database it would replace stays as it was. A caller
    // that names no practice database, or a damaged practice database, fails the restore whole.
    void damagedSideDatabaseIsLeftOutOfTheRestore()
    {
        TestSupport::TempProgramFolder pf;
        QVERIFY(createPracticeDatabase(pf.file(QStringLiteral("praxis.db"))));
        {
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(pf.file(QStringLiteral("praxis.db"))).constData(), &db);
            QVERIFY(execSql(db, "INSERT INTO patienten_1_vesk (nr, f_nr) VALUES (1, 1), (2, 1);"));
            sqlite3_close(db);
        }
        const QString side = pf.file(QStringLiteral("daten/medidata.db"));
        QVERIFY(QDir().mkpath(pf.file(QStringLiteral("daten"))));
        {
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(side).constData(), &db);
            QVERIFY(execSql(db, "PRAGMA page_size=1024; CREATE TABLE gesendet(id INTEGER PRIMARY "
                                "KEY, name TEXT); WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL "
                                "SELECT i + 1 FROM k WHERE i < 800) INSERT INTO gesendet(name) "
                                "SELECT 'Rechnung ' || i FROM k;"));
            sqlite3_close(db);
        }
        QVERIFY(writeFile(pf.file(QStringLiteral("vesk.ini")), "[Backup]\n"));
        QTemporaryDir targets;
        AES aes;
        const Result r = writeBackup(Container::Job{aes}, backupKey, Kind::Automatic,
                                     pf.path().chopped(1), {}, targets.path(),
                                     QStringLiteral("_20261212_143000"), false, QString(),
                                     QStringLiteral("praxis.db"));
        QCOMPARE(r.error, QString());
        // One block of page 5 of medidata.db garbled (a plain payload: IV, then the blocks).
        QByteArray bytes = readFile(r.file);
        const QByteArray name = QByteArray("\0\0\0\x0bmedidata.db", 15);
        const int record = bytes.indexOf(name);
        QVERIFY(record > 0);
        const int at = record + name.size() + 4 + 16 + 4 * 1024 + 5;
        bytes[at] = char(bytes.at(at) ^ 0x10);
        const QString damaged = targets.path() + QStringLiteral("/damaged");
        QVERIFY(writeFile(damaged, bytes));
        const RestorePlan plan = planRestore(r.file);

        const QString fresh = targets.path() + QStringLiteral("/neu");
        const QString existing = targets.path() + QStringLiteral("/bestehend");
        const QByteArray oldSide = readFile(side);
        QVERIFY(writeFile(existing + QStringLiteral("/daten/medidata.db"), oldSide));
        QVERIFY(writeFile(existing + QStringLiteral("/notiz.txt"), "alt"));
        for (const QString &into : {fresh, existing}) {
            AES back;
            QStringList found;
            QCOMPARE(restoreBackup(Container::Job{back}, backupKey, damaged, plan, into, QString(),
                                   &found, QStringLiteral("praxis.db")),
                     QString());
            QVERIFY2(found.size() == 1 && found.first().contains(QStringLiteral("medidata.db")),
                     qPrintable(found.join(QLatin1Char('|'))));
            QCOMPARE(patientCount(into + QStringLiteral("/praxis.db")), qint64(2));
            QCOMPARE(readFile(into + QStringLiteral("/vesk.ini")), QByteArray("[Backup]\n"));
            if (into == fresh)
                QVERIFY(!QFileInfo::exists(into + QStringLiteral("/daten/medidata.db")));
            else
                QCOMPARE(readFile(into + QStringLiteral("/daten/medidata.db")), oldSide);
            QCOMPARE(QDir(into + QStringLiteral("/daten")).entryList(QDir::Files | QDir::Hidden),
                     into == fresh ? QStringList() : QStringList{QStringLiteral("medidata.db")});
        }
        // Without the practice database named (or without a list to name them in), as ever.
        const QString other = targets.path() + QStringLiteral("/anders");
        AES back;
        QStringList found;
        QVERIFY(!restoreBackup(Container::Job{back}, backupKey, damaged, plan, other, QString(),
                               &found)
                     .isEmpty());
        QVERIFY(!QFileInfo::exists(other));
        AES again;
        QVERIFY(!restoreBackup(Container::Job{again}, backupKey, damaged, plan, other, QString(),
                               nullptr, QStringLiteral("praxis.db"))
                     .isEmpty());
        QVERIFY(!QFileInfo::exists(other));
        // The practice database itself damaged: the restore fails whole.
        QByteArray practice = readFile(r.file);
        const int p = practice.indexOf(QByteArray("\0\0\0\x09praxis.db", 13));
        QVERIFY(p > 0);
        const int flip = p + 13 + 4 + 16 + 4 * 4096 + 5;
        practice[flip] = char(practice.at(flip) ^ 0x10);
        QVERIFY(writeFile(damaged, practice));
        AES third;
        found.clear();
        const QString error = restoreBackup(Container::Job{third}, backupKey, damaged, plan, other,
                                            QString(), &found, QStringLiteral("praxis.db"));
        QVERIFY2(error.contains(QStringLiteral("praxis.db")), qPrintable(error));
        QVERIFY(!QFileInfo::exists(other));
    }

    // A backup that holds a database file emptied or without its header (an older program
    // packed such a file as plain bytes) is refused by the restore, which names it: the good
    // database of an existing folder stays as it was.
    void restoreRefusesADatabaseWithoutItsHeader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("first page zeroed")
            << QByteArray(4096, '\0') + QByteArray("SQLite format 3\0", 16);
        QTest::newRow("no database") << QByteArray(5000, 'x');
    }
    void restoreRefusesADatabaseWithoutItsHeader()
    {
        QFETCH(QByteArray, bytes);
        TestSupport::TempProgramFolder pf;
        // Packed under a name of the same length, which is then put back in the backup.
        QVERIFY(writeFile(pf.file(QStringLiteral("praxis.dX")), bytes));
        QVERIFY(writeFile(pf.file(QStringLiteral("notiz.txt")), "neu"));
        QTemporaryDir targets;
        AES aes;
        const Result r = writeBackup(Container::Job{aes}, backupKey, Kind::Automatic,
                                     pf.path().chopped(1), {}, targets.path(),
                                     QStringLiteral("_20261212_143000"), false);
        QCOMPARE(r.error, QString());
        QByteArray whole = readFile(r.file);
        const int at = whole.indexOf(QByteArray("\0\0\0\x09praxis.dX", 13));
        QVERIFY(at > 0);
        whole[at + 12] = 'b';
        QVERIFY(writeFile(r.file, whole));

        const QString existing = targets.path() + QStringLiteral("/bestehend");
        QVERIFY(writeFile(existing + QStringLiteral("/notiz.txt"), "alt"));
        QVERIFY(createPracticeDatabase(existing + QStringLiteral("/praxis.db"), "delete"));
        const auto before = BackupTestFiles::tree(existing);
        const QString fresh = targets.path() + QStringLiteral("/neu");
        for (const QString &into : {existing, fresh}) {
            AES back;
            QStringList found;
            const QString error = restoreBackup(Container::Job{back}, backupKey, r.file,
                                                planRestore(r.file), into, QString(), &found);
            QVERIFY2(error.contains(QStringLiteral("praxis.db")), qPrintable(error));
            QVERIFY2(found.size() == 1 && found.first().contains(QStringLiteral("praxis.db")),
                     qPrintable(found.join(QLatin1Char('|'))));
        }
        QVERIFY(BackupTestFiles::tree(existing) == before);
        QVERIFY(!QFileInfo::exists(fresh));
    }

    // A damaged practice database fails the backup by name before anything is written, and rotation
    // keeps every older backup: a page overwritten, the page size (byte 16) or the payload
    // fraction (byte 21) changed, the file emptied or its first page
    // zeroed (no header left), an index that no longer matches its table (a check of the pages
    // alone passes it; the restore's full check would refuse the only backup left). The damage
    // the backup found marks the file as the start's warning does: the next write is refused,
    // and so is the next backup, naming the warning instead of failing anew every night.
    void damagedDatabaseFailsTheBackupAndKeepsTheOlderOnes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("damage");
        for (const char *damage :
             {"page 3", "byte 16", "byte 21", "empty", "page 1 zeroed", "index"}) {
            QTest::addRow("automatic, %s", damage) << int(Kind::Automatic) << damage;
            QTest::addRow("full, %s", damage) << int(Kind::Full) << damage;
        }
    }
    void damagedDatabaseFailsTheBackupAndKeepsTheOlderOnes()
    {
        QFETCH(int, kind);
        QFETCH(QString, damage);
        TestSupport::TempProgramFolder pf;
        const QString database = pf.file(QStringLiteral("praxis.db"));
        {
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(database).constData(), &db);
            QVERIFY(execSql(db, "PRAGMA page_size=1024;"
                                "CREATE TABLE konto(id INTEGER PRIMARY KEY, name TEXT);"
                                "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k "
                                "WHERE i < 1500) INSERT INTO konto(name) SELECT 'Patient ' || i "
                                "FROM k;"));
            sqlite3_close(db);
        }
        QVERIFY(writeFile(pf.file(QStringLiteral("vesk.ini")), "[Backup]\n"));
        QTemporaryDir targets;
        setOwnBackupsList(pf.file(QStringLiteral(".vesk-backups")));
        auto forget = qScopeGuard([] { setOwnBackupsList(QString()); });
        AES aes;
        const Result good = writeBackup(Container::Job{aes}, backupKey, Kind(kind),
                                        pf.path().chopped(1), {}, targets.path(),
                                        QStringLiteral("_20261214_220000"), true);
        QCOMPARE(good.error, QString());

        QByteArray bytes = readFile(database);
        if (damage == QLatin1String("page 3")) {
            bytes.replace(2 * 1024, 1024, QByteArray(1024, '\x5a'));
        } else if (damage == QLatin1String("empty")) {
            bytes.clear();
        } else if (damage == QLatin1String("page 1 zeroed")) {
            bytes.replace(0, 1024, QByteArray(1024, '\0'));
        } else if (damage == QLatin1String("index")) {
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(database).constData(), &db);
            QVERIFY(execSql(db, "CREATE INDEX konto_name ON konto(name);"
                                "PRAGMA writable_schema=ON;"
                                "UPDATE sqlite_master SET sql = 'CREATE INDEX konto_name ON "
                                "konto(id)' WHERE name = 'konto_name';"));
            sqlite3_close(db);
            bytes = readFile(database);
        } else {
            bytes[damage.mid(5).toInt()] = char(bytes.at(damage.mid(5).toInt()) ^ 0x5a);
        }
        QVERIFY(writeFile(database, bytes));
        AES again;
        const Result bad = writeBackup(Container::Job{again}, backupKey, Kind(kind),
                                       pf.path().chopped(1), {}, targets.path(),
                                       QStringLiteral("_20261215_220000"), true, QString(),
                                       QStringLiteral("praxis.db"));
        QVERIFY2(bad.error.contains(database) && bad.error.contains(QStringLiteral("beschädigt")),
                 qPrintable(bad.error));
        QCOMPARE(bad.file, QString());
        QCOMPARE(QDir(targets.path()).entryList(QDir::Files),
                 QStringList{QFileInfo(good.file).fileName()});
        QCOMPARE(newestEarlierBackup(targets.path(), Kind(kind), QString()), good.file);
        QVERIFY(PSQLiteDatabase::isProtected(database));
        QVERIFY2(bad.error.contains(QStringLiteral("als beschädigt gemeldet")),
                 qPrintable(bad.error));
        const QByteArray damaged = readFile(database);
        {
            PSQLiteDatabase db(database);
            db.open();
            db.exec(QStringLiteral("CREATE TABLE neu (x INT4);"));
            QVERIFY2(db.lastError().contains(QStringLiteral("nicht in Ordnung")),
                     qPrintable(db.lastError()));
        }
        QCOMPARE(readFile(database), damaged);
        const QString refused = practiceDatabaseRefusal(QStringLiteral("praxis.db"), pf.path());
        QVERIFY2(refused.contains(QStringLiteral("als nicht in Ordnung gemeldet")),
                 qPrintable(refused));
    }

    // A damaged database beside a whole practice database (one a failed restore left, another
    // program's) no longer blocks every backup: the backup holds everything else and restores,
    // the damaged file is named and stays as it is, and the older backup, which may hold it
    // whole, is not rotated away.
    void damagedLeftoverIsLeftOutAndNamed_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("damage");
        for (const char *damage : {"page 2", "no header", "empty"}) {
            QTest::addRow("automatic, %s", damage) << int(Kind::Automatic) << damage;
            QTest::addRow("full, %s", damage) << int(Kind::Full) << damage;
            QTest::addRow("minimal, %s", damage) << int(Kind::Minimal) << damage;
        }
    }
    void damagedLeftoverIsLeftOutAndNamed()
    {
        QFETCH(int, kind);
        QFETCH(QString, damage);
        TestSupport::TempProgramFolder pf;
        const QString source = pf.path().chopped(1);
        QVERIFY(createPracticeDatabase(pf.file(QStringLiteral("praxis.db"))));
        {
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(pf.file(QStringLiteral("praxis.db"))).constData(), &db);
            QVERIFY(execSql(db, "INSERT INTO patienten_1_vesk (nr) VALUES (1), (2);"));
            sqlite3_close(db);
        }
        QVERIFY(writeFile(pf.file(QStringLiteral("vesk.ini")), "[Backup]\n"));
        const QString leftover = pf.file(QStringLiteral("daten/praxis_alt.db"));
        QVERIFY(QDir().mkpath(pf.file(QStringLiteral("daten"))));
        QVERIFY(createPracticeDatabase(leftover));
        const QStringList files
            = Kind(kind) == Kind::Minimal
                  ? minimalBackupFiles(pf.path(), QStringLiteral("praxis.db"),
                                       {QStringLiteral("daten/praxis_alt.db")})
                  : QStringList();
        QTemporaryDir targets;
        setOwnBackupsList(pf.file(QStringLiteral(".vesk-backups")));
        auto forget = qScopeGuard([] { setOwnBackupsList(QString()); });
        AES aes;
        const Result old = writeBackup(Container::Job{aes}, backupKey, Kind(kind), source, files,
                                       targets.path(), QStringLiteral("_20261214_220000"), true,
                                       QString(), QStringLiteral("praxis.db"));
        QCOMPARE(old.error, QString());

        QByteArray bytes = readFile(leftover);
        if (damage == QLatin1String("page 2"))
            bytes.replace(4096, 4096, QByteArray(4096, '\x5a'));
        else if (damage == QLatin1String("no header"))
            bytes.replace(0, 100, QByteArray(100, '\0'));
        else
            bytes.clear();
        QVERIFY(writeFile(leftover, bytes));
        QCOMPARE(practiceDatabaseRefusal(QStringLiteral("praxis.db"), pf.path()), QString());

        AES again;
        const Result now = writeBackup(Container::Job{again}, backupKey, Kind(kind), source, files,
                                       targets.path(), QStringLiteral("_20261215_220000"), true,
                                       QString(), QStringLiteral("praxis.db"));
        QCOMPARE(now.error, QString());
        QVERIFY(QFileInfo::exists(now.file));
        QCOMPARE(now.leftOutDatabases.size(), 1);
        QVERIFY2(now.leftOutDatabases.first().startsWith(leftover + QStringLiteral(" (")),
                 qPrintable(now.leftOutDatabases.first()));
        const QString text = leftOutDatabasesText(now.leftOutDatabases);
        QVERIFY2(text.contains(leftover) && text.contains(QStringLiteral("beschädigt")),
                 qPrintable(text));
        QCOMPARE(readFile(leftover), bytes);
        QVERIFY(QFileInfo::exists(old.file));
        // Marked as damaged, as the start marks a damaged database: nothing writes into it.
        QVERIFY(PSQLiteDatabase::isProtected(leftover));
        QVERIFY(!PSQLiteDatabase::isProtected(pf.file(QStringLiteral("praxis.db"))));

        const QString target = targets.path() + QStringLiteral("/restored");
        AES back;
        QCOMPARE(restoreBackup(Container::Job{back}, backupKey, now.file, planRestore(now.file),
                               target),
                 QString());
        QCOMPARE(patientCount(target + QStringLiteral("/praxis.db")), qint64(2));
        QVERIFY(!QFileInfo::exists(target + QStringLiteral("/daten/praxis_alt.db")));

        // The same damage in the practice database itself still fails the backup.
        QVERIFY(writeFile(pf.file(QStringLiteral("praxis.db")), bytes));
        AES refusing;
        const Result refused
            = writeBackup(Container::Job{refusing}, backupKey, Kind(kind), source, files,
                          targets.path(), QStringLiteral("_20261216_220000"), true, QString(),
                          QStringLiteral("praxis.db"));
        QVERIFY2(refused.error.contains(pf.file(QStringLiteral("praxis.db"))),
                 qPrintable(refused.error));
        QCOMPARE(refused.file, QString());
    }

    // The practice database missing (moved away, a drive not mounted) refuses the backup; one
    // re-created empty, or lacking a patient or a case that the older backup's holds, is backed
    // up but the rotation keeps the older backup and names what the new one lacks. Patients and
    // cases are compared by their numbers, not counted: one patient deleted and another one new
    // leave as many, and the older backup is still the only one holding the deleted one. Every
    // patient and case still there (and more): the older one goes, named.
    void backupWithoutThePracticesDataKeepsTheOlderOne_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("refusal"); // "" when the backup is made
        QTest::addColumn<QString>("kept");    // why the older backup stays, "" when rotated
        for (int kind : {int(Kind::Automatic), int(Kind::Full)}) {
            const char *name = kind == int(Kind::Full) ? "full" : "automatic";
            QTest::addRow("%s, database missing", name)
                << kind << "missing" << "existiert nicht; es wird kein Backup gemacht" << "";
            QTest::addRow("%s, database re-created empty", name)
                << kind << "re-created" << "" << "enthält keine Patienten";
            QTest::addRow("%s, fewer patients", name)
                << kind << "fewer" << "" << "im neuen Backup fehlen (Patienten-Nr./Fall-Nr.: 2/1, 3/1)";
            QTest::addRow("%s, a case deleted", name)
                << kind << "case" << "" << "im neuen Backup fehlen (Patienten-Nr./Fall-Nr.: 1/2)";
            QTest::addRow("%s, one patient deleted, another new", name)
                << kind << "replaced" << "" << "im neuen Backup fehlen (Patienten-Nr./Fall-Nr.: 3/1)";
            QTest::addRow("%s, more patients", name) << kind << "more" << "" << "";
        }
    }
    void backupWithoutThePracticesDataKeepsTheOlderOne()
    {
        QFETCH(int, kind);
        QFETCH(QString, state);
        QFETCH(QString, refusal);
        QFETCH(QString, kept);
        TestSupport::TempProgramFolder pf;
        const QString database = pf.file(QStringLiteral("praxis.db"));
        auto exec = [&](const char *sql) {
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(database).constData(), &db);
            const bool ok = execSql(db, sql);
            sqlite3_close(db);
            return ok;
        };
        QVERIFY(createPracticeDatabase(database));
        // A row per case: patient 1 has two.
        QVERIFY(exec("INSERT INTO patienten_1_vesk (nr, f_nr) VALUES (1, 1), (1, 2), (2, 1), "
                     "(3, 1);"));
        QCOMPARE(patientCount(database), qint64(3));
        QTemporaryDir targets;
        setOwnBackupsList(pf.file(QStringLiteral(".vesk-backups")));
        auto forget = qScopeGuard([] { setOwnBackupsList(QString()); });
        const QString source = pf.path().chopped(1);
        const QString name = QStringLiteral("praxis.db");
        AES aes;
        const Result old = writeBackup(Container::Job{aes}, backupKey, Kind(kind), source, {},
                                       targets.path(), QStringLiteral("_20261214_220000"), true,
                                       QString(), name);
        QCOMPARE(old.error, QString());

        if (state == QLatin1String("missing")) {
            QVERIFY(QFile::remove(database));
        } else if (state == QLatin1String("re-created")) {
            // What "Ja" on the question about a missing database makes.
            QVERIFY(QFile::remove(database));
            QVERIFY(createPracticeDatabase(database));
        } else if (state == QLatin1String("fewer")) {
            QVERIFY(exec("DELETE FROM patienten_1_vesk WHERE nr > 1;"));
        } else if (state == QLatin1String("case")) {
            QVERIFY(exec("DELETE FROM patienten_1_vesk WHERE nr = 1 AND f_nr = 2;"));
        } else if (state == QLatin1String("replaced")) {
            QVERIFY(exec("DELETE FROM patienten_1_vesk WHERE nr = 3;"
                         "INSERT INTO patienten_1_vesk (nr, f_nr) VALUES (4, 1);"));
            QCOMPARE(patientCount(database), qint64(3));
        } else {
            QVERIFY(exec("INSERT INTO patienten_1_vesk (nr) VALUES (4);"));
        }
        const QString why = practiceDatabaseRefusal(name, pf.path());
        if (!refusal.isEmpty()) {
            QVERIFY2(why.contains(refusal) && why.contains(database), qPrintable(why));
        } else {
            QCOMPARE(why, QString());
            AES again;
            const Result now = writeBackup(Container::Job{again}, backupKey, Kind(kind), source,
                                           {}, targets.path(), QStringLiteral("_20261215_220000"),
                                           true, QString(), name);
            QCOMPARE(now.error, QString());
            QVERIFY(QFileInfo::exists(now.file));
            // The text names the older backup either way: kept and why, or deleted.
            QVERIFY2(now.keptEarlier.contains(kept.isEmpty() ? QStringLiteral("wurde gelöscht")
                                                             : kept)
                         && now.keptEarlier.contains(old.file),
                     qPrintable(now.keptEarlier));
        }
        QCOMPARE(QFileInfo::exists(old.file), !kept.isEmpty() || !refusal.isEmpty());
    }

    // A restore into a folder whose database crashed mid-commit: the hot journal of the replaced
    // database is set aside with it, so that the first open of the restored database does not
    // roll the crashed one's pages back into it; a restore that is undone brings both back.
    void restoreSetsTheReplacedDatabasesJournalAside()
    {
        TestSupport::TempProgramFolder pf;
        auto fill = [](const QString &file, const char *mark) {
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(file).constData(), &db);
            const bool ok = execSql(db, "PRAGMA journal_mode=delete;"
                                        "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT);")
                            && execSql(db, QByteArray("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL "
                                                      "SELECT i + 1 FROM k WHERE i < 2000) "
                                                      "INSERT INTO t(name) SELECT '")
                                               .append(mark)
                                               .append("-' || i || '-' || hex(zeroblob(20)) FROM k;")
                                               .constData());
            sqlite3_close(db);
            return ok;
        };
        auto count = [](const QString &file, const char *mark) {
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(file).constData(), &db);
            const qint64 n = queryNumber(
                db, QByteArray("SELECT count(*) FROM t WHERE name LIKE '").append(mark).append("-%'").constData());
            sqlite3_close(db);
            return n;
        };
        QVERIFY(fill(pf.file(QStringLiteral("praxis.db")), "BACKUP"));
        QVERIFY(writeFile(pf.file(QStringLiteral("vesk.ini")), "[Backup]\n"));
        QTemporaryDir targets;
        AES aes;
        const Result r = writeBackup(Container::Job{aes}, backupKey, Kind::Full, pf.path(), {},
                                     targets.path(), QStringLiteral("_20261212_143000"), false);
        QCOMPARE(r.error, QString());

        // The crashed database: a commit that had written part of its pages when it stopped.
        QTemporaryDir crashSite;
        const QString crashed = crashSite.filePath(QStringLiteral("praxis.db"));
        QVERIFY(fill(crashed, "CRASHED"));
        const QString existing = targets.path() + QStringLiteral("/bestehend");
        {
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(crashed).constData(), &db);
            QVERIFY(execSql(db, "PRAGMA cache_size=2; BEGIN; UPDATE t SET name = 'HALB-' || id;"));
            QVERIFY(QFileInfo::exists(crashed + QStringLiteral("-journal")));
            QVERIFY(writeFile(existing + QStringLiteral("/praxis.db"), readFile(crashed)));
            QVERIFY(writeFile(existing + QStringLiteral("/praxis.db-journal"),
                              readFile(crashed + QStringLiteral("-journal"))));
            execSql(db, "ROLLBACK;");
            sqlite3_close(db);
        }
        // The journal is hot: a copy of the pair opens as the crashed database.
        const QString probe = crashSite.filePath(QStringLiteral("probe.db"));
        QVERIFY(writeFile(probe, readFile(existing + QStringLiteral("/praxis.db"))));
        QVERIFY(writeFile(probe + QStringLiteral("-journal"),
                          readFile(existing + QStringLiteral("/praxis.db-journal"))));
        QCOMPARE(count(probe, "CRASHED"), qint64(2000));
        const auto before = BackupTestFiles::tree(existing);

        // Undone (the backup file is cut in its trailer, after the database was written): the
        // crashed database and its journal are back as they were.
        const QString cut = targets.path() + QStringLiteral("/cut");
        QVERIFY(writeFile(cut, readFile(r.file).chopped(20)));
        {
            AES back;
            QVERIFY(!restoreBackup(Container::Job{back}, backupKey, cut, planRestore(r.file),
                                   existing)
                         .isEmpty());
        }
        QVERIFY(BackupTestFiles::tree(existing) == before);

        AES back;
        QStringList damaged;
        QCOMPARE(restoreBackup(Container::Job{back}, backupKey, r.file, planRestore(r.file),
                               existing, QString(), &damaged),
                 QString());
        QCOMPARE(damaged, QStringList());
        QVERIFY(!QFileInfo::exists(existing + QStringLiteral("/praxis.db-journal")));
        QCOMPARE(count(existing + QStringLiteral("/praxis.db"), "BACKUP"), qint64(2000));
        QCOMPARE(count(existing + QStringLiteral("/praxis.db"), "CRASHED"), qint64(0));
        QCOMPARE(QDir(existing).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("praxis.db"), QStringLiteral("vesk.ini")}));
    }

    // The practice database in a folder below the program folder is packed by its path and
    // comes back there; a name that leads out of the program folder refuses the backup.
    // A practice database kept on another disk through a link, of the file or of its folder,
    // would be missing from the backup: the backup is refused, naming it.
    void linkedDatabaseRefusesTheBackup()
    {
        TestSupport::TempProgramFolder pf;
        QTemporaryDir disk2;
        QVERIFY(writeFile(disk2.filePath(QStringLiteral("daten/praxis.db")), "SQLite format 3"));
        const QString root = pf.path().chopped(1);
        QCOMPARE(linkedDatabaseRefusal(QStringLiteral("praxis.db"), pf.path(), root), QString());
        QVERIFY(QFile::link(disk2.filePath(QStringLiteral("daten/praxis.db")),
                            pf.file(QStringLiteral("praxis.db"))));
        QVERIFY(QFile::link(disk2.filePath(QStringLiteral("daten")), pf.file(QStringLiteral("daten"))));
        for (const QString &name : {QStringLiteral("praxis.db"), QStringLiteral("daten/praxis.db")}) {
            const QString why = linkedDatabaseRefusal(name, pf.path(), root);
            QVERIFY2(why.contains(QStringLiteral("Verknüpfung")), qPrintable(name));
            QVERIFY(why.contains(root + QLatin1Char('/') + name));
        }
        // A backup of another folder does not hold the database anyway.
        QCOMPARE(linkedDatabaseRefusal(QStringLiteral("praxis.db"), pf.path(), disk2.path()),
                 QString());
    }

    void minimalBackupTakesTheDatabaseInASubfolder()
    {
        TestSupport::TempProgramFolder pf;
        fillProgramFolder(pf.path());
        QVERIFY(QDir().mkpath(pf.file(QStringLiteral("daten"))));
        QVERIFY(QFile::rename(pf.file(QStringLiteral("praxis.db")),
                              pf.file(QStringLiteral("daten/praxis.db"))));
        const QByteArray database = readFile(pf.file(QStringLiteral("daten/praxis.db")));
        const QString root = pf.path().chopped(1);
        // A leading separator names the file in the program folder, as the connection opens it.
        for (const QString &name : {QStringLiteral("daten/praxis.db"),
                                    QStringLiteral("daten\\praxis.db"),
                                    QStringLiteral("./daten//praxis.db"),
                                    QStringLiteral("/daten/praxis.db"),
                                    QStringLiteral("\\daten\\praxis.db")}) {
            QVERIFY2(minimalBackupFiles(pf.path(), name, {})
                         .contains(root + QStringLiteral("/daten/praxis.db")),
                     qPrintable(name));
            QCOMPARE(minimalBackupRefusal(name), QString());
        }
        QTemporaryDir targets;
        const QString target = minimalBackupRestored(
            targets, root, minimalBackupFiles(pf.path(), QStringLiteral("daten/praxis.db"), {}));
        QVERIFY(!target.isEmpty());
        QCOMPARE(readFile(target + QStringLiteral("/daten/praxis.db")), database);
        for (const QString &outside :
             {QStringLiteral("../praxis.db"), QStringLiteral("daten/../../praxis.db")}) {
            QVERIFY2(!minimalBackupRefusal(outside).isEmpty(), qPrintable(outside));
            QVERIFY(minimalBackupRefusal(outside).contains(outside));
        }
        // A database that is not where its name says is never silently left out.
        QCOMPARE(minimalBackupRefusal(QStringLiteral("daten\\praxis.db"), pf.path()), QString());
        QVERIFY(minimalBackupRefusal(QStringLiteral("praxis.db"), pf.path())
                    .contains(QStringLiteral("nicht gefunden")));
        QVERIFY(minimalBackupRefusal(QStringLiteral("daten\\praxis.db "), root).isEmpty());
    }

    // The minimal backup holds what the program writes for the practice below the program
    // folder, folders of it whole: the bookkeeping, the day clinic's lists, the reminder texts.
    void minimalBackupTakesThePracticesFolders()
    {
        TestSupport::TempProgramFolder pf;
        fillProgramFolder(pf.path());
        const QString root = pf.path().chopped(1);
        const QStringList written{QStringLiteral("finance/kontoplan002.txt"),
                                  QStringLiteral("Praesenzlisten_TK/2026_12.txt"),
                                  QStringLiteral("reminder/remind_1.txt"),
                                  QStringLiteral("reminder/remind_3.txt")};
        for (const QString &name : written)
            QVERIFY(writeFile(pf.file(name), name.toUtf8()));
        QVERIFY(QDir().mkpath(pf.file(QStringLiteral("medidata"))));
        QVERIFY(createPracticeDatabase(pf.file(QStringLiteral("finance/konten001.db"))));
        QVERIFY(createPracticeDatabase(pf.file(QStringLiteral("medidata/medidata.db"))));
        // Not the practice's: downloaded again.
        QVERIFY(writeFile(pf.file(QStringLiteral("medi_list/medi_kapitel.txt")), "liste"));
        const QStringList files = minimalBackupFiles(pf.path(), QStringLiteral("praxis.db"), {});
        QTemporaryDir targets;
        const QString target = minimalBackupRestored(targets, root, files);
        QVERIFY(!target.isEmpty());
        for (const QString &name : written)
            QCOMPARE(readFile(target + QLatin1Char('/') + name), name.toUtf8());
        for (const char *database : {"finance/konten001.db", "medidata/medidata.db"})
            QCOMPARE(patientCount(target + QLatin1Char('/') + QLatin1String(database)), qint64(0));
        QVERIFY(!QFileInfo::exists(target + QStringLiteral("/medi_list")));
    }

    // Every path the programs form below the program folder (a literal joined to
    // programFolder()) is either in the minimal backup or named as left out of it, with its
    // reason: a new folder or file of the program cannot be left out of the minimal backup
    // unseen.
    void everyPathBelowTheProgramFolderIsSortedForTheMinimalBackup()
    {
        using CppSource::Token;
        const auto covers = [](const QStringList &entries, const QString &path) {
            for (const QString &entry : entries) {
                if (entry.contains(QLatin1Char('*'))) {
                    if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(entry))
                            .match(path)
                            .hasMatch())
                        return true;
                } else if (entry.endsWith(QLatin1Char('/'))
                               ? (path.startsWith(entry) || path + QLatin1Char('/') == entry)
                               : (path == entry || path.startsWith(entry + QLatin1Char('/'))
                                  || (path.endsWith(QLatin1Char('/')) && entry.startsWith(path))
                                  || entry.startsWith(path + QLatin1Char('/')))) {
                    return true;
                }
            }
            return false;
        };
        QStringList unsorted;
        int joined = 0;
        for (const CppSource::File &file : CppSource::files(CppSource::programFolders())) {
            const QList<Token> all = CppSource::tokens(CppSource::read(file));
            for (int k = 0; k + 3 < all.size(); ++k) {
                // programFolder() + "name", + QStringLiteral("name"), + QLatin1String("name");
                // QDir(programFolder()).filePath("name") and the like.
                if (all.at(k).text != QLatin1String("programFolder")
                    || all.at(k + 1).text != QLatin1String("(")
                    || all.at(k + 2).text != QLatin1String(")"))
                    continue;
                int n = k + 3;
                if (all.at(n).text == QLatin1String(")") && n + 3 < all.size()
                    && all.at(n + 1).text == QLatin1String(".")
                    && all.at(n + 2).kind == Token::Word
                    && all.at(n + 2).text.endsWith(QLatin1String("ilePath")))
                    n += 3;
                else if (all.at(n).text == QLatin1String("+"))
                    ;
                else
                    continue;
                ++n;
                if (n < all.size() && all.at(n).kind == Token::Word && n + 2 < all.size()
                    && all.at(n + 1).text == QLatin1String("("))
                    n += 2;
                if (n >= all.size() || all.at(n).kind != Token::String)
                    continue;
                ++joined;
                // The path alone of a text that goes on ("ocrb/): Codierzeile ...").
                static const QRegularExpression pathPart(QStringLiteral("^[\\w.\\-/]*"));
                const QString path = QLatin1Char('/') + pathPart.match(all.at(n).text).captured();
                if (!covers(minimalBackupEntries(), path) && !covers(notInMinimalBackup(), path))
                    unsorted << file.name + QLatin1Char(':') + QString::number(all.at(n).line)
                                    + QStringLiteral(": ") + path;
            }
        }
        QVERIFY2(joined > 50, qPrintable(QString::number(joined)));
        QVERIFY2(unsorted.isEmpty(), qPrintable(unsorted.join(QLatin1Char('\n'))));
        // The scan sees a path formed in either way.
        QVERIFY(!covers(minimalBackupEntries(), QStringLiteral("/neu/")));
        QVERIFY(covers(minimalBackupEntries(), QStringLiteral("/finance/konten001.db")));
        QVERIFY(covers(minimalBackupEntries(), QStringLiteral("/reminder")));
    }

    // An extra file deeper than one folder below the program folder comes back where it was,
    // not one level up.
    void minimalBackupKeepsDeeperExtraFilesInPlace()
    {
        TestSupport::TempProgramFolder pf;
        fillProgramFolder(pf.path());
        QVERIFY(writeFile(pf.file(QStringLiteral("vorlagen/briefe/rechnung.odt")), "vorlage"));
        const QString root = pf.path().chopped(1);
        const QStringList files
            = minimalBackupFiles(pf.path(), QStringLiteral("praxis.db"),
                                 {QStringLiteral("vorlagen/briefe/rechnung.odt")});
        QVERIFY(files.contains(root + QStringLiteral("/vorlagen/briefe/rechnung.odt")));
        QTemporaryDir targets;
        const QString target = minimalBackupRestored(targets, root, files);
        QVERIFY(!target.isEmpty());
        QCOMPARE(readFile(target + QStringLiteral("/vorlagen/briefe/rechnung.odt")),
                 QByteArray("vorlage"));
        QCOMPARE(readFile(target + QStringLiteral("/config_1/geo_kd.cf")), QByteArray("geo"));
        QVERIFY(!QFileInfo::exists(target + QStringLiteral("/briefe")));
    }

    // A backup copied under another name is still read by what its trailer says, not refused
    // as no backup nor read with the wrong options and called damaged.
    void renamedBackupsAreReadByTheirTrailer()
    {
        TestSupport::TempProgramFolder pf;
        fillProgramFolder(pf.path());
        const QString root = pf.path().chopped(1);
        const QStringList files = minimalBackupFiles(pf.path(), QStringLiteral("praxis.db"), {});
        QTemporaryDir targets;
        for (const Kind kind : {Kind::Minimal, Kind::Full}) {
            AES aes;
            const Result r = writeBackup(Container::Job{aes}, backupKey, kind, root,
                                         kind == Kind::Minimal ? files : QStringList(),
                                         targets.path(), QStringLiteral("_20261212_143000"), false);
            QCOMPARE(r.error, QString());
            for (const QString &name :
                 {QStringLiteral("praxis-sicherung.bak"), QStringLiteral("backup_dat_vesk_kopie"),
                  QStringLiteral("backup_vesk0000_kopie")}) {
                const QString copy = targets.path() + QLatin1Char('/') + name;
                QFile::remove(copy);
                QVERIFY(QFile::copy(r.file, copy));
                const RestorePlan plan = planRestore(copy);
                QVERIFY2(plan.readable, qPrintable(name));
                QCOMPARE(plan.storedSource, root);
                const QString target = targets.path() + QStringLiteral("/zurueck");
                AES back;
                QCOMPARE(restoreBackup(Container::Job{back}, backupKey, copy, plan, target),
                         QString());
                QCOMPARE(readFile(target + QStringLiteral("/praxis.db")),
                         readFile(pf.file(QStringLiteral("praxis.db"))));
                QVERIFY(Container::removeFolderTree(target));
            }
        }
    }

    void automaticBackupsRestoreIntoTheProgramFolderName()
    {
        TestSupport::TempProgramFolder pf;
        fillProgramFolder(pf.path());
        QTemporaryDir targets;
        AES aes;
        const Result r = writeBackup(Container::Job{aes}, backupKey, Kind::Automatic, pf.path(), {},
                                     targets.path(), QStringLiteral("_20261212_233000"), false);
        QCOMPARE(r.error, QString());
        QCOMPARE(Container::readTrailer(r.file), QByteArray());
        const RestorePlan plan = planRestore(r.file);
        QVERIFY(plan.readable && !plan.compressed && !plan.sourcePathStored);
        QCOMPARE(restoreTarget(plan, QStringLiteral("/praxis/vesk0000/")),
                 QStringLiteral("/praxis/vesk0000.restored"));
        RestorePlan relative;
        relative.sourcePathStored = true;
        relative.storedSource = QStringLiteral("daten");
        QCOMPARE(restoreTarget(relative, QStringLiteral("/praxis/vesk0000/")), QStringLiteral("/praxis/vesk0000.restored"));
        AES back;
        QCOMPARE(restoreBackup(Container::Job{back}, backupKey, r.file, plan,
                               targets.path() + QStringLiteral("/r")),
                 QString());
        QCOMPARE(BackupTestFiles::tree(targets.path() + QStringLiteral("/r")), BackupTestFiles::tree(pf.path()));
    }

    // "Ueberschreiben" deletes the newest earlier backup of the same kind that this program
    // folder wrote, only after success: never another kind, never an older one it did not keep
    // itself, and never a backup that another PC wrote into the same folder. The earlier backups
    // here were written without a count of their patients: the count is read out of them.
    void rotationDeletesOnlyAfterSuccessAndOnlyItsKind()
    {
        TestSupport::TempProgramFolder pf;
        fillProgramFolder(pf.path());
        {
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(pf.file(QStringLiteral("praxis.db"))).constData(), &db);
            QVERIFY(execSql(db, "CREATE TABLE patienten_1_vesk (nr TEXT, f_nr TEXT);"
                                "INSERT INTO patienten_1_vesk VALUES ('1', '1'), ('2', '1');"));
            sqlite3_close(db);
        }
        QTemporaryDir targets;
        QTemporaryDir otherPc;
        const QString t = targets.path();
        auto make = [&](Kind kind, const QString &stamp) {
            AES aes;
            return writeBackup(Container::Job{aes}, backupKey, kind, pf.path(),
                               minimalBackupFiles(pf.path(), QString(), {}), t, stamp, false)
                .file;
        };
        setOwnBackupsList(otherPc.filePath(QStringLiteral(".vesk-backups")));
        const QString foreign = make(Kind::Full, QStringLiteral("_20261211_080000"));
        setOwnBackupsList(pf.file(QStringLiteral(".vesk-backups")));
        const QString full1 = make(Kind::Full, QStringLiteral("_20260101_100000"));
        const QString full2 = make(Kind::Full, QStringLiteral("_20261201_090000"));
        const QString minimal = make(Kind::Minimal, QStringLiteral("_20261205_090000"));
        const QString automatic = make(Kind::Automatic, QStringLiteral("_20261210_233000"));
        writeFile(t + QStringLiteral("/backup_vesk0000_20261211_notes"), "mine");
        QCOMPARE(ownBackups().size(), 4);
        QCOMPARE(newestEarlierBackup(t, Kind::Full, QString()), full2);
        QCOMPARE(newestEarlierBackup(t, Kind::Automatic, QString()), automatic);
        QCOMPARE(newestEarlierBackup(t, Kind::Minimal, QString()), minimal);

        // A failing backup deletes nothing.
        AES failing;
        const Result bad = writeBackup(Container::Job{failing}, backupKey, Kind::Full,
                                       pf.path() + QStringLiteral("fehlt"), {}, t,
                                       QStringLiteral("_20261212_143000"), true);
        QVERIFY(!bad.error.isEmpty());
        QVERIFY(QFileInfo::exists(full2));
        QVERIFY(!QFileInfo::exists(t + QStringLiteral("/backup_vesk0000_20261212_143000")));

        AES aes;
        const Result good = writeBackup(Container::Job{aes}, backupKey, Kind::Full, pf.path(), {},
                                        t, QStringLiteral("_20261212_143000"), true, QString(),
                                        QStringLiteral("praxis.db"));
        QCOMPARE(good.error, QString());
        QVERIFY(QFileInfo::exists(good.file));
        QVERIFY(!QFileInfo::exists(full2));
        QVERIFY2(good.keptEarlier.contains(full2) && good.keptEarlier.contains(QStringLiteral("gelöscht")),
                 qPrintable(good.keptEarlier));
        for (const QString &kept :
             QStringList{full1, minimal, automatic, foreign,
                         t + QStringLiteral("/backup_vesk0000_20261211_notes")})
            QVERIFY2(QFileInfo::exists(kept), qPrintable(kept));
        QVERIFY(!ownBackups().contains(full2));
        QVERIFY(ownBackups().contains(good.file));

        // A backup that leaves a linked folder out holds everything else, and the one before
        // held no more of what the link points to: it rotates, and names the link.
        QTemporaryDir share;
        QVERIFY(QDir(share.path()).mkpath(QStringLiteral("esr")));
        QVERIFY(writeFile(share.filePath(QStringLiteral("esr/zahlungen.v11")), "zahlungen"));
        QVERIFY(QFile::link(share.filePath(QStringLiteral("esr")), pf.file(QStringLiteral("esr"))));
        AES linked;
        const Result partial = writeBackup(Container::Job{linked}, backupKey, Kind::Full, pf.path(), {},
                                           t, QStringLiteral("_20261213_143000"), true, QString(),
                                           QStringLiteral("praxis.db"));
        QCOMPARE(partial.error, QString());
        QVERIFY(!partial.leftOutLinks.isEmpty());
        QVERIFY(leftOutLinksText(partial.leftOutLinks).contains(pf.file(QStringLiteral("esr"))));
        QVERIFY(QFileInfo::exists(partial.file));
        QVERIFY2(!QFileInfo::exists(good.file), "the older backup stayed");
        QVERIFY2(partial.keptEarlier.contains(good.file), qPrintable(partial.keptEarlier));
        // A list that cannot be written: the backup is there and says it will never be rotated.
        setOwnBackupsList(pf.file(QStringLiteral("fehlt/.vesk-backups")));
        AES unlisted;
        const Result alone = writeBackup(Container::Job{unlisted}, backupKey, Kind::Full, pf.path(),
                                         {}, t, QStringLiteral("_20261214_143000"), true,
                                         QString(), QStringLiteral("praxis.db"));
        QCOMPARE(alone.error, QString());
        QVERIFY2(alone.keptEarlier.contains(QStringLiteral("nicht in die Liste")),
                 qPrintable(alone.keptEarlier));
        setOwnBackupsList(QString());
        // Without a list of its own, nothing counts as this folder's.
        QCOMPARE(newestEarlierBackup(t, Kind::Full, QString()), QString());
    }

    // "Backup eigener Ordner" of a folder holding the program folder and the practice's documents,
    // and "Backup" of the program folder into the same target, both rotating: each rotation looks
    // only at the backups of its own folder. The program folder's backup never deletes the own
    // folder's (the only one holding the documents), and the other way round.
    void rotationKeepsTheBackupsOfAnotherFolder()
    {
        QTemporaryDir parent;
        const QString own = parent.path();
        const QString program = own + QStringLiteral("/vesk0000");
        QVERIFY(QDir().mkpath(program));
        const QString database = program + QStringLiteral("/praxis.db");
        QVERIFY(createPracticeDatabase(database));
        {
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(database).constData(), &db);
            QVERIFY(execSql(db, "INSERT INTO patienten_1_vesk (nr, f_nr) VALUES (1, 1), (2, 1);"));
            sqlite3_close(db);
        }
        QVERIFY(writeFile(program + QStringLiteral("/vesk.ini"), "[Backup]\n"));
        QVERIFY(writeFile(own + QStringLiteral("/Dokumente/Bericht Meier.odt"), "Bericht"));
        QTemporaryDir targets;
        QTemporaryDir copies;
        Container::DatabaseSnapshot::setSnapshotFolder(copies.filePath(QStringLiteral("kopien")));
        setOwnBackupsList(program + QStringLiteral("/.vesk-backups"));
        auto forget = qScopeGuard([] {
            setOwnBackupsList(QString());
            Container::DatabaseSnapshot::setSnapshotFolder(QString());
        });
        auto backup = [&](const QString &source, const QString &stamp) {
            AES aes;
            return writeBackup(Container::Job{aes}, backupKey, Kind::Full, source, {},
                               targets.path(), stamp, true, QString(),
                               QStringLiteral("praxis.db"), program);
        };
        const Result ownFolder = backup(own, QStringLiteral("_20261214_120000"));
        QCOMPARE(ownFolder.error, QString());
        const Result programFolder = backup(program, QStringLiteral("_20261215_120000"));
        QCOMPARE(programFolder.error, QString());
        QVERIFY2(QFileInfo::exists(ownFolder.file), qPrintable(programFolder.keptEarlier));
        QVERIFY2(!programFolder.keptEarlier.contains(ownFolder.file),
                 qPrintable(programFolder.keptEarlier));

        const Result ownAgain = backup(own, QStringLiteral("_20261216_120000"));
        QCOMPARE(ownAgain.error, QString());
        QVERIFY(!QFileInfo::exists(ownFolder.file));
        QVERIFY(QFileInfo::exists(programFolder.file));
        const Result programAgain = backup(program, QStringLiteral("_20261217_120000"));
        QCOMPARE(programAgain.error, QString());
        QVERIFY(!QFileInfo::exists(programFolder.file));
        QVERIFY(QFileInfo::exists(ownAgain.file));

        // The own folder's backup still holds the documents.
        const QString restored = targets.path() + QStringLiteral("/restored");
        AES back;
        QCOMPARE(restoreBackup(Container::Job{back}, backupKey, ownAgain.file,
                               planRestore(ownAgain.file), restored),
                 QString());
        QCOMPARE(readFile(restored + QStringLiteral("/Dokumente/Bericht Meier.odt")),
                 QByteArray("Bericht"));
    }

    // Without a practice database name (the question about a missing database answered "Nein",
    // the connection dialog cancelled) every refusal of the backups refuses by name, and a backup
    // written all the same rotates nothing: there is nothing to compare the older one with.
    void noPracticeDatabaseNameRefusesEveryBackup_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks") << QStringLiteral("   ");
    }
    void noPracticeDatabaseNameRefusesEveryBackup()
    {
        QFETCH(QString, name);
        TestSupport::TempProgramFolder pf;
        QVERIFY(createPracticeDatabase(pf.file(QStringLiteral("praxis.db"))));
        const QString folder = pf.path().chopped(1);
        const QString refusal
            = QStringLiteral("Es ist keine Praxis-Datenbank verbunden: es wird kein Backup gemacht.");
        const QList<QPair<const char *, QString>> paths{
            {"practiceDatabaseRefusal", practiceDatabaseRefusal(name, pf.path())},
            {"minimalBackupRefusal", minimalBackupRefusal(name, pf.path())},
            {"minimalBackupRefusal without folder", minimalBackupRefusal(name)},
            {"linkedDatabaseRefusal", linkedDatabaseRefusal(name, pf.path(), folder)},
            {"backupRefusal minimal", backupRefusal(Kind::Minimal, name, pf.path(), folder)},
            {"backupRefusal full", backupRefusal(Kind::Full, name, pf.path(), folder)},
            {"backupRefusal automatic", backupRefusal(Kind::Automatic, name, pf.path(), folder)},
        };
        for (const auto &path : paths)
            QVERIFY2(path.second == refusal, path.first);

        QTemporaryDir targets;
        setOwnBackupsList(pf.file(QStringLiteral(".vesk-backups")));
        auto forget = qScopeGuard([] { setOwnBackupsList(QString()); });
        AES aes;
        const Result old = writeBackup(Container::Job{aes}, backupKey, Kind::Automatic, folder, {},
                                       targets.path(), QStringLiteral("_20261214_220000"), true,
                                       QString(), QStringLiteral("praxis.db"));
        QCOMPARE(old.error, QString());
        AES again;
        const Result now = writeBackup(Container::Job{again}, backupKey, Kind::Automatic, folder,
                                       {}, targets.path(), QStringLiteral("_20261215_220000"),
                                       true, QString(), name);
        QCOMPARE(now.error, QString());
        QVERIFY(QFileInfo::exists(old.file));
        QVERIFY2(now.keptEarlier.contains(old.file)
                     && now.keptEarlier.contains(QStringLiteral("keine Praxis-Datenbank")),
                 qPrintable(now.keptEarlier));
    }

    // A practice database connected as "../daten/praxis.db" lies outside the program folder:
    // a backup of the program folder refuses by name (it would not hold it), and a backup of
    // one's own folder that holds both the program folder and the database takes it and compares
    // its patients before it rotates.
    void practiceDatabaseOutsideTheProgramFolder()
    {
        TestSupport::TempProgramFolder pf;
        const QString folder = pf.path().chopped(1);
        const QString parent = QFileInfo(folder).absolutePath();
        const QString name = QStringLiteral("../daten/praxis.db");
        const QString database = parent + QStringLiteral("/daten/praxis.db");
        QVERIFY(QDir().mkpath(parent + QStringLiteral("/daten")));
        QVERIFY(createPracticeDatabase(database));
        auto exec = [&](const char *sql) {
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(database).constData(), &db);
            const bool ok = execSql(db, sql);
            sqlite3_close(db);
            return ok;
        };
        QVERIFY(exec("INSERT INTO patienten_1_vesk (nr, f_nr) VALUES (1, 1), (2, 1);"));
        QVERIFY(writeFile(pf.file(QStringLiteral("vesk.ini")), "[Backup]\n"));
        QTemporaryDir targets;
        setOwnBackupsList(pf.file(QStringLiteral(".vesk-backups")));
        auto forget = qScopeGuard([] { setOwnBackupsList(QString()); });

        // Its checks look at the file it names (here: whole).
        QCOMPARE(practiceDatabaseRefusal(name, pf.path()), QString());
        for (Kind kind : {Kind::Automatic, Kind::Full, Kind::Minimal}) {
            // The minimal backup's refusal names it as connected.
            const QString named = kind == Kind::Minimal ? name : database;
            const QString why = backupRefusal(kind, name, pf.path(), folder);
            QVERIFY2(why.contains(named) && why.contains(QStringLiteral("kein Backup")),
                     qPrintable(why));
            AES aes;
            const Result r = writeBackup(Container::Job{aes}, backupKey, kind, folder,
                                         minimalBackupFiles(pf.path(), name, {}), targets.path(),
                                         QStringLiteral("_20261214_220000"), true, QString(), name);
            QVERIFY2(r.error.contains(named), qPrintable(r.error));
            QCOMPARE(r.file, QString());
        }
        QCOMPARE(QDir(targets.path()).entryList(QDir::Files), QStringList());

        // "Backup eigener Ordner" of the folder above both.
        QCOMPARE(backupRefusal(Kind::Full, name, pf.path(), parent), QString());
        AES aes;
        const Result old = writeBackup(Container::Job{aes}, backupKey, Kind::Full, parent, {},
                                       targets.path(), QStringLiteral("_20261214_220000"), true,
                                       QString(), name, pf.path());
        QCOMPARE(old.error, QString());
        QVERIFY(exec("DELETE FROM patienten_1_vesk WHERE nr = 2;"));
        AES again;
        const Result now = writeBackup(Container::Job{again}, backupKey, Kind::Full, parent, {},
                                       targets.path(), QStringLiteral("_20261215_220000"), true,
                                       QString(), name, pf.path());
        QCOMPARE(now.error, QString());
        QVERIFY(QFileInfo::exists(old.file));
        QVERIFY2(now.keptEarlier.contains(QStringLiteral("im neuen Backup fehlen "
                                                         "(Patienten-Nr./Fall-Nr.: 2/1)")),
                 qPrintable(now.keptEarlier));
        // Restored, the database is there.
        const QString target = targets.path() + QStringLiteral("/restored");
        AES back;
        QCOMPARE(restoreBackup(Container::Job{back}, backupKey, now.file, planRestore(now.file),
                               target),
                 QString());
        QCOMPARE(patientCount(target + QStringLiteral("/daten/praxis.db")), qint64(1));
    }

    // A folder chosen through a link is the folder it names: the own folder backed up, the
    // medium written to and the folder restored into. The practice database in it is packed
    // (and compared before rotating) and restored, never left out as "no database".
    void foldersChosenThroughALinkHoldTheirDatabases()
    {
        QTemporaryDir disk;
        const QString real = disk.filePath(QStringLiteral("real"));
        const QString program = real + QStringLiteral("/vesk0000");
        const QString name = QStringLiteral("praxis.db");
        QVERIFY(QDir().mkpath(program));
        QVERIFY(createPracticeDatabase(program + QStringLiteral("/praxis.db")));
        {
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(program + QStringLiteral("/praxis.db")).constData(), &db);
            QVERIFY(execSql(db, "INSERT INTO patienten_1_vesk (nr, f_nr) VALUES (1, 1), (2, 1);"));
            sqlite3_close(db);
        }
        QVERIFY(writeFile(program + QStringLiteral("/vesk.ini"), "[Backup]\n"));
        QVERIFY(writeFile(real + QStringLiteral("/Dokumente/brief.txt"), "Brief"));
        QVERIFY(QDir().mkpath(disk.filePath(QStringLiteral("stick"))));
        QVERIFY(QDir().mkpath(disk.filePath(QStringLiteral("neu"))));
        const QString own = disk.filePath(QStringLiteral("own"));
        const QString medium = disk.filePath(QStringLiteral("medium"));
        const QString into = disk.filePath(QStringLiteral("into"));
        QVERIFY(QFile::link(real, own));
        QVERIFY(QFile::link(disk.filePath(QStringLiteral("stick")), medium));
        QVERIFY(QFile::link(disk.filePath(QStringLiteral("neu")), into));
        setOwnBackupsList(program + QStringLiteral("/.vesk-backups"));
        auto forget = qScopeGuard([] { setOwnBackupsList(QString()); });

        // The program folder named through the link as well as by its real path.
        for (const QString &programPath : QStringList{program, own + QStringLiteral("/vesk0000")}) {
            QVERIFY2(holdsPracticeDatabase(own, name, programPath), qPrintable(programPath));
            QVERIFY2(holdsPracticeDatabase(real, name, programPath), qPrintable(programPath));
            QCOMPARE(backupRefusal(Kind::Full, name, programPath, own), QString());
        }
        QVERIFY(!holdsPracticeDatabase(disk.filePath(QStringLiteral("stick")), name, program));

        AES aes;
        const Result r = writeBackup(Container::Job{aes}, backupKey, Kind::Full, own, {}, medium,
                                     QStringLiteral("_20261214_220000"), true, QString(), name,
                                     program);
        QCOMPARE(r.error, QString());
        QCOMPARE(r.leftOutDatabases, QStringList());
        const QString target = into + QStringLiteral("/restored");
        AES back;
        QCOMPARE(restoreBackup(Container::Job{back}, backupKey, r.file, planRestore(r.file), target),
                 QString());
        QCOMPARE(patientCount(target + QStringLiteral("/vesk0000/praxis.db")), qint64(2));
        QCOMPARE(readFile(target + QStringLiteral("/Dokumente/brief.txt")), QByteArray("Brief"));
        // The check of a restored copy reads it through the link as well.
        QCOMPARE(Container::DatabaseSnapshot::damage(
                     QFile::encodeName(target + QStringLiteral("/vesk0000/praxis.db")), false),
                 QString());
        // A link in the database's own place still is no database of the folder.
        const QString linked = disk.filePath(QStringLiteral("neu/linked.db"));
        QVERIFY(QFile::link(program + QStringLiteral("/praxis.db"), linked));
        QVERIFY(!Container::DatabaseSnapshot::damage(QFile::encodeName(linked), false).isEmpty());
    }

    // The backups open a database only through openSnapshotConnection, which resolves the
    // folders of the path (a folder chosen through a link) and refuses a link as the file
    // itself; patientCount alone reads a file on its own (a copy, links followed).
    void backupsOpenDatabasesOnlyThroughTheSnapshotOpener()
    {
        using CppSource::Token;
        const auto opens = [](const QList<Token> &tokens) {
            int n = 0;
            for (int k = 0; k + 1 < tokens.size(); ++k)
                if (tokens.at(k).kind == Token::Word
                    && tokens.at(k).text.startsWith(QLatin1String("sqlite3_open"))
                    && tokens.at(k + 1).text == QLatin1String("("))
                    ++n;
            return n;
        };
        QStringList bypassing;
        int allowed = 0;
        for (const CppSource::File &file : CppSource::files({QStringLiteral("vesk/backup")})) {
            const QList<Token> all = CppSource::tokens(CppSource::read(file));
            int inside = 0;
            for (const char *function : {"openSnapshotConnection", "patientCount"})
                inside += opens(CppSource::functionBody(all, QLatin1String(function)));
            allowed += inside;
            if (opens(all) != inside)
                bypassing << file.name;
        }
        QCOMPARE(allowed, 2);
        QVERIFY2(bypassing.isEmpty(), qPrintable(bypassing.join(QLatin1Char('\n'))));
    }

    // Backups are written, listed and rotated only by writeBackup, whose rotation compares the
    // practice's patients: no other code of the programs forms the backups' names or trailers,
    // reads the list of own backups, or packs a container as a backup; and every call that may
    // rotate names the practice database.
    void backupsAreWrittenAndRotatedOnlyByWriteBackup()
    {
        using CppSource::Token;
        QStringList found;
        int scanned = 0;
        const QStringList inner{
            QStringLiteral("newestEarlierBackup"), QStringLiteral("ownBackups"),
            QStringLiteral("trailerText"),         QStringLiteral("rotateEarlier"),
            QStringLiteral("decryptFolderEntry"),  QStringLiteral("folderPathsHeld")};
        for (const CppSource::File &file : CppSource::files(CppSource::programFolders())) {
            if (file.name.startsWith(QLatin1String("vesk/backup/core/")))
                continue;
            ++scanned;
            const QList<Token> all = CppSource::tokens(CppSource::read(file));
            for (int k = 0; k < all.size(); ++k) {
                const Token &t = all.at(k);
                const QString where = file.name + QLatin1Char(':') + QString::number(t.line);
                if (t.kind == Token::Word && inner.contains(t.text))
                    found << where + QStringLiteral(": ") + t.text;
                // options.backup = ..., options.trailer = ...: a backup packed around the rules.
                if (t.kind == Token::Word
                    && (t.text == QLatin1String("backup") || t.text == QLatin1String("trailer"))
                    && k > 0 && all.at(k - 1).text == QLatin1String(".") && k + 1 < all.size()
                    && all.at(k + 1).text == QLatin1String("="))
                    found << where + QStringLiteral(": .") + t.text + QStringLiteral(" =");
                // writeBackup(job, key, kind, source, files, target, stamp, rotate, text,
                // practiceDatabase): with rotation not plainly off, all ten are given.
                if (t.kind == Token::Word && t.text == QLatin1String("writeBackup") && k + 1 < all.size()
                    && all.at(k + 1).text == QLatin1String("(")
                    && !(k > 0 && (all.at(k - 1).text == QLatin1String("::") && k > 1
                                   && all.at(k - 2).text != QLatin1String("Backup")))) {
                    int depth = 0;
                    QList<QList<Token>> arguments{{}};
                    int j = k + 1;
                    for (; j < all.size(); ++j) {
                        const QString &x = all.at(j).text;
                        if (x == QLatin1String("(") || x == QLatin1String("{")
                            || x == QLatin1String("[")) {
                            if (depth++ == 0)
                                continue;
                        } else if (x == QLatin1String(")") || x == QLatin1String("}")
                                   || x == QLatin1String("]")) {
                            if (--depth == 0)
                                break;
                        } else if (depth == 1 && x == QLatin1String(",")) {
                            arguments << QList<Token>();
                            continue;
                        }
                        arguments.last() << all.at(j);
                    }
                    // A declaration or definition of another writeBackup (a member) is no call.
                    const bool call = arguments.size() >= 8;
                    const bool off = arguments.size() >= 8 && arguments.at(7).size() == 1
                                     && arguments.at(7).first().text == QLatin1String("false");
                    if (call && !off && arguments.size() < 10)
                        found << where + QStringLiteral(": writeBackup may rotate without the "
                                                        "practice database");
                }
            }
        }
        QVERIFY(scanned > 100);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // A database that a backup, a copy or a packing finds damaged is marked through the one
    // entry point Backup::markDamaged: every source file of the programs that looks at the
    // outcome of a database snapshot or checks a copy for damage calls it. The damage is
    // computed in databasesnapshot.cpp; foldercontainer.cpp also checks restored copies.
    void damageFoundByABackupIsMarkedThroughOneEntryPoint()
    {
        using CppSource::Token;
        QStringList unmarked;
        int seen = 0;
        for (const CppSource::File &file : CppSource::files(CppSource::programFolders())) {
            if (file.name == QLatin1String("vesk/backup/core/databasesnapshot.cpp"))
                continue;
            const QList<Token> all = CppSource::tokens(CppSource::read(file));
            QStringList finds;
            bool marks = false;
            for (int k = 0; k + 2 < all.size(); ++k) {
                const QString &a = all.at(k).text;
                const QString &b = all.at(k + 1).text;
                const QString &c = all.at(k + 2).text;
                if (all.at(k).kind != Token::Word || b != QLatin1String("::"))
                    continue;
                // DatabaseSnapshot::Outcome::Damaged, DatabaseSnapshot::damage(...),
                // DatabaseSnapshot::damageOfPair(...)
                if ((a == QLatin1String("Outcome") && c == QLatin1String("Damaged"))
                    || (a == QLatin1String("DatabaseSnapshot")
                        && (c == QLatin1String("damage") || c == QLatin1String("damageOfPair"))))
                    finds << file.name + QLatin1Char(':') + QString::number(all.at(k).line);
                if (a == QLatin1String("Backup") && c == QLatin1String("markDamaged")
                    && k + 3 < all.size() && all.at(k + 3).text == QLatin1String("("))
                    marks = true;
            }
            seen += finds.size();
            if (!finds.isEmpty() && !marks)
                unmarked << finds;
        }
        QVERIFY(seen >= 3);
        QVERIFY2(unmarked.isEmpty(), qPrintable(unmarked.join(QLatin1Char('\n'))));
    }

    // Nights of automatic backups with rotation, as a practice has them: a patient deleted by
    // mistake and a new one registered the next day (as many patients as before), a mistaken case
    // deleted and put back, a linked folder, the deleted patient entered again. An older backup
    // goes only when a newer one that stays holds every patient and case it holds (compared by
    // number); one holding what no newer one holds is kept, named with what is missing, and
    // looked at again every night. Nothing needs the system's temporary folder, which here cannot
    // hold anything: the cases come from the list. The first backup is listed without them (an
    // earlier version's): only its practice database is read out of it, into the private folder
    // of the database copies, once.
    void nightsOfRotationKeepWhatNoNewerBackupHolds()
    {
        TestSupport::TempProgramFolder pf;
        const QString source = pf.path().chopped(1);
        const QString database = pf.file(QStringLiteral("praxis.db"));
        auto exec = [&](const char *sql) {
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(database).constData(), &db);
            const bool ok = execSql(db, sql);
            sqlite3_close(db);
            return ok;
        };
        QVERIFY(createPracticeDatabase(database));
        QVERIFY(exec("INSERT INTO patienten_1_vesk (nr, f_nr, name) VALUES (1, 1, 'Muster'), "
                     "(2, 1, 'Meier'), (3, 1, 'Huber'), (3, 2, 'Huber');"));
        QVERIFY(writeFile(pf.file(QStringLiteral("vesk.ini")), "[Backup]\n"));
        QTemporaryDir targets;
        QTemporaryDir copies;
        Container::DatabaseSnapshot::setSnapshotFolder(copies.filePath(QStringLiteral("kopien")));
        setOwnBackupsList(pf.file(QStringLiteral(".vesk-backups")));
        QTemporaryDir share;
        // A "temporary folder" that is a file: nothing can be made in it.
        QTemporaryDir full;
        const QString noRoom = full.filePath(QStringLiteral("voll"));
        QVERIFY(writeFile(noRoom, "voll"));
        const QByteArray tmpBefore = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(noRoom));
        auto restore = qScopeGuard([&] {
            setOwnBackupsList(QString());
            Container::DatabaseSnapshot::setSnapshotFolder(QString());
            if (tmpBefore.isEmpty())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", tmpBefore);
        });
        QVERIFY(!QTemporaryDir().isValid());

        QStringList written;
        auto night = [&](int day) {
            AES aes;
            const Result r = writeBackup(Container::Job{aes}, backupKey, Kind::Automatic, source,
                                         {}, targets.path(),
                                         QStringLiteral("_202612%1_220000").arg(day, 2, 10,
                                                                                 QLatin1Char('0')),
                                         true, QString(), QStringLiteral("praxis.db"));
            written << r.file;
            return r;
        };
        // What lies in the target folder and what the list names agree.
        auto holds = [&](const QList<int> &nights) {
            QStringList expected;
            for (int n : nights)
                expected << written.at(n);
            QStringList files;
            for (const QString &name : QDir(targets.path()).entryList(QDir::Files))
                files << QDir(targets.path()).filePath(name);
            QStringList listed = ownBackups();
            std::sort(expected.begin(), expected.end());
            std::sort(listed.begin(), listed.end());
            return files == expected && listed == expected;
        };
        auto kept = [](const Result &r, const QString &file, const QString &missing) {
            return r.keptEarlier.contains(QStringLiteral("Das ältere Backup\n\n%1\n\nwurde nicht "
                                                         "gelöscht")
                                              .arg(file))
                   && r.keptEarlier.contains(
                       QStringLiteral("fehlen (Patienten-Nr./Fall-Nr.: %1)").arg(missing));
        };
        auto deleted = [](const Result &r, const QString &file) {
            const int at = r.keptEarlier.indexOf(file);
            return at >= 0 && r.keptEarlier.indexOf(QStringLiteral("gelöscht."), at) > at
                   && !r.keptEarlier.contains(file + QStringLiteral("\n\nwurde nicht"));
        };

        QCOMPARE(night(1).error, QString());
        // The list as an earlier version wrote it: paths only.
        QVERIFY(writeFile(pf.file(QStringLiteral(".vesk-backups")),
                          QFile::encodeName(written.at(0)) + '\n'));

        // Huber (two cases) deleted by mistake: the first night's backup is kept, named.
        QVERIFY(exec("DELETE FROM patienten_1_vesk WHERE nr = 3;"));
        Result r = night(2);
        QCOMPARE(r.error, QString());
        QVERIFY2(kept(r, written.at(0), QStringLiteral("3/1, 3/2")), qPrintable(r.keptEarlier));
        QVERIFY(holds({0, 1}));

        // A new patient the next day: three patients again, but not the same ones. The first
        // backup, the only one holding Huber, stays; the second night's goes.
        QVERIFY(exec("INSERT INTO patienten_1_vesk (nr, f_nr, name) VALUES (5, 1, 'Keller');"));
        r = night(3);
        QCOMPARE(r.error, QString());
        QVERIFY2(kept(r, written.at(0), QStringLiteral("3/1, 3/2")) && deleted(r, written.at(1)),
                 qPrintable(r.keptEarlier));
        QVERIFY(holds({0, 2}));

        // A mistaken case deleted: the third night's backup holds it, the first one holds Huber.
        QVERIFY(exec("DELETE FROM patienten_1_vesk WHERE nr = 1;"
                     "INSERT INTO patienten_1_vesk (nr, f_nr, name) VALUES (1, 2, 'Muster');"));
        r = night(4);
        QVERIFY2(kept(r, written.at(2), QStringLiteral("1/1"))
                     && kept(r, written.at(0), QStringLiteral("1/1, 3/1, 3/2")),
                 qPrintable(r.keptEarlier));
        QVERIFY(holds({0, 2, 3}));

        // The case put back, and a linked folder (left out and named: the backup rotates all the
        // same): the nights that hold nothing more go, the first one stays.
        QVERIFY(exec("INSERT INTO patienten_1_vesk (nr, f_nr, name) VALUES (1, 1, 'Muster');"));
        QVERIFY(QFile::link(share.path(), pf.file(QStringLiteral("esr"))));
        r = night(5);
        QCOMPARE(r.error, QString());
        QCOMPARE(r.leftOutLinks, QStringList{pf.file(QStringLiteral("esr"))});
        QVERIFY2(kept(r, written.at(0), QStringLiteral("3/1, 3/2")) && deleted(r, written.at(2))
                     && deleted(r, written.at(3)),
                 qPrintable(r.keptEarlier));
        QVERIFY(holds({0, 4}));
        // The first backup's cases are in the list now: it is not read out of it again.
        QVERIFY(readFile(pf.file(QStringLiteral(".vesk-backups"))).contains("\tF:"));

        // Huber entered again: nothing holds more than the new backup, everything older goes.
        QVERIFY(exec("INSERT INTO patienten_1_vesk (nr, f_nr, name) VALUES (3, 1, 'Huber'), "
                     "(3, 2, 'Huber');"));
        r = night(6);
        QVERIFY2(deleted(r, written.at(0)) && deleted(r, written.at(4))
                     && !r.keptEarlier.contains(QStringLiteral("nicht gelöscht")),
                 qPrintable(r.keptEarlier));
        QVERIFY(holds({5}));
        // The database read out of the first backup left nothing behind.
        QCOMPARE(QDir(Container::DatabaseSnapshot::snapshotFolder())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // Nights of automatic backups of a practice at work, each row a story told from a fresh
    // program folder: a day's doings, then the night's backup with rotation. The rotation keeps an
    // older backup when the new one lacks any of the services (by content, open and billed
    // alike), invoices or payments it holds that the program did not record as deleted, or the
    // files of a folder that is a link now; it names it with what is missing, looks at it again
    // every night and deletes it once a newer backup holds that again; of several holding the
    // same lost work only the newest stays. Every night the note names an earlier backup in the
    // target folder that the list does not know.
    // A day: actions separated by ";": "L n yyyyMMdd p/c" enters n services (positions 1 to n)
    // for case c of patient p, "weg n" deletes the n open services entered last with plain SQL
    // (as the SQL console does), "fenster- p/c" deletes the case's newest open service and
    // "fenster* n p/c" gives it the quantity n through the service window's store, "R nr p/c" bills
    // the open services of the case as invoice nr, "storno nr" cancels it, "undo nr" undoes it
    // (its services open again, its number freed), "Z nr amount" books a payment, "Z- nr" takes
    // it back in the payments window (recorded as a hand entry below zero), "Zr nr" by a reversal
    // booked from the bank's file, "fall+ p/c" opens a
    // case, "fall- p/c" deletes it through the patient list, "th-" and "tpw-" delete a therapist
    // and a tax-point row, "sichern x" and "zurück x" copy the database aside and back over it,
    // "ordner x" makes a folder x with a file, "link x" puts it elsewhere and a link in its
    // place, "unlink x" puts it back, "ohne" writes the night's backup without rotation,
    // "alteliste" leaves the work out of the list as the earlier version wrote it. A night's
    // expectation: the nights whose backups lie there, then for each kept one "|night:" and what
    // the note says it holds.
    void nightsOfWorkKeepWhatTheNewBackupLacks_data()
    {
        QTest::addColumn<QStringList>("days");
        QTest::addColumn<QStringList>("expected");
        const QString dayTwo = QStringLiteral(
            "L 25 20261202 1/1; R 3 1/1; L 5 20261202 2/1; R 4 2/1; L 2 20261202 2/1; R 5 2/1; "
            "Z 3 100.00; Z 4 50.00; Z 5 20.00");
        QTest::newRow("ordinary use: services deleted, billing, cancelling, undoing, taking "
                      "back, deleting a case")
            << QStringList{"",
                           "L 12 20261202 1/1; weg 4; th-; tpw-; R 3 1/1; storno 1; Z 3 120.50; "
                           "fall+ 1/2; fall+ 2/2",
                           "undo 3; Z- 2; Zr 1; L 3 20261203 1/1; weg 20; fall- 1/2; fall- 2/2"}
            << QStringList{"1", "2", "3"};
        QTest::newRow("a mistaken service deleted in the service window")
            << QStringList{"L 3 20261202 1/1", "fenster- 1/1", "fenster- 1/1"}
            << QStringList{"1", "2", "3"};
        QTest::newRow("a service's quantity corrected in the service window")
            << QStringList{"L 3 20261202 1/1", "fenster* 2 1/1", ""}
            << QStringList{"1", "2", "3"};
        QTest::newRow("a service deleted and entered again, then lost to a copy back")
            << QStringList{"L 1 20261202 1/1; weg 1; sichern a", "L 1 20261202 1/1", "zurück a"}
            << QStringList{"1", "2", "2 3|2:enthält 1 Leistung, die im neuen Backup fehlen"};
        // Billing and undoing move services and record nothing: a move recorded would excuse the
        // loss of the same service entered twice.
        QTest::newRow("one of two equal services lost to a copy back, the other billed and undone")
            << QStringList{"sichern a", "L 1 20261202 2/1; L 1 20261202 2/1",
                           "zurück a; L 1 20261202 2/1; R 3 2/1; undo 3"}
            << QStringList{"1", "2", "2 3|2:enthält 1 Leistung, die im neuen Backup fehlen"};
        QTest::newRow("more lost than the reversal booked since takes back")
            << QStringList{"", "sichern a; Z 2 450.00", "zurück a; Zr 2"}
            << QStringList{"1", "2", "2 3|2:enthält 1 Zahlung, die im neuen Backup fehlen"};
        QTest::newRow("one service lost to a copy back, then entered again")
            << QStringList{"sichern a", "L 1 20261202 1/1", "zurück a; L 3 20261203 2/1",
                           "L 1 20261202 1/1"}
            << QStringList{"1", "2", "2 3|2:enthält 1 Leistung, die im neuen Backup fehlen", "4"};
        QTest::newRow("one payment lost to a copy back, then booked again")
            << QStringList{"", "sichern a; Z 2 450.00", "zurück a; L 3 20261203 1/1", "Z 2 450.00"}
            << QStringList{"1", "2", "2 3|2:enthält 1 Zahlung, die im neuen Backup fehlen", "4"};
        QTest::newRow("a case deleted, opened again and lost to a copy back")
            << QStringList{"fall+ 1/2", "fall- 1/2; sichern a; fall+ 1/2",
                           "zurück a; L 1 20261203 2/1"}
            << QStringList{"1", "2",
                           "2 3|2:enthält Patienten oder Fälle, die im neuen Backup fehlen "
                           "(Patienten-Nr./Fall-Nr.: 1/2)"};
        QTest::newRow("a case deleted through the program and a service lost")
            << QStringList{"", "fall+ 1/2; sichern a; L 1 20261202 1/1", "zurück a; fall- 1/2"}
            << QStringList{"1", "2", "2 3|2:enthält 1 Leistung, die im neuen Backup fehlen"};
        QTest::newRow("services deleted with plain SQL (the console), then entered again")
            << QStringList{"", "L 30 20261202 1/1", "weg 21", "L 30 20261202 1/1"}
            << QStringList{"1", "2", "3", "4"};
        QTest::newRow("copied back from the day before, more entered since, entered again")
            << QStringList{"sichern gestern", dayTwo,
                           "alteliste; zurück gestern; L 40 20261203 1/1", "L 2 20261204 1/1",
                           dayTwo}
            << QStringList{"1", "2",
                           "2 3|2:32 Leistungen, 3 Rechnungen (Nr. 3, 4, 5) und 3 Zahlungen, die "
                           "im neuen Backup fehlen",
                           "2 4|2:32 Leistungen, 3 Rechnungen (Nr. 3, 4, 5) und 3 Zahlungen",
                           "5"};
        QTest::newRow("two copied back: two kept, each until its work is back")
            << QStringList{"",
                           "sichern a; L 25 20261202 1/1; R 3 1/1",
                           "zurück a; L 2 20261203 1/1",
                           "sichern b; L 30 20261204 2/1; R 4 2/1; Z 4 10.00",
                           "zurück b; L 1 20261205 1/1",
                           "L 25 20261202 1/1; R 3 1/1"}
            << QStringList{"1", "2", "2 3|2:25 Leistungen und 1 Rechnung (Nr. 3), die",
                           "2 4|2:25 Leistungen und 1 Rechnung (Nr. 3), die",
                           "2 4 5|2:25 Leistungen und 1 Rechnung (Nr. 3), die"
                           "|4:30 Leistungen, 1 Rechnung (Nr. 4) und 1 Zahlung, die",
                           "4 6|4:30 Leistungen, 1 Rechnung (Nr. 4) und 1 Zahlung, die"};
        QTest::newRow("the same lost work in two backups: the newer one stays")
            << QStringList{"sichern basis; L 25 20261202 1/1", "ohne; L 5 20261203 1/1",
                           "zurück basis; L 1 20261204 1/1"}
            << QStringList{"1", "1 2", "2 3|2:30 Leistungen, die im neuen Backup fehlen"};
        QTest::newRow("a folder replaced by a link: kept until it is a folder again")
            << QStringList{"ordner briefe", "link briefe", "L 1 20261203 1/1", "unlink briefe"}
            << QStringList{
                   "1", "1 2|1:es enthält die Dateien unter briefe, das jetzt eine Verknüpfung ist",
                   "1 3|1:die Dateien unter briefe", "4"};
        QTest::newRow("a link from the first night on: every night rotates")
            << QStringList{"ordner briefe; link briefe", "L 1 20261202 1/1", ""}
            << QStringList{"1", "2", "3"};
    }
    void nightsOfWorkKeepWhatTheNewBackupLacks()
    {
        QFETCH(QStringList, days);
        QFETCH(QStringList, expected);
        TestSupport::TempProgramFolder pf;
        const QString source = pf.path().chopped(1);
        const QString database = pf.file(QStringLiteral("praxis.db"));
        QVERIFY(createPracticeDatabase(database));
        QVERIFY(writeFile(pf.file(QStringLiteral("vesk.ini")), "[Backup]\n"));
        QTemporaryDir targets;
        QTemporaryDir copies;
        QTemporaryDir aside;
        Container::DatabaseSnapshot::setSnapshotFolder(copies.filePath(QStringLiteral("kopien")));
        const QString list = pf.file(QStringLiteral(".vesk-backups"));
        setOwnBackupsList(list);
        auto forget = qScopeGuard([] {
            setOwnBackupsList(QString());
            Container::DatabaseSnapshot::setSnapshotFolder(QString());
        });
        // Another PC's backup in the same folder: never rotated, named every night.
        const QString foreign = targets.filePath(QStringLiteral("backup_vesk0000_20261101_220000"));
        QVERIFY(writeFile(foreign, "von einem anderen Computer"));

        // Statements with their values, run in one transaction.
        using Statements = QList<QPair<QString, QVariantList>>;
        auto run = [&](const Statements &statements) {
            PSQLiteDatabase db(database);
            if (!db.open())
                return false;
            db.exec(QStringLiteral("BEGIN;"));
            for (const auto &s : statements) {
                db.exec(s.first, s.second);
                if (!db.lastError().isEmpty()) {
                    qWarning() << s.first << db.lastError();
                    db.exec(QStringLiteral("ROLLBACK;"));
                    return false;
                }
            }
            db.exec(QStringLiteral("COMMIT;"));
            return db.lastError().isEmpty();
        };
        auto sql = [&](const QString &statement, const QVariantList &values = {}) {
            return run({{statement, values}});
        };
        // One action of a day; false when it failed.
        auto act = [&](const QString &action) {
            const QStringList w = action.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QString op = w.value(0);
            const QString patient = w.value(w.size() - 1).section(QLatin1Char('/'), 0, 0);
            const QString fall = w.value(w.size() - 1).section(QLatin1Char('/'), 1, 1);
            if (op == QLatin1String("L"))
                return sql(QStringLiteral(
                               "WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k "
                               "WHERE n < ?), top(m) AS (SELECT max(coalesce((SELECT max(i) FROM "
                               "rechpos_1_vesk), 0), coalesce((SELECT max(i) FROM "
                               "r_rechpos_1_vesk), 0))) INSERT INTO rechpos_1_vesk (i, k_nr, "
                               "k_f_nr, datum, anzahl, pos_nr, total) SELECT m + n, ?, ?, ?, 1, "
                               "printf('00.%04d', n), '17.31' FROM k, top;"),
                           {w.value(1).toInt(), patient, fall, w.value(2)});
            if (op == QLatin1String("weg"))
                return sql(QStringLiteral("DELETE FROM rechpos_1_vesk WHERE rowid IN (SELECT "
                                          "rowid FROM rechpos_1_vesk ORDER BY rowid DESC LIMIT ?);"),
                           {w.value(1).toInt()});
            const int nr = w.value(1).toInt();
            if (op == QLatin1String("R"))
                return run({{QStringLiteral("INSERT INTO r_rechpos_1_vesk (i, k_nr, k_f_nr, r_nr, "
                                            "datum, anzahl, pos_nr, total) SELECT i, k_nr, "
                                            "k_f_nr, ?, datum, anzahl, pos_nr, total FROM "
                                            "rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ?;"),
                             {nr, patient, fall}},
                            {QStringLiteral("DELETE FROM rechpos_1_vesk WHERE k_nr = ? AND "
                                            "k_f_nr = ?;"),
                             {patient, fall}},
                            {QStringLiteral("INSERT INTO r_vesk (nr, pat_nr, pat_fallnr, "
                                            "gesamt_betrag) VALUES (?, ?, ?, '500.00');"),
                             {nr, patient, fall}}});
            if (op == QLatin1String("storno"))
                return sql(QStringLiteral("UPDATE r_vesk SET storno = '1' WHERE nr = ?;"), {nr});
            if (op == QLatin1String("undo")) {
                if (!run({{QStringLiteral("INSERT INTO rechpos_1_vesk (i, k_nr, k_f_nr, datum, "
                                          "anzahl, pos_nr, total) SELECT i, k_nr, k_f_nr, datum, "
                                          "anzahl, pos_nr, total FROM r_rechpos_1_vesk WHERE "
                                          "r_nr = ?;"),
                           {nr}},
                          {QStringLiteral("DELETE FROM r_rechpos_1_vesk WHERE r_nr = ?;"), {nr}},
                          {QStringLiteral("DELETE FROM r_vesk WHERE nr = ?;"), {nr}}}))
                    return false;
                // As the undo records it: the number is freed on purpose.
                PSQLiteDatabase db(database);
                return db.open()
                       && RecordDeletions::recordIn(db, QStringLiteral("r_patienten_1_vesk"),
                                                    {QString::number(nr)});
            }
            if (op == QLatin1String("Z"))
                return sql(QStringLiteral("UPDATE r_vesk SET bezahlt_betrag = ?, bezahlt_datum = "
                                          "'20261210' WHERE nr = ?;"),
                           {w.value(2), nr});
            if (op == QLatin1String("Z-"))
                // As the payments window saves it: the amount entered by hand, below zero.
                return run(
                    {{QStringLiteral("CREATE TABLE IF NOT EXISTS esr_vermerke_vesk (lfd INTEGER "
                                     "PRIMARY KEY, art CHAR(1), datei CHAR(64), format CHAR(4), "
                                     "teilnehmer CHAR(9), referenz CHAR(27), nr INT4, betrag "
                                     "CHAR(12), zart CHAR(1), datum CHAR(8), position CHAR(20), "
                                     "bankref CHAR(40), angaben CHAR(200), r_referenz CHAR(27), "
                                     "vorkommen INT4, banknr CHAR(40), neben INT4, gebucht "
                                     "CHAR(14));"),
                      {}},
                     {QStringLiteral("INSERT INTO esr_vermerke_vesk (art, nr, betrag, "
                                     "r_referenz, datum, gebucht) SELECT 'H', nr, '-' || "
                                     "bezahlt_betrag, esr, '20261211', '20261211120000' "
                                     "FROM r_vesk WHERE nr = ?;"),
                      {nr}},
                     {QStringLiteral("UPDATE r_vesk SET bezahlt_betrag = '', bezahlt_datum "
                                     "= '' WHERE nr = ?;"),
                      {nr}}});
            if (op == QLatin1String("Zr"))
                // A reversal booked from the bank's file: the whole amount taken back.
                return run({{QStringLiteral(
                                 "CREATE TABLE IF NOT EXISTS esr_zahlungen_vesk (datei CHAR(64), "
                                 "format CHAR(4), teilnehmer CHAR(9), referenz CHAR(27), nr INT4, "
                                 "betrag CHAR(12), art CHAR(1), datum CHAR(8), position CHAR(20), "
                                 "bankref CHAR(40), gebucht CHAR(14), angaben CHAR(200), "
                                 "r_referenz CHAR(27), vorkommen INT4, banknr CHAR(40), "
                                 "datum_vorher CHAR(8));"),
                             {}},
                            {QStringLiteral("INSERT INTO esr_zahlungen_vesk (datei, format, nr, "
                                            "betrag, art, datum, position, gebucht) SELECT 'ab12', "
                                            "'camt', nr, '-' || bezahlt_betrag, '5', '20261211', "
                                            "'1', '20261211120000' FROM r_vesk WHERE nr = ?;"),
                             {nr}},
                            {QStringLiteral("UPDATE r_vesk SET bezahlt_betrag = '', bezahlt_datum "
                                            "= '' WHERE nr = ?;"),
                             {nr}}});
            if (op == QLatin1String("fenster-") || op == QLatin1String("fenster*")) {
                // Through the store of the service window: the case's rows as it loads them, the
                // newest deleted or its quantity corrected.
                PSQLiteDatabase db(database);
                if (!db.open())
                    return false;
                QList<QStringList> rows;
                for (const ServicePosition &p : loadCasePositions(db, patient, fall,
                                                                  QStringLiteral("rechpos_1_vesk")))
                    rows << storedGridRow(p);
                db.close();
                if (rows.isEmpty())
                    return false;
                if (op == QLatin1String("fenster-"))
                    rows.removeLast();
                else
                    rows.last()[ServiceColumn::Quantity] = w.value(1);
                return saveCasePositions(database, patient, fall, rows, false).ok;
            }
            if (op == QLatin1String("fall+"))
                return sql(QStringLiteral("INSERT INTO patienten_1_vesk (nr, f_nr, name) VALUES "
                                          "(?, ?, 'Fall');"),
                           {patient, fall});
            if (op == QLatin1String("fall-")) {
                PSQLiteDatabase db(database);
                return db.open()
                       && PatientCases::deleteCase(&db, PatientCases::caseStamp(&db, patient, fall))
                              == PatientCases::DeleteCheck::Allowed;
            }
            if (op == QLatin1String("ordner"))
                return QDir().mkpath(pf.file(w.value(1)))
                       && writeFile(pf.file(w.value(1) + QStringLiteral("/brief.odt")), "Brief");
            if (op == QLatin1String("link"))
                return QDir().rename(pf.file(w.value(1)), aside.filePath(w.value(1)))
                       && QFile::link(aside.filePath(w.value(1)), pf.file(w.value(1)));
            if (op == QLatin1String("unlink"))
                return QFile::remove(pf.file(w.value(1)))
                       && QDir().rename(aside.filePath(w.value(1)), pf.file(w.value(1)));
            if (op == QLatin1String("th-"))
                return sql(QStringLiteral("DELETE FROM therapeuten_1_vesk WHERE nr = 2;"));
            if (op == QLatin1String("tpw-"))
                return sql(QStringLiteral("DELETE FROM tpw_kvg_vesk WHERE nr = 2;"));
            if (op == QLatin1String("sichern"))
                return QFile::copy(database, aside.filePath(w.value(1)));
            if (op == QStringLiteral("zurück"))
                return QFile::remove(database) && QFile::copy(aside.filePath(w.value(1)), database);
            if (op == QLatin1String("alteliste")) {
                QByteArray lines;
                for (const QByteArray &line : readFile(list).split('\n')) {
                    QByteArrayList fields = line.split('\t');
                    fields.erase(std::remove_if(fields.begin(), fields.end(),
                                                [](const QByteArray &f) {
                                                    return f.startsWith("W:");
                                                }),
                                 fields.end());
                    lines += fields.join('\t') + '\n';
                }
                return writeFile(list, lines.trimmed() + '\n');
            }
            return op == QLatin1String("ohne");
        };
        // The practice as it stands before the first night: 240 open services of one patient,
        // two paid invoices of another with 30 services each.
        QVERIFY(run({{QStringLiteral("INSERT INTO patienten_1_vesk (nr, f_nr, name) VALUES "
                                     "(1, 1, 'Muster'), (2, 1, 'Meier');"),
                      {}},
                     {QStringLiteral("INSERT INTO therapeuten_1_vesk (nr, name) VALUES "
                                     "(1, 'Roth'), (2, 'Frei');"),
                      {}},
                     {QStringLiteral("INSERT INTO tpw_kvg_vesk (wert, datum_von, datum_bis, nr) "
                                     "VALUES ('0.89', '20180101', '20191231', 1), "
                                     "('0.93', '20200101', '', 2);"),
                      {}}}));
        for (const char *a : {"L 240 20261101 1/1", "L 30 20261015 2/1", "R 1 2/1",
                              "L 30 20261016 2/1", "R 2 2/1", "Z 1 500.00", "Z 2 400.00"})
            QVERIFY2(act(QString::fromUtf8(a)), a);

        QStringList written;
        for (int night = 1; night <= days.size(); ++night) {
            bool rotate = true;
            for (const QString &action : days.at(night - 1).split(QLatin1Char(';'))) {
                if (action.trimmed() == QLatin1String("ohne"))
                    rotate = false;
                QVERIFY2(action.trimmed().isEmpty() || act(action.trimmed()),
                         qPrintable(action));
            }
            AES aes;
            const Result r = writeBackup(
                Container::Job{aes}, backupKey, Kind::Automatic, source, {}, targets.path(),
                QStringLiteral("_202612%1_220000").arg(night, 2, 10, QLatin1Char('0')), rotate,
                QString(), QStringLiteral("praxis.db"));
            QCOMPARE(r.error, QString());
            written << r.file;
            const QStringList parts = expected.at(night - 1).split(QLatin1Char('|'));
            QStringList there;
            for (const QString &n : parts.first().split(QLatin1Char(' ')))
                there << written.at(n.toInt() - 1);
            QStringList files;
            for (const QString &name : QDir(targets.path()).entryList(QDir::Files))
                if (targets.filePath(name) != foreign)
                    files << targets.filePath(name);
            QStringList listed = ownBackups();
            std::sort(there.begin(), there.end());
            std::sort(listed.begin(), listed.end());
            QVERIFY2(files == there && listed == there,
                     qPrintable(QStringLiteral("night %1: %2\n%3")
                                    .arg(night)
                                    .arg(files.join(QLatin1Char(' ')), r.keptEarlier)));
            for (const QString &kept : parts.mid(1)) {
                const QString file = written.at(kept.section(QLatin1Char(':'), 0, 0).toInt() - 1);
                const QString why = kept.section(QLatin1Char(':'), 1);
                const int at = r.keptEarlier.indexOf(
                    QStringLiteral("Das ältere Backup\n\n%1\n\nwurde nicht gelöscht").arg(file));
                QVERIFY2(at >= 0 && r.keptEarlier.indexOf(why, at) > at,
                         qPrintable(QStringLiteral("night %1: %2").arg(night).arg(r.keptEarlier)));
            }
            if (rotate)
                QVERIFY2(r.keptEarlier.contains(QStringLiteral("löscht sie nie"))
                             && r.keptEarlier.contains(foreign),
                         qPrintable(r.keptEarlier));
        }
        QVERIFY(QFileInfo::exists(foreign));
    }

    // A list of own backups that is there and cannot be read is not written anew from what was
    // read (nothing): its entries would be gone, and their backups never rotated. The backup is
    // written and says that it was not listed; the list keeps every byte.
    void unreadableListIsNotWrittenAnew()
    {
        if (!TestSupport::AsNobody::available())
            QSKIP("needs root with a user nobody, or a user whose permissions count");
        QTemporaryDir base;
        const QString program = base.filePath(QStringLiteral("vesk0000"));
        const QString target = base.filePath(QStringLiteral("Sicherung"));
        QVERIFY(QDir().mkpath(program) && QDir().mkpath(target));
        QVERIFY(createPracticeDatabase(program + QStringLiteral("/praxis.db")));
        // Beside the folder backed up (in it the packing would refuse the unreadable file first).
        const QString list = base.filePath(QStringLiteral(".vesk-backups"));
        const QByteArray before = QFile::encodeName(target) + "/backup_vesk0000_20261201_220000\t2\trotierend\n";
        QVERIFY(writeFile(list, before));
        Container::DatabaseSnapshot::setSnapshotFolder(base.filePath(QStringLiteral("kopien")));
        setOwnBackupsList(list);
        auto forget = qScopeGuard([] {
            setOwnBackupsList(QString());
            Container::DatabaseSnapshot::setSnapshotFolder(QString());
        });
        QCOMPARE(QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("nobody"), base.path()}), 0);
        QVERIFY(QFile::setPermissions(list, QFileDevice::WriteOwner)); // not readable
        Result r;
        {
            TestSupport::AsNobody nobody;
            QVERIFY(nobody.isActive());
            AES aes;
            r = writeBackup(Container::Job{aes}, backupKey, Kind::Automatic, program, {}, target,
                            QStringLiteral("_20261202_220000"), false, QString(), QStringLiteral("praxis.db"));
        }
        QVERIFY(QFile::setPermissions(list, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QVERIFY2(r.keptEarlier.contains(QStringLiteral("nicht in die Liste"))
                     && r.keptEarlier.contains(QStringLiteral("kann nicht gelesen werden")),
                 qPrintable(r.keptEarlier));
        QFile f(list);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    // The first night, no backup listed yet: the target is the mount point of a stick not
    // plugged in, an empty folder on the disk the place of the media lies on. Refused by name,
    // nothing written. With the medium mounted there, the backup is written onto it, also into
    // an empty folder on it; a folder of this disk the user gave a file on purpose is written.
    void firstNightOnAnUnmountedMediumIsRefused()
    {
        QTemporaryDir place(QStringLiteral("/mnt/vesk-XXXXXX"));
        if (!place.isValid())
            QSKIP("no folder can be made below /mnt here");
        TestSupport::TempProgramFolder pf;
        const QString source = pf.path().chopped(1);
        QVERIFY(createPracticeDatabase(pf.file(QStringLiteral("praxis.db"))));
        QTemporaryDir copies;
        Container::DatabaseSnapshot::setSnapshotFolder(copies.filePath(QStringLiteral("kopien")));
        setOwnBackupsList(pf.file(QStringLiteral(".vesk-backups")));
        auto forget = qScopeGuard([] {
            setOwnBackupsList(QString());
            Container::DatabaseSnapshot::setSnapshotFolder(QString());
        });
        int day = 0;
        auto night = [&](const QString &target) {
            AES aes;
            ++day;
            return writeBackup(Container::Job{aes}, backupKey, Kind::Automatic, source, {}, target,
                               QStringLiteral("_202612%1_220000").arg(day, 2, 10, QLatin1Char('0')),
                               true, QString(), QStringLiteral("praxis.db"));
        };
        auto content = [](const QString &folder) {
            return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        };
        const QString stick = place.filePath(QStringLiteral("stick"));
        QVERIFY(QDir().mkpath(stick));

        const Result absent = night(stick);
        QVERIFY2(absent.error.contains(stick) && absent.error.contains(QStringLiteral("nicht eingesteckt"))
                     && absent.error.contains(QStringLiteral("beliebige Datei")),
                 qPrintable(absent.error));
        QVERIFY(absent.file.isEmpty());
        QCOMPARE(content(stick), QStringList());
        QCOMPARE(ownBackups().size(), 0);

        if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                        QStringLiteral("-o"), QStringLiteral("size=16m"),
                                                        QStringLiteral("tmpfs"), stick})
            != 0)
            QSKIP("no file system can be mounted here");
        auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {stick}); });
        const Result mounted = night(stick);
        QVERIFY2(mounted.error.isEmpty(), qPrintable(mounted.error));
        QCOMPARE(content(stick), QStringList{QFileInfo(mounted.file).fileName()});
        const QString onMedium = stick + QStringLiteral("/vesk");
        QVERIFY(QDir().mkpath(onMedium));
        const Result intoEmpty = night(onMedium);
        QVERIFY2(intoEmpty.error.isEmpty(), qPrintable(intoEmpty.error));
        QCOMPARE(content(onMedium), QStringList{QFileInfo(intoEmpty.file).fileName()});
        unmount.dismiss();
        QCOMPARE(QProcess::execute(QStringLiteral("umount"), {stick}), 0);
        QCOMPARE(content(stick), QStringList());

        const QString chosen = place.filePath(QStringLiteral("hier"));
        QVERIFY(QDir().mkpath(chosen));
        QVERIFY(writeFile(chosen + QStringLiteral("/mit Absicht"), QByteArray("ja")));
        const Result onPurpose = night(chosen);
        QVERIFY2(onPurpose.error.isEmpty(), qPrintable(onPurpose.error));
        QVERIFY(content(chosen).contains(QFileInfo(onPurpose.file).fileName()));
    }


    // Two backup media taken in turn at one mount point (two sticks of one label), and a night
    // without either: the mount point is a folder here, a medium "plugged in" is its content moved
    // there. Each medium's backups are rotated when it is back (the list keeps what lies on the
    // other one); a night without a medium, the folder empty, is refused by name and writes
    // nothing onto the disk beneath; an own folder that is an empty mount point is refused too.
    void mediaTakenInTurnAreEachRotatedAndAMissingOneIsRefused()
    {
        TestSupport::TempProgramFolder pf;
        const QString source = pf.path().chopped(1);
        QVERIFY(createPracticeDatabase(pf.file(QStringLiteral("praxis.db"))));
        {
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(pf.file(QStringLiteral("praxis.db"))).constData(), &db);
            QVERIFY(execSql(db, "INSERT INTO patienten_1_vesk (nr, f_nr) VALUES (1, 1), (2, 1);"));
            sqlite3_close(db);
        }
        QTemporaryDir place;
        QTemporaryDir copies;
        Container::DatabaseSnapshot::setSnapshotFolder(copies.filePath(QStringLiteral("kopien")));
        setOwnBackupsList(pf.file(QStringLiteral(".vesk-backups")));
        auto forget = qScopeGuard([] {
            setOwnBackupsList(QString());
            Container::DatabaseSnapshot::setSnapshotFolder(QString());
        });
        const QString mount = place.filePath(QStringLiteral("Sicherung"));
        QVERIFY(QDir().mkpath(mount));
        // Each medium carries a file of its own (a freshly formatted one its label or
        // lost+found), so the empty folder is the mount point alone.
        QMap<QString, QString> media;
        for (const QString &name : {QStringLiteral("A"), QStringLiteral("B")}) {
            media[name] = place.filePath(QStringLiteral("stick") + name);
            QVERIFY(QDir().mkpath(media[name]));
            QVERIFY(writeFile(media[name] + QStringLiteral("/.label"), name.toUtf8()));
        }
        auto move = [](const QString &from, const QString &to) {
            for (const QString &name : QDir(from).entryList(QDir::AllEntries | QDir::Hidden
                                                             | QDir::NoDotAndDotDot))
                if (!QFile::rename(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name))
                    return false;
            return true;
        };
        int day = 0;
        auto night = [&]() {
            AES aes;
            ++day;
            return writeBackup(Container::Job{aes}, backupKey, Kind::Automatic, source, {}, mount,
                               QStringLiteral("_202612%1_220000").arg(day, 2, 10, QLatin1Char('0')),
                               true, QString(), QStringLiteral("praxis.db"));
        };
        auto backupsOn = [](const QString &folder) {
            return QDir(folder).entryList({QStringLiteral("backup_*")}, QDir::Files);
        };
        for (const char *name : {"A", "A", "B", "B", "A", "A", "B", "B", "A"}) {
            const QString stick = QString::fromLatin1(name);
            QVERIFY(move(media[stick], mount));
            const Result r = night();
            QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
            QVERIFY(move(mount, media[stick]));
            // From its second night on, each medium holds its newest backup only.
            if (day >= 2)
                QVERIFY2(backupsOn(media[stick]).size() == 1,
                         qPrintable(stick + backupsOn(media[stick]).join(QLatin1Char(' '))));
        }
        QCOMPARE(backupsOn(media[QStringLiteral("A")]),
                 QStringList{QStringLiteral("backup_vesk0000_20261209_220000")});
        QCOMPARE(backupsOn(media[QStringLiteral("B")]),
                 QStringList{QStringLiteral("backup_vesk0000_20261208_220000")});
        // Both media's backups stay listed while the other one is in.
        QCOMPARE(ownBackups().size(), 2);

        // No medium: refused by name, nothing written beneath the mount point.
        const Result absent = night();
        QVERIFY2(absent.error.contains(mount) && absent.error.contains(QStringLiteral(
                     "nicht eingesteckt oder nicht verbunden")),
                 qPrintable(absent.error));
        QVERIFY(absent.file.isEmpty());
        QCOMPARE(QDir(mount).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        QCOMPARE(ownBackups().size(), 2);
        // The medium back: written, the older one on it rotated.
        QVERIFY(move(media[QStringLiteral("A")], mount));
        const Result back = night();
        QVERIFY2(back.error.isEmpty(), qPrintable(back.error));
        QCOMPARE(backupsOn(mount), QStringList{QFileInfo(back.file).fileName()});

        // A run killed on medium A (its empty claimed name and its temporary left there), a night
        // on B, then a night on A: what the killed run left on A is removed then.
        const QString claimed = mount + QStringLiteral("/backup_vesk0000_20261231_220000");
        QVERIFY(writeFile(claimed, QByteArray()));
        QVERIFY(writeFile(claimed + QStringLiteral(".k1ll3d"), QByteArray(5000, 'x')));
        {
            QFile list(pf.file(QStringLiteral(".vesk-backups")));
            QVERIFY(list.open(QIODevice::Append));
            list.write(QFile::encodeName(claimed) + "\tlaufend:"
                       + QSysInfo::machineHostName().toUtf8() + ":999999999\n");
        }
        QVERIFY(move(mount, media[QStringLiteral("A")]));
        QVERIFY(move(media[QStringLiteral("B")], mount));
        const Result onB = night();
        QVERIFY2(onB.error.isEmpty() && onB.removedDebris.isEmpty(), qPrintable(onB.error));
        QVERIFY(move(mount, media[QStringLiteral("B")]));
        QVERIFY(move(media[QStringLiteral("A")], mount));
        const Result onA = night();
        QVERIFY2(onA.error.isEmpty(), qPrintable(onA.error));
        QCOMPARE(onA.removedDebris.size(), 2);
        QCOMPARE(backupsOn(mount), QStringList{QFileInfo(onA.file).fileName()});
        QVERIFY(!readFile(pf.file(QStringLiteral(".vesk-backups"))).contains("laufend"));
        const QString lastOnA = onA.file;

        // An own folder (a share's mount point) not connected: nothing to back up, refused.
        const QString share = place.filePath(QStringLiteral("Netzlaufwerk"));
        QVERIFY(QDir().mkpath(share));
        AES aes;
        const Result own = writeBackup(Container::Job{aes}, backupKey, Kind::Full, share, {}, mount,
                                       QStringLiteral("_20261230_120000"), true);
        QVERIFY2(own.error.contains(share) && own.error.contains(QStringLiteral("ist leer")),
                 qPrintable(own.error));
        QCOMPARE(backupsOn(mount), QStringList{QFileInfo(lastOnA).fileName()});
    }

    // A folder on a medium that is there, emptied by hand to make room: the next backup is
    // written, and the note names the backups that are gone. (The medium here is a file system
    // of its own, /dev/shm; the empty mount point beneath an absent medium is refused above.)
    void backupsDeletedByHandOnAMediumThatIsThere()
    {
        struct stat system {}, shm {};
        if (::stat("/", &system) != 0 || ::stat("/dev/shm", &shm) != 0
            || system.st_dev == shm.st_dev)
            QSKIP("no file system of its own at /dev/shm");
        TestSupport::TempProgramFolder pf;
        QVERIFY(createPracticeDatabase(pf.file(QStringLiteral("praxis.db"))));
        QTemporaryDir stick(QStringLiteral("/dev/shm/vesk-stick-XXXXXX"));
        QVERIFY(stick.isValid());
        const QString folder = stick.filePath(QStringLiteral("vesk-backups"));
        QVERIFY(QDir().mkpath(folder));
        setOwnBackupsList(pf.file(QStringLiteral(".vesk-backups")));
        auto forget = qScopeGuard([] { setOwnBackupsList(QString()); });
        auto night = [&](int day) {
            AES aes;
            return writeBackup(Container::Job{aes}, backupKey, Kind::Automatic, pf.path().chopped(1),
                               {}, folder, QStringLiteral("_202701%1_220000").arg(day, 2, 10, QLatin1Char('0')),
                               true, QString(), QStringLiteral("praxis.db"));
        };
        for (int day = 1; day <= 2; ++day) {
            const Result r = night(day);
            QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        }
        for (const QString &f : QDir(folder).entryList(QDir::Files))
            QVERIFY(QFile::remove(QDir(folder).filePath(f)));
        const Result r = night(3);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QVERIFY(QFileInfo(r.file).size() > 0);
        QVERIFY2(r.keptEarlier.contains(QStringLiteral("ist keines der Backups mehr"))
                     && r.keptEarlier.contains(QStringLiteral("_20270102_220000")),
                 qPrintable(r.keptEarlier));
    }

    // Two workstations working in one program folder back up into the same target folder each
    // night, at the same time: each rotation deletes only earlier backups, the list is changed
    // under a lock both programs take, and so every night ends with the newest backup there and
    // every backup in the folder listed. The workstations are two processes of this test.
    void twoWorkstationsOfOneProgramFolderKeepEachOthersBackups()
    {
        TestSupport::TempProgramFolder pf;
        QVERIFY(createPracticeDatabase(pf.file(QStringLiteral("praxis.db"))));
        {
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(pf.file(QStringLiteral("praxis.db"))).constData(), &db);
            QVERIFY(execSql(db, "INSERT INTO patienten_1_vesk (nr, f_nr) VALUES (1, 1), (2, 1);"));
            sqlite3_close(db);
        }
        QTemporaryDir targets;
        const int nights = 30;
        QList<QProcess *> workstations;
        for (const char *second : {"00", "30"}) {
            auto *p = new QProcess(this);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("VESK_WORKSTATION_FOLDER"), pf.path());
            env.insert(QStringLiteral("VESK_WORKSTATION_TARGET"), targets.path());
            env.insert(QStringLiteral("VESK_WORKSTATION_SECOND"), QString::fromLatin1(second));
            env.insert(QStringLiteral("VESK_WORKSTATION_NIGHTS"), QString::number(nights));
            p->setProcessEnvironment(env);
            p->setProcessChannelMode(QProcess::MergedChannels);
            workstations << p;
        }
        for (QProcess *p : workstations)
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("-only"), QStringLiteral("TestBackupRules"),
                      QStringLiteral("nightsOfOneWorkstation")});
        for (QProcess *p : workstations) {
            QVERIFY(p->waitForFinished(300000));
            const QByteArray out = p->readAll();
            QVERIFY2(p->exitCode() == 0 && out.contains("PASS   : TestBackupRules::nightsOfOneWorkstation"),
                     out.constData());
        }
        setOwnBackupsList(pf.file(QStringLiteral(".vesk-backups")));
        auto forget = qScopeGuard([] { setOwnBackupsList(QString()); });
        QStringList files;
        for (const QString &name : QDir(targets.path()).entryList(QDir::Files))
            files << QDir(targets.path()).filePath(name);
        QStringList listed = ownBackups();
        std::sort(listed.begin(), listed.end());
        QCOMPARE(listed, files);
        const QString newest = QStringLiteral("%1/backup_vesk0000_202611%2_220030")
                                   .arg(targets.path())
                                   .arg(nights, 2, 10, QLatin1Char('0'));
        QVERIFY2(files.contains(newest), qPrintable(files.join(QLatin1Char(' '))));
        QVERIFY2(files.size() <= 2, qPrintable(files.join(QLatin1Char(' '))));
    }

    // One workstation of the test above (runs only when started by it): its nights of automatic
    // backups with rotation. After each, its backup or a later one is there.
    void nightsOfOneWorkstation()
    {
        const QString folder = qEnvironmentVariable("VESK_WORKSTATION_FOLDER");
        if (folder.isEmpty())
            QSKIP("started by twoWorkstationsOfOneProgramFolderKeepEachOthersBackups");
        const QString target = qEnvironmentVariable("VESK_WORKSTATION_TARGET");
        const QString second = qEnvironmentVariable("VESK_WORKSTATION_SECOND");
        const int nights = qEnvironmentVariableIntValue("VESK_WORKSTATION_NIGHTS");
        setOwnBackupsList(folder + QStringLiteral(".vesk-backups"));
        QTemporaryDir copies;
        Container::DatabaseSnapshot::setSnapshotFolder(copies.filePath(QStringLiteral("kopien")));
        for (int n = 1; n <= nights; ++n) {
            const QString stamp
                = QStringLiteral("_202611%1_2200%2").arg(n, 2, 10, QLatin1Char('0')).arg(second);
            AES aes;
            const Result r = writeBackup(Container::Job{aes}, backupKey, Kind::Full,
                                         folder.chopped(1), {}, target, stamp, true, QString(),
                                         QStringLiteral("praxis.db"));
            QCOMPARE(r.error, QString());
            bool there = false;
            for (const QString &path : ownBackups())
                there = there
                        || (QFileInfo::exists(path)
                            && stampOfName(path) >= stamp.mid(1).remove(QLatin1Char('_')));
            QVERIFY2(there, qPrintable(stamp));
        }
    }

    // A backup killed half-way (a power cut, the program ended by force) leaves its claimed name,
    // still empty, and a large temporary file in the target folder. The next backup of the
    // program folder removes both and names them in backup.log and in its note; a backup being
    // written by a program still running (this one) is left alone. The killed run is a process
    // of this test, stopped for good while it packs.
    void backupKilledHalfWayLeavesNothingForGood()
    {
        TestSupport::TempProgramFolder pf;
        QVERIFY(createPracticeDatabase(pf.file(QStringLiteral("praxis.db"))));
        {
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(pf.file(QStringLiteral("praxis.db"))).constData(), &db);
            QVERIFY(execSql(db, "INSERT INTO patienten_1_vesk (nr, f_nr) VALUES (1, 1);"));
            sqlite3_close(db);
        }
        QVERIFY(writeFile(pf.file(QStringLiteral("grosse Datei.bin")), QByteArray(8 << 20, 'g')));
        QTemporaryDir targets;
        const QString marker = targets.path() + QStringLiteral("/../")
                               + QFileInfo(targets.path()).fileName() + QStringLiteral(".halt");
        auto clean = qScopeGuard([&] { QFile::remove(marker); });
        QProcess killed;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VESK_KILLED_FOLDER"), pf.path());
        env.insert(QStringLiteral("VESK_KILLED_TARGET"), targets.path());
        env.insert(QStringLiteral("VESK_KILLED_MARKER"), marker);
        QTemporaryDir copies; // the killed run's copy of the database stays here
        env.insert(QStringLiteral("VESK_KILLED_COPIES"), copies.filePath(QStringLiteral("kopien")));
        killed.setProcessEnvironment(env);
        killed.setProcessChannelMode(QProcess::MergedChannels);
        killed.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("-only"), QStringLiteral("TestBackupRules"),
                      QStringLiteral("backupToBeKilled")});
        QVERIFY(killed.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker) || killed.state() == QProcess::NotRunning,
                                 300000);
        QVERIFY2(QFileInfo::exists(marker), killed.readAll().constData());
        killed.kill();
        QVERIFY(killed.waitForFinished(60000));
        const QStringList left = QDir(targets.path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left.size(), 2);
        const QString claimed = targets.path() + QStringLiteral("/backup_vesk0000_20261201_220000");
        QCOMPARE(QFileInfo(claimed).size(), qint64(0));

        setOwnBackupsList(pf.file(QStringLiteral(".vesk-backups")));
        auto forget = qScopeGuard([] { setOwnBackupsList(QString()); });
        AES aes;
        const Result next = writeBackup(Container::Job{aes}, backupKey, Kind::Automatic,
                                        pf.path().chopped(1), {}, targets.path(),
                                        QStringLiteral("_20261202_220000"), true, QString(),
                                        QStringLiteral("praxis.db"));
        QCOMPARE(next.error, QString());
        QStringList expected;
        for (const QString &name : left)
            expected << targets.path() + QLatin1Char('/') + name;
        QStringList removed = next.removedDebris;
        std::sort(removed.begin(), removed.end());
        QCOMPARE(removed, expected);
        QCOMPARE(QDir(targets.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(next.file).fileName()});
        const QString log = logText(readFile(pf.file(QStringLiteral("backup.log"))));
        for (const QString &path : expected) {
            QVERIFY2(log.contains(QStringLiteral("abgebrochenen Backups entfernt: ") + path),
                     qPrintable(log));
            QVERIFY2(next.keptEarlier.contains(path), qPrintable(next.keptEarlier));
        }
        QVERIFY(!readFile(pf.file(QStringLiteral(".vesk-backups"))).contains("laufend"));
        QCOMPARE(ownBackups(), QStringList{next.file});

        // A backup another run of this very program is writing is no debris.
        const QString busy = targets.path() + QStringLiteral("/backup_vesk0000_20261203_220000");
        QVERIFY(writeFile(busy, QByteArray()));
        QVERIFY(writeFile(busy + QStringLiteral(".x1y2"), "halb"));
        QVERIFY(writeFile(pf.file(QStringLiteral(".vesk-backups")),
                          readFile(pf.file(QStringLiteral(".vesk-backups"))) + QFile::encodeName(busy)
                              + "\tlaufend:" + QSysInfo::machineHostName().toUtf8() + ':'
                              + QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
        AES again;
        const Result later = writeBackup(Container::Job{again}, backupKey, Kind::Automatic,
                                         pf.path().chopped(1), {}, targets.path(),
                                         QStringLiteral("_20261204_220000"), true, QString(),
                                         QStringLiteral("praxis.db"));
        QCOMPARE(later.error, QString());
        QCOMPARE(later.removedDebris, QStringList());
        QVERIFY(QFileInfo::exists(busy) && QFileInfo::exists(busy + QStringLiteral(".x1y2")));
    }

    // The run killed by the test above (only when started by it): a backup that stops for good
    // while it packs the large file, after it told the test so.
    void backupToBeKilled()
    {
        const QString folder = qEnvironmentVariable("VESK_KILLED_FOLDER");
        if (folder.isEmpty())
            QSKIP("started by backupKilledHalfWayLeavesNothingForGood");
        setOwnBackupsList(folder + QStringLiteral(".vesk-backups"));
        Container::DatabaseSnapshot::setSnapshotFolder(qEnvironmentVariable("VESK_KILLED_COPIES"));
        WhilePacking during(QStringLiteral("grosse Datei.bin"), [] {
            writeFile(qEnvironmentVariable("VESK_KILLED_MARKER"), "angehalten");
            for (;;)
                QThread::sleep(1);
        });
        AES aes;
        writeBackup(Container::Job{aes, &during}, backupKey, Kind::Automatic, folder.chopped(1), {},
                    qEnvironmentVariable("VESK_KILLED_TARGET"),
                    QStringLiteral("_20261201_220000"), true, QString(),
                    QStringLiteral("praxis.db"));
        QFAIL("the backup was not stopped while packing");
    }

    // Two PCs backing up into one folder in the same second: the second one finds the name
    // taken while the first is still writing, and takes the next second; both backups are there
    // and each restores.
    void backupsStartedInTheSameSecondGetTheirOwnNames()
    {
        TestSupport::TempProgramFolder pf;
        fillProgramFolder(pf.path());
        TestSupport::TempProgramFolder otherPf;
        QVERIFY(writeFile(otherPf.file(QStringLiteral("vom-anderen-pc.txt")), "zweiter PC"));
        QTemporaryDir targets;
        const QString stamp = QStringLiteral("_20261212_160000");
        Result second;
        WhilePacking during(QStringLiteral("praxis.db"), [&] {
            AES other;
            second = writeBackup(Container::Job{other}, backupKey, Kind::Full, otherPf.path(), {},
                                 targets.path(), stamp, false);
        });
        AES aes;
        const Result first = writeBackup(Container::Job{aes, &during}, backupKey, Kind::Full,
                                         pf.path(), {}, targets.path(), stamp, false);
        QVERIFY(during.acted());
        QCOMPARE(first.error, QString());
        QCOMPARE(second.error, QString());
        QCOMPARE(first.file, targets.path() + QStringLiteral("/backup_vesk0000_20261212_160000"));
        QCOMPARE(second.file, targets.path() + QStringLiteral("/backup_vesk0000_20261212_160001"));
        QCOMPARE(Container::readTrailer(second.file),
                 QByteArray("_VESK_BACKUP_ENCRYPTED_COMPRESSED_V001_20261212_160001"));
        const QList<QPair<QString, QString>> backups{{first.file, pf.path()},
                                                     {second.file, otherPf.path()}};
        for (const auto &b : backups) {
            AES back;
            const QString into = b.first + QStringLiteral(".zurueck");
            QCOMPARE(restoreBackup(Container::Job{back}, backupKey, b.first, planRestore(b.first),
                                   into),
                     QString());
            QCOMPARE(BackupTestFiles::tree(into), BackupTestFiles::tree(b.second));
        }
    }

    // The databases of a program folder in use: a writer commits transactions all through the
    // backup, and what comes back is one committed state of it, whole, without the journal or
    // write-ahead log that belonged to the live file.
    void databasesInUseAreBackedUpConsistently_data()
    {
        QTest::addColumn<QByteArray>("journalMode");
        QTest::addColumn<int>("kindValue");
        QTest::newRow("rollback journal, full backup") << QByteArray("delete") << int(Kind::Full);
        QTest::newRow("write-ahead log, automatic backup")
            << QByteArray("wal") << int(Kind::Automatic);
        QTest::newRow("rollback journal, minimal backup")
            << QByteArray("delete") << int(Kind::Minimal);
    }

    void databasesInUseAreBackedUpConsistently()
    {
        QFETCH(QByteArray, journalMode);
        QFETCH(int, kindValue);
        const Kind kind = Kind(kindValue);
        TestSupport::TempProgramFolder pf;
        fillProgramFolder(pf.path());
        const QString root = pf.path().chopped(1);
        const QString db = pf.file(QStringLiteral("praxis.db"));
        QVERIFY(QFile::remove(db));
        QVERIFY(createPracticeDatabase(db, journalMode));
        // Bytes that only look like a database, a database file without its header and an
        // emptied one are damaged databases: beside the practice database the backup leaves
        // them out and names them (packed as plain bytes they would take a good backup's place,
        // and the restore would refuse the whole backup). A journal without its database is
        // packed as it is.
        const QByteArray fake = QByteArray("SQLite format 3\0", 16) + QByteArray(5000, 'x');
        QVERIFY(writeFile(pf.file(QStringLiteral("medidata/medidata.db-journal")), "kein Journal"));
        for (const QByteArray &bytes : {fake, QByteArray(5000, 'x'), QByteArray()}) {
            QVERIFY(writeFile(pf.file(QStringLiteral("medidata/medidata.db")), bytes));
            QTemporaryDir refusedTargets;
            AES refusing;
            const QStringList withFake
                = kind == Kind::Minimal
                      ? minimalBackupFiles(pf.path(), QStringLiteral("praxis.db"),
                                           {QStringLiteral("medidata/medidata.db")})
                      : QStringList();
            const Result leftOut
                = writeBackup(Container::Job{refusing}, backupKey, kind, root, withFake,
                              refusedTargets.path(), QStringLiteral("_20261212_142000"), false,
                              QString(), QStringLiteral("praxis.db"));
            QCOMPARE(leftOut.error, QString());
            QCOMPARE(leftOut.leftOutDatabases.size(), 1);
            QVERIFY2(leftOut.leftOutDatabases.first().contains(QStringLiteral("medidata.db")),
                     qPrintable(leftOut.leftOutDatabases.first()));
            QCOMPARE(QDir(refusedTargets.path()).entryList(QDir::Files),
                     QStringList{QFileInfo(leftOut.file).fileName()});
        }
        QVERIFY(QFile::remove(pf.file(QStringLiteral("medidata/medidata.db"))));
        const QStringList files = kind == Kind::Minimal
                                      ? minimalBackupFiles(pf.path(), QStringLiteral("praxis.db"),
                                                           {QStringLiteral("medidata/medidata.db")})
                                      : QStringList();

        RowWriter writer(db);
        QVERIFY(writer.waitForCommits(2));
        bool wroteMeanwhile = false;
        WhilePacking during(QStringLiteral("praxis.db"), writer.waiter(3, &wroteMeanwhile));
        QTemporaryDir targets;
        AES aes;
        const Result r = writeBackup(Container::Job{aes, &during}, backupKey, kind, root, files,
                                     targets.path(), QStringLiteral("_20261212_143000"), false);
        writer.stop();
        QCOMPARE(r.error, QString());
        QVERIFY(during.acted() && wroteMeanwhile);
        // The writer was never turned away by the backup.
        QCOMPARE(writer.failures(), 0);
        // Nothing but the backup is left in the target: the copy of the database is gone.
        QCOMPARE(
            QDir(targets.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{QFileInfo(r.file).fileName()});

        const QString target = targets.path() + QStringLiteral("/restored");
        AES back;
        QCOMPARE(
            restoreBackup(Container::Job{back}, backupKey, r.file, planRestore(r.file), target),
            QString());
        QVERIFY(!QFileInfo::exists(target + QStringLiteral("/medidata/medidata.db")));
        if (kind != Kind::Minimal) {
            QCOMPARE(readFile(target + QStringLiteral("/medidata/medidata.db-journal")),
                     QByteArray("kein Journal"));
            QCOMPARE(readFile(target + QStringLiteral("/tariffs/tariffs.dat")),
                     QByteArray(100000, 't'));
        }

        QStringList companions;
        for (const QString &companion :
             {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
            if (QFileInfo::exists(target + QStringLiteral("/praxis.db") + companion))
                companions << companion;
        sqlite3 *copy = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(target + QStringLiteral("/praxis.db")).constData(),
                              &copy),
                 SQLITE_OK);
        const QByteArray integrity = queryText(copy, "PRAGMA integrity_check");
        const qint64 counted = queryNumber(copy, "SELECT n FROM meta");
        const qint64 rows = queryNumber(copy, "SELECT count(*) FROM rows");
        const qint64 stamps
            = queryNumber(copy, "SELECT count(DISTINCT batch) FROM rows WHERE id % 40 = 0");
        const qint64 stamp = queryNumber(copy, "SELECT max(batch) FROM rows WHERE id % 40 = 0");
        sqlite3_close(copy);
        QCOMPARE(integrity, QByteArray("ok"));
        QCOMPARE(rows, counted);
        QVERIFY2(rows >= 4000 + 2 * WriterBatchRows, QByteArray::number(rows).constData());
        QCOMPARE(stamps, qint64(1));
        QCOMPARE(stamp, (rows - 4000) / WriterBatchRows);
        // Opening the copy below would fold a log restored beside it in and delete it.
        QVERIFY2(companions.isEmpty(), qPrintable(companions.join(QLatin1Char(' '))));

        if (kind == Kind::Full) {
            // The container is the same as ever: the independent reader gets the copy back.
            const TestSupport::RunResult py
                = readWithPython(QStringLiteral("folder"), r.file, QStringLiteral("Sicherung-2026"),
                                 targets.path() + QStringLiteral("/py"),
                                 {QStringLiteral("--stored-path"), QStringLiteral("--compressed")});
            QVERIFY2(py.exitCode == 0, py.err.constData());
            QVERIFY(readFile(targets.path() + QStringLiteral("/py/praxis.db"))
                    == readFile(target + QStringLiteral("/praxis.db")));
        }
    }

    // A cancel while a database is packed leaves neither a backup nor the copy of the database.
    void cancelWhileADatabaseIsPackedLeavesNothing()
    {
        TestSupport::TempProgramFolder pf;
        fillProgramFolder(pf.path());
        const QString db = pf.file(QStringLiteral("praxis.db"));
        QVERIFY(QFile::remove(db));
        QVERIFY(createPracticeDatabase(db, "delete"));
        // The unencrypted copy of the database is made in a private folder on the practice's
        // disk, never on the backup medium, where a stopped backup would leave it readable.
        QTemporaryDir disk;
        const QString snapshots = disk.filePath(QStringLiteral("kopien"));
        Container::DatabaseSnapshot::setSnapshotFolder(snapshots);
        QTemporaryDir targets;
        AES aes;
        const QDir::Filters all
            = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        QStringList onMedium;
        QStringList copies;
        QList<int> copyModes;
        int folderMode = -1;
        WhilePacking during(QStringLiteral("praxis.db"), [&] {
            onMedium = QDir(targets.path()).entryList(all);
            copies = QDir(snapshots).entryList(all);
            struct stat st
            {
            };
            for (const QString &c : qAsConst(copies))
                if (::stat(QFile::encodeName(snapshots + QLatin1Char('/') + c).constData(), &st) == 0)
                    copyModes << int(st.st_mode & 0777);
            if (::stat(QFile::encodeName(snapshots).constData(), &st) == 0)
                folderMode = int(st.st_mode & 0777);
            aes.cancel();
        });
        const Result r = writeBackup(Container::Job{aes, &during}, backupKey, Kind::Full, pf.path(),
                                     {}, targets.path(), QStringLiteral("_20261212_143000"), false);
        QVERIFY(during.acted());
        QVERIFY(r.cancelled);
        for (const QString &name : onMedium)
            QVERIFY2(name.startsWith(QStringLiteral("backup_vesk0000_20261212_143000")),
                     qPrintable(name));
        QCOMPARE(copies.size(), 1);
        QCOMPARE(copyModes, QList<int>{0600});
        QCOMPARE(folderMode, 0700);
        QCOMPARE(QDir(targets.path()).entryList(all), QStringList());
        QCOMPARE(QDir(snapshots).entryList(all), QStringList());

        // What a backup killed half-way left there goes at the next start; the copy of a backup
        // that is still running stays.
        QVERIFY(writeFile(snapshots + QStringLiteral("/.vesk-db-snapshot-alt1"), "daten"));
        QVERIFY(writeFile(snapshots + QStringLiteral("/.vesk-db-snapshot-check-alt2/db"), "daten"));
        QVERIFY(writeFile(snapshots + QStringLiteral("/.vesk-db-snapshot-laeuft"), "daten"));
        {
            QFile running(snapshots + QStringLiteral("/.vesk-db-snapshot-laeuft"));
            QVERIFY(running.open(QIODevice::ReadOnly));
            QCOMPARE(::flock(running.handle(), LOCK_EX | LOCK_NB), 0);
            QCOMPARE(Container::DatabaseSnapshot::removeLeftovers(), 2);
            QCOMPARE(QDir(snapshots).entryList(all),
                     QStringList{QStringLiteral(".vesk-db-snapshot-laeuft")});
        }
        QCOMPARE(Container::DatabaseSnapshot::removeLeftovers(), 1);

        // Inside the backed-up folder, the folder of the copies is never packed.
        Container::DatabaseSnapshot::setSnapshotFolder(pf.file(QStringLiteral(".vesk-snapshots")));
        AES inside;
        const Result packed = writeBackup(Container::Job{inside}, backupKey, Kind::Full, pf.path(),
                                          {}, targets.path(), QStringLiteral("_20261212_150000"),
                                          false);
        Container::DatabaseSnapshot::setSnapshotFolder(QString());
        QCOMPARE(packed.error, QString());
        AES back;
        const QString restored = targets.path() + QStringLiteral("/zurueck");
        QCOMPARE(restoreBackup(Container::Job{back}, backupKey, packed.file,
                               planRestore(packed.file), restored),
                 QString());
        QVERIFY(QFileInfo(pf.file(QStringLiteral(".vesk-snapshots"))).isDir());
        QVERIFY(!QFileInfo::exists(restored + QStringLiteral("/.vesk-snapshots")));
        QVERIFY(QFileInfo(restored + QStringLiteral("/praxis.db")).isFile());
    }

    // Any other file written to while it is packed would come back mixed, old and new: the
    // backup fails and says which file it was.
    void filesChangedWhilePackedFailTheBackup_data()
    {
        QTest::addColumn<int>("kindValue");
        QTest::addColumn<QString>("change");
        QTest::newRow("grows, full backup") << int(Kind::Full) << QStringLiteral("grows");
        QTest::newRow("grows, automatic backup") << int(Kind::Automatic) << QStringLiteral("grows");
        QTest::newRow("grows, minimal backup") << int(Kind::Minimal) << QStringLiteral("grows");
        QTest::newRow("shrinks, full backup") << int(Kind::Full) << QStringLiteral("shrinks");
        QTest::newRow("rewritten in place, automatic backup")
            << int(Kind::Automatic) << QStringLiteral("rewritten");
    }

    void filesChangedWhilePackedFailTheBackup()
    {
        QFETCH(int, kindValue);
        QFETCH(QString, change);
        const Kind kind = Kind(kindValue);
        TestSupport::TempProgramFolder pf;
        fillProgramFolder(pf.path());
        const QString root = pf.path().chopped(1);
        const QString log = pf.file(QStringLiteral("backup.log"));
        QVERIFY(writeFile(log, QByteArray(2000000, 'l')));
        QFile stamped(log);
        QVERIFY(stamped.open(QIODevice::ReadWrite));
        QVERIFY(stamped.setFileTime(QDateTime::currentDateTime().addDays(-1),
                                    QFileDevice::FileModificationTime));
        stamped.close();
        const QStringList files
            = kind == Kind::Minimal ? minimalBackupFiles(pf.path(), QStringLiteral("praxis.db"), {})
                                    : QStringList();
        QTemporaryDir targets;
        const QString earlier
            = backupFileName(targets.path(), kind, QStringLiteral("_20261211_143000"));
        QVERIFY(writeFile(earlier, "frueher"));
        WhilePacking during(QStringLiteral("backup.log"), [&] {
            QFile f(log);
            if (change == QLatin1String("grows")) {
                f.open(QIODevice::Append);
                f.write(QByteArray(1000, 'n'));
            } else if (change == QLatin1String("shrinks")) {
                f.resize(1000);
            } else {
                f.open(QIODevice::ReadWrite);
                f.write(QByteArray(1000, 'n'));
            }
        });
        AES aes;
        const Result r = writeBackup(Container::Job{aes, &during}, backupKey, kind, root, files,
                                     targets.path(), QStringLiteral("_20261212_143000"), true);
        QVERIFY(during.acted());
        QVERIFY(!r.cancelled);
        QCOMPARE(r.file, QString());
        QVERIFY2(r.error.contains(QStringLiteral("\n\n") + log + QStringLiteral("\n\n"))
                     && r.error.contains(QStringLiteral("wurde während des Backups verändert")),
                 qPrintable(r.error));
        // The earlier backup stays: nothing was written that could take its place.
        QCOMPARE(
            QDir(targets.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{QFileInfo(earlier).fileName()});
    }

    void logAndAutoSettings()
    {
        TestSupport::TempProgramFolder pf;
        const QDateTime when(QDate(2026, 12, 12), QTime(14, 30, 5));
        const QString line
            = logLine(false, QStringLiteral("/p/vesk0000"), QStringLiteral("/mnt/b"), when);
        QCOMPARE(line, QLatin1Char('\n') + when.date().toString(Qt::TextDate)
                           + QStringLiteral("  14:30:05  Backup: /p/vesk0000 to /mnt/b"));
        QVERIFY(appendLog(pf.path(), line));
        QVERIFY(appendLog(pf.path(),
                          logLine(true, QStringLiteral("/mnt/b/x"), QStringLiteral("/p/r"), when)));
        QCOMPARE(readFile(pf.file(QStringLiteral("backup.log"))).count('\n'), 2);
        QVERIFY(readFile(pf.file(QStringLiteral("backup.log")))
                    .endsWith("  Restore: /mnt/b/x to /p/r"));

        const QString file = pf.file(QStringLiteral("backauto"));
        QCOMPARE(readAutoSettings(file, QStringLiteral("login-pass")).on, false);
        QVERIFY(writeAutoSettings(
            file, QStringLiteral("login-pass"),
            AutoSettings{true, QStringLiteral("23:30:00"), QStringLiteral("Sicherung-2026")}));
        const AutoSettings s = readAutoSettings(file, QStringLiteral("login-pass"));
        QVERIFY(s.on);
        QCOMPARE(s.time, QStringLiteral("23:30:00"));
        QCOMPARE(s.password, QStringLiteral("Sicherung-2026"));
        QCOMPARE(readCryptFile(file, QStringLiteral("login-pass")),
                 QStringLiteral("1\n23:30:00\nSicherung-2026"));
        struct stat st
        {
        };
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
    }

    // Two workstations of one program folder append to backup.log at the same time (their
    // nightly backups run at the same set time): every line of both is kept.
    void logAppendsOfTwoProcessesAreAllKept()
    {
        TestSupport::TempProgramFolder pf;
        constexpr int Lines = 150;
        QProcess other;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VESK_LOG_FOLDER"), pf.path());
        env.insert(QStringLiteral("VESK_LOG_LINES"), QString::number(Lines));
        other.setProcessEnvironment(env);
        other.setProcessChannelMode(QProcess::MergedChannels);
        other.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("-only"), QStringLiteral("TestBackupRules"),
                     QStringLiteral("logAppendsOfAnotherProcess")});
        QVERIFY(other.waitForStarted());
        int failed = 0;
        for (int i = 0; i < Lines; ++i)
            if (!appendLog(pf.path(), QStringLiteral("\nhier %1").arg(i)))
                ++failed;
        QVERIFY(other.waitForFinished(120000));
        QVERIFY2(other.exitCode() == 0, other.readAll().constData());
        QCOMPARE(failed, 0);
        const QByteArray log = readFile(pf.file(QStringLiteral("backup.log")));
        for (int i = 0; i < Lines; ++i) {
            QVERIFY2(log.contains("\nhier " + QByteArray::number(i) + '\n')
                         || log.endsWith("\nhier " + QByteArray::number(i)),
                     qPrintable(QString::number(i)));
            QVERIFY2(log.contains("\ndort " + QByteArray::number(i) + '\n')
                         || log.endsWith("\ndort " + QByteArray::number(i)),
                     qPrintable(QString::number(i)));
        }
        QCOMPARE(log.count('\n'), 2 * Lines);
    }

    void logAppendsOfAnotherProcess()
    {
        const QString folder = qEnvironmentVariable("VESK_LOG_FOLDER");
        if (folder.isEmpty())
            QSKIP("started by logAppendsOfTwoProcessesAreAllKept");
        const int lines = qEnvironmentVariableIntValue("VESK_LOG_LINES");
        for (int i = 0; i < lines; ++i)
            QVERIFY(appendLog(folder, QStringLiteral("\ndort %1").arg(i)));
    }

    // Times of day in the practice's zone, around both clock changes of 2026 (Zurich: 29 March
    // 02:00 -> 03:00, 25 October 03:00 -> 02:00). Instants are given in UTC.
    void nextBackupTime_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("at");
        QTest::addColumn<QDate>("done");
        QTest::addColumn<QDateTime>("due");
        auto utc = [](int month, int day, int h, int m, int s = 0, int ms = 0) {
            return QDateTime(QDate(2026, month, day), QTime(h, m, s, ms), Qt::UTC);
        };
        QTest::newRow("later today") << utc(6, 10, 21, 15) << QStringLiteral("23:30:00") << QDate()
                                     << utc(6, 10, 21, 30);
        QTest::newRow("passed: tomorrow") << utc(6, 10, 21, 45) << QStringLiteral("23:30:00")
                                          << QDate() << utc(6, 11, 21, 30);
        QTest::newRow("the very second: tomorrow")
            << utc(6, 10, 21, 30, 0, 400) << QStringLiteral("23:30:00") << QDate()
            << utc(6, 11, 21, 30);
        QTest::newRow("no time") << utc(6, 10, 6, 0) << QString() << QDate() << QDateTime();
        QTest::newRow("today's backup has run: tomorrow")
            << utc(6, 10, 8, 0) << QStringLiteral("11:00:00") << QDate(2026, 6, 10)
            << utc(6, 11, 9, 0);
        QTest::newRow("spring: tomorrow's time is skipped, runs after the jump")
            << utc(3, 28, 22, 0) << QStringLiteral("02:30:00") << QDate() << utc(3, 29, 1, 0);
        QTest::newRow("spring: 02:00 does not exist either")
            << utc(3, 29, 0, 59) << QStringLiteral("02:00:00") << QDate() << utc(3, 29, 1, 0);
        QTest::newRow("spring: after the jump, tomorrow")
            << utc(3, 29, 1, 10) << QStringLiteral("02:30:00") << QDate(2026, 3, 29)
            << utc(3, 30, 0, 30);
        QTest::newRow("autumn: run in the first 02:30, the hour comes again")
            << utc(10, 25, 1, 20) << QStringLiteral("02:30:00") << QDate(2026, 10, 25)
            << utc(10, 26, 1, 30);
    }
    void nextBackupTime()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, at);
        QFETCH(QDate, done);
        QFETCH(QDateTime, due);
        const QDateTime local = now.toLocalTime();
        const QDateTime next = Backup::nextBackupTime(local, at, done);
        QCOMPARE(next.isValid(), due.isValid());
        if (!due.isValid()) {
            QCOMPARE(msUntilNextBackup(local, at, done), qint64(-1));
            return;
        }
        QCOMPARE(next.toUTC(), due);
        QCOMPARE(msUntilNextBackup(local, at, done), now.msecsTo(due));
    }

    // A timer that fires at each armed time and re-arms after a backup of a few seconds or of
    // an hour: one backup a day, every day, across both clock changes.
    void oneBackupEachDayAcrossClockChanges_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QString>("at");
        QTest::addColumn<int>("runSeconds");
        for (const QDate &from : {QDate(2026, 3, 26), QDate(2026, 10, 22)}) {
            for (const char *at : {"00:30:00", "01:59:59", "02:00:00", "02:30:00", "02:59:59",
                                   "03:00:00", "23:30:00"}) {
                for (int run : {5, 3000}) {
                    QTest::addRow("%s %s %ds", qPrintable(from.toString(Qt::ISODate)), at, run)
                        << from << QString::fromLatin1(at) << run;
                }
            }
        }
    }
    void oneBackupEachDayAcrossClockChanges()
    {
        QFETCH(QDate, from);
        QFETCH(QString, at);
        QFETCH(int, runSeconds);
        QDateTime now(from, QTime(12, 0), Qt::LocalTime);
        QDate done;
        QList<QDate> days;
        for (int i = 0; i < 8; ++i) {
            const QDateTime due = Backup::nextBackupTime(now, at, done);
            QVERIFY(due.isValid());
            QVERIFY2(now.msecsTo(due) > 0, qPrintable(due.toString(Qt::ISODate)));
            QVERIFY(now.msecsTo(due) <= 25 * 3600 * 1000LL);
            days << due.date();
            done = due.date();
            now = due.addSecs(runSeconds);
        }
        for (int i = 0; i < days.size(); ++i)
            QCOMPARE(days.at(i), from.addDays(i + (QTime::fromString(at) > QTime(12, 0) ? 0 : 1)));
    }
};

VESK_TEST(TestBackupRules)
#include "tst_backuprules.moc"
