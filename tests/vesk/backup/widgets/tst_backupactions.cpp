// The backup actions driven through their dialogs: manual backups into two targets, the restore
// with a wrong and a right password, a cancelled restore into the live program folder, and the
// automatic backup's timer.
#include "../backuptestfiles.h"
#include "aes.h"
#include "backupactions.h"
#include "backuprules.h"
#include "containerprogress.h"
#include "cppsource.h"
#include "cryptfile.h"
#include "dialogcontrolpassword.h"
#include "filesizelimit.h"
#include "dialoginput.h"
#include "dialogonlypassword.h"
#include "foldercontainer.h"
#include "messagewindow.h"
#include "pbutton.h"
#include "pinifile.h"
#include "pinputlines.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "progressbar.h"
#include "psqlitedatabase.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <deque>
#include <functional>
#include <sqlite3.h>
#include <thread>

namespace {

// Answers the modal dialogs one after the other as they come up.
class ModalAnswers : public QObject
{
public:
    using Answer = std::function<bool(QWidget *)>; // true when it handled the widget
    // The actions under test block in the nested event loop of each modal dialog. A timer still
    // fires inside such a loop, so the answers can be given from here while the test's own call
    // has not returned yet.
    ModalAnswers()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            // The dialog just answered may stay active for a few ticks until its queued click
            // arrives, and it must not use up the next answer meanwhile. A changed title makes the
            // same widget count as new, as when a password dialog asks again with its reason as
            // caption.
            if (!modal || !modal->isVisible() || m_answers.empty()
                || (modal == m_lastHandled && modal->windowTitle() == m_lastTitle))
                return;
            // An answer that returns false stays at the front and is tried again on the next tick.
            // Answers therefore have to be added in the order in which the dialogs come up: one
            // that never matches blocks all behind it.
            if (m_answers.front()(modal)) {
                m_answers.pop_front();
                // Noted while the dialog is still open: the answers just queue their click, so the
                // widget and its title can still be read here.
                m_lastHandled = modal;
                m_lastTitle = modal->windowTitle();
                ++handled;
            } else if (m_reported != modal) {
                // The tick repeats every 20 ms, so a dialog nobody answers is reported once and
                // not on each tick. The dialog itself stays open, and the warning tells which one
                // the test hangs on.
                m_reported = modal;
                qWarning("unanswered dialog: %s \"%s\"", modal->metaObject()->className(),
                         qPrintable(modal->windowTitle()));
            }
        });
        m_timer.start(20);
    }
    // Also usable while an action is running: the deque grows at its end, and the new answer waits
    // until those before it are used.
    void add(const Answer &a) { m_answers.push_back(a); }
    // Asked after an action has returned: an answer left over means that an expected dialog did
    // not come up.
    bool allUsed() const { return m_answers.empty(); }
    // Counts the dialogs that took an answer, for tests that queue answers as a precaution and
    // expect none of them to be needed.
    int handled = 0;

    // Builds the answer for a file dialog: it splits the path into folder and name, enters both
    // and accepts. The path "/x/ziel" becomes the directory "/x" and the name "ziel", which is why
    // folder() can use it as well.
    static Answer file(const QString &path)
    {
        // The path is captured by value, because the answer runs long after the caller's string
        // may be gone.
        return [path](QWidget *w) {
            auto *d = qobject_cast<QFileDialog *>(w);
            if (!d)
                return false;
            // Queued with the dialog as context: it runs once the timer's callback has returned,
            // and it is dropped if the dialog is destroyed before that.
            QTimer::singleShot(0, d, [d, path] {
                // The directory comes first, since the bare name typed next is resolved against
                // it.
                d->setDirectory(QFileInfo(path).absolutePath());
                // "fileNameEdit" is the object name of the line edit in Qt's own file dialog. A
                // native dialog has no such child, and then no name would be entered.
                if (auto *edit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                    edit->setText(QFileInfo(path).fileName());
                // QFileDialog declares accept() as protected, so it is invoked by name through the
                // meta-object.
                QMetaObject::invokeMethod(d, "accept");
            });
            // True is returned before the dialog has closed. The check for the last handled widget
            // covers the time in between.
            return true;
        };
    }
    // Folder dialogs take their answer the same way.
    static Answer folder(const QString &path) { return file(path); }
    // Answers the dialog that asks for a new password twice. OK is clicked instead of accepting
    // the dialog directly, so whatever hangs on the button still runs.
    static Answer newPassword(const QString &text)
    {
        return [text](QWidget *w) {
            auto *d = qobject_cast<dialogControlPassword *>(w);
            if (!d)
                return false;
            // Both fields are filled at once, before the queued click, so that OK finds two equal
            // entries.
            d->passwordEdit()->setText(text);
            d->repeatEdit()->setText(text);
            QTimer::singleShot(0, d->okButton(), &QPushButton::click);
            return true;
        };
    }
    // Answers the dialog that asks for an existing password. An empty expectedCaption fits any
    // title, another one makes the answer wait for exactly that title. seenCaption, when given,
    // has to outlive the dialog.
    static Answer password(const QString &text, const QString &expectedCaption,
                           QString *seenCaption = nullptr)
    {
        // Copies the two strings and the pointer, not the string that the pointer leads to: the
        // caption is written straight into the caller's variable.
        return [=](QWidget *w) {
            auto *d = qobject_cast<dialogOnlyPassword *>(w);
            // With a caption given, a dialog with another title is refused. In a wrong-then-right
            // sequence the right password is therefore not typed before the dialog has said why it
            // asks again.
            if (!d || (!expectedCaption.isEmpty() && d->windowTitle() != expectedCaption))
                return false;
            // Read before the click is queued, while the dialog still shows the title it was
            // matched by.
            if (seenCaption)
                *seenCaption = d->windowTitle();
            d->passwordEdit()->setText(text);
            QTimer::singleShot(0, d->okButton(), &QPushButton::click);
            return true;
        };
    }

    // Clicks the button of a message box whose text is exactly the given one. A box without such a
    // button is refused and the answer waits for the next box.
    static Answer button(const QString &text)
    {
        return [text](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box)
                return false;
            for (QAbstractButton *b : box->buttons())
                if (b->text() == text) {
                    // Queued on the button itself, so that the box is recorded as handled before
                    // the click closes it.
                    QTimer::singleShot(0, b, &QAbstractButton::click);
                    return true;
                }
            return false;
        };
    }

    // Accepts a message box and keeps what read() takes from it (its text when none is given).
    static Answer accept(QString *seen, const std::function<QString(QMessageBox *)> &read = {})
    {
        // The text is read while the box is open, since the box may be gone when the action
        // returns. *seen has to live until then, which holds for the local strings of the tests:
        // the actions block until the box is closed.
        return [seen, read](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box)
                return false;
            *seen = read ? read(box) : box->text();
            QTimer::singleShot(0, box, &QMessageBox::accept);
            return true;
        };
    }

private:
    // Drives all the answers. It runs for the whole life of the object, so a dialog that appears
    // between two actions is looked at too.
    QTimer m_timer;
    // Front is next. An answer is removed only after it has returned true.
    std::deque<Answer> m_answers;
    // A QPointer goes null when the dialog is destroyed, so a new dialog that happens to get the
    // same address is not taken for the old one.
    QPointer<QWidget> m_lastHandled;
    // The dialog already warned about. It is separate from m_lastHandled, because an unanswered
    // dialog has to be tried again on the following ticks.
    QPointer<QWidget> m_reported;
    // The title at the moment of the answer. Together with the widget it tells a dialog that is
    // still closing from one that asks a second time.
    QString m_lastTitle;
};

// Makes n bytes that look random but are the same in each run, from a linear congruential
// generator with a fixed start. Two calls with different lengths share their beginning:
// noise(1000) is the first 1000 bytes of noise(1039).
QByteArray noise(int n)
{
    // Left uninitialised because the loop writes each of the n bytes.
    QByteArray d(n, Qt::Uninitialized);
    quint32 x = 12345;
    for (int i = 0; i < n; ++i) {
        // Unsigned arithmetic wraps at 2^32 by definition, and the generator relies on that. The
        // first step turns 12345 into 3554416254.
        x = x * 1103515245u + 12345u;
        // Takes the top byte, since the low bits of such a generator repeat after short periods.
        // From 3554416254 it is 211 (0xd3), the first byte of each result.
        d[i] = char(x >> 24);
    }
    return d;
}

// A practice database of about `size` bytes: its tables and one of filling. The backups check
// the practice database first: noise in its place would be refused as a damaged database.
bool writePracticeDatabase(const QString &file, int size)
{
    // Starts without the file, so that a second call for the same path does not meet the tables of
    // the first. The plain copy test with a damaged database does call it twice.
    QFile::remove(file);
    if (!createPracticeDatabase(file))
        return false;
    PSQLiteDatabase db(file);
    if (!db.open())
        return false;
    db.exec(QStringLiteral("CREATE TABLE fuellung (x TEXT);"));
    // The noise goes in as hex, two characters per byte, so size / 2 bytes give a text of about
    // `size` characters: 5000 asks for 2500 bytes and stores 5000 characters. Hex also keeps the
    // value plain text without zero bytes.
    db.exec(QStringLiteral("INSERT INTO fuellung VALUES (?);"),
            {QString::fromLatin1(noise(size / 2).toHex())});
    // Looking at the error after the last statement is enough: had CREATE TABLE failed, the INSERT
    // would have no table to go into.
    return db.lastError().isEmpty();
}

// A restored tree against the one backed up: the same files with the same bytes, but the
// practice database, which a backup copies page by page (SQLite's copy writes its own header
// counters): it comes back with the same rows.
bool sameTreeAsBackedUp(const QMap<QString, QByteArray> &restored,
                        const QMap<QString, QByteArray> &original, const QString &restoredFolder)
{
    // Copies, because take() below removes the database from them, while the caller's maps stay as
    // they are.
    QMap<QString, QByteArray> a = restored;
    QMap<QString, QByteArray> b = original;
    // take() yields an empty array for a name that is not there, so this asks whether both trees
    // hold the database or both lack it. The operands of || run from left to right, so the
    // comparison a != b already sees both maps without it.
    if (a.take(QStringLiteral("praxis.db")).isEmpty() != b.take(QStringLiteral("praxis.db")).isEmpty()
        || a != b)
        return false;
    // A tree backed up without a practice database has nothing more to compare.
    if (!original.contains(QStringLiteral("praxis.db")))
        return true;
    PSQLiteDatabase db(restoredFolder + QStringLiteral("/praxis.db"));
    // Checks that the filling row came through, not its exact length. An empty table gives 0 and
    // fails.
    return db.open()
           && db.firstRow(QStringLiteral("SELECT length(x) FROM fuellung;")).value(0).toInt() > 0;
}

// The backup log windows on screen, in the order of the top-level widgets.
QList<QWidget *> shownLogWindows()
{
    // Visibility is checked as well as the title: a window that was closed but not yet deleted is
    // still a top-level widget and would otherwise be counted.
    QList<QWidget *> shown;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QLatin1String("VESK Backup Protokollierung"))
            shown << w;
    return shown;
}

// Writes one entry and saves at once, so the actions find it in the file. QVERIFY returns from
// this helper and not from the test calling it: after a failure the test is marked failed but runs
// on.
void iniEntry(const QString &group, const QString &key, const QString &value)
{
    PIniFile ini(veskIniPath());
    ini.setGroup(group);
    ini.writeEntry(key, value);
    QVERIFY(ini.save());
}

// The answers of one restore of `file` under the password "Sicherung-2026" into `folder`.
void answerRestore(ModalAnswers &answers, const QString &file, const QString &folder)
{
    // The order is that of the dialogs: container, password, then the folder. It fits the setting
    // in which the user picks the folder, so the tests using it set "Verzeichniswahl" to 1 first.
    answers.add(ModalAnswers::file(file));
    answers.add(ModalAnswers::password(QStringLiteral("Sicherung-2026"), QString()));
    answers.add(ModalAnswers::folder(folder));
}

// Once a progress window is on screen, starts the same restore from within it; the title and
// the text of the message box that ends it go to *shown.
void restoreAgainWhileRunning(QTimer &timer, BackupActions &actions, ModalAnswers &answers,
                              const QString &file, const QString &folder, QString *shown,
                              bool *started)
{
    // The pointers and strings are captured by value, the actions and the answers by reference, so
    // those have to outlive the timer's last tick. The timer is its own context object, and the
    // connection ends with it.
    QObject::connect(&timer, &QTimer::timeout, &timer, [=, &actions, &answers] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *p = qobject_cast<progressBar *>(w);
            // The nested restore runs event loops of its own in which this timer goes on firing.
            // *started is set before that restore begins, so a further tick cannot start a third
            // one.
            if (*started || !p || !p->isVisible())
                continue;
            *started = true;
            // Appended behind whatever is still waiting. The outer action's dialogs must all be
            // answered by the time its progress window shows, or the two sets of answers would get
            // mixed up.
            answerRestore(answers, file, folder);
            answers.add(ModalAnswers::accept(shown, [](QMessageBox *box) -> QString {
                return box->windowTitle() + QLatin1Char('|') + box->text();
            }));
            // Blocks until the refusal is confirmed. It runs on top of the outer action's call
            // stack, so the outer one goes on after this has returned.
            actions.restore();
        }
    });
    // 5 ms is short against the life of the progress window, for which the tests use files of some
    // megabytes.
    timer.start(5);
}


// SQLite's integrity_check of a database file (opened as the program opens it: a journal beside
// it is rolled back first) and the number of distinct values of t.v (one
// for a copy of a single state of the database): "ok|1" for a whole, consistent copy.
QString checkedCopy(const QString &file)
{
    // The two questions and their answers are gathered in one string so that a test can compare a
    // whole list of copies at once. A failure ends up in the same string as text and therefore
    // can't pass for "ok|1".
    sqlite3 *db = nullptr;
    // Without SQLITE_OPEN_CREATE a file that is not there is an error. With it, SQLite would make
    // an empty database that passes the integrity check.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed too.
        // Closing a null handle does nothing.
        sqlite3_close(db);
        return QStringLiteral("cannot open");
    }
    QStringList answers;
    // The first question finds damaged pages. The second finds a copy that is well formed but
    // mixes two commits: as each commit adds one to all rows, such a copy holds two values of v
    // and gives "ok|2".
    for (const char *sql : {"PRAGMA integrity_check", "SELECT count(DISTINCT v) FROM t"}) {
        sqlite3_stmt *stmt = nullptr;
        QStringList rows;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
            int rc;
            // The text belongs to the statement and is invalid after the next step, so it is
            // turned into a QString right away.
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
                rows << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
            // A step that ends in anything but SQLITE_DONE was broken off by an error. Its message
            // joins the rows, so that a partial result does not look complete.
            if (rc != SQLITE_DONE)
                rows << QString::fromUtf8(sqlite3_errmsg(db));
        } else {
            rows << QString::fromUtf8(sqlite3_errmsg(db));
        }
        // Harmless when the preparation failed: stmt is null then, and finalizing null is a no-op.
        sqlite3_finalize(stmt);
        // Several rows of one statement are joined by commas, the two statements by "|". A damaged
        // database thus shows its list of faults in front of the bar.
        answers << rows.join(QLatin1Char(','));
    }
    sqlite3_close(db);
    return answers.join(QLatin1Char('|'));
}

