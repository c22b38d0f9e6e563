#include "serviceexchangeui.h"
#include "atomicwriter.h"

#include "busynote.h"
#include "entrychecks.h"
#include "invoicesettings.h"
#include "lewindow.h"
#include "messagesink.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "serviceexchange.h"
#include "servicegrid.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBrowser>

#include <algorithm>

namespace ServiceExchangeUi {

namespace {

FileAsker &fileAsker()
{
    static FileAsker asker;
    return asker;
}

Asker &asker()
{
    static Asker a;
    return a;
}

QString chooseFile(QWidget *parent, const QString &caption, bool save)
{
    if (fileAsker())
        return fileAsker()(caption, save);
    QFileDialog dialog(parent, caption, programFolder(), QStringLiteral("Dateien (*)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Hinzufügen"));
    }
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        b->setCursor(Qt::PointingHandCursor);
    dialog.setModal(true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

// A question with a "yes" and a "no" button; true for "yes".
bool ask(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text, const QString &yes,
         const QString &no, bool noIsDefault = false)
{
    if (asker())
        return asker()(caption, text);
    QMessageBox box(icon, caption, text, QMessageBox::NoButton, parent);
    QPushButton *yesButton = box.addButton(yes, QMessageBox::YesRole);
    QPushButton *noButton = box.addButton(no, QMessageBox::NoRole);
    box.setDefaultButton(noIsDefault ? noButton : yesButton);
    box.setEscapeButton(noButton);
    box.exec();
    return box.clickedButton() == yesButton;
}

// The wait cursor, "Bitte warten ..." and the busy text while a file is written or read.
class Busy
{
public:
    explicit Busy(const QString &text)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        BusyNote::show(text, false);
        QApplication::processEvents(QEventLoop::AllEvents, 200);
    }
    ~Busy()
    {
        pause();
        BusyNote::show(QString(), false);
    }
    void pause()
    {
        if (m_held)
            QApplication::restoreOverrideCursor();
        m_held = false;
    }
    void resume()
    {
        if (!m_held)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        m_held = true;
    }

private:
    bool m_held = true;
};

// Asks before an existing file is overwritten; false ends the export.
bool mayWrite(QWidget *parent, const QString &path)
{
    if (!QFileInfo::exists(path))
        return true;
    return ask(parent, QMessageBox::Warning, QStringLiteral("Achtung!"),
               QStringLiteral("Die Datei\n\n") + path
                   + QStringLiteral("\n\nexistiert bereits!\n\nSoll sie trotzdem überschrieben werden?"),
               QStringLiteral("Ja"), QStringLiteral("Nein, abbrechen"));
}

QStringList headerLines(PSQLiteDatabase &db, QString *error)
{
    const QString biller = therapistSetting(QStringLiteral("chefNr"), QStringLiteral("1"));
    const QString provider = therapistSetting(QStringLiteral("chefNrLe"), biller);
    const ServiceExchange::Party billing = ServiceExchange::readParty(db, biller, error);
    const ServiceExchange::Party providing = ServiceExchange::readParty(db, provider, error);
    return ServiceExchange::fileHeader(QDateTime::currentDateTime(), programVersion, billing, providing);
}

// False with the German reason in *refused when a character would not survive Latin-1 or the file
// cannot be written; the file is then left as it was. A written file is remembered as exported from the case (or all);
// when that fails, *unrecorded says so (the file is written all the same).
bool writeFile(const QString &path, const QStringList &lines, QString *refused, const QString &patientNr,
               const QString &caseNr, QString *unrecorded)
{
    *refused = ServiceExchange::fileEncodingError(lines);
    if (!refused->isEmpty())
        return false;
    const QByteArray bytes = ServiceExchange::fileBytes(lines);
    if (!Platform::writeFileAtomically(path, bytes, refused))
        return false;
    // Read back into this database, the file's services would be there twice: it is remembered.
    PSQLiteDatabase db;
    bool recorded = false;
    if (connectDatabase(&db)) {
        recorded = ServiceExchange::recordFile(db, ServiceExchange::fileMark(bytes, lines), patientNr, caseNr,
                                               qMax(0, int(lines.size()) - 4), QDateTime::currentDateTime(), true);
        db.close();
    }
    if (!recorded)
        *unrecorded = QStringLiteral(" Die Datei ") + path
                      + QStringLiteral(" wurde geschrieben, aber nicht als exportiert vermerkt: beim Hinzufügen "
                                       "in diese Datenbank wird nicht davor gewarnt, dass ihre Leistungen "
                                       "schon da sind. ");
    return true;
}

// The file's service lines after the biller question, the case filter, the check pass and the
// pricing check; false when the reading ends (declined, rejected: the report is shown).
// *otherCases names the lines the case filter left out.
bool readChecked(QWidget *parent, PSQLiteDatabase &db, Busy &busy, const QString &path, const QString &patientNr,
                 const QString &caseNr, QStringList *lines, QStringList *otherCases, ServiceExchange::FileMark *mark)
{
    otherCases->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    const QString text = ServiceExchange::fileText(bytes);
    file.close();
    *lines = ServiceExchange::splitLines(text);
    const QString shape = ServiceExchange::fileShapeError(*lines);
    if (!shape.isEmpty()) {
        showRejectReport(ServiceExchange::rejectReport({shape}, path, text));
        return false;
    }
    // The same file imported a second time would double its services.
    *mark = ServiceExchange::fileMark(bytes, *lines);
    const ServiceExchange::EarlierImport earlier = ServiceExchange::earlierImport(db, *mark);
    if (earlier.found) {
        busy.pause();
        if (!ask(parent, QMessageBox::Warning, QStringLiteral("Leistungen einfügen"),
                 ServiceExchange::earlierImportQuestion(earlier), QStringLiteral("Ja, nochmals hinzufügen"),
                 QStringLiteral("Nein"), true))
            return false;
        busy.resume();
    }
    const QString biller = therapistSetting(QStringLiteral("chefNr"), QStringLiteral("1"));
    db.exec(QStringLiteral("SELECT ean FROM therapeuten_1_vesk WHERE nr = ?;"), {biller});
    const QString localEan = db.rows().value(0).value(0);
    const bool otherBiller = localEan != ServiceExchange::splitFields(lines->at(1)).value(1);
    if (!patientNr.isEmpty() && !caseNr.isEmpty()) {
        *otherCases = ServiceExchange::otherCaseLines(*lines, patientNr, caseNr);
        *lines = ServiceExchange::keepCase(*lines, patientNr, caseNr);
    }
    if (otherBiller) {
        // Another practice's patient numbers: the persons here its services would go to are
        // named, and the question ends on "Nein" unless the user confirms them.
        const QStringList patients = ServiceExchange::filePatients(db, *lines);
        busy.pause();
        if (!ask(parent, QMessageBox::Information, QStringLiteral("Leistungen einfügen"),
                 ServiceExchange::otherBillerQuestion(localEan, patients),
                 QStringLiteral("Ja, ausführen"), QStringLiteral("Nein, abbrechen"),
                 !patients.isEmpty()))
            return false;
        busy.resume();
    }
    QStringList errors = ServiceExchange::checkFileLines(db, *lines);
    // A line the catalogues do not price would get no text and no amount: refused and named, as
    // the paste refuses it, before anything is stored.
    if (errors.isEmpty())
        errors = ServiceExchange::unpricedFileLines(db, *lines);
    if (!errors.isEmpty()) {
        showRejectReport(ServiceExchange::rejectReport(errors, path, text));
        lines->clear();
    }
    return true;
}

// The service windows of the case the import was for, reloaded after it: the window that asked
// for the import and any other one of the same case in the main window's workspace, never the
// window of another case.
void reloadServiceWindows(QWidget *parent, const QString &patientNr, const QString &caseNr)
{
    QList<LEwindow *> windows;
    if (auto *own = qobject_cast<LEwindow *>(parent))
        windows << own;
    if (QWidget *top = parent ? parent->window() : nullptr) {
        if (auto *window = qobject_cast<LEwindow *>(top))
            windows << window;
        windows += top->findChildren<LEwindow *>();
    }
    QList<LEwindow *> done;
    for (LEwindow *w : qAsConst(windows)) {
        if (done.contains(w) || w->patientNr() != patientNr || w->caseNr() != caseNr)
            continue;
        done << w;
        w->kundeRefresh();
    }
}

} // namespace

FileAsker setFileAsker(FileAsker a)
{
    FileAsker old = fileAsker();
    fileAsker() = std::move(a);
    return old;
}

Asker setAsker(Asker a)
{
    Asker old = asker();
    asker() = std::move(a);
    return old;
}

void exportToFile(QWidget *parent, const QString &patientNr, const QString &caseNr)
{
    const QString path = chooseFile(parent, QStringLiteral("Dateiname"), true);
    if (path.isEmpty() || !mayWrite(parent, path))
        return;
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return;
    QStringList lines;
    {
        Busy busy(QStringLiteral("Die Leistungen werden exportiert ..."));
        QString unrecorded;
        // A failed read is no empty export: the old file stays and the reason is told.
        QString refused;
        lines = headerLines(db, &refused);
        if (refused.isEmpty())
            lines += ServiceExchange::openServiceLines(db, patientNr, caseNr, &refused);
        db.close();
        const bool written = refused.isEmpty() && writeFile(path, lines, &refused, patientNr, caseNr, &unrecorded);
        busy.pause();
        if (!written) {
            Messages::show(refused.isEmpty()
                               ? QStringLiteral("Die Datei\n") + path
                                     + QStringLiteral("\nkonnte nicht geschrieben werden.")
                               : refused,
                           refused.isEmpty() ? 5000 : 8000, QStringLiteral("Fehler"));
            return;
        }
        if (!unrecorded.isEmpty()) {
            Messages::show(unrecorded, 8000, QStringLiteral("Fehler"));
            return;
        }
    }
    Messages::show(QStringLiteral("\nDie Leistungen wurden erfolgreich exportiert!\n"), 3500);
}

void importFromFile(QWidget *parent, const QString &patientNr, const QString &caseNr,
                    const std::function<bool()> &caseStillThere)
{
    const QString path = chooseFile(parent, QStringLiteral("Leistungen hinzufügen aus Datei"), false);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    if (caseStillThere && !caseStillThere())
        return;
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return;
    ServiceExchange::ImportResult result;
    QStringList otherCases;
    ServiceExchange::FileMark mark;
    {
        Busy busy(QStringLiteral("Die Leistungen werden hinzugefügt ..."));
        QStringList lines;
        if (db.tableExists(QStringLiteral("rechpos_1_vesk"))) {
            if (!readChecked(parent, db, busy, path, patientNr, caseNr, &lines, &otherCases, &mark)) {
                db.close();
                busy.pause();
                // Declined at the biller question: no closing message.
                if (lines.size() >= 4 && ServiceExchange::fileShapeError(lines).isEmpty())
                    return;
                Messages::show(QStringLiteral("Es wurden keine Leistungen hinzugefügt!"), 3500, QStringLiteral("Fehler"));
                return;
            }
        } else if (!db.lastError().isEmpty()) {
            // Another program or workstation holding the database is no missing table: it is
            // named below, as the service window names it.
            result.error = QStringLiteral("Die Leistungen konnten nicht gespeichert werden.");
            result.detail = db.lastError();
        }
        // A service its source gave before and corrected since is that service: the change is
        // named and asked about, never added beside it. A line of a position the case holds that
        // day under another count, or of an unusual date or count, is named and asked about too.
        ServiceExchange::FileAnswers answers;
        if (lines.size() > 4) {
            const ServiceExchange::FileQuestions questions = ServiceExchange::fileQuestions(db, lines);
            const QList<ServiceExchange::SourceChange> &changes = questions.changes;
            const bool open = std::any_of(changes.cbegin(), changes.cend(), [](const ServiceExchange::SourceChange &c) {
                return c.state == ServiceExchange::SourceChange::State::Open;
            });
            if (open) {
                busy.pause();
                answers.takeChanges = ask(parent, QMessageBox::Question, QStringLiteral("Leistungen einfügen"),
                                          ServiceExchange::sourceChangesQuestion(changes),
                                          QStringLiteral("Ja, übernehmen"), QStringLiteral("Nein, so lassen"));
                busy.resume();
            }
            if (!questions.asked.isEmpty()) {
                busy.pause();
                answers.takeAsked = ask(parent, QMessageBox::Warning, QStringLiteral("Leistungen einfügen"),
                                        ServiceExchange::askedLinesQuestion(questions.asked),
                                        QStringLiteral("Ja, hinzufügen"), QStringLiteral("Nein, weglassen"), true);
                busy.resume();
            }
            result = ServiceExchange::storeFileLines(db, lines, &mark, patientNr, caseNr, answers);
        }
        db.close();
        busy.pause();
    }
    // Lines of other cases than the window's are not added to it, and the closing message says so.
    const QString others = otherCasesText(otherCases);
    // A supplement the added lines leave without its main service is named: no "erfolgreich".
    const QString twice = ServiceExchange::alreadyStoredText(result.alreadyStored)
                          + ServiceExchange::sourceChangesText(result.changesTaken, result.changesLeft)
                          + ServiceExchange::leftOutText(result.leftOut)
                          + (result.notices.isEmpty() ? QString()
                                                      : QStringLiteral("\n\n") + result.notices.join(QLatin1Char('\n')));
    if (result.ok && result.stored > 0 && twice.isEmpty()) {
        Messages::show(ServiceExchange::importDoneText(result.stored, otherCases), otherCases.isEmpty() ? 3500 : 12000,
                       QStringLiteral("Meldung"));
        reloadServiceWindows(parent, patientNr, caseNr);
        return;
    }
    if (result.ok && !twice.isEmpty()) {
        Messages::show((result.stored == 0   ? QStringLiteral("Es wurden keine Leistungen hinzugefügt.")
                        : result.stored == 1 ? QStringLiteral("Es wurde 1 Leistung hinzugefügt.")
                                             : QStringLiteral("Es wurden %1 Leistungen hinzugefügt.")
                                                   .arg(result.stored))
                           + twice + others,
                       20000, QStringLiteral("Meldung"));
        if (result.stored > 0 || !result.changesTaken.isEmpty())
            reloadServiceWindows(parent, patientNr, caseNr);
        return;
    }
    QString text = QStringLiteral("Es wurden keine Leistungen hinzugefügt!") + others;
    if (!result.error.isEmpty())
        text = EntryChecks::isLockError(result.detail)
                   ? QString(EntryChecks::notStoredText(result.detail).trimmed() + others)
                   : QString(result.error + QStringLiteral("\n\n") + result.detail);
    Messages::show(text, result.error.isEmpty() && others.isEmpty() ? 3500 : 8000, QStringLiteral("Fehler"));
}

void exportGridToFile(QWidget *parent, const QList<QStringList> &rows, const QString &patientNr, const QString &caseNr)
{
    const QString path = chooseFile(parent, QStringLiteral("Dateiname"), true);
    if (path.isEmpty() || !mayWrite(parent, path))
        return;
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return;
    {
        Busy busy(QStringLiteral("Die Leistungen werden exportiert ..."));
        QString refused;
        QString unrecorded;
        QStringList lines = headerLines(db, &refused);
        db.close();
        for (const QStringList &row : rows)
            lines << ServiceExchange::gridServiceLine(row, patientNr, caseNr);
        const bool written = refused.isEmpty() && writeFile(path, lines, &refused, patientNr, caseNr, &unrecorded);
        busy.pause();
        if (!written) {
            if (!refused.isEmpty())
                Messages::show(refused, 8000, QStringLiteral("Fehler"));
            return;
        }
        if (!unrecorded.isEmpty()) {
            Messages::show(unrecorded, 8000, QStringLiteral("Fehler"));
            return;
        }
    }
    Messages::show(QStringLiteral(" Die Leistungen wurden erfolgreich exportiert! "), 3500);
}

QString otherCasesText(const QStringList &otherCases)
{
    if (otherCases.isEmpty())
        return QString();
    return QStringLiteral("\n\nNicht hinzugefügt, weil sie zu einem anderen Fall gehören:\n")
           + otherCases.join(QLatin1Char('\n'));
}

QString alreadyShownText(const QStringList &alreadyShown)
{
    if (alreadyShown.isEmpty())
        return QString();
    const bool one = alreadyShown.size() == 1;
    return QStringLiteral("\n\nACHTUNG: %1 der Datei %2 bereits gespeichert, verrechnet oder in der Liste und "
                          "wurde%3 nicht nochmals hinzugefügt (bitte prüfen und allenfalls von Hand erfassen):\n")
               .arg(one ? QStringLiteral("1 Leistung") : QStringLiteral("%1 Leistungen").arg(alreadyShown.size()),
                    one ? QStringLiteral("ist") : QStringLiteral("sind"), one ? QString() : QStringLiteral("n"))
           + alreadyShown.join(QLatin1Char('\n'));
}

QStringList readFileForCase(QWidget *parent, const QString &patientNr, const QString &caseNr,
                            const QList<QStringList> &shownRows, QStringList *alreadyShown,
                            QStringList *otherCases, ServiceExchange::FileMark *fileMark,
                            QStringList *changedAtSource, QStringList *leftOut)
{
    QStringList others;
    const QString path = chooseFile(parent, QStringLiteral("Leistungen hinzufügen aus Datei"), false);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return {};
    QStringList lines;
    {
        Busy busy(QStringLiteral("Die Leistungen werden hinzugefügt ..."));
        ServiceExchange::FileMark mark;
        if (!readChecked(parent, db, busy, path, patientNr, caseNr, &lines, &others, &mark))
            lines.clear();
        // A line the case holds already, open or billed, or that the grid shows is left out and
        // named, as the import into the case leaves it out.
        // A line whose source gave its row key before is that service: a change of it is named
        // and not added (the grid of an invoice under change takes no change of a stored service).
        // A line of a position the case holds that day under another count, or of an unusual
        // date or count, is asked about; a second day-clinic flat rate of a day is left out.
        using Kind = ServiceExchange::HeldServices::Kind;
        ServiceExchange::HeldServices held(db);
        held.addShown(patientNr, caseNr, shownRows);
        held.readFile(lines);
        QList<int> taken;
        QList<int> asked;
        QStringList askedNamed;
        QStringList notTaken;
        for (int n = 4; n < lines.size(); ++n) {
            const QStringList fields = ServiceExchange::splitFields(lines.at(n));
            ServiceExchange::SourceChange change;
            QString where;
            const Kind kind = held.identify(fields, &change, &where);
            const QString named = ServiceExchange::HeldServices::describe(fields);
            if (kind == Kind::New || kind == Kind::SameDay) {
                const QString why = held.askedWhy(fields, kind, where);
                if (why.isEmpty()) {
                    taken << n;
                } else {
                    asked << n;
                    askedNamed << named + QStringLiteral(": ") + why;
                }
            } else if (kind == Kind::Changed && changedAtSource) {
                *changedAtSource << change.text();
            } else if (kind == Kind::Held && alreadyShown) {
                *alreadyShown << named;
            } else if (kind == Kind::FlatRateOfDay) {
                notTaken << named + QStringLiteral(": ") + where;
            }
        }
        if (!askedNamed.isEmpty()) {
            busy.pause();
            const bool yes = ask(parent, QMessageBox::Warning, QStringLiteral("Leistungen einfügen"),
                                 ServiceExchange::askedLinesQuestion(askedNamed), QStringLiteral("Ja, hinzufügen"),
                                 QStringLiteral("Nein, weglassen"), true);
            busy.resume();
            if (yes) {
                taken += asked;
                std::sort(taken.begin(), taken.end());
            } else {
                notTaken += askedNamed;
            }
        }
        QStringList kept = lines.mid(0, 4);
        for (int n : qAsConst(taken))
            kept << lines.at(n);
        lines = kept;
        if (leftOut)
            *leftOut = notTaken;
        // The window adds the lines to its case and records the file when it saves them.
        if (fileMark)
            *fileMark = mark;
        db.close();
        busy.pause();
    }
    if (otherCases)
        *otherCases = others;
    return lines;
}

void showRejectReport(const QString &html)
{
    auto *browser = new QTextBrowser(nullptr);
    browser->setObjectName(QStringLiteral("serviceImportReport"));
    browser->setAttribute(Qt::WA_DeleteOnClose);
    browser->setWindowTitle(QStringLiteral("Leistungen nicht importiert"));
    browser->resize(600, 400);
    if (QScreen *screen = QApplication::primaryScreen())
        browser->move(screen->availableGeometry().center() - QPoint(300, 200));
    browser->setHtml(html);
    browser->show();
    browser->verticalScrollBar()->setValue(0);
}

} // namespace ServiceExchangeUi
