// MasterFileActions: the master-data text files from the menus.
#include "masterfileactions.h"

#include "listboxes.h"
#include "messagewindow.h"
#include "pdatainput.h"
#include "practicedatabase.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "therapistroles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>

using MasterFiles::Kind;
using MasterFiles::Mode;

namespace {

// Holds one asker for the whole process, so it is shared by every MasterFileActions object. It is
// returned by reference because setFileAsker() assigns through it; askFile() tests and calls it.
// While it is empty, askFile() opens its own dialogs.
MasterFileActions::FileAsker &masterFileAsker()
{
    static MasterFileActions::FileAsker asker;
    return asker;
}

// What the notices and questions of a kind call its rows.
struct KindTexts
{
    const char *noun;        // "Kostenträger"
    const char *saveName;    // object name of the save dialog
    const char *openCaption; // "... importieren aus Datei" without the verb
    // Shown only before Mode::Replace; importFile() has a separate question for Mode::Update, and
    // Mode::Add asks nothing.
    const char *replaceQuestion;
    const char *keptNote; // "" where a replacing import keeps nothing
};

// The rows are picked by int(kind), so their order must follow the values of MasterFiles::Kind: a
// kind added or moved there needs the same change here, or texts of another kind, or memory past
// the table, would be read. The strings are plain UTF-8 bytes with umlauts, which is why callers
// pass them through QString::fromUtf8().
const KindTexts &textsOf(Kind kind)
{
    static const KindTexts texts[] = {
        {"Tarife", "Tarife speichern unter", "Tarife",
         "Beim Importieren der Tarife werden die \nbisherigen Tarife aus der Datenbank\nentfernt "
         "!\n\nWollen Sie fortsetzen?",
         ""},
        {"Metatarife", "Metatarife speichern unter", "Metatarife",
         "Beim Importieren der Metatarife werden die \nbisherigen Metatarife aus der "
         "Datenbank\nentfernt !\n\nWollen "
         "Sie fortsetzen?",
         ""},
        {"Kostenträger", "Kostenträger speichern unter", "Kostenträger",
         "Beim Importieren werden die bisherigen\nKostenträger aus der Datenbank entfernt "
         "!\n\nWollen Sie fortsetzen?",
         " Kostenträger wurden behalten, weil Patienten sie brauchen oder sie aus der "
         "MediData-Liste stammen."},
        {"Therapeuten", "Therapeuten speichern unter", "Therapeuten",
         "Beim Importieren werden die bisherigen\nTherapeuten aus der Datenbank entfernt "
         "!\n\nWollen Sie fortsetzen?",
         " Therapeuten wurden behalten, weil offene Leistungen oder die Rollen der Rechnung sie "
         "nennen."},
    };
    return texts[int(kind)];
}

// The participle for the sentences of the notices. Mode::Replace has no case of its own and takes
// the default, "importiert".
QString verbOf(Mode mode)
{
    switch (mode) {
    case Mode::Update:
        return QStringLiteral("aktualisiert");
    case Mode::Add:
        return QStringLiteral("hinzugefügt");
    default:
        return QStringLiteral("importiert");
    }
}

// Builds the title of the open dialog from noun and mode: Insurers with Update gives "Kostenträger
// aktualisieren aus Datei". Adding tariffs has a longer title, which tells the user that only new
// positions are taken.
QString openCaption(Kind kind, Mode mode)
{
    const QString noun = QString::fromUtf8(textsOf(kind).openCaption);
    if (mode == Mode::Update)
        return noun + QStringLiteral(" aktualisieren aus Datei");
    if (mode == Mode::Add)
        return noun
               + (kind == Kind::Tariffs
                      ? QStringLiteral(" hinzufügen aus Datei (nur neue Positionen)")
                      : QStringLiteral(" hinzufügen aus Datei"));
    return noun + QStringLiteral(" importieren aus Datei");
}

QString formatMessage(Kind kind, Mode mode)
{
    const QString noun = QString::fromUtf8(textsOf(kind).noun);
    // Insurers have their own sentence, which gives the wrong format as the reason; the other
    // kinds share the shorter one below.
    if (kind == Kind::Insurers)
        return QStringLiteral(" Die Kostenträger wurden nicht ") + verbOf(mode)
               + QStringLiteral(" wegen unkorrektem Format der Datei! ");
    // The metatariff add reports as the import does.
    return QStringLiteral(" Die ") + noun + QStringLiteral(" wurden nicht ")
           + (kind == Kind::Metatariffs ? QStringLiteral("importiert") : verbOf(mode))
           + QStringLiteral("! ");
}

QString successMessage(Kind kind, Mode mode)
{
    if (kind == Kind::Tariffs && mode == Mode::Add)
        return QStringLiteral(" Neue Tarife wurden erfolgreich hinzugefügt! ");
    return QStringLiteral(" Die ") + QString::fromUtf8(textsOf(kind).noun)
           + QStringLiteral(" wurden erfolgreich ")
           + (kind == Kind::Metatariffs ? QStringLiteral("importiert") : verbOf(mode))
           + QStringLiteral("! ");
}

// Opens and closes a connection just to learn whether it works. Export and import call it before
// the file dialog, so nobody picks a file in vain; the connection that does the work is opened
// later, once all questions are answered.
bool masterDatabaseReachable()
{
    PSQLiteDatabase db;
    const bool ok = connectDatabase(&db);
    db.close();
    return ok;
}

// Closes the open insurer or therapist forms before an import changes their rows: saved
// afterwards, a form would undo the import or store a removed row again. False when a form stays
// open because its user keeps unsaved changes.
bool closeMasterForms(QWidget *main, Kind kind)
{
    // Only insurers and therapists have forms to close here; for tariffs and metatariffs the
    // import may go on at once.
    if (!main || (kind != Kind::Insurers && kind != Kind::Therapists))
        return true;
    // Anchored, so the whole object name has to match: "PDataInput_childsOLDgarant_12" and
    // "PDataInput_childsNEWgarant" do, a longer name that merely contains one of them does not.
    const QRegularExpression re(QRegularExpression::anchoredPattern(
        kind == Kind::Insurers
            ? QStringLiteral("PDataInput_childs(NEWgarant|OLDgarant_.*)")
            : QStringLiteral("PDataInput_childs(NEWtherapeut|OLDtherapeut_.*)")));
    bool closed = true;
    // The loop goes on after a refusal, so the result can be false although other forms have
    // already been closed. close() returns false when the form rejects its close event.
    for (PDataInput *form : main->findChildren<PDataInput *>()) {
        if (re.match(form->objectName()).hasMatch() && !form->close())
            closed = false;
    }
    return closed;
}

// Returns the position of the chosen button: 0 is "Ja". Callers go on only for 0 and take every
// other value as a cancel, so "Ja" has to stay first in the list.
int askYesNo(QWidget *parent, const QString &text)
{
    return ListBoxes::ask(
        ListBoxes::question(parent, QStringLiteral("Achtung!"), text,
                            {QStringLiteral("Ja"), QStringLiteral("Nein, abbrechen")}));
}

} // namespace