// A second workstation on the practice database: commits, as fast as it can, one transaction
// after the other that adds one to t.v of every row (every page of t changes each time).
class CommittingWriter
{
public:
    // The thread starts while the object is still being constructed. This works because m_thread
    // is declared last: commits and m_stop are initialised before the thread can touch them. The
    // file name is encoded on the calling thread and moved along in the capture.
    explicit CommittingWriter(const QString &file)
        : m_thread([this, name = QFile::encodeName(file)] {
              sqlite3 *db = nullptr;
              // The connection is opened, used and closed within the thread, so no handle is
              // shared with the test.
              sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
              // Up to a minute of waiting for a lock: a copy being read makes the writer wait
              // instead of failing.
              sqlite3_busy_timeout(db, 60000);
              // Without waiting for the disk the commits come much faster, and more of them fall
              // into the time of a copy.
              sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
              while (!m_stop) {
                  // BEGIN IMMEDIATE takes the write lock at the start, so the transaction does not
                  // find out halfway that another one is writing. sqlite3_exec stops at the first
                  // statement that fails. If that is the COMMIT, the transaction is still open,
                  // and without the ROLLBACK the next BEGIN would fail.
                  if (sqlite3_exec(db, "BEGIN IMMEDIATE; UPDATE t SET v = v + 1; COMMIT;",
                                   nullptr, nullptr, nullptr)
                      == SQLITE_OK)
                      ++commits;
                  else
                      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
              }
              // Reached after the last transaction has been committed or rolled back, since m_stop
              // is looked at between two transactions.
              sqlite3_close(db);
          })
    {
    }
    // Destroying a std::thread that is still joinable ends the process, so a test that returns
    // early at a failed check has to pass through stop() as well.
    ~CommittingWriter() { stop(); }
    void stop()
    {
        // May be called more than once: after the first join the thread is no longer joinable. The
        // call waits for the transaction in progress.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // Counted by the writer and read by the test while both run, hence atomic. Failed transactions
    // are not counted.
    std::atomic<int> commits{0};

private:
    // Set by the test's thread, polled by the writer's.
    std::atomic<bool> m_stop{false};
    // Has to stay the last member, because its thread uses the two atomics from its first moment.
    std::thread m_thread;
};

// The top-level function bodies of a source: the name before the parameter list (qualified
// names by their last part) and its tokens; namespaces are walked into.
QList<QPair<QString, QList<CppSource::Token>>> functionBodies(const QList<CppSource::Token> &all)
{
    // One pass over the tokens. Outside a body it remembers a candidate name, at a "{" it collects
    // tokens up to the matching "}". The bodies come out in the order of the source.
    QList<QPair<QString, QList<CppSource::Token>>> bodies;
    // The first word directly before a "(" since the last body or semicolon. In "void
    // BackupActions::restore() {" that is "restore", as the class name is followed by "::".
    QString name;
    // True between the word "namespace" and its opening brace or semicolon.
    bool inNamespaceHead = false;
    for (int i = 0; i < all.size(); ++i) {
        const CppSource::Token &t = all.at(i);
        if (t.kind == CppSource::Token::Word && t.text == QLatin1String("namespace"))
            inNamespaceHead = true;
        // A semicolon ends a declaration: "void f();" must not leave "f" as the name of the next
        // body. It also ends "using namespace x;", which has no brace to walk into.
        if (t.kind == CppSource::Token::Operator && t.text == QLatin1String(";"))
            inNamespaceHead = false, name.clear();
        // The first match is kept. In a constructor with an initialiser list, "A::A(int p) : B(p)
        // {", the later "B(" does not replace "A".
        if (t.kind == CppSource::Token::Word && i + 1 < all.size()
            && all.at(i + 1).text == QLatin1String("(") && name.isEmpty())
            name = t.text;
        if (t.kind != CppSource::Token::Operator || t.text != QLatin1String("{"))
            continue;
        // The brace of a namespace is stepped over without being counted, so the functions inside
        // it are found as if they stood at the top. Its closing brace is passed over like other
        // tokens.
        if (inNamespaceHead) {
            inNamespaceHead = false;
            continue;
        }
        // Starts at 0 because the loop below sees the opening brace first and raises it to 1.
        int depth = 0;
        QList<CppSource::Token> body;
        // Goes on with the same index i. It stops on the closing brace, and the outer loop's ++i
        // then moves past the body, so blocks nested in it are not listed on their own.
        for (; i < all.size(); ++i) {
            const CppSource::Token &b = all.at(i);
            if (b.kind == CppSource::Token::Operator && b.text == QLatin1String("{"))
                ++depth;
            if (b.kind == CppSource::Token::Operator && b.text == QLatin1String("}"))
                --depth;
            // The outer braces are part of the body, so it has at least one token.
            body << b;
            if (depth == 0)
                break;
        }
        // A block with no word and parenthesis in front of it, such as that of a struct, is listed
        // whole under an empty name.
        bodies << qMakePair(name, body);
        // Cleared so that the next function can set its own: a name is taken only while this is
        // empty.
        name.clear();
    }
    return bodies;
}

// Returns an index into the body, so that two results can be compared for which word comes first,
// and -1 if none of the words is in it. Tokens of another kind than Word do not count, even with
// the same text.
int firstWord(const QList<CppSource::Token> &body, const QStringList &words)
{
    for (int i = 0; i < body.size(); ++i)
        if (body.at(i).kind == CppSource::Token::Word && words.contains(body.at(i).text))
            return i;
    return -1;
}
} // namespace

// Each test builds its own temporary program folder and points the program's globals at it
// (program folder, login password, connection settings). These are shared by the whole process, so
// a test that depends on one sets it itself. The answers must be queued before the action is
// called, because the action does not return until its dialogs are closed.
class TestBackupActions : public QObject
{
    Q_OBJECT
    // A program folder with a database and an automatic backup an hour ahead into target;
    // backauto is its text with "%1" for the time of day.
    static void prepareAutomaticBackup(TestSupport::TempProgramFolder &pf, const QString &target,
                                       const QString &backauto)
    {
        // The folder has to be set before anything asks for veskIniPath(), which is used below to
        // place the settings.
        setProgramFolder(pf.path());
        // backauto is written under the login password, so it has to be set before the file is
        // written and stay the same until the actions read it.
        loginPassword = QStringLiteral("Login-2026");
        QVERIFY(writePracticeDatabase(pf.file(QStringLiteral("praxis.db")), 5000));
        // Begins with an empty settings file, so that just the entries written by the test count.
        TestSupport::writeFile(veskIniPath(), QByteArray());
        iniEntry(QStringLiteral("Backup"), QStringLiteral("1. Zielordner"), target);
        // An hour ahead, so that the armed timer does not go off during the test. The tests call
        // backupExec() themselves.
        const QString at = QTime::currentTime().addSecs(3600).toString(QStringLiteral("hh:mm:ss"));
        // The text is passed raw so that tests can leave lines out or end them differently. As in
        // iniEntry(), a failed check leaves this helper and not the test.
        QVERIFY(writeCryptFile(backauto.arg(at), pf.file(QStringLiteral("backauto")), loginPassword));
    }

private slots:
    void manualBackupIntoTwoTargetsThenRestore()
    {
        TestSupport::TempProgramFolder pf;
        setProgramFolder(pf.path());
        QVERIFY(writePracticeDatabase(pf.file(QStringLiteral("praxis.db")), 200000));
        // A hidden file and a file in a subfolder: both have to be in the backup and come back.
        QVERIFY(TestSupport::writeFile(pf.file(QStringLiteral(".hidden")), "h"));
        QVERIFY(TestSupport::writeFile(pf.file(QStringLiteral("config_1/geo_kd.cf")), "geo"));
        QTemporaryDir targets;
        const QString one = targets.path() + QStringLiteral("/eins"),
                      two = targets.path() + QStringLiteral("/zwei");
        QDir().mkpath(one);
        QDir().mkpath(two);
        TestSupport::writeFile(veskIniPath(), QByteArray());
        // "alle" with the first and the third slot set: the gap at the second must not end the
        // list of targets.
        iniEntry(QStringLiteral("Backup"), QStringLiteral("Ablage"), QStringLiteral("alle"));
        iniEntry(QStringLiteral("Backup"), QStringLiteral("1. Zielordner"), one);
        iniEntry(QStringLiteral("Backup"), QStringLiteral("3. Zielordner"), two);
        // Taken before the backup, when there is no backup.log yet. That is why the log is taken
        // out of the restored tree before the comparison.
        const QMap<QString, QByteArray> original = BackupTestFiles::tree(pf.path());

        QWidget window;
        QStringList busy;
        // The callback receives the texts that the actions report while they are busy.
        BackupActions actions(&window, [&busy](const QString &t) { busy << t; });
        MessageWindow::Recorder notices;
        ModalAnswers answers;
        answers.add(ModalAnswers::newPassword(QStringLiteral("Sicherung-2026")));
        // The program folder's path ends with a separator. chopped(1) takes it off, which gives
        // the folder as a user would name it and lets ".restored" be appended to it further down.
        const QStringList files = actions.runManualBackup(pf.path().chopped(1), false);
        QCOMPARE(files.size(), 2);
        QVERIFY(files.at(0).startsWith(one + QStringLiteral("/backup_vesk0000_")));
        // Both targets hold a file of the same name: the time stamp belongs to the run and not to
        // the single target.
        QCOMPARE(QFileInfo(files.at(1)).fileName(), QFileInfo(files.at(0)).fileName());
        QCOMPARE(notices.shown.size(), 1);
        QVERIFY(notices.shown.first().text.contains(QStringLiteral("2 Mal mit Verschlüsselung")));
        // One line for each target written, so two lines for one manual backup.
        QCOMPARE(TestSupport::readFile(pf.file(QStringLiteral("backup.log"))).count("  Backup: "),
                 2);
        QVERIFY(busy.contains(QStringLiteral("Das Backup läuft ...")));

        // Restore: the file, a wrong password (asked again with the reason), the right one.
        QString secondCaption;
        // The second target's file, which tells it apart below: it holds the log line of the first
        // target.
        answers.add(ModalAnswers::file(files.at(1)));
        answers.add(ModalAnswers::password(QStringLiteral("Falsch-2026"), QString()));
        // Waits for the caption that gives the reason. The dialog thus has to ask again under that
        // title before the right password is entered.
        answers.add(ModalAnswers::password(QStringLiteral("Sicherung-2026"),
                                           QStringLiteral("Falsches Passwort"), &secondCaption));
        actions.restore();
        QVERIFY(answers.allUsed());
        QCOMPARE(secondCaption, QStringLiteral("Falsches Passwort"));
        // With no folder setting made, the restore goes beside the live folder under the added
        // ending and leaves the live one alone.
        const QString target = pf.path().chopped(1) + QStringLiteral(".restored");
        // Not const, because take() in the check of the log removes backup.log. After that the
        // names can be compared directly with those from before the backup.
        QMap<QString, QByteArray> restored = BackupTestFiles::tree(target);
        // The second target's backup was written after the first one's log line.
        QCOMPARE(restored.take(QStringLiteral("backup.log")).count("  Backup: "), 1);
        QCOMPARE(restored.keys(), original.keys());
        QVERIFY(sameTreeAsBackedUp(restored, original, target));
        // One notice from the backup and one from the restore. The wrong password added none.
        QCOMPARE(notices.shown.size(), 2);
        QVERIFY(notices.shown.last().text.contains(target));
        // The log holds the path in the file system's encoding, so the expected text is built with
        // encodeName() too.
        QVERIFY(TestSupport::readFile(pf.file(QStringLiteral("backup.log")))
                    .contains("  Restore: " + QFile::encodeName(files.at(1)) + " to "));
        // The restored folder lies beside the temporary program folder and not in it, so it is
        // removed here.
        QDir(target).removeRecursively();
    }

    // A missing folder among the chosen ones, first or later: the others get their backups (no
    // question for a new folder), the missing one is named.
    void aMissingTargetIsReportedAndNotLogged_data()
    {
        // Both orders are tried, because a missing folder at the head of the list could end the
        // loop before the others get their turn.
        QTest::addColumn<bool>("missingFirst");
        QTest::newRow("second missing") << false;
        QTest::newRow("first missing") << true;
    }
    void aMissingTargetIsReportedAndNotLogged()
    {
        QFETCH(bool, missingFirst);
        TestSupport::TempProgramFolder pf;
        setProgramFolder(pf.path());
        QVERIFY(writePracticeDatabase(pf.file(QStringLiteral("praxis.db")), 1000));
        QTemporaryDir targets;
        TestSupport::writeFile(veskIniPath(), QByteArray());
        iniEntry(QStringLiteral("Backup"), QStringLiteral("Ablage"), QStringLiteral("alle"));
        // The two slots swap their contents between the rows. "/fehlt" is not created in either.
        iniEntry(QStringLiteral("Backup"), QString::fromLatin1(missingFirst ? "2. Zielordner" : "1. Zielordner"), targets.path());
        iniEntry(QStringLiteral("Backup"), QString::fromLatin1(missingFirst ? "1. Zielordner" : "2. Zielordner"), targets.path() + QStringLiteral("/fehlt"));
        QWidget window;
        // An empty callback is allowed: this test does not look at the busy texts.
        BackupActions actions(&window, {});
        MessageWindow::Recorder notices;
        ModalAnswers answers;
        QString warning;
        answers.add(ModalAnswers::newPassword(QStringLiteral("Sicherung-2026")));
        // Title and text are kept in one string with a bar between them, so that one check can
        // cover both.
        answers.add(ModalAnswers::accept(&warning, [](QMessageBox *box) -> QString {
            return box->windowTitle() + QLatin1Char('|') + box->text();
        }));
        const QStringList files = actions.runManualBackup(pf.path().chopped(1), false);
        QVERIFY(answers.allUsed());
        // The returned list holds the files that were written, not the targets that were asked
        // for.
        QCOMPARE(files.size(), 1);
        QVERIFY(warning.startsWith(QStringLiteral("Backup: Fehler|")));
        QVERIFY(warning.contains(targets.path() + QStringLiteral("/fehlt")));
        // The log line counts the written backup. The missing folder gets none.
        QCOMPARE(TestSupport::readFile(pf.file(QStringLiteral("backup.log"))).count("  Backup: "),
                 1);
    }

    // The same folder named twice among the targets (once with "/" at the end) gets one backup
    // and no error.
    void aTargetNamedTwiceGetsOneBackup()
    {
        TestSupport::TempProgramFolder pf;
        setProgramFolder(pf.path());
        QVERIFY(writePracticeDatabase(pf.file(QStringLiteral("praxis.db")), 1000));
        QTemporaryDir targets;
        TestSupport::writeFile(veskIniPath(), QByteArray());
        iniEntry(QStringLiteral("Backup"), QStringLiteral("Ablage"), QStringLiteral("alle"));
        iniEntry(QStringLiteral("Backup"), QStringLiteral("1. Zielordner"), targets.path());
        // Differs from the first entry by the separator at its end: a comparison of the plain
        // strings would take the two for different folders.
        iniEntry(QStringLiteral("Backup"), QStringLiteral("2. Zielordner"),
                 targets.path() + QLatin1Char('/'));
        QWidget window;
        BackupActions actions(&window, {});
        MessageWindow::Recorder notices;
        ModalAnswers answers;
        answers.add(ModalAnswers::newPassword(QStringLiteral("Sicherung-2026")));
        QString warning;
        // Not expected to be used. Should a warning come up after all, it is answered and its text
        // fails the check below, instead of the box blocking the test.
        answers.add(ModalAnswers::accept(&warning));
        const QStringList files = actions.runManualBackup(pf.path().chopped(1), false);
        QCOMPARE(files.size(), 1);
        // The string is still empty when no box was accepted.
        QCOMPARE(warning, QString());
        QCOMPARE(notices.shown.size(), 1);
        // One line as well: a second write to the same folder would have shown up here even under
        // the same file name.
        QCOMPARE(TestSupport::readFile(pf.file(QStringLiteral("backup.log"))).count("  Backup: "),
                 1);
    }

    // An own source folder that is gone is named to the user instead of ending without a word.
    void aMissingOwnSourceFolderIsReported()
    {
        TestSupport::TempProgramFolder pf;
        setProgramFolder(pf.path());
        QTemporaryDir targets;
        TestSupport::writeFile(veskIniPath(), QByteArray());
        iniEntry(QStringLiteral("Backup"), QStringLiteral("1. Zielordner"), targets.path());
        // A path inside an existing folder, but never created itself.
        const QString gone = targets.path() + QStringLiteral("/praxis-daten");
        iniEntry(QStringLiteral("Backup"), QStringLiteral("Eigener Quellordner"), gone);
        QWidget window;
        BackupActions actions(&window, {});
        ModalAnswers answers;
        QString warning;
        answers.add(ModalAnswers::accept(&warning));
        // No answer for a password is queued: the missing source has to be noticed before the
        // password is asked for.
        actions.backupOwn();
        QVERIFY(answers.allUsed());
        QVERIFY2(warning.contains(gone), qPrintable(warning));
        // The target folder exists, so an empty container could have been written there. None is.
        QCOMPARE(QDir(targets.path()).entryList(QDir::Files), QStringList());
    }

    // The restore of a folder whose parents are gone asks for the password before it makes
    // them: given up at the password, it leaves nothing behind.
    void restoreGivenUpAtThePasswordCreatesNoFolders()
    {
        TestSupport::TempProgramFolder pf;
        setProgramFolder(pf.path());
        QVERIFY(writePracticeDatabase(pf.file(QStringLiteral("praxis.db")), 100));
        QTemporaryDir work;
        // Several levels deep, so that not just the folder but also its parents have to be made
        // again.
        const QString source = work.path() + QStringLiteral("/praxis/daten/eigen");
        QVERIFY(TestSupport::writeFile(source + QStringLiteral("/brief.txt"), "Brief"));
        const QString targets = work.path() + QStringLiteral("/ziel");
        QVERIFY(QDir().mkpath(targets));
        TestSupport::writeFile(veskIniPath(), QByteArray());
        iniEntry(QStringLiteral("Backup"), QStringLiteral("1. Zielordner"), targets);
        QWidget window;
        BackupActions actions(&window, {});
        MessageWindow::Recorder notices;
        ModalAnswers answers;
        answers.add(ModalAnswers::newPassword(QStringLiteral("Sicherung-2026")));
        const QStringList files = actions.runManualBackup(source, false);
        QCOMPARE(files.size(), 1);
        // Removes the topmost of the source's folders. The container is in "ziel" beside it and
        // stays.
        QVERIFY(QDir(work.path() + QStringLiteral("/praxis")).removeRecursively());

        answers.add(ModalAnswers::file(files.first()));
        // Written out here because the ready answers all confirm: this one rejects the password
        // dialog.
        answers.add([](QWidget *w) {
            auto *d = qobject_cast<dialogOnlyPassword *>(w);
            if (!d)
                return false;
            QTimer::singleShot(0, d, &QDialog::reject);
            return true;
        });
        actions.restore();
        QVERIFY(answers.allUsed());
        // Looking at the topmost folder is enough, since nothing below it can exist without it.
        QVERIFY(!QFileInfo::exists(work.path() + QStringLiteral("/praxis")));
    }