MasterFileActions::MasterFileActions(QWidget *mainWindow) : QObject(mainWindow), m_main(mainWindow)
{
    setObjectName(QStringLiteral("masterFileActions"));
}

// Hands back the previous asker so that a caller can put it back afterwards. The change applies to
// all MasterFileActions objects, not just to the one at hand.
MasterFileActions::FileAsker MasterFileActions::setFileAsker(FileAsker asker)
{
    FileAsker old = masterFileAsker();
    masterFileAsker() = std::move(asker);
    return old;
}

// Returns true when the caller must stop; the notice has then been shown here already. Without a
// main window there is nothing to search and nothing is refused.
bool MasterFileActions::refuseWhileMetatariffWindowOpen(QWidget *mainWindow)
{
    if (!mainWindow)
        return false;
    for (QMdiSubWindow *sub : mainWindow->findChildren<QMdiSubWindow *>()) {
        QWidget *w = sub->widget();
        // The name belongs to the widget inside the subwindow, which may be missing, hence the
        // null test. A minimized window counts as open, since it still holds its values; a hidden
        // one does not.
        if (w && w->objectName() == QLatin1String("childMetaWspace")
            && (sub->isVisible() || sub->isMinimized())) {
            MessageWindow::notice(QStringLiteral(" Bitte schliessen Sie zuerst das Fenster der "
                                                 "Metatarife: es speichert sonst seine alten "
                                                 "Werte zurück. "),
                                  5000, QStringLiteral("Aktion nicht möglich, Grund:"));
            return true;
        }
    }
    return false;
}