    void cancelledRestoreIntoTheLiveFolderKeepsIt()
    {
        TestSupport::TempProgramFolder pf;
        setProgramFolder(pf.path());
        // The file that shows whether the restore has really begun to write: it is in the backup
        // but not in the live folder. Its name sorts to the front, that of the large file to the
        // end.
        QVERIFY(
            TestSupport::writeFile(pf.file(QStringLiteral("a_gone.txt")), "only in the backup"));
        QVERIFY(writePracticeDatabase(pf.file(QStringLiteral("praxis.db")), 100));
        // 30 MB keep the restore busy long enough for the timer below to see its progress and
        // cancel it.
        QVERIFY(
            TestSupport::writeFile(pf.file(QStringLiteral("z_big.dat")), noise(30 * 1000 * 1000)));
        QTemporaryDir targets;
        TestSupport::writeFile(veskIniPath(), QByteArray());
        iniEntry(QStringLiteral("Backup"), QStringLiteral("1. Zielordner"), targets.path());
        // Lets the user choose the restore folder, which is how the live folder can become the
        // target at all.
        iniEntry(QStringLiteral("Restore"), QStringLiteral("Verzeichniswahl"), QStringLiteral("1"));
        QWidget window;
        BackupActions actions(&window, {});
        MessageWindow::Recorder notices;
        ModalAnswers answers;
        answers.add(ModalAnswers::newPassword(QStringLiteral("Sicherung-2026")));
        const QStringList files = actions.runManualBackup(pf.path().chopped(1), false);
        QCOMPARE(files.size(), 1);
        // From here on the live folder differs from the backup both ways: one file fewer and one
        // more. A rollback that merely deleted, or merely copied back, would show in the
        // comparison.
        QVERIFY(QFile::remove(pf.file(QStringLiteral("a_gone.txt"))));
        QVERIFY(
            TestSupport::writeFile(pf.file(QStringLiteral("new.txt")), "made after the backup"));
        // Includes the backup.log with the line of the backup. As the tree has to be equal
        // afterwards, the cancelled restore may not leave a line in the log either.
        const QMap<QString, QByteArray> live = BackupTestFiles::tree(pf.path());

        // The user confirms the live program folder as target and stops the restore midway.
        answers.add(ModalAnswers::file(files.first()));
        answers.add(ModalAnswers::password(QStringLiteral("Sicherung-2026"), QString()));
        answers.add(ModalAnswers::folder(pf.path().chopped(1)));
        QTimer stopper;
        bool restoredIntoLive = false;
        // Captures by reference: the timer is stopped before the locals go out of scope, as
        // restore() returns first.
        connect(&stopper, &QTimer::timeout, this, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *p = qobject_cast<progressBar *>(w))
                    if (p->isVisible() && p->progress() > 5) {
                        // Looked up at the moment of cancelling: the deleted file being back
                        // proves that the restore was writing into the live folder. Without this
                        // the test would also pass if nothing had been restored yet.
                        restoredIntoLive = QFileInfo::exists(pf.file(QStringLiteral("a_gone.txt")));
                        // Goes through the window's button, the way a user would cancel.
                        p->cancelButton()->click();
                    }
        });
        stopper.start(5);
        actions.restore();
        stopper.stop();
        QVERIFY(answers.allUsed());
        // Also fails when the restore was finished before the timer ever saw it, so a run that was
        // too fast does not count as a success.
        QVERIFY(restoredIntoLive);
        QCOMPARE(notices.shown.size(), 1); // the backup's notice only: no success after a cancel
        // The file that had come back is gone again, the file made after the backup is still
        // there, and the database is unchanged byte for byte.
        QCOMPARE(BackupTestFiles::tree(pf.path()), live);
        // The chosen folder was the target, so no numbered or suffixed folder may appear beside
        // it.
        QVERIFY(!QFileInfo::exists(pf.path().chopped(1) + QStringLiteral(".restored")));
    }

    // The progress window lets the menus run: a second restore into the folder a restore is
    // writing is refused while the first runs, and the first finishes as if alone.
    void secondRestoreIntoTheSameFolderIsRefused()
    {
        TestSupport::TempProgramFolder pf;
        setProgramFolder(pf.path());
        // About 3 MB here and 3 MB in the next file: the restore has to last for several ticks of
        // the 5 ms timer that starts the second one.
        QVERIFY(writePracticeDatabase(pf.file(QStringLiteral("praxis.db")), 3000000));
        QVERIFY(TestSupport::writeFile(pf.file(QStringLiteral("config_1/z.cf")), noise(3000000)));
        QTemporaryDir targets;
        TestSupport::writeFile(veskIniPath(), QByteArray());
        iniEntry(QStringLiteral("Backup"), QStringLiteral("1. Zielordner"), targets.path());
        iniEntry(QStringLiteral("Restore"), QStringLiteral("Verzeichniswahl"), QStringLiteral("1"));
        const QMap<QString, QByteArray> original = BackupTestFiles::tree(pf.path());
        QWidget window;
        BackupActions actions(&window, {});
        MessageWindow::Recorder notices;
        ModalAnswers answers;
        answers.add(ModalAnswers::newPassword(QStringLiteral("Sicherung-2026")));
        const QStringList files = actions.runManualBackup(pf.path().chopped(1), false);
        QCOMPARE(files.size(), 1);
        // A folder apart from the live one, so that the two restores compete for it and nothing
        // else is involved.
        const QString into = targets.path() + QStringLiteral("/ziel");
        QVERIFY(QDir().mkpath(into));

        QString refusal;
        bool secondStarted = false;
        QTimer second;
        // Started before the first restore and idle until a progress window is visible. The manual
        // backup is finished by now, so the window it finds is that of the restore.
        restoreAgainWhileRunning(second, actions, answers, files.first(), into, &refusal,
                                 &secondStarted);
        answerRestore(answers, files.first(), into);
        // Returns after the first restore has finished. The second one has begun and been refused
        // within this call.
        actions.restore();
        second.stop();
        // Without this check a restore too short to be caught would pass as if the refusal had
        // been tested.
        QVERIFY(secondStarted);
        QVERIFY(answers.allUsed());
        QVERIFY2(refusal.startsWith(QStringLiteral("Wiederherstellung nicht möglich|")),
                 qPrintable(refusal));
        QVERIFY2(refusal.contains(into), qPrintable(refusal));
        QMap<QString, QByteArray> restored = BackupTestFiles::tree(into);
        // The original tree was read before the first log line was written, so the log is left out
        // on this side.
        restored.remove(QStringLiteral("backup.log"));
        QVERIFY(sameTreeAsBackedUp(restored, original, into));
        // The refused restore gave a warning box, which is not among the notices.
        QCOMPARE(notices.shown.size(), 2); // the backup's and the first restore's
        QCOMPARE(TestSupport::readFile(pf.file(QStringLiteral("backup.log"))).count("  Restore: "),
                 1);
        // Nothing numbered was left beside the backed-up folder by the refused one.
        QVERIFY(!QFileInfo::exists(pf.path().chopped(1) + QStringLiteral(".restored")));
    }

    // A decryption that replaces a folder ("JA") holds that folder until the new one has taken
    // its place: a restore into it meanwhile is refused, and the folder ends as decrypted.
    void restoreIntoAFolderBeingReplacedIsRefused()
    {
        TestSupport::TempProgramFolder pf;
        setProgramFolder(pf.path());
        QVERIFY(writePracticeDatabase(pf.file(QStringLiteral("praxis.db")), 1000));
        QTemporaryDir dir;
        TestSupport::writeFile(veskIniPath(), QByteArray());
        iniEntry(QStringLiteral("Backup"), QStringLiteral("1. Zielordner"), dir.path());
        iniEntry(QStringLiteral("Restore"), QStringLiteral("Verzeichniswahl"), QStringLiteral("1"));
        // This folder takes the part of the user's own data to be encrypted. It is independent of
        // the program folder, whose backup serves the intruding restore.
        const QString folder = dir.path() + QStringLiteral("/daten");
        // Two files of 3 MB, so that the decryption shows its progress window long enough for the
        // restore to be started from within it.
        QVERIFY(TestSupport::writeFile(folder + QStringLiteral("/a.txt"), noise(3000000)));
        QVERIFY(TestSupport::writeFile(folder + QStringLiteral("/z.txt"), noise(3000000)));
        QWidget window;
        BackupActions actions(&window, {});
        MessageWindow::Recorder notices;
        ModalAnswers answers;
        answers.add(ModalAnswers::newPassword(QStringLiteral("Sicherung-2026")));
        const QStringList files = actions.runManualBackup(pf.path().chopped(1), false);
        QCOMPARE(files.size(), 1);
        answers.add(ModalAnswers::folder(folder));
        answers.add(ModalAnswers::newPassword(QStringLiteral("Ordner-Geheim")));
        actions.encryptDir();
        // The name decryptDir() uses for the folder packed as "daten". Creating it beforehand
        // makes the decryption find the name taken and ask.
        const QString old = folder + QStringLiteral(".dir.decrypt");
        QVERIFY(TestSupport::writeFile(old + QStringLiteral("/alt.txt"), "alt"));

        QString refusal;
        bool restoreStarted = false;
        QTimer during;
        // The intruding restore aims at the very folder that is being replaced. Its dialogs come
        // up after the three answers of the decryption below have been used.
        restoreAgainWhileRunning(during, actions, answers, files.first(), old, &refusal,
                                 &restoreStarted);
        answers.add(ModalAnswers::file(folder + QStringLiteral(".dir.crypt")));
        answers.add(ModalAnswers::password(QStringLiteral("Ordner-Geheim"), QString()));
        // Consent to the deletion. The old folder still has to be held until the new one is
        // complete.
        answers.add(ModalAnswers::button(QStringLiteral("JA, Ordner wird gelöscht")));
        actions.decryptDir();
        during.stop();
        QVERIFY(restoreStarted);
        QVERIFY(answers.allUsed());
        QVERIFY2(refusal.startsWith(QStringLiteral("Wiederherstellung nicht möglich|")),
                 qPrintable(refusal));
        // Compares with the folder that was packed: neither the old "alt.txt" nor a file from the
        // program folder's backup may be in it.
        QCOMPARE(BackupTestFiles::tree(old), BackupTestFiles::tree(folder));
    }

    // Walks through the four actions of the menu in one test, because each step uses the
    // containers made by the one before.
    void encryptionMenu()
    {
        TestSupport::TempProgramFolder pf;
        setProgramFolder(pf.path());
        QTemporaryDir dir;
        const QString brief = dir.path() + QStringLiteral("/brief.doc");
        QVERIFY(TestSupport::writeFile(brief, noise(40000)));
        QWidget window;
        BackupActions actions(&window, {});
        MessageWindow::Recorder notices;
        ModalAnswers answers;
        answers.add(ModalAnswers::file(brief));
        answers.add(ModalAnswers::newPassword(QStringLiteral("Brief-Geheim")));
        // The container is made beside the file and its name gets ".file.crypt" added:
        // "brief.doc.file.crypt".
        actions.encryptFile();
        QVERIFY(QFileInfo::exists(brief + QStringLiteral(".file.crypt")));
        // The name is taken: "NEIN" numbers the new container.
        answers.add(ModalAnswers::file(brief));
        answers.add(ModalAnswers::newPassword(QStringLiteral("Brief-Geheim")));
        answers.add(ModalAnswers::button(QStringLiteral("NEIN, neu benennen mit Hochzählen")));
        actions.encryptFile();
        // The number goes before the added ending: "brief.doc" becomes "brief.doc.1.file.crypt".
        // The first container keeps its name.
        const QString second = dir.path() + QStringLiteral("/brief.doc.1.file.crypt");
        QVERIFY(QFileInfo::exists(second));
        QVERIFY(answers.allUsed());

        // Decrypting asks again after a wrong password, with the reason as caption.
        answers.add(ModalAnswers::file(second));
        answers.add(ModalAnswers::password(QStringLiteral("Falsch-Falsch"), QString()));
        // The first answer has an empty caption and fits whatever title comes first. This one fits
        // the second round alone.
        answers.add(ModalAnswers::password(QStringLiteral("Brief-Geheim"),
                                           QStringLiteral("Falsches Passwort")));
        actions.decryptFile();
        QVERIFY(answers.allUsed());
        // The number stays in the decrypted name, so "brief.doc" itself is not touched by the
        // decryption.
        QVERIFY(TestSupport::readFile(dir.path() + QStringLiteral("/brief.doc.1.file.decrypt"))
                == TestSupport::readFile(brief));

        // A container without the usual ending is never its own target.
        const QString odd = dir.path() + QStringLiteral("/container.bin");
        // A copy of a good container under a name without ".file.crypt". Taking the known ending
        // off would leave its name unchanged, and the output would then be the input.
        QVERIFY(QFile::copy(second, odd));
        answers.add(ModalAnswers::file(odd));
        answers.add(ModalAnswers::password(QStringLiteral("Brief-Geheim"), QString()));
        actions.decryptFile();
        QVERIFY(answers.allUsed());
        // The container is compared with the one it was copied from: decrypting it has not written
        // into it.
        QVERIFY(TestSupport::readFile(odd) == TestSupport::readFile(second));
        // With no ending to take off, the new one is added to the full name:
        // "container.bin.file.decrypt".
        QVERIFY(TestSupport::readFile(odd + QStringLiteral(".file.decrypt"))
                == TestSupport::readFile(brief));

        // A folder and back.
        const QString folder = dir.path() + QStringLiteral("/daten");
        // A file in a subfolder and a hidden one, the two kinds a flat or careless listing would
        // leave out.
        QVERIFY(TestSupport::writeFile(folder + QStringLiteral("/a/b.txt"), "b"));
        QVERIFY(TestSupport::writeFile(folder + QStringLiteral("/.c"), noise(1000)));
        answers.add(ModalAnswers::folder(folder));
        answers.add(ModalAnswers::newPassword(QStringLiteral("Ordner-Geheim")));
        actions.encryptDir();
        QVERIFY(answers.allUsed());
        answers.add(ModalAnswers::file(folder + QStringLiteral(".dir.crypt")));
        answers.add(ModalAnswers::password(QStringLiteral("Ordner-Geheim"), QString()));
        actions.decryptDir();
        QVERIFY(answers.allUsed());
        QCOMPARE(BackupTestFiles::tree(folder + QStringLiteral(".dir.decrypt")), BackupTestFiles::tree(folder));
        // Two encrypted files, two decrypted files, one folder encrypted and one decrypted.
        // Neither the question about the taken name nor the wrong password adds a notice.
        QCOMPARE(notices.shown.size(), 6);
    }

    // "JA, Ordner wird gelöscht" gives up the existing folder only once the new one is whole: a
    // cut container keeps it as it was; a whole one takes its place.
    void decryptedFolderReplacesTheOldOneOnlyWhenWhole()
    {
        TestSupport::TempProgramFolder pf;
        setProgramFolder(pf.path());
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/daten");
        QVERIFY(TestSupport::writeFile(folder + QStringLiteral("/a.txt"), noise(3000)));
        QVERIFY(TestSupport::writeFile(folder + QStringLiteral("/z.txt"), noise(3000)));
        // Read before packing, as the state the whole container has to bring back.
        const QMap<QString, QByteArray> packed = BackupTestFiles::tree(folder);
        QWidget window;
        BackupActions actions(&window, {});
        MessageWindow::Recorder notices;
        ModalAnswers answers;
        answers.add(ModalAnswers::folder(folder));
        answers.add(ModalAnswers::newPassword(QStringLiteral("Ordner-Geheim")));
        actions.encryptDir();
        QVERIFY(answers.allUsed());
        const QString crypt = folder + QStringLiteral(".dir.crypt");
        // Kept in memory because the loop overwrites the container with a shortened version and
        // needs the full one again.
        const QByteArray whole = TestSupport::readFile(crypt);
        const QString old = folder + QStringLiteral(".dir.decrypt");
        // A file that is not in the container, so one can tell whether the old folder or the new
        // one is in place.
        QVERIFY(TestSupport::writeFile(old + QStringLiteral("/alt.txt"), "eigene Arbeit"));
        const QMap<QString, QByteArray> before = BackupTestFiles::tree(old);

        // The cut container has to come first: it must leave the old folder alone, and the second
        // round needs that folder to be there for its question.
        for (const bool cut : {true, false}) {
            // Takes 500 bytes off the end. The start is intact, so the password is still accepted
            // and the loss is noticed later.
            QVERIFY(TestSupport::writeFile(crypt, cut ? whole.chopped(500) : whole));
            QString warning;
            answers.add(ModalAnswers::file(crypt));
            answers.add(ModalAnswers::password(QStringLiteral("Ordner-Geheim"), QString()));
            answers.add(ModalAnswers::button(QStringLiteral("JA, Ordner wird gelöscht")));
            // The warning is expected for the cut container alone. Queuing it in the second round
            // too would leave an unused answer.
            if (cut)
                answers.add(ModalAnswers::accept(&warning));
            actions.decryptDir();
            QVERIFY(answers.allUsed());
            // After the cut container the old folder with its own file is unchanged. After the
            // whole one it holds exactly what was packed, without "alt.txt".
            QCOMPARE(BackupTestFiles::tree(old), cut ? before : packed);
            if (cut)
                QVERIFY2(warning.contains(QStringLiteral("unvollständig")), qPrintable(warning));
            // Nothing else is left beside it.
            QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                     QStringList({QStringLiteral("daten"), QStringLiteral("daten.dir.crypt"),
                                  QStringLiteral("daten.dir.decrypt")}));
        }
    }

    // "JA" on a folder of the decrypted file's name: the folder stays and the user is told.
    void decryptedFileNeverReplacesAFolder()
    {
        TestSupport::TempProgramFolder pf;
        setProgramFolder(pf.path());
        QTemporaryDir dir;
        const QString brief = dir.path() + QStringLiteral("/brief.doc");
        QVERIFY(TestSupport::writeFile(brief, noise(4000)));
        QWidget window;
        BackupActions actions(&window, {});
        MessageWindow::Recorder notices;
        ModalAnswers answers;
        answers.add(ModalAnswers::file(brief));
        answers.add(ModalAnswers::newPassword(QStringLiteral("Brief-Geheim")));
        actions.encryptFile();
        // A folder with a file in it, under the name the decrypted file would get.
        const QString folder = brief + QStringLiteral(".file.decrypt");
        QVERIFY(TestSupport::writeFile(folder + QStringLiteral("/innen.txt"), "innen"));
        QString warning;
        answers.add(ModalAnswers::file(brief + QStringLiteral(".file.crypt")));
        answers.add(ModalAnswers::password(QStringLiteral("Brief-Geheim"), QString()));
        // The dialog asks as it would about a file, and the user agrees to the deletion. For a
        // folder that consent must not count.
        answers.add(ModalAnswers::button(QStringLiteral("JA, Datei wird gelöscht")));
        answers.add([&warning](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            // The question about the taken name is a message box too. Its wording "Soll er" is
            // ruled out here, so that this answer waits for the warning that follows.
            if (!box || box->text().contains(QStringLiteral("Soll er")))
                return false;
            warning = box->text();
            QTimer::singleShot(0, box, &QMessageBox::accept);
            return true;
        });
        actions.decryptFile();
        QVERIFY(answers.allUsed());
        QVERIFY2(warning.contains(folder), qPrintable(warning));
        QCOMPARE(TestSupport::readFile(folder + QStringLiteral("/innen.txt")), QByteArray("innen"));
        // The notice of the encryption. The refused decryption adds none.
        QCOMPARE(notices.shown.size(), 1);
    }

    void settingsDialog()
    {
        TestSupport::TempProgramFolder pf;
        setProgramFolder(pf.path());
        TestSupport::writeFile(veskIniPath(), QByteArray());
        // The first slot stays empty, which lets the test tell the shown default for "Ablage" from
        // the folders that are set.
        iniEntry(QStringLiteral("Backup"), QStringLiteral("2. Zielordner"),
                 QStringLiteral("/mnt/zwei"));
        QWidget window;
        BackupActions actions(&window, {});
        ModalAnswers answers;
        // Unchanged: an unset Ablage is shown as the first folder and written as "1".
        QString shownPlace, shownSecond;
        // Reads the dialog as it came up and confirms it unchanged. The locals are captured by
        // reference and live until the action has returned.
        answers.add([&](QWidget *w) {
            auto *d = qobject_cast<dialogInput *>(w);
            if (!d)
                return false;
            // The text the user sees, not the value stored for it. The stored "1" is checked in
            // the file afterwards.
            shownPlace = d->inputLines->text(QStringLiteral("Ablage"));
            shownSecond = d->inputLines->text(QStringLiteral("Zweiter"));
            QTimer::singleShot(0, d->buttonOk, &QPushButton::click);
            return true;
        });
        actions.setBackupOptions();
        QVERIFY(answers.allUsed());
        QCOMPARE(shownPlace, QStringLiteral("In 1. Zielordner"));
        QCOMPARE(shownSecond, QStringLiteral("/mnt/zwei"));
        {
            // A PIniFile of its own, opened after the dialog has closed, so the values come from
            // the saved file.
            PIniFile ini(veskIniPath());
            ini.setGroup(QStringLiteral("Backup"));
            QCOMPARE(ini.readEntry(QStringLiteral("Ablage")), QStringLiteral("1"));
            // The other settings are written too when the dialog is confirmed, with 0 for the ones
            // that were never set.
            QCOMPARE(ini.readEntry(QStringLiteral("Ueberschreiben")), QStringLiteral("0"));
            ini.setGroup(QStringLiteral("Restore"));
            QCOMPARE(ini.readEntry(QStringLiteral("Verzeichniswahl")), QStringLiteral("0"));
        }
        // All targets, overwriting, choosing the restore folder.
        answers.add([&](QWidget *w) {
            auto *d = qobject_cast<dialogInput *>(w);
            if (!d)
                return false;
            // The boxes are recognised by an entry they contain and not by their position, so a
            // rearranged dialog does not break the test.
            const QList<QComboBox *> boxes = d->findChildren<QComboBox *>();
            for (QComboBox *box : boxes) {
                // findText() gives -1 for a box without the entry, and such a box is left as it
                // is.
                if (box->findText(QStringLiteral("In alle Zielordner")) >= 0)
                    box->setCurrentIndex(box->findText(QStringLiteral("In alle Zielordner")));
                if (box->findText(QStringLiteral("Überschreiben")) >= 0)
                    box->setCurrentIndex(box->findText(QStringLiteral("Überschreiben")));
                if (box->findText(QStringLiteral("Selbst auswählen mit Vorschlag")) >= 0)
                    box->setCurrentIndex(
                        box->findText(QStringLiteral("Selbst auswählen mit Vorschlag")));
            }
            QTimer::singleShot(0, d->buttonOk, &QPushButton::click);
            return true;
        });
        actions.setBackupOptions();
        QVERIFY(answers.allUsed());
        // All targets are chosen now, but a single slot is filled: the empty ones do not turn up
        // as empty folder names.
        QCOMPARE(Backup::targetFolders(veskIniPath()), QStringList{QStringLiteral("/mnt/zwei")});
        QVERIFY(Backup::overwriteEnabled(veskIniPath()));
        QVERIFY(Backup::restoreChooseFolder(veskIniPath()));
    }

    // The expected steps are the total cut by its last digits until three are left: 123456 goes
    // through 12345 and 1234 to 123, and 1000 gives 100. Up to 999 the total itself is the number
    // of steps.
    void progressSteps_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("steps");
        // An empty container still gets one step, so the progress bar has a range that can be
        // filled.
        QTest::newRow("empty") << qint64(0) << 1;
        QTest::newRow("5 bytes") << qint64(5) << 5;
        QTest::newRow("999") << qint64(999) << 999;
        // Next to the row with 999 this is the edge where the cutting begins: one byte more and
        // the steps fall from 999 to 100.
        QTest::newRow("1000") << qint64(1000) << 100;
        QTest::newRow("123456") << qint64(123456) << 123;
        QTest::newRow("100 MB") << qint64(100000000) << 100;
    }
    void progressSteps()
    {
        // Three significant digits of the total, at most 999 steps, at least one.
        QFETCH(qint64, total);
        QFETCH(int, steps);
        QCOMPARE(ContainerProgressWindow::stepsFor(total), steps);
    }

    void logWindow()
    {
        TestSupport::TempProgramFolder pf;
        setProgramFolder(pf.path());
        QWidget window;
        BackupActions actions(&window, {});
        // Restore lines only: the text as it is, without colour marks.
        QVERIFY(TestSupport::writeFile(pf.file(QStringLiteral("backup.log")),
                                       "\nMon Dec 14 2026  10:00:00  Restore: /a to /b"));
        actions.backupShowLog();
        // value(0) gives a null pointer when no window is shown, which the next check reports.
        // first() would not be allowed on an empty list.
        QWidget *shown = shownLogWindows().value(0);
        QVERIFY(shown);
        QTextEdit *view = shown->findChild<QTextEdit *>();
        // The green of the marked lines must be absent when the log holds no backup line.
        QVERIFY(!view->toHtml().contains(QLatin1String("#008800")));
        // The height used for a log this short.
        QCOMPARE(shown->height(), 200);
        shown->close();
        // No event loop is running between these steps, so deletions that were postponed are
        // carried out by hand. A window deleted on closing is then really gone before the next one
        // is looked up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QByteArray log;
        // A hundred lines, enough to bring the window to its greatest height.
        for (int i = 0; i < 100; ++i)
            log += "\nMon Dec 14 2026  10:00:00  Backup: /p/vesk0000 to /mnt/b";
        QVERIFY(TestSupport::writeFile(pf.file(QStringLiteral("backup.log")), log));
        actions.backupShowLog();
        shown = shownLogWindows().value(0);
        QVERIFY(shown);
        view = shown->findChild<QTextEdit *>();
        // The red belongs to logs with backup lines, unlike the one above.
        QVERIFY(view->toHtml().contains(QLatin1String("#aa0000")));
        // The limit is 1200 pixels or the free height of the screen, whichever is smaller, so that
        // the test also holds on a small virtual screen.
        QCOMPARE(shown->height(), qMin(1200, QApplication::primaryScreen()->availableGeometry().height()));

        // "Ganze Protokoll löschen" asks first; "Ja" empties the view and deletes the file.
        ModalAnswers answers;
        // Has to be queued before the click: click() returns only after the question box has been
        // closed.
        answers.add(ModalAnswers::button(QStringLiteral("Ja")));
        for (auto *b : shown->findChildren<QPushButton *>()) {
            if (b->text() == QStringLiteral("Ganze Protokoll löschen"))
                b->click();
        }
        QVERIFY(answers.allUsed());
        QVERIFY(!QFileInfo::exists(pf.file(QStringLiteral("backup.log"))));
        QVERIFY(view->toPlainText().isEmpty());
        shown->close();
    }

    // Folder names are shown as they are written in the log (no markup taken from them), and
    // each line of the log is a line of the window, restore lines too.
    void logWindowShowsPathsAsWritten()
    {
        TestSupport::TempProgramFolder pf;
        setProgramFolder(pf.path());
        QWidget window;
        BackupActions actions(&window, {});
        // The two kinds of first line take different ways into the window: with a backup line in
        // the log colour marks are added, with restore lines alone they are not. The path has to
        // survive both.
        for (const QByteArray &kind : {QByteArray("Restore"), QByteArray("Backup")}) {
            QVERIFY(TestSupport::writeFile(
                pf.file(QStringLiteral("backup.log")),
                "\nMon Dec 14 2026  10:00:00  " + kind + ": /praxis/<b>Neu</b> & Co to /mnt/b"
                    + "\nMon Dec 14 2026  11:00:00  Restore: /x/backup_vesk0000 to /x.restored"));
            actions.backupShowLog();
            QWidget *shown = shownLogWindows().value(0);
            QVERIFY(shown);
            // Read back as plain text: had "<b>" been taken as markup, it would be missing here.
            // The empty parts are skipped because each log entry begins with a line break.
            const QStringList lines = shown->findChild<QTextEdit *>()->toPlainText().split(
                QLatin1Char('\n'), Qt::SkipEmptyParts);
            // Two entries have to stay two lines. If line breaks were lost on the way into
            // marked-up text, they would run together into one.
            QCOMPARE(lines.size(), 2);
            QVERIFY2(lines.first().contains(QStringLiteral("/praxis/<b>Neu</b> & Co")),
                     qPrintable(lines.first()));
            shown->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Folder names beyond Latin-1 reach the log window whole, next to lines that older versions
    // wrote in Latin-1.
    void logKeepsEveryCharacterOfTheFolderNames()
    {
        TestSupport::TempProgramFolder pf;
        setProgramFolder(pf.path());
        // The byte 0xfc is the "ü" of Latin-1 and cannot stand alone in UTF-8, so the reader has
        // to notice that this line is in the older encoding. The escape ends before the "r", which
        // is not a hex digit.
        QVERIFY(TestSupport::writeFile(
            pf.file(QStringLiteral("backup.log")),
            "\nMon Dec 14 2026  10:00:00  Backup: /praxis/Z\xfcrich to /mnt/b"));
        // "Ł", "ź" and "€" do not exist in Latin-1, so writing this path in that encoding would
        // lose them.
        const QString target = QStringLiteral("/media/Łódź/Sicherung €");
        // Goes through the program's own writing of the log, so that one file now holds lines in
        // two encodings.
        QVERIFY(
            Backup::appendLog(pf.path(), Backup::logLine(false, QStringLiteral("/praxis/Zürich"),
                                                         target, QDateTime::currentDateTime())));
        QWidget window;
        BackupActions actions(&window, {});
        actions.backupShowLog();
        QWidget *shown = shownLogWindows().value(0);
        QVERIFY(shown);
        const QStringList lines = shown->findChild<QTextEdit *>()->toPlainText().split(
            QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        // The old line, recognised as Latin-1, shows the same name as the new one.
        QVERIFY2(lines.at(0).contains(QStringLiteral("/praxis/Zürich")), qPrintable(lines.at(0)));
        QVERIFY2(lines.at(1).contains(QStringLiteral("/praxis/Zürich")), qPrintable(lines.at(1)));
        QVERIFY2(lines.at(1).contains(target), qPrintable(lines.at(1)));
        shown->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Two log windows: "Ganze Protokoll löschen" empties the window it was clicked in, and only
    // once the log is gone: a log that cannot be removed is named and stays in the window.
    void logDeletedFromTheWindowItWasAskedIn()
    {
        TestSupport::TempProgramFolder pf;
        setProgramFolder(pf.path());
        QVERIFY(TestSupport::writeFile(pf.file(QStringLiteral("backup.log")),
                                       "\nMon Dec 14 2026  10:00:00  Backup: /p to /mnt/b"));
        QWidget window;
        BackupActions actions(&window, {});
        QList<QWidget *> shown;
        // Each round adds the window not seen before, so the list is in the order of opening,
        // whatever order the top-level widgets come in. first() is therefore the older window.
        for (int i = 0; i < 2; ++i) {
            actions.backupShowLog();
            for (QWidget *w : shownLogWindows())
                if (!shown.contains(w))
                    shown << w;
        }
        QCOMPARE(shown.size(), 2);
        ModalAnswers answers;
        // Clicks in the first window although the second was opened later: a program that
        // remembered just its latest view would empty the wrong one.
        const auto erase = [&] {
            for (auto *b : shown.first()->findChildren<QPushButton *>())
                if (b->text() == QStringLiteral("Ganze Protokoll löschen"))
                    b->click();
        };
        // Something that cannot be removed in the log's place (a folder with a file in it).
        const QString log = pf.file(QStringLiteral("backup.log"));
        // The real log is put aside, not deleted, since the second half of the test needs it
        // again.
        QVERIFY(QFile::rename(log, log + QStringLiteral(".bak")));
        // A folder that is not empty can't be deleted as a file, and that holds for an
        // administrator as well, for whom write protection would be no obstacle.
        QVERIFY(TestSupport::writeFile(log + QStringLiteral("/inhalt"), "x"));
        QString warning;
        // Two boxes follow each other: the question and then the warning that the log could not be
        // deleted.
        answers.add(ModalAnswers::button(QStringLiteral("Ja")));
        answers.add(ModalAnswers::accept(&warning));
        erase();
        QVERIFY(answers.allUsed());
        QVERIFY2(warning.contains(QStringLiteral("konnte nicht gelöscht werden"))
                     && warning.contains(log),
                 qPrintable(warning));
        // The text in the window stays, because the log it shows has not been deleted.
        QVERIFY(shown.first()->findChild<QTextEdit *>()->toPlainText().contains(QStringLiteral("/mnt/b")));
        // Clears the obstacle and puts the log back, so that the same click can now succeed.
        QVERIFY(QDir(log).removeRecursively());
        QVERIFY(QFile::rename(log + QStringLiteral(".bak"), log));

        answers.add(ModalAnswers::button(QStringLiteral("Ja")));
        erase();
        QVERIFY(answers.allUsed());
        QVERIFY(!QFileInfo::exists(pf.file(QStringLiteral("backup.log"))));
        QVERIFY(shown.first()->findChild<QTextEdit *>()->toPlainText().isEmpty());
        for (QWidget *w : shown)
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void automaticBackupArmsOneTimerAndWrites()
    {
        TestSupport::TempProgramFolder pf;
        setProgramFolder(pf.path());
        loginPassword = QStringLiteral("Login-2026");
        QVERIFY(writePracticeDatabase(pf.file(QStringLiteral("praxis.db")), 5000));
        QTemporaryDir targets;
        TestSupport::writeFile(veskIniPath(), QByteArray());
        iniEntry(QStringLiteral("Backup"), QStringLiteral("1. Zielordner"), targets.path());
        QWidget window;
        BackupActions actions(&window, {});
        // Called with no backauto in the folder. This is the state of a program in which the
        // automatic backup was never set up.
        actions.backupAuto();
        QCOMPARE(actions.armedInterval(), -1); // no backauto: off
        const QString at = QTime::currentTime().addSecs(3600).toString(QStringLiteral("hh:mm:ss"));
        QVERIFY(Backup::writeAutoSettings(pf.file(QStringLiteral("backauto")), loginPassword,
                                  Backup::AutoSettings{true, at, QStringLiteral("Auto-Sicherung")}));
        // Called twice in a row, as after repeated changes of the settings: the second call has to
        // replace the armed timer and not add one.
        actions.backupAuto();
        actions.backupAuto();
        QVERIFY(actions.armedInterval() > 0);
        // Counts the timers owned by the object. A second one would mean two backups in the same
        // night.
        QCOMPARE(actions.findChildren<QTimer *>().size(), 1);
        // The same time and password with the switch off: the change of the switch alone has to
        // withdraw the timer.
        QVERIFY(Backup::writeAutoSettings(
            pf.file(QStringLiteral("backauto")), loginPassword,
            Backup::AutoSettings{false, at, QStringLiteral("Auto-Sicherung")}));
        actions.backupAuto();
        QCOMPARE(actions.armedInterval(), -1); // switching off withdraws the armed backup

        QVERIFY(Backup::writeAutoSettings(pf.file(QStringLiteral("backauto")), loginPassword,
                                  Backup::AutoSettings{true, at, QStringLiteral("Auto-Sicherung")}));
        actions.backupAuto();
        MessageWindow::Recorder notices;
        // Called directly in place of waiting for the hour to pass.
        actions.backupExec();
        const QStringList written = QDir(targets.path()).entryList(QDir::Files);
        QCOMPARE(written.size(), 1);
        QVERIFY(written.first().startsWith(QStringLiteral("backup_vesk0000_")));
        // The container written by the automatic backup carries no trailer: reading it gives
        // nothing.
        QCOMPARE(Container::readTrailer(targets.path() + QLatin1Char('/') + written.first()),
                 QByteArray());
        QCOMPARE(notices.shown.size(), 1);
        // The time of day is still an hour ahead, but today's backup has run: tomorrow.
        QVERIFY(actions.armedInterval() > 23 * 3600 * 1000);
        QCOMPARE(TestSupport::readFile(pf.file(QStringLiteral("backup.log"))).count("  Backup: "),
                 1);
    }

    // backauto that is there but cannot be read does not turn the nightly backup off in
    // silence: nothing is armed, and the notice names the file.
    void unreadableAutoSettingsAreNamed()
    {
        TestSupport::TempProgramFolder pf;
        setProgramFolder(pf.path());
        loginPassword = QStringLiteral("Login-2026");
        QVERIFY(writePracticeDatabase(pf.file(QStringLiteral("praxis.db")), 5000));
        // A folder of that name exists but cannot be opened as a file. This is different from no
        // backauto at all, which silently means "off".
        QVERIFY(QDir().mkpath(pf.file(QStringLiteral("backauto")))); // in the way: no file to read
        QWidget window;
        BackupActions actions(&window, {});
        MessageWindow::Recorder notices;
        actions.backupAuto();
        // Nothing is armed, since the time and the password are unknown.
        QCOMPARE(actions.armedInterval(), -1);
        QCOMPARE(notices.shown.size(), 1);
        const QString text = notices.shown.first().text;
        QVERIFY2(text.contains(QStringLiteral("Die Datei '") + QDir::toNativeSeparators(pf.file(QStringLiteral("backauto"))))
                     && text.contains(QStringLiteral("kann nicht gelesen werden"))
                     && text.contains(QStringLiteral("nicht eingeplant")),
                 qPrintable(text));
    }

    // The target medium is not there tonight: "Nein" to the question, or no folder chosen after
    // "Ja", skips tonight's backup and arms tomorrow's.
    void automaticBackupWithoutItsMediumArmsTheNextDay_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::newRow("Nein") << false;
        QTest::newRow("Ja, then no folder") << true;
    }
    void automaticBackupWithoutItsMediumArmsTheNextDay()
    {
        QFETCH(bool, choose);
        TestSupport::TempProgramFolder pf;
        QTemporaryDir targets;
        // A folder that is never created stands for the medium that is not plugged in.
        prepareAutomaticBackup(pf, targets.path() + QStringLiteral("/usbstick"),
                               QStringLiteral("1\n%1\nAuto-Sicherung\n"));
        QWidget window;
        BackupActions actions(&window, {});
        actions.backupAuto();
        QVERIFY(actions.armedInterval() > 0);
        ModalAnswers answers;
        // The question is answered first. With "Ja" a folder dialog follows, which the next answer
        // closes without a choice.
        answers.add(ModalAnswers::button(choose ? QStringLiteral("Ja") : QStringLiteral("Nein")));
        if (choose)
            answers.add([](QWidget *w) {
                auto *dialog = qobject_cast<QFileDialog *>(w);
                if (!dialog)
                    return false;
                // Calls reject() from a lambda with the dialog as context, so it is dropped if the
                // dialog goes away first.
                QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
                return true;
            });
        actions.backupExec();
        QVERIFY(answers.allUsed());
        // Looks into the parent of the missing target: the backup was not diverted there either.
        QVERIFY(QDir(targets.path()).entryList(QDir::Files).isEmpty());
        // More than 23 hours means tomorrow: the skipped backup counts as done for today and does
        // not come up again within the hour.
        QVERIFY(actions.armedInterval() > 23 * 3600 * 1000);
    }

    // "In alle Zielordner": the automatic backup goes into every chosen folder, each named in
    // the notice and in backup.log; a folder that is not there is named in a warning and does not
    // keep the others from theirs.
    void automaticBackupGoesIntoEveryChosenFolder()
    {
        TestSupport::TempProgramFolder pf;
        QTemporaryDir targets;
        const QString one = targets.path() + QStringLiteral("/z1"),
                      two = targets.path() + QStringLiteral("/z2"),
                      absent = targets.path() + QStringLiteral("/z3");
        QVERIFY(QDir().mkpath(one));
        QVERIFY(QDir().mkpath(two));
        // Sets the first slot to the missing folder already. The entries below add the other slots
        // and the choice of all of them.
        prepareAutomaticBackup(pf, absent, QStringLiteral("1\n%1\nAuto-Sicherung\n"));
        iniEntry(QStringLiteral("Backup"), QStringLiteral("Ablage"), QStringLiteral("alle"));
        // The missing folder stands first on purpose: the two behind it have to get their backups
        // all the same.
        iniEntry(QStringLiteral("Backup"), QStringLiteral("1. Zielordner"), absent);
        iniEntry(QStringLiteral("Backup"), QStringLiteral("2. Zielordner"), one);
        iniEntry(QStringLiteral("Backup"), QStringLiteral("3. Zielordner"), two);
        QWidget window;
        BackupActions actions(&window, {});
        actions.backupAuto();
        QVERIFY(actions.armedInterval() > 0);
        MessageWindow::Recorder notices;
        ModalAnswers answers;
        QString warning;
        answers.add(ModalAnswers::accept(&warning, [](QMessageBox *box) -> QString {
            return box->windowTitle() + QLatin1Char('|') + box->text();
        }));
        actions.backupExec();
        QVERIFY(answers.allUsed());
        for (const QString &folder : {one, two}) {
            const QStringList written = QDir(folder).entryList(QDir::Files);
            QCOMPARE(written.size(), 1);
            QVERIFY(written.first().startsWith(QStringLiteral("backup_vesk0000_")));
            // One notice for the whole run that names both files. It is checked in each round
            // against the file found in that folder.
            QCOMPARE(notices.shown.size(), 1);
            QVERIFY2(notices.shown.first().text.contains(folder + QLatin1Char('/')
                                                         + written.first()),
                     qPrintable(notices.shown.first().text));
        }
        // The missing folder is reported and not created: on an unplugged medium that would put
        // the backup on the local disk.
        QVERIFY(!QFileInfo::exists(absent));
        QVERIFY2(warning.startsWith(QStringLiteral("Automatisches Backup: Fehler|"))
                     && warning.contains(absent),
                 qPrintable(warning));
        QCOMPARE(TestSupport::readFile(pf.file(QStringLiteral("backup.log"))).count("  Backup: "),
                 2);
        QVERIFY(actions.armedInterval() > 23 * 3600 * 1000);
    }

    // The disk of the program folder full, the medium not: the backup is written and said so;
    // that its line in backup.log is missing is said apart, naming the file and why, never as a
    // backup that could not be written.
    void fullProgramFolderNamesOnlyTheLog()
    {
        TestSupport::TempProgramFolder pf;
        QTemporaryDir targets;
        const QString target = targets.path() + QStringLiteral("/z1");
        QVERIFY(QDir().mkpath(target));
        // Mounting needs rights that a normal test run may lack, and then the test is skipped. The
        // small file system covers the program folder alone, so the target keeps its space.
        if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                        QStringLiteral("-o"), QStringLiteral("size=8m"),
                                                        QStringLiteral("tmpfs"), pf.path()})
            != 0)
            QSKIP("no file system can be mounted here");
        // Declared after pf and therefore run before pf is destroyed, also when a check fails on
        // the way: the folder is unmounted before it is removed. "-l" detaches it even if a file
        // in it is still open.
        auto unmount = qScopeGuard(
            [&] { QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), pf.path()}); });
        // Comes after the mount, since files written before it would be hidden underneath.
        prepareAutomaticBackup(pf, target, QStringLiteral("1\n%1\nAuto-Sicherung\n"));
        {
            QFile filler(pf.file(QStringLiteral("fuellung")));
            // Unbuffered, so that each write reaches the file system at once and a full disk shows
            // in its result, not later when the file is closed.
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray chunk(4096, 'x');
            // Runs until a write falls short, which happens when the 8 MB are used up.
            while (filler.write(chunk) == chunk.size()) {
            }
        }
        QWidget window;
        BackupActions actions(&window, {});
        actions.backupAuto();
        QVERIFY(actions.armedInterval() > 0);
        MessageWindow::Recorder notices;
        ModalAnswers answers;
        QString warning;
        answers.add(ModalAnswers::accept(&warning, [](QMessageBox *box) -> QString {
            return box->windowTitle() + QLatin1Char('|') + box->text();
        }));
        actions.backupExec();
        QVERIFY(answers.allUsed());
        // The backup itself does not need space in the program folder: the container is there even
        // though the log cannot grow.
        const QStringList written = QDir(target).entryList(QDir::Files);
        QCOMPARE(written.size(), 1);
        QCOMPARE(notices.shown.size(), 1);
        QVERIFY2(notices.shown.first().text.contains(target + QLatin1Char('/') + written.first()),
                 qPrintable(notices.shown.first().text));
        // The wording is checked both ways: the title and the file have to be named, and the
        // phrases of a failed backup must not appear.
        QVERIFY2(warning.startsWith(QStringLiteral("Backup: Protokoll nicht geschrieben|"))
                     && warning.contains(QDir::toNativeSeparators(pf.file(QStringLiteral("backup.log"))))
                     && !warning.contains(QStringLiteral("Zielordner"))
                     && !warning.contains(QStringLiteral("nicht erstellt")),
                 qPrintable(warning));
        // A failed first line must not leave an empty or cut log behind.
        QVERIFY(!QFileInfo::exists(pf.file(QStringLiteral("backup.log"))));
    }

    // Every backup of the actions goes into the chosen target folders in a loop over them: in
    // each function that writes a backup the call lies inside a range-for, and no function takes
    // one folder out of the chosen ones (targetFolders(...).value(0), .first(), .at(0), [0]) -
    // the way the automatic backup once went into the first folder only.
    void everyBackupGoesIntoEveryChosenFolder()
    {
        // This test reads the program's source and runs none of it. The rule it keeps concerns
        // each writing function, also one added later that no other test calls yet.
        const QString actionsFile = QStringLiteral("vesk/backup/widgets/backupactions.cpp");
        int writers = 0;
        for (const CppSource::File &file : CppSource::files(CppSource::programFolders())) {
            if (file.name != actionsFile)
                continue;
            const QList<CppSource::Token> all = CppSource::tokens(CppSource::read(file));
            for (int i = 0; i + 1 < all.size(); ++i) {
                // Finds the word followed by "(", which is a call or a definition. The word alone
                // is passed over.
                if (all.at(i).text != QLatin1String("targetFolders")
                    || all.at(i + 1).text != QLatin1String("("))
                    continue;
                int j = i + 1;
                // Walks to the matching parenthesis, so that calls among the arguments do not end
                // the search early.
                for (int depth = 0; j < all.size(); ++j) {
                    if (all.at(j).text == QLatin1String("("))
                        ++depth;
                    else if (all.at(j).text == QLatin1String(")") && --depth == 0)
                        break;
                }
                // The two tokens after the call, put together: for "targetFolders(ini).first()"
                // they are "." and "first", giving ".first". At the end of the source it stays
                // empty.
                const QString next = j + 2 < all.size()
                                         ? all.at(j + 1).text + all.at(j + 2).text
                                         : QString();
                QVERIFY2(next != QLatin1String(".value") && next != QLatin1String(".first")
                             && next != QLatin1String(".at") && next != QLatin1String("[0"),
                         qPrintable(QStringLiteral("line %1 takes one of the chosen target "
                                                   "folders")
                                        .arg(all.at(i).line)));
            }
            for (const auto &body : functionBodies(all)) {
                const QList<CppSource::Token> &b = body.second;
                // The token spans of the range-for statements' bodies.
                QList<QPair<int, int>> loops;
                for (int k = 0; k + 1 < b.size(); ++k) {
                    if (b.at(k).text != QLatin1String("for") || b.at(k + 1).text != QLatin1String("("))
                        continue;
                    // The same walk to the closing parenthesis, now over the head of the loop.
                    int j = k + 1;
                    // A ":" directly in the head marks a range-for. The scope operator is a token
                    // of its own, "::", and does not match.
                    bool range = false;
                    for (int depth = 0; j < b.size(); ++j) {
                        if (b.at(j).text == QLatin1String("("))
                            ++depth;
                        else if (b.at(j).text == QLatin1String(")") && --depth == 0)
                            break;
                        else if (depth == 1 && b.at(j).text == QLatin1String(":"))
                            range = true;
                    }
                    // A classic for loop is left out, and so is a loop whose body has no braces: a
                    // writer in such a loop is reported as standing outside.
                    if (!range || j + 1 >= b.size() || b.at(j + 1).text != QLatin1String("{"))
                        continue;
                    int end = j + 1;
                    for (int depth = 0; end < b.size(); ++end) {
                        if (b.at(end).text == QLatin1String("{"))
                            ++depth;
                        else if (b.at(end).text == QLatin1String("}") && --depth == 0)
                            break;
                    }
                    // Kept as the indexes of the two braces. A token is inside when its index lies
                    // strictly between them.
                    loops << qMakePair(j + 1, end);
                }
                for (int k = 0; k < b.size(); ++k) {
                    if (b.at(k).text != QLatin1String("writeBackup"))
                        continue;
                    // Counts the calls found, so that the test fails when the function is renamed
                    // and nothing is checked any more.
                    ++writers;
                    bool inLoop = false;
                    // Any of the loops will do, also an outer one when loops are nested.
                    for (const auto &l : loops)
                        inLoop = inLoop || (k > l.first && k < l.second);
                    QVERIFY2(inLoop, qPrintable(QStringLiteral("%1 writes a backup (line %2) "
                                                               "outside a loop over the target "
                                                               "folders")
                                                    .arg(body.first)
                                                    .arg(b.at(k).line)));
                }
            }
        }
        // The manual backups and the automatic one.
        QVERIFY2(writers >= 2, qPrintable(QString::number(writers)));
    }

    // backauto as another editor or an older file leaves it: line 3 missing or too short gives a
    // warning and no backup (never one under the bare padding key); CR LF line ends still work.
    void automaticBackupWithoutAUsablePassword_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("written");
        // "%1" is the time of day that prepareAutomaticBackup() fills in. The text ends right
        // after it, so there is no third line at all, while the next row has one that is empty.
        QTest::newRow("no line 3") << QStringLiteral("1\n%1") << false;
        QTest::newRow("empty line 3") << QStringLiteral("1\n%1\n") << false;
        QTest::newRow("short line 3") << QStringLiteral("1\n%1\nkurz") << false;
        // The same content with Windows line ends. The carriage return must not become part of the
        // time or the password.
        QTest::newRow("CR LF") << QStringLiteral("1\r\n%1\r\nAuto-Sicherung\r\n") << true;
    }
    void automaticBackupWithoutAUsablePassword()
    {
        QFETCH(QString, text);
        QFETCH(bool, written);
        TestSupport::TempProgramFolder pf;
        QTemporaryDir targets;
        prepareAutomaticBackup(pf, targets.path(), text);
        QWidget window;
        BackupActions actions(&window, {});
        actions.backupAuto();
        // The timer is armed in all four cases: a password that cannot be used is noticed when the
        // backup runs and not when it is planned.
        QVERIFY(actions.armedInterval() > 0);
        MessageWindow::Recorder notices;
        ModalAnswers answers;
        QString warning;
        // With a usable password no box is expected, so nothing is queued for that case.
        if (!written)
            answers.add(ModalAnswers::accept(&warning));
        actions.backupExec();
        QVERIFY(answers.allUsed());
        const QStringList files = QDir(targets.path()).entryList(QDir::Files);
        QCOMPARE(files.size(), written ? 1 : 0);
        QCOMPARE(notices.shown.size(), written ? 1 : 0);
        // The log exists exactly when a backup was written: a refused one leaves no line.
        QCOMPARE(QFileInfo::exists(pf.file(QStringLiteral("backup.log"))), written);
        // Opens the container with the password as typed. Had the carriage return stayed at its
        // end, the backup would be under a different key and this check would return a message.
        if (written)
            QCOMPARE(Container::checkFolderContainerPassword(
                         cryptKeyText(QStringLiteral("Auto-Sicherung")),
                         targets.path() + QLatin1Char('/') + files.first()),
                     QString());
        else
            QVERIFY2(warning.contains(QStringLiteral("Passwort")), qPrintable(warning));
        // The next day is armed again either way.
        QVERIFY(actions.armedInterval() > 0);
    }

    // The plain dated copy: a whole copy, and after a refused or cancelled copy no dated folder
    // that looks like one.
    void plainCopyOfTheProgramFolder_data()
    {
        // One test body for six cases. The number selects how the copy is disturbed and what has
        // to be found afterwards.
        QTest::addColumn<int>("kind");
        QTest::newRow("copy") << 0;
        QTest::newRow("into the program folder itself") << 1;
        QTest::newRow("cancelled") << 2;
        QTest::newRow("damaged practice database") << 3;
        QTest::newRow("full medium") << 4;
        QTest::newRow("index of the practice database damaged") << 5;
    }
    void plainCopyOfTheProgramFolder()
    {
        QFETCH(int, kind);
        TestSupport::TempProgramFolder pf;
        setProgramFolder(pf.path());
        // Forty files "daten/00.txt" to "daten/39.txt" of 1000 to 1039 bytes. The steps in size
        // matter for the full medium, the number of files for the cancelling.
        for (int i = 0; i < 40; ++i)
            QVERIFY(TestSupport::writeFile(
                pf.file(QStringLiteral("daten/%1.txt").arg(i, 2, 10, QLatin1Char('0'))),
                noise(1000 + i)));
        QVERIFY(TestSupport::writeFile(pf.file(QStringLiteral(".hidden")), "h"));
        // The practice database of the connection; with its third page overwritten no copy is
        // made of it.
        QVERIFY(writePracticeDatabase(pf.file(QStringLiteral("praxis.db")), 2000));
        if (kind == 3) {
            // Made again and larger, so that the file has a third page to damage.
            QVERIFY(writePracticeDatabase(pf.file(QStringLiteral("praxis.db")), 20000));
            QByteArray bytes = TestSupport::readFile(pf.file(QStringLiteral("praxis.db")));
            // SQLite counts pages from 1, and with pages of 4096 bytes the third one starts at 2 *
            // 4096 = 8192. The first page with the header and the list of tables stays intact, so
            // the file still opens.
            bytes.replace(2 * 4096, 4096, QByteArray(4096, '\x55'));
            QVERIFY(TestSupport::writeFile(pf.file(QStringLiteral("praxis.db")), bytes));
        }
        if (kind == 5) {
            // An index that no longer matches its table: the quick check before the copy passes
            // it, the check of the copy does not.
            sqlite3 *raw = nullptr;
            sqlite3_open(QFile::encodeName(pf.file(QStringLiteral("praxis.db"))).constData(), &raw);
            // The index is built over the names, then its stored definition is changed to the id.
            // Its entries still hold 'a', 'b', 'c' where 1, 2, 3 would now belong. SQLite's
            // quick_check does not compare indexes with their tables, integrity_check does.
            QCOMPARE(sqlite3_exec(raw,
                                  "CREATE TABLE konto (id INTEGER PRIMARY KEY, name TEXT);"
                                  "INSERT INTO konto (name) VALUES ('a'), ('b'), ('c');"
                                  "CREATE INDEX konto_name ON konto (name);"
                                  "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = "
                                  "'CREATE INDEX konto_name ON konto(id)' WHERE name = "
                                  "'konto_name';",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            // The altered definition is read by connections opened from now on. This one is closed
            // so that it holds neither a lock nor the old schema.
            sqlite3_close(raw);
            // Makes sure the mark is not there beforehand: the copy itself has to set it.
            QVERIFY(!PSQLiteDatabase::isProtected(pf.file(QStringLiteral("praxis.db"))));
        }
        // Taken after the damage was done, so that the comparison at the end finds what the action
        // changed and not what the test did.
        const QMap<QString, QByteArray> original = BackupTestFiles::tree(pf.path());
        QTemporaryDir elsewhere;
        const QString chosen = kind == 1 ? pf.path().chopped(1) : elsewhere.path();
        QWidget window;
        BackupActions actions(&window, {});
        ModalAnswers answers;
        // With the damaged database no chooser is set, because the refusal has to come before the
        // question for a folder.
        if (kind != 3)
            actions.setFolderChooser([chosen](QWidget *, const QString &, const QString &) {
                return chosen;
            });
        MessageWindow::Recorder notices;
        QString warning;
        if (kind != 0)
            answers.add(ModalAnswers::accept(&warning, [](QMessageBox *box) -> QString {
                return box->windowTitle() + QLatin1Char('|') + box->text();
            }));
        QTimer canceller;
        connect(&canceller, &QTimer::timeout, this, [&] {
            // The progress dialog is a child of the window given to the actions. It does not exist
            // before the copy starts, so the first ticks find nothing.
            if (auto *d = window.findChild<QProgressDialog *>())
                if (d->value() > 3)
                    d->cancel();
        });
        // An interval of 0 fires whenever the event loop has nothing else to do, which catches the
        // copy between two files.
        if (kind == 2)
            canceller.start(0);
        std::unique_ptr<TestSupport::FileSizeLimit> full;
        // Stands for a full disk by limiting the size of a file to 1030 bytes: "00.txt" with 1000
        // bytes fits, "39.txt" with 1039 does not, and neither does the database.
        if (kind == 4)
            full.reset(new TestSupport::FileSizeLimit(1030));
        actions.backupVESK0000();
        // The limit is lifted before the checks, so that it affects the action alone.
        full.reset();
        canceller.stop();
        QVERIFY(answers.allUsed());
        const QStringList copies
            = QDir(chosen).entryList({QStringLiteral("vesk_backup_*")}, QDir::Dirs);
        // The layout is a dated folder with the program folder inside it under its own name.
        // Without a copy, value(0) is empty and the path leads nowhere.
        const QString copyRoot = chosen + QLatin1Char('/') + copies.value(0) + QLatin1Char('/')
                                 + QFileInfo(pf.path().chopped(1)).fileName();
        if (kind == 0) {
            QCOMPARE(copies.size(), 1);
            // The database comes through its snapshot (SQLite writes its own header counters):
            // with the same rows, checked, and the notice says what was copied.
            QMap<QString, QByteArray> copied = BackupTestFiles::tree(copyRoot);
            QMap<QString, QByteArray> expected = original;
            // The database is taken out of the copied tree and has to have been there. It is
            // compared by its rows below, since its bytes may differ in the header.
            QVERIFY(!copied.take(QStringLiteral("praxis.db")).isEmpty());
            expected.remove(QStringLiteral("praxis.db"));
            QCOMPARE(copied, expected);
            PSQLiteDatabase db(copyRoot + QStringLiteral("/praxis.db"));
            QVERIFY(db.open());
            QVERIFY(db.firstRow(QStringLiteral("SELECT length(x) FROM fuellung;")).value(0).toInt() > 0);
            QCOMPARE(notices.shown.size(), 1);
            QVERIFY2(notices.shown.first().text.contains(QStringLiteral("praxis.db"))
                         && notices.shown.first().text.contains(QStringLiteral("geprüft")),
                     qPrintable(notices.shown.first().text));
        } else if (kind == 5) {
            // The copy is made without it, the warning names it, and the database is marked as
            // the start marks a damaged one: nothing writes into it any more.
            QVERIFY2(warning.contains(QStringLiteral("praxis.db")), qPrintable(warning));
            QVERIFY(!QFileInfo::exists(copyRoot + QStringLiteral("/praxis.db")));
            // The mark that was absent before the copy is there now.
            QVERIFY(PSQLiteDatabase::isProtected(pf.file(QStringLiteral("praxis.db"))));
        } else if (kind == 4) {
            // Each file that did not fit is named; the partial copy stays, named as such.
            QCOMPARE(copies.size(), 1);
            QVERIFY2(warning.startsWith(QStringLiteral("Backup unvollständig|")), qPrintable(warning));
            for (int i = 0; i < 40; ++i) {
                const QString name = QStringLiteral("daten/%1.txt").arg(i, 2, 10, QLatin1Char('0'));
                // Holds in both directions: a file is named in the warning exactly when it is
                // missing in the copy, so neither a loss nor a false alarm goes unnoticed.
                QCOMPARE(warning.contains(name), !QFileInfo::exists(copyRoot + QLatin1Char('/') + name));
            }
            QVERIFY2(warning.contains(QStringLiteral("daten/39.txt")), qPrintable(warning));
            QVERIFY2(warning.contains(QStringLiteral("praxis.db")), qPrintable(warning));
            // An incomplete copy must not be reported as a success next to its warning.
            QVERIFY(notices.shown.isEmpty());
        } else {
            QVERIFY2(warning.startsWith(kind == 3 ? QStringLiteral("Backup: Fehler|Die Praxis-Datenbank")
                                                  : QStringLiteral("Backup Fehler|")),
                     qPrintable(warning));
            if (kind == 3)
                QVERIFY2(warning.contains(QStringLiteral("ist nicht in Ordnung")), qPrintable(warning));
            // For the copy into itself, the cancelled one and the damaged database no dated folder
            // may remain.
            QCOMPARE(copies, QStringList());
            // Not const, because take() removes the one file that a found damage is allowed to
            // add.
            QMap<QString, QByteArray> now = BackupTestFiles::tree(pf.path());
            // The damage found is recorded beside the database for the next starts; nothing
            // else changed.
            if (kind == 3)
                QVERIFY(!now.take(QStringLiteral("praxis.db.vesk-beschaedigt")).isEmpty());
            QCOMPARE(now, original);
        }
    }

    // The plain copy under a second workstation that commits all the time: each copy of the
    // practice database holds one state of it and passes integrity_check.
    void plainCopyUnderAWriter()
    {
        TestSupport::TempProgramFolder pf;
        setProgramFolder(pf.path());
        // Back to the defaults, so that settings left by an earlier test do not point to another
        // database.
        connectionSettings = ConnectionSettings();
        QVERIFY(writePracticeDatabase(pf.file(QStringLiteral("praxis.db")), 2000));
        {
            PSQLiteDatabase db(pf.file(QStringLiteral("praxis.db")));
            QVERIFY(db.open());
            db.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v INTEGER, pad BLOB);"));
            // 3000 rows with 1000 bytes of padding each make about 3 MB. An update of all rows
            // rewrites all those pages, so a copy that mixed two commits would hold different
            // values of v.
            db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                   "WHERE i < 3000) INSERT INTO t SELECT i, 0, randomblob(1000) FROM n;"));
            QVERIFY2(db.lastError().isEmpty(), qPrintable(db.lastError()));
        }
        QTemporaryDir elsewhere;
        QWidget window;
        BackupActions actions(&window, {});
        int round = 0;
        // Gives each round a folder of its own, "1", "2" and so on. Copies made within the same
        // second then cannot meet under one dated name.
        actions.setFolderChooser([&](QWidget *, const QString &, const QString &) {
            const QString folder = elsewhere.path() + QStringLiteral("/%1").arg(++round);
            QDir().mkpath(folder);
            return folder;
        });
        MessageWindow::Recorder notices;
        CommittingWriter writer(pf.file(QStringLiteral("praxis.db")));
        // Waits until the writer has really begun, since a copy made before its first commit would
        // prove nothing.
        QTRY_VERIFY(writer.commits > 2);
        const int rounds = 5;
        // Any warning is kept (and ends the copy it came from) instead of waiting for an answer.
        ModalAnswers answers;
        // Sized before the addresses of its elements are handed out and not resized afterwards, so
        // the pointers in the answers stay valid.
        QVector<QString> warnings(rounds);
        for (int i = 0; i < rounds; ++i)
            answers.add(ModalAnswers::accept(&warnings[i]));
        for (int i = 0; i < rounds; ++i)
            actions.backupVESK0000();
        // None of the queued answers may have been used. If one was, its text is in the failure
        // message.
        QVERIFY2(answers.handled == 0, qPrintable(warnings.toList().join(QLatin1Char('|'))));
        // Read before the writer is stopped, so it counts commits made during the copies and not
        // those at the end.
        const int commits = writer.commits;
        writer.stop();
        // More than the few waited for above: the writer went on committing while the copies were
        // made.
        QVERIFY(commits > 5);
        QStringList copies;
        for (int i = 1; i <= rounds; ++i)
            for (const QString &copy : QDir(elsewhere.path() + QStringLiteral("/%1").arg(i))
                                           .entryList({QStringLiteral("vesk_backup_*")}, QDir::Dirs))
                copies << QStringLiteral("%1/%2").arg(i).arg(copy);
        QCOMPARE(copies.size(), rounds);
        QStringList results;
        for (const QString &copy : copies) {
            const QString file = elsewhere.path() + QLatin1Char('/') + copy + QLatin1Char('/')
                                 + QFileInfo(pf.path().chopped(1)).fileName()
                                 + QStringLiteral("/praxis.db");
            // A journal beside the copy would mean that it was taken in the middle of a
            // transaction. The added words then make the result differ from "ok|1".
            results << checkedCopy(file)
                           + (QFileInfo::exists(file + QStringLiteral("-journal"))
                                  ? QStringLiteral(" with a journal")
                                  : QString());
        }
        QStringList expected;
        for (int i = 0; i < rounds; ++i)
            expected << QStringLiteral("ok|1");
        QCOMPARE(results, expected);
        // One notice of success for each copy.
        QCOMPARE(notices.shown.size(), rounds);
    }

    // Every backup of the program folder refuses, by name, without a connected practice
    // database, without its file, and (as a lock, to be tried again, never with advice to
    // restore) while another program holds it; the earlier backup stays. Once the lock is gone
    // the same action writes.
    void noBackupWithoutAUsablePracticeDatabase_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("named");
        // Four ways to back up times three states of the database give twelve rows. The last
        // column is the wording by which the warning has to name the cause.
        for (const char *path : {"automatisch", "voll", "minimal", "kopie"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, nicht verbunden").arg(path)))
                << path << "nicht verbunden" << "keine Praxis-Datenbank verbunden";
            QTest::newRow(qPrintable(QStringLiteral("%1, fehlt").arg(path)))
                << path << "fehlt" << "existiert nicht";
            QTest::newRow(qPrintable(QStringLiteral("%1, gesperrt").arg(path)))
                << path << "gesperrt" << "gesperrt";
        }
    }
    void noBackupWithoutAUsablePracticeDatabase()
    {
        QFETCH(QString, path);
        QFETCH(QString, database);
        QFETCH(QString, named);
        TestSupport::TempProgramFolder pf;
        QTemporaryDir targets;
        // The defaults name the database in the program folder. One of the cases below clears that
        // name, so the settings are reset at the start of each row.
        connectionSettings = ConnectionSettings();
        prepareAutomaticBackup(pf, targets.path(), QStringLiteral("1\n%1\nAuto-Sicherung\n"));
        // With overwriting on, a new backup may replace the earlier one. This is the setting in
        // which a refusal that came too late would cost the user the last good backup.
        iniEntry(QStringLiteral("Backup"), QStringLiteral("Ueberschreiben"), QStringLiteral("1"));
        QWidget window;
        BackupActions actions(&window, {});
        // Counts how often a folder was asked for, which shows below that the refusal comes before
        // that question.
        int chooserAsked = 0;
        actions.setFolderChooser([&](QWidget *, const QString &, const QString &) {
            ++chooserAsked;
            return targets.path();
        });
        actions.backupAuto();
        QVERIFY(actions.armedInterval() > 0);
        MessageWindow::Recorder notices;
        ModalAnswers answers;
        // The same call is needed three times: for the earlier backup, for the refused one and for
        // the one after the lock is gone.
        const auto run = [&] {
            if (path == QLatin1String("automatisch"))
                actions.backupExec();
            else if (path == QLatin1String("voll"))
                actions.backup0000();
            else if (path == QLatin1String("minimal"))
                actions.backupDatOpt();
            else
                actions.backupVESK0000();
        };
        // Last night's backup (or copy).
        if (path == QLatin1String("voll") || path == QLatin1String("minimal"))
            answers.add(ModalAnswers::newPassword(QStringLiteral("Sicherung-2026")));
        run();
        QVERIFY(answers.allUsed());
        const QStringList before = QDir(targets.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QCOMPARE(before.size(), 1);
        // The plain copy has asked once by now, the other ways not at all. The refused run must
        // not add to either.
        const int asked = chooserAsked;
        actions.backupAuto();

        std::unique_ptr<PSQLiteDatabase> holder;
        if (database == QLatin1String("nicht verbunden")) {
            // Clears the name alone. The file itself is still in the program folder and must not
            // be backed up on a guess.
            connectionSettings.databaseFile.clear();
        } else if (database == QLatin1String("fehlt")) {
            QVERIFY(QFile::rename(pf.file(QStringLiteral("praxis.db")),
                                  pf.file(QStringLiteral("praxis.db.weg"))));
        } else {
            // A second connection with an exclusive transaction, which keeps all other connections
            // from reading, as another program would.
            holder.reset(new PSQLiteDatabase(pf.file(QStringLiteral("praxis.db"))));
            QVERIFY(holder->open());
            holder->exec(QStringLiteral("BEGIN EXCLUSIVE;"));
            QVERIFY(holder->lastError().isEmpty());
        }
        QString warning;
        // No password is queued for this run: the refusal has to come before the password dialog,
        // otherwise the queue would block there.
        answers.add(ModalAnswers::accept(&warning));
        run();
        QVERIFY(answers.allUsed());
        QVERIFY2(warning.contains(named), qPrintable(warning));
        // None of the three states means that the database is damaged. Advice to restore would
        // make a user replace good data because of a lock.
        QVERIFY2(!warning.contains(QStringLiteral("wieder her"))
                     && !warning.contains(QStringLiteral("nicht in Ordnung")),
                 qPrintable(warning));
        QCOMPARE(QDir(targets.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        // The number from before the refused run, so no folder was asked for in it.
        QCOMPARE(chooserAsked, asked);
        // Still the notice of the first backup alone.
        QVERIFY(notices.shown.size() == 1);
        // The automatic backup is armed only for a practice database that is there.
        actions.backupAuto();
        // A locked database is there and may be free again by tonight, so the timer is armed. One
        // that is missing or not connected gives nothing to plan for.
        QCOMPARE(actions.armedInterval() > 0, database == QLatin1String("gesperrt"));
        // The other two cases end here, since there is no lock to release.
        if (!holder)
            return;
        holder->exec(QStringLiteral("COMMIT;"));
        holder.reset();
        if (path == QLatin1String("voll") || path == QLatin1String("minimal"))
            answers.add(ModalAnswers::newPassword(QStringLiteral("Sicherung-2026")));
        // The names carry a time stamp. After more than a second the new one differs from that of
        // the first run, and the comparison of the listings below can see it.
        QTest::qWait(1100); // a stamp of its own
        run();
        QVERIFY(answers.allUsed());
        QCOMPARE(notices.shown.size(), 2);
        QVERIFY(QDir(targets.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot) != before);
    }

    // Every backup takes the file the connection opens. A name with a leading separator
    // ("\\praxis.db" written on Windows, "/praxis.db" typed) names the file in the program
    // folder: the connection opens it, the automatic backup is armed and every backup holds it.
    // A database connected beside the program folder is in no backup of it: each refuses by name.
    void everyBackupTakesTheDatabaseTheConnectionOpens_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("written");
        // Again each way to back up with each spelling of the name. The backslash and the slash in
        // front have to lead into the program folder, "../daten" leads out of it.
        for (const char *path : {"automatisch", "voll", "minimal", "kopie"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, \\praxis.db").arg(path)))
                << path << "\\praxis.db" << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, /praxis.db").arg(path)))
                << path << "/praxis.db" << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, ../daten/praxis.db").arg(path)))
                << path << "../daten/praxis.db" << false;
        }
    }
    void everyBackupTakesTheDatabaseTheConnectionOpens()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(bool, written);
        QTemporaryDir root;
        // With a separator at its end, as the names of files are appended to it directly.
        const QString program = root.path() + QStringLiteral("/vesk0000/");
        QVERIFY(QDir().mkpath(program));
        QVERIFY(QDir().mkpath(root.path() + QStringLiteral("/daten")));
        setProgramFolder(program);
        loginPassword = QStringLiteral("Login-2026");
        // The name is normalised first and then resolved: "vesk0000/../daten/praxis.db" becomes
        // "daten/praxis.db" beside the program folder, the other two become "vesk0000/praxis.db".
        const QString database = QDir::cleanPath(program + practiceDatabaseName(name));
        QVERIFY(writePracticeDatabase(database, 3000));
        TestSupport::writeFile(veskIniPath(), QByteArray());
        QTemporaryDir targets;
        iniEntry(QStringLiteral("Backup"), QStringLiteral("1. Zielordner"), targets.path());
        const QString at = QTime::currentTime().addSecs(3600).toString(QStringLiteral("hh:mm:ss"));
        QVERIFY(Backup::writeAutoSettings(program + QStringLiteral("backauto"), loginPassword,
                                          Backup::AutoSettings{true, at, QStringLiteral("Auto-Sicherung")}));
        connectionSettings = ConnectionSettings();
        connectionSettings.databaseFile = name; // as db_con holds it
        // The settings are shared by all tests. The guard resets them also when a check fails, so
        // that later tests are not led to a folder that has been deleted.
        auto reset = qScopeGuard([] { connectionSettings = ConnectionSettings(); });

        PSQLiteDatabase connection;
        QVERIFY(connectDatabase(&connection));
        // Canonical paths on both sides, so that a temporary folder reached through a symbolic
        // link still compares equal.
        QCOMPARE(QFileInfo(connection.databaseName()).canonicalFilePath(),
                 QFileInfo(database).canonicalFilePath());
        QCOMPARE(QFileInfo(connectedDatabaseFile()).canonicalFilePath(),
                 QFileInfo(database).canonicalFilePath());
        // Closed before the backups, so that this connection cannot stand in their way.
        connection.close();

        QWidget window;
        BackupActions actions(&window, {});
        actions.setFolderChooser([&](QWidget *, const QString &, const QString &) {
            return targets.path();
        });
        actions.backupAuto();
        // Armed for the database outside the program folder as well: it is connected and exists.
        // That it cannot be part of the backup is said when the backup runs.
        QVERIFY(actions.armedInterval() > 0);
        MessageWindow::Recorder notices;
        ModalAnswers answers;
        QString warning;
        // Only the full and the minimal backup ask for a new password. The automatic one takes it
        // from backauto and the plain copy needs none.
        if (written && (path == QLatin1String("voll") || path == QLatin1String("minimal")))
            answers.add(ModalAnswers::newPassword(QStringLiteral("Sicherung-2026")));
        if (!written)
            answers.add(ModalAnswers::accept(&warning));
        if (path == QLatin1String("automatisch"))
            actions.backupExec();
        else if (path == QLatin1String("voll"))
            actions.backup0000();
        else if (path == QLatin1String("minimal"))
            actions.backupDatOpt();
        else
            actions.backupVESK0000();
        QVERIFY(answers.allUsed());
        const QStringList made
            = QDir(targets.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        if (!written) {
            QVERIFY2(warning.contains(QStringLiteral("liegt nicht im")), qPrintable(warning));
            QCOMPARE(made, QStringList());
            return;
        }
        QCOMPARE(made.size(), 1);
        QCOMPARE(notices.shown.size(), 1);
        // What the backup holds of the practice database is the connected file.
        const QString made0 = targets.path() + QLatin1Char('/') + made.first();
        QTemporaryDir restored;
        // Where the plain copy has it. For the three encrypted kinds the path is replaced by that
        // of the unpacked container.
        QString copy = made0 + QStringLiteral("/vesk0000/praxis.db");
        if (path != QLatin1String("kopie")) {
            AES aes;
            // The automatic backup is under the password from backauto, the manual ones under the
            // password typed into the dialog.
            const QByteArray key = cryptKeyText(path == QLatin1String("automatisch")
                                                    ? QStringLiteral("Auto-Sicherung")
                                                    : QStringLiteral("Sicherung-2026"));
            // Unpacks with the backup functions directly and without dialogs. An empty string as
            // result means success.
            QCOMPARE(Backup::restoreBackup(Container::Job{aes}, key, made0,
                                           Backup::planRestore(made0), restored.path()),
                     QString());
            copy = restored.path() + QStringLiteral("/praxis.db");
        }
        const QString count = QStringLiteral("SELECT length(x) FROM fuellung;");
        PSQLiteDatabase packed(copy);
        PSQLiteDatabase live(database);
        QVERIFY(packed.open() && live.open());
        // writePracticeDatabase() was asked for 3000, so both have to give the length 3000.
        QCOMPARE(packed.firstRow(count), live.firstRow(count));
    }

    // The connection's database name is read in one way: only where it is taken into the
    // settings, and where it becomes the file opened (the connection, the backup rules' path for
    // a given program folder, the start's check). Nothing else reads the name on its own, as the
    // backups once did, taking "/praxis.db" for a file at the root of the disk.
    void theDatabaseNameIsReadOnlyByTheConnectionsReader()
    {
        const QStringList readers{QStringLiteral("vesk/database/core/practicedatabase.cpp"),
                                  QStringLiteral("vesk/backup/core/backuprules.cpp"),
                                  QStringLiteral("vesk/settings/mainsettings.cpp"),
                                  QStringLiteral("vesk/settings/widgets/connectiondialog.cpp"),
                                  QStringLiteral("vesk/database/widgets/loginpassword.cpp"),
                                  QStringLiteral("vesk/mainwindow/startup.cpp")};
        // Counts the places found. Without it the test would also pass if the search matched
        // nothing at all.
        int seen = 0;
        for (const CppSource::File &file : CppSource::files(CppSource::programFolders())) {
            const QList<CppSource::Token> all = CppSource::tokens(CppSource::read(file));
            for (int i = 0; i + 1 < all.size(); ++i) {
                // Calls are recognised by the parenthesis. Headers are left out because they
                // declare the function and do not read a name with it.
                if (all.at(i).text != QLatin1String("practiceDatabaseName")
                    || all.at(i + 1).text != QLatin1String("(") || file.name.endsWith(QLatin1String(".h")))
                    continue;
                ++seen;
                QVERIFY2(readers.contains(file.name),
                         qPrintable(QStringLiteral("%1:%2 reads the database name itself; take "
                                                   "connectedDatabaseFile()")
                                        .arg(file.name)
                                        .arg(all.at(i).line)));
            }
        }
        // One place for each file in the list at the least.
        QVERIFY(seen >= 6);
    }

    // Every action that writes a backup or a copy asks the one refusal first, and only it asks
    // the backup rules; nothing else in the programs writes a backup or copies a folder tree.
    void everyBackupAsksTheOneRefusalFirst()
    {
        // The words that mark a function as writing. settlePlainCopy is among them because it is
        // the step that completes a plain copy.
        const QStringList writers{QStringLiteral("writeBackup"), QStringLiteral("copyFolderTree"),
                                  QStringLiteral("copyFolderTreeWith"),
                                  QStringLiteral("settlePlainCopy")};
        const QStringList rules{QStringLiteral("practiceDatabaseRefusal"),
                                QStringLiteral("minimalBackupRefusal"),
                                QStringLiteral("linkedDatabaseRefusal")};
        const QString actionsFile = QStringLiteral("vesk/backup/widgets/backupactions.cpp");
        int checked = 0;
        for (const CppSource::File &file : CppSource::files(CppSource::programFolders())) {
            const QList<CppSource::Token> all = CppSource::tokens(CppSource::read(file));
            // The folders in which these functions are defined and may call each other freely. The
            // rest of the program has to go through the actions.
            const bool defining = file.name.startsWith(QLatin1String("vesk/backup/core/"))
                                  || file.name.startsWith(QLatin1String("platform/"));
            for (int i = 0; i + 2 < all.size(); ++i) {
                if (all.at(i + 1).text != QLatin1String("::"))
                    continue;
                // Matches three tokens in a row, the qualifier, "::" and the name.
                // "copyFolderTreeWith" is covered by the common beginning.
                const bool call = (all.at(i).text == QLatin1String("Backup")
                                   && (all.at(i + 2).text == QLatin1String("writeBackup")
                                       || rules.contains(all.at(i + 2).text)))
                                  || (all.at(i).text == QLatin1String("Platform")
                                      && all.at(i + 2).text.startsWith(QLatin1String("copyFolderTree")));
                QVERIFY2(!call || defining || file.name == actionsFile,
                         qPrintable(QStringLiteral("%1:%2 writes a backup or asks a backup rule "
                                                   "outside the backup actions")
                                        .arg(file.name)
                                        .arg(all.at(i).line)));
            }
            if (file.name != actionsFile)
                continue;
            for (const auto &body : functionBodies(all)) {
                // The position of the first writing word in the body, to be compared with that of
                // the refusal.
                const int writer = firstWord(body.second, writers);
                if (body.first != QLatin1String("backupRefusal")) {
                    const int rule = firstWord(body.second, rules);
                    // qMax keeps the index valid when no rule was found: the message may be built
                    // even if the check passes, and at(-1) would be out of range.
                    QVERIFY2(rule < 0, qPrintable(QStringLiteral("%1 asks a backup rule itself (line %2)")
                                                      .arg(body.first)
                                                      .arg(body.second.at(qMax(rule, 0)).line)));
                }
                // Functions that write nothing are not concerned. settlePlainCopy contains the
                // words itself, but it is called by a function that has to have asked already.
                if (writer < 0 || body.first == QLatin1String("settlePlainCopy"))
                    continue;
                ++checked;
                const int refusal = firstWord(body.second, {QStringLiteral("backupRefusal")});
                // Compares positions in the text: the refusal has to be there and stand before the
                // first writing word. Being asked somewhere later in the function is not enough.
                QVERIFY2(refusal >= 0 && refusal < writer,
                         qPrintable(QStringLiteral("%1 writes (line %2) without asking "
                                                   "backupRefusal first")
                                        .arg(body.first)
                                        .arg(body.second.at(writer).line)));
            }
        }
        // backupExec, runManualBackup, backupVESK0000.
        QVERIFY2(checked >= 3, qPrintable(QString::number(checked)));
    }

    // A manual backup restored on another PC or user account: the stored folder's parents
    // cannot be made there. The user chooses where it goes (in either restore setting), and the
    // encryption menu reads the same file as the backup it is.
    void restoreOnANewAccount_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::newRow("Verzeichnis automatisch") << false;
        QTest::newRow("Verzeichniswahl") << true;
    }
    void restoreOnANewAccount()
    {
        QFETCH(bool, choose);
        TestSupport::TempProgramFolder pf;
        setProgramFolder(pf.path());
        connectionSettings = ConnectionSettings();
        QVERIFY(writePracticeDatabase(pf.file(QStringLiteral("praxis.db")), 100));
        QTemporaryDir work;
        // The user's folder lies below "homes", whose contents are replaced further down to
        // imitate another machine.
        const QString source = work.path() + QStringLiteral("/homes/dr_meier/praxis");
        QVERIFY(TestSupport::writeFile(source + QStringLiteral("/brief.txt"), "Brief"));
        QVERIFY(TestSupport::writeFile(source + QStringLiteral("/akten/notiz.txt"), noise(5000)));
        const QString targets = work.path() + QStringLiteral("/ziel");
        QVERIFY(QDir().mkpath(targets));
        TestSupport::writeFile(veskIniPath(), QByteArray());
        iniEntry(QStringLiteral("Backup"), QStringLiteral("1. Zielordner"), targets);
        if (choose)
            iniEntry(QStringLiteral("Restore"), QStringLiteral("Verzeichniswahl"), QStringLiteral("1"));
        QWidget window;
        BackupActions actions(&window, {});
        MessageWindow::Recorder notices;
        ModalAnswers answers;
        answers.add(ModalAnswers::newPassword(QStringLiteral("Sicherung-2026")));
        const QStringList files = actions.runManualBackup(source, false);
        QCOMPARE(files.size(), 1);
        const QMap<QString, QByteArray> original = BackupTestFiles::tree(source);

        // The new account: "homes" is a folder in which nothing can be made.
        QVERIFY(QDir(work.path() + QStringLiteral("/homes")).removeRecursively());
        // "homes" becomes a link into /proc, where the kernel does not let anyone create folders,
        // not even an administrator. Taking away write rights would not stop a test run as root.
        QVERIFY(QFile::link(QStringLiteral("/proc/self/fdinfo"), work.path() + QStringLiteral("/homes")));
        // Checks the premise itself: if the folder could be made, the restore would have no reason
        // to ask.
        QVERIFY(!QDir().mkpath(work.path() + QStringLiteral("/homes/dr_meier")));
        const QString chosen = work.path() + QStringLiteral("/neu");
        QVERIFY(QDir().mkpath(chosen));
        QStringList captions;
        // Keeps the captions, because the question has to tell the user which folder it is about.
        actions.setFolderChooser([&](QWidget *, const QString &caption, const QString &) {
            captions << caption;
            return chosen;
        });
        answers.add(ModalAnswers::file(files.first()));
        answers.add(ModalAnswers::password(QStringLiteral("Sicherung-2026"), QString()));
        QString warning;
        // No answer for a file dialog asking for the folder is queued: that question goes through
        // the chooser set above.
        actions.restore();
        QVERIFY(answers.allUsed());
        // Asked once in both rows. With the automatic setting the question comes because the
        // stored place cannot be made, with the other it comes anyway but must not come twice.
        QCOMPARE(captions.size(), 1);
        QVERIFY2(captions.first().contains(QStringLiteral("dr_meier")), qPrintable(captions.first()));
        // The last part of the stored path with the usual ending, placed in the chosen folder:
        // "neu/praxis.restored".
        const QString restored = chosen + QStringLiteral("/praxis.restored");
        QCOMPARE(BackupTestFiles::tree(restored), original);
        QVERIFY(notices.shown.last().text.contains(restored));

        // "Ordner aus Datei entschlüsseln" on the same backup.
        answers.add(ModalAnswers::file(files.first()));
        answers.add(ModalAnswers::password(QStringLiteral("Sicherung-2026"), QString()));
        // Not expected. It is there so that a refusal of the file would end in a failed comparison
        // with its title and text, and not in a box that blocks the test.
        answers.add(ModalAnswers::accept(&warning, [](QMessageBox *box) -> QString {
            return box->windowTitle() + QLatin1Char('|') + box->text();
        }));
        actions.decryptDir();
        QCOMPARE(warning, QString());
        // The backup's name does not end in ".dir.crypt", so the ending for the decrypted folder
        // is added to the full name.
        QCOMPARE(BackupTestFiles::tree(files.first() + QStringLiteral(".dir.decrypt")), original);
    }
};

// The test class is declared in a source file and carries Q_OBJECT, so the generated moc code has
// to be included after it in this same file.
VESK_TEST(TestBackupActions)
#include "tst_backupactions.moc"