// Returns the chosen path, or an empty string on cancel, which both callers treat as a silent end.
// okText labels only the open dialog's button; a set asker replaces both dialogs and gets just the
// caption and the direction.
QString MasterFileActions::askFile(const QString &caption, bool save, const QString &okText)
{
    if (masterFileAsker())
        return masterFileAsker()(caption, save);
    if (save) {
        QFileDialog dialog(m_main, QStringLiteral("Dateiname"), programFolder(),
                           QStringLiteral("Dateien (*)"));
        dialog.setObjectName(caption);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // exportFile() asks its own question about an existing file; without this option the user
        // would be asked twice.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    }
    QFileDialog dialog(m_main, caption, programFolder(), QStringLiteral("Dateien (*)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The Qt dialog is needed for the loop below: a native one offers no QPushButton children
    // whose cursor could be set.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setLabelText(QFileDialog::Accept, okText);
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        b->setCursor(Qt::PointingHandCursor);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

// A text starts the busy state, an empty string ends it. Override cursors are stacked by Qt, so
// each start needs exactly one end, on the error paths too, or the wait cursor would remain.
void MasterFileActions::busy(const QString &text)
{
    if (!text.isEmpty()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (m_busy)
            m_busy(text);
        // The work that follows blocks the event loop, so pending events are handled now, for up
        // to 200 ms, to let the text and the cursor appear.
        QApplication::processEvents(QEventLoop::AllEvents, 200);
        return;
    }
    QApplication::restoreOverrideCursor();
    if (m_busy)
        m_busy(QString());
}

// Gathers the complete text in memory, checks it and only then opens the target for writing. Every
// exit before writeFile() therefore leaves an existing file as it was.
void MasterFileActions::exportFile(Kind kind)
{
    if (!masterDatabaseReachable())
        return;
    const KindTexts &t = textsOf(kind);
    const QString path = askFile(QString::fromUtf8(t.saveName), true, QString());
    if (path.isEmpty())
        return;
    if (QFileInfo::exists(path)
        && askYesNo(m_main,
                    QStringLiteral("Die Datei\n\n") + path
                        + QStringLiteral(
                            "\n\nexistiert bereits!\n\nSoll sie trotzdem überschrieben werden?"))
               != 0)
        return;
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return;
    busy(QStringLiteral("Die ") + QString::fromUtf8(t.noun)
         + QStringLiteral(" werden exportiert ..."));
    QString error;
    bool flattened = false;
    const QString text = MasterFiles::exportText(db, kind, &error, &flattened);
    // The text is complete in memory, so the connection need not stay open during the notices and
    // the writing.
    db.close();
    if (!error.isEmpty()) {
        // An incomplete text must not take the place of the file.
        busy(QString());
        MessageWindow::notice(QStringLiteral(" Die ") + QString::fromUtf8(t.noun)
                                  + QStringLiteral(" wurden nicht exportiert, die Datei ist "
                                                   "unverändert. \n\nDie Datenbank meldet: ")
                                  + error,
                              5000, QStringLiteral("Export nicht möglich"));
        return;
    }
    // A letter the file's 8-bit page cannot hold would come back as "?" at the next import:
    // nothing is written, and the lines are named.
    const QStringList unwritable = MasterFiles::unwritableLines(text);
    if (!unwritable.isEmpty()) {
        busy(QString());
        // At most ten lines are named: 14 unwritable ones give ten and "und 4 weitere". With ten
        // or fewer, mid() returns them all, the sizes are equal and no extra line is added.
        QStringList shown = unwritable.mid(0, 10);
        if (unwritable.size() > shown.size())
            shown << QStringLiteral("und %1 weitere").arg(unwritable.size() - shown.size());
        MessageWindow::notice(QStringLiteral(" Die ") + QString::fromUtf8(t.noun)
                                  + QStringLiteral(" wurden nicht exportiert, die Datei ist "
                                                   "unverändert: diese Zeilen enthalten Zeichen, "
                                                   "die die Datei (Windows-1252) nicht aufnehmen "
                                                   "kann. Bitte korrigieren Sie sie.\n\n")
                                  + shown.join(QLatin1Char('\n')),
                              8000, QStringLiteral("Export nicht möglich"));
        return;
    }
    const bool written = MasterFiles::writeFile(path, MasterFiles::encode(text));
    busy(QString());
    if (!written) {
        MessageWindow::notice(QStringLiteral(" Die Datei konnte nicht geschrieben werden: \n")
                                  + path,
                              5000, QStringLiteral("Export nicht möglich"));
        return;
    }
    QString message = QStringLiteral(" Die ") + QString::fromUtf8(t.noun)
                      + QStringLiteral(" wurden erfolgreich exportiert! ");
    if (flattened)
        message += QStringLiteral(
            "\nTabulatoren und Zeilenumbrüche in Werten stehen in der Datei als Leerzeichen.");
    MessageWindow::notice(message, 3500);
}

// Works from harmless to lasting steps: the file is chosen, read and checked, then the user is
// asked, the forms are closed, and only then is the database opened for the change. Each failure
// on the way ends the import with the records untouched.
void MasterFileActions::importFile(Kind kind, Mode mode)
{
    if (kind == Kind::Metatariffs && refuseWhileMetatariffWindowOpen(m_main))
        return;
    if (!masterDatabaseReachable())
        return;
    const KindTexts &t = textsOf(kind);
    const QString path = askFile(openCaption(kind, mode), false,
                                 mode == Mode::Add      ? QStringLiteral("Hinzufügen")
                                 : mode == Mode::Update ? QStringLiteral("Aktualisieren")
                                                        : QStringLiteral("Importieren"));
    // Covers the cancelled dialog as well as a path that is missing or names a folder; all end
    // without a notice.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    bool read = false;
    const QString text = MasterFiles::readFile(path, &read);
    if (!read)
        return;
    // Checked before the question and before any form is closed, so an unsuitable file costs the
    // user nothing.
    if (!MasterFiles::formatAccepted(kind, text)) {
        MessageWindow::notice(formatMessage(kind, mode), 3500,
                              QStringLiteral("Datei hat nicht das korrekte Format!"));
        return;
    }
    if (mode == Mode::Replace || mode == Mode::Update) {
        const QString question
            = mode == Mode::Update ? QStringLiteral("Beim Importieren werden einige\nKostenträger "
                                                    "abgeändert !\n\nWollen Sie fortsetzen?")
                                   : QString::fromUtf8(t.replaceQuestion);
        if (askYesNo(m_main, question) != 0)
            return;
        // Comes after the question, so that a "Nein" leaves the forms open. A form that refuses to
        // close stops the import before any row changes.
        if (!closeMasterForms(m_main, kind))
            return;
    }
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return;
    const QString running = mode == Mode::Update ? QStringLiteral("aktualisiert")
                            : mode == Mode::Add  ? QStringLiteral("hinzugefügt")
                                                 : QStringLiteral("importiert");
    busy(QStringLiteral("Die ") + QString::fromUtf8(t.noun) + QStringLiteral(" werden ") + running
         + QStringLiteral(" ..."));
    // Only therapists need the role numbers, because a replacing import keeps therapists named by
    // the invoice roles; the other kinds pass an empty list.
    const MasterFiles::Result r = MasterFiles::importText(
        db, kind, mode, text,
        kind == Kind::Therapists ? TherapistRoles::roleNumbers() : QStringList());
    db.close();
    busy(QString());
    // Nothing was stored, so no signal is sent and open lists stay as they are. Up to ten refused
    // lines are named: 13 give ten and "... und 3 weitere Zeilen".
    if (!r.committed) {
        QStringList named = r.refused.mid(0, 10);
        if (r.refused.size() > 10)
            named << QStringLiteral("... und %1 weitere Zeilen").arg(r.refused.size() - 10);
        MessageWindow::notice(QStringLiteral(" Die ") + QString::fromUtf8(t.noun)
                                  + QStringLiteral(" wurden nicht ") + verbOf(mode)
                                  + QStringLiteral(", die Datenbank ist unverändert. \n\n")
                                  + named.join(QLatin1Char('\n')),
                              10000, QStringLiteral("Fehler in der Datei"));
        return;
    }
    // Sent in addition to recordsImported(), and like it only after a committed import, with the
    // connection closed and the busy state ended, so receivers can read the new rows.
    if (kind == Kind::Tariffs)
        emit tariffsChanged();
    emit recordsImported(kind);
    // "erfolgreich" only when every line went in; otherwise the lines left out are named.
    const Platform::RunReport report = r.report();
    QString message = report.text(successMessage(kind, mode),
                                  QStringLiteral(" Die ") + QString::fromUtf8(t.noun)
                                      + QStringLiteral(" wurden nur zum Teil ")
                                      + (kind == Kind::Metatariffs ? QStringLiteral("importiert")
                                                                   : verbOf(mode))
                                      + QStringLiteral(". "));
    // The note starts with a space so that it follows the number: 3 kept insurers give "3
    // Kostenträger wurden behalten, ...". Kinds with an empty note get no such line, whatever the
    // count.
    if (r.kept > 0 && *t.keptNote)
        message += QStringLiteral("\n") + QString::number(r.kept) + QString::fromUtf8(t.keptNote);
    // The short time suits only the plain success sentence; as soon as lines were left out or
    // noted there is more to read, and 10000 is used.
    MessageWindow::notice(message, report.complete() && report.noted.isEmpty() ? 3500 : 10000,
                          kind == Kind::Metatariffs ? QString() : QStringLiteral("Meldung"));
}
