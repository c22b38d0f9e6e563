// PatientsController: the patient forms and the case menu of the patient list.
#include "patientscontroller.h"

#include "casedeletions.h"
#include "desktop.h"
#include "listboxes.h"
#include "listtexts.h"
#include "messagewindow.h"
#include "ownerfiles.h"
#include "patientcases.h"
#include "patientlistquery.h"
#include "pdatainput.h"
#include "pdatalist.h"
#include "piconfactory.h"
#include "pinputlines.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "pworkbox.h"
#include "webdirectories.h"
#include "windowgrey.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// The object names are how a form is found again: closeForms matches them by pattern. An opened
// case appends its numbers, so case 3 of patient 12 becomes "_childsOLDkunde_12_3". Whoever
// changes one of these names must change the patterns in newPatient and openCase with it.
const char kNewName[] = "_childsNEWkunde";
const char kOldName[] = "_childsOLDkunde_";

// Tells by the override cursor whether a form is just being loaded. newPatient sets that cursor
// for its own run and returns at once when it finds it set, so a second call during loading opens
// no second form.
bool waitCursorShown()
{
    return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

// The connection test of the actions: connectDatabase shows its own notice when it fails.
bool databaseReachable()
{
    PSQLiteDatabase db;
    const bool ok = connectDatabase(&db);
    db.close();
    return ok;
}

// Unlike connectDatabase this shows no notice when opening fails. The case actions that use it run
// caseExists first, which has already reported an unreachable database.
bool openPractice(PSQLiteDatabase *db)
{
    db->setDatabaseName(programFolder() + connectionSettings.databaseFile);
    return db->open();
}

void caseGone()
{
    MessageWindow::notice(QStringLiteral("Patient ist gelöscht worden."), 2000,
                          QStringLiteral("Aktion nicht möglich, Grund:"));
}

// Qt makes the QMdiSubWindow the parent of a widget placed in the workspace. The result is null
// for a null widget and for a form without such a frame, so callers must test it before they use
// it.
QMdiSubWindow *frameOf(QWidget *w)
{
    return w ? qobject_cast<QMdiSubWindow *>(w->parentWidget()) : nullptr;
}

} // namespace

PatientsController::PatientsController(QMainWindow *mainWindow, QMdiArea *workspace)
    : QObject(mainWindow)
    , m_main(mainWindow)
    , m_workspace(workspace)
{
    setObjectName(QStringLiteral("patientsController"));
}

PatientsController::~PatientsController() = default;

// Passes the folder through makeOwnerOnlyPath before handing out the path. The file itself is not
// tested here; each caller checks that it exists before loading a form from it.
QString PatientsController::configFile(const QString &name) const
{
    Platform::makeOwnerOnlyPath(QDir(programFolder()).filePath(QStringLiteral("config_1")));
    return programFolder() + QStringLiteral("config_1/") + name;
}

// Connects only when the main window has the slot, so a main window without it causes no failed
// connection. Both arguments must come from the SIGNAL and SLOT macros.
void PatientsController::connectToMain(PDataInput *form, const char *signal, const char *slot)
{
    if (!m_main)
        return;
    // The SLOT macro puts one code character before the signature, and slot + 1 skips it:
    // "1doNotQuit()" becomes "doNotQuit()", the form in which the meta object knows the slot.
    const QByteArray normalized = QMetaObject::normalizedSignature(slot + 1);
    if (m_main->metaObject()->indexOfSlot(normalized.constData()) >= 0)
        connect(form, signal, m_main, slot);
}

// Closes the boxes below the main window whose whole object name matches the pattern, and reports
// whether one of them was maximized so that the successor can be shown the same way. With destroy
// set, a form that did close is also deleted at once.
PatientsController::Closed PatientsController::closeForms(const QString &pattern, bool destroy)
{
    Closed result;
    if (!m_main)
        return result;
    // The anchoring makes the pattern cover the whole name. Without it the pattern for patient 12,
    // case 3 would also match the form of case 34, "_childsOLDkunde_12_34".
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
    const QList<PWorkBox *> boxes = m_main->findChildren<PWorkBox *>();
    for (PWorkBox *box : boxes) {
        if (!re.match(box->objectName()).hasMatch())
            continue;
        // Closing may delete the form or its frame, so both are held by guarded pointers that turn
        // null in that case. After the close only the guards may be used, not box.
        QPointer<PWorkBox> guard = box;
        QPointer<QMdiSubWindow> frame = frameOf(box);
        result.any = true;
        // Must be read before the close, since the window may be gone afterwards.
        if ((frame && frame->isMaximized()) || box->isMaximized())
            result.maximized = true;
        box->close();
        // A form whose user answered the unsaved-changes question with "Abbrechen" stays open
        // with what was typed; the new form opens beside it. The close goes through the frame,
        // so close() reports false also when the form did close: the frame tells.
        const bool refused = guard && (frame ? !frame->isHidden() : !guard->isHidden());
        if (destroy && guard && !refused) {
            // Gone at once rather than later, so that the new form is the only one of its name.
            if (frame)
                delete frame.data();
            else
                delete guard.data();
        }
    }
    return result;
}

// The common start of the new-patient, case and new-case forms: it sets font, language and
// database connection but loads no fields and no record. The caller must follow it with loadConfig
// or loadConfigForNew.
PDataInput *PatientsController::createForm(const QString &name)
{
    auto *form = new PDataInput(m_workspace, name);
    form->setFont(QApplication::font());
    form->form()->loadLanguage(programFolder());
    connectToMain(form, SIGNAL(newCaption()), SLOT(listWindowsInMenu()));
    form->setDatabase(connectionSettings.driver, programFolder() + connectionSettings.databaseFile,
                      connectionSettings.host, connectionSettings.port, connectionSettings.user,
                      connectionSettings.password);
    return form;
}

// The last step after loading. A maximized predecessor takes precedence over centring; with
// neither flag set the window stays where the workspace put it.
void PatientsController::showForm(PDataInput *form, bool maximized, bool centre)
{
    QMdiSubWindow *frame = frameOf(form);
    if (maximized) {
        if (frame)
            frame->showMaximized();
        else
            form->showMaximized();
    } else if (centre && m_main) {
        // childCenter is called without an argument, so the new form's frame is made the active
        // one beforehand. The slot is looked up first because the main window need not have it.
        if (frame && m_workspace)
            m_workspace->setActiveSubWindow(frame);
        if (m_main->metaObject()->indexOfSlot("childCenter()") >= 0)
            QMetaObject::invokeMethod(m_main, "childCenter");
    }
    connectToMain(form, SIGNAL(broken()), SLOT(doNotQuit()));
    form->form()->adjustTriangle();
}

// Opens an empty patient form in place of an earlier one. The quick form uses the shorter path of
// its own configuration plus the vesk ini file, deletes its closed predecessor and is centred.
// Returns null while another form is loading, without a database, or without the configuration
// file.
PDataInput *PatientsController::newPatient(bool quick)
{
    if (waitCursorShown() || !databaseReachable())
        return nullptr;
    // Override cursors are stacked, so each way out below this line needs its own
    // restoreOverrideCursor. A return without it would leave the wait cursor standing and make
    // waitCursorShown block further calls.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Closed closed = closeForms(QStringLiteral(".*childsNEWkunde"), quick);
    const QString file = configFile(quick ? QStringLiteral("patienten_notw_1_vesk001.ini")
                                          : QStringLiteral("patienten_1_vesk001.ini"));
    if (!QFileInfo::exists(file)) {
        QApplication::restoreOverrideCursor();
        return nullptr;
    }
    PDataInput *form = createForm(QLatin1String(kNewName));
    form->loadConfigForNew(file, quick ? veskIniPath() : QString(), m_main,
                           m_workspace);
    showForm(form, closed.maximized, quick);
    QApplication::restoreOverrideCursor();
    return form;
}

// Accepts the frame, the list itself or a window that contains one. For a window with several
// lists the first one found counts.
PDataList *PatientsController::listOf(QWidget *window)
{
    if (!window)
        return nullptr;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window))
        window = sub->widget();
    if (auto *list = qobject_cast<PDataList *>(window))
        return list;
    // The frame may hold no widget, so window can have become null above.
    return window ? window->findChild<PDataList *>() : nullptr;
}

// Climbs from the sender through its parents until it meets a list, or a box, whose list is then
// returned even if that is null. The climb ends at a frame or the main window, so that a sender
// outside such a box does not get the list of some other window.
PDataList *PatientsController::listOfSender(QObject *sender)
{
    for (QObject *o = sender; o; o = o->parent()) {
        if (auto *list = qobject_cast<PDataList *>(o))
            return list;
        if (auto *box = qobject_cast<PWorkBox *>(o))
            return listOf(box);
        if (qobject_cast<QMdiSubWindow *>(o) || qobject_cast<QMainWindow *>(o))
            return nullptr;
    }
    return nullptr;
}

// Turns a row argument into a valid row or -1. A negative row stands for the current one: in a
// list of five rows with row 2 current, -1 gives 2, 4 gives 4 and 5 gives -1.
int PatientsController::rowIn(const PDataList *list, int row)
{
    if (!list)
        return -1;
    if (row < 0)
        row = list->currentRow();
    return row >= 0 && row < list->numRows() ? row : -1;
}

// Reads the patient number from column 0 and the case number from column 1. Both results are
// cleared first, so a caller that ignores the return value works with empty strings and not with
// old numbers.
bool PatientsController::rowNumbers(const PDataList *list, int row, QString *nr, QString *caseNr)
{
    nr->clear();
    caseNr->clear();
    row = rowIn(list, row);
    if (row < 0)
        return false;
    *nr = list->cellText(row, 0).trimmed();
    *caseNr = list->cellText(row, 1).trimmed();
    return true;
}

// Gets the record as it was when the list was filled, looked up by list and by the pair of
// numbers. A list without an entry yields an empty set; callers must check with isValid whether
// there is a stamp to compare with.
RecordStamp PatientsController::listedCase(const PDataList *list, const QString &nr, const QString &caseNr) const
{
    return m_listedCases.value(list).stamp(PatientCases::caseKey(nr, caseNr));
}

// The name is optional, and without it the text reads "Der Fall (Pat.-Nr 12, Fall-Nr 3) ...".
// Callers pass it trimmed, because a lone blank between two empty name cells would count as a name
// here.
void PatientsController::refuseChangedCase(const QString &nr, const QString &caseNr, const QString &shownName) const
{
    ListBoxes::ask({m_main, ListBoxes::Warning, QStringLiteral("Achtung!"),
                    QStringLiteral("Der Fall ") + (shownName.isEmpty() ? QString() : shownName + QLatin1Char(' '))
                        + QStringLiteral("(Pat.-Nr ") + nr + QStringLiteral(", Fall-Nr ") + caseNr
                        + QStringLiteral(") wurde inzwischen geändert oder gelöscht; unter seiner Nummer ist "
                                         "jetzt nicht mehr der Fall gespeichert, den die Liste zeigt.\n"
                                         "Es wurde nichts gespeichert. Bitte die Patientenliste neu öffnen."),
                    {QStringLiteral("OK")}});
}

// The gate before the case actions: true only when the case can still be acted on. On false the
// user has already been told the reason, so callers just return.
bool PatientsController::caseExists(PDataList *list, int row)
{
    // connectDatabase shows its own notice when it fails.
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return false;
    QString nr, caseNr;
    rowNumbers(list, row, &nr, &caseNr);
    // A row of a list acts only on the case it shows: deleted meanwhile, its number given to the
    // next patient, or corrected to another person, it is refused by name, as the discharge
    // and the deletion refuse it.
    const RecordStamp listed = listedCase(list, nr, caseNr);
    // With a stamp the stored record is compared with the one listed, not just its numbers.
    if (listed.isValid()) {
        const PatientCases::Shown shown = PatientCases::dischargeOf(&db, listed).shown;
        // Separates two reasons: the numbers now belong to a different record, or they are gone
        // altogether. The second query runs only for a changed record and needs the database still
        // open, hence its place before the close.
        const bool stored = shown == PatientCases::Shown::Changed && PatientCases::exists(&db, nr, caseNr);
        db.close();
        if (shown == PatientCases::Shown::Changed && stored) {
            const int r = rowIn(list, row);
            refuseChangedCase(nr, caseNr,
                              r < 0 ? QString()
                                    : QString(list->cellText(r, 3).trimmed() + QLatin1Char(' ')
                                              + list->cellText(r, 2).trimmed()).trimmed());
            return false;
        }
        if (shown != PatientCases::Shown::Same) {
            caseGone();
            return false;
        }
        return true;
    }
    // Without a stamp for the row only the numbers can be checked.
    const bool found = PatientCases::exists(&db, nr, caseNr);
    db.close();
    if (!found)
        caseGone();
    return found;
}

// Gives the button labelled "LE" in the form's bottom bar an icon and connects it to services. The
// label is the only mark by which the button is found, so a form without that text gets no such
// action.
void PatientsController::makeServicesButton(PDataInput *form)
{
    for (QPushButton *button : form->bottomBar()->findChildren<QPushButton *>()) {
        if (button->text() != QLatin1String("LE"))
            continue;
        button->setText(QString());
        button->setIcon(QIcon(PIconFactory(QStringLiteral("LEerfass"))));
        button->setFixedSize(32, 32);
        button->setToolTip(QStringLiteral("Leistungen erfassen"));
        // The connection belongs to the controller, which can outlive the form; the guard keeps
        // the handler from using a deleted form.
        QPointer<PDataInput> guard = form;
        connect(button, &QAbstractButton::clicked, this, [this, guard] {
            if (guard)
                services(guard);
        });
    }
}

// Replaces an open form of the same case with a freshly loaded one. Returns null when the row is
// not valid, the case is refused by caseExists or the configuration file is missing.
PDataInput *PatientsController::openCase(PDataList *list, int row, bool quick)
{
    // rowIn alone would accept a negative row as the current one. Here the caller must name the
    // row, so negative values are refused separately.
    if (rowIn(list, row) < 0 || row < 0 || !caseExists(list, row))
        return nullptr;
    QString nr, caseNr;
    rowNumbers(list, row, &nr, &caseNr);
    // The numbers are plain cell text, so they are escaped to keep a special character from acting
    // as part of the pattern. The closed form is not deleted here, unlike in the quick new-patient
    // form.
    const Closed closed = closeForms(QStringLiteral(".*childsOLDkunde_") + QRegularExpression::escape(nr)
                                         + QLatin1Char('_') + QRegularExpression::escape(caseNr),
                                     false);
    const QString file = configFile(quick ? QStringLiteral("patienten_notw_1_vesk002.ini")
                                          : QStringLiteral("patienten_1_vesk002.ini"));
    if (!QFileInfo::exists(file))
        return nullptr;
    PDataInput *form = createForm(QLatin1String(kOldName) + nr + QLatin1Char('_') + caseNr);
    // The two lists belong together by position: the record loaded is the one whose nr and f_nr
    // equal the numbers of the row.
    form->loadConfig(file, quick ? veskIniPath() : QString(), m_main, m_workspace,
                     {QStringLiteral("nr"), QStringLiteral("f_nr")}, {nr, caseNr});
    makeServicesButton(form);
    QMdiSubWindow *frame = frameOf(form);
    // A form that is already maximized after loading is not centred.
    showForm(form, closed.maximized, !(frame && frame->isMaximized()));
    return form;
}

PDataInput *PatientsController::openCurrentCase(PDataList *list, bool quick)
{
    // The existence check comes first: with an empty list it reports the deleted patient.
    if (!caseExists(list) || !list || list->numRows() == 0)
        return nullptr;
    // openCase runs the existence check again on its own, so the case is tested twice on this
    // path.
    return openCase(list, list->currentRow(), quick);
}

// Opens a case from a mouse position, and only if the row under the pointer is the current row. A
// click into the empty area below the last row therefore does not open the selected case.
PDataInput *PatientsController::openCaseAt(PDataList *list, int row, const QPoint &globalPos, bool quick)
{
    if (!list || list->numRows() == 0)
        return nullptr;
    // rowAt counts from the top of the viewport, so the screen position has to be converted first.
    const QPoint local = list->viewport()->mapFromGlobal(globalPos);
    if (list->rowAt(local.y()) != list->currentRow())
        return nullptr;
    return openCase(list, row, quick);
}

// Leads from the case form to the services entry, which needs a stored case. Deleted or still
// empty forms are refused, unsaved changes are settled by a question, and only then is the form
// closed and servicesRequested emitted.
void PatientsController::services(PDataInput *form)
{
    if (!form)
        return;
    PInputLines *lines = form->form();
    const QString nr = lines->text(0);
    const QString caseNr = lines->text(1);
    if (lines->isRecordDeleted()) {
        // The number may belong to another patient by now.
        MessageWindow::notice(QStringLiteral(" Dieser Fall wurde gelöscht. "), 3000,
                              QStringLiteral("Aktion nicht möglich, Grund:"));
        return;
    }
    bool stored = false;
    {
        // connectDatabase shows its own notice when it fails.
        PSQLiteDatabase db;
        if (!connectDatabase(&db))
            return;
        db.exec(QStringLiteral("SELECT nr FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;"), {nr, caseNr});
        bool ok = false;
        // A case counts as stored when the query returns a number of at least 1. No row gives an
        // empty string, for which toInt reports failure, so a new form's empty numbers lead to
        // false.
        stored = db.rows().value(0).value(0).trimmed().toInt(&ok) >= 1 && ok;
        db.close();
    }
    if (!stored && !lines->isModified()) {
        MessageWindow::notice(QStringLiteral(" Bitte zuerst Daten eingeben und speichern! "), 2000,
                              QStringLiteral("Aktion nicht möglich, Grund:"));
        return;
    }
    if (lines->isModified()) {
        const int answer = ListBoxes::ask(
            {form, ListBoxes::Warning, m_main ? m_main->windowTitle() : QString(),
             QStringLiteral("Sie haben Daten geändert und noch nicht gespeichert!\n\nSollen diese jetzt gespeichert werden?"),
             {QStringLiteral("Ja"), QStringLiteral("Nein"), QStringLiteral("Abbrechen")}});
        // The answer is the position of the button: 0 saves, 1 discards. Any other result, such as
        // 2 for "Abbrechen", leaves the form open and unchanged.
        if (answer == 0) {
            // A failed save (or one refused over a newer change) keeps the services closed.
            stored = lines->save();
        } else if (answer == 1) {
            // Discarding the input of a case that was not stored before leaves nothing to enter
            // services for.
            if (!stored)
                return;
            // Without this the test below would end the action, as the form would still count as
            // modified.
            lines->setUnmodified();
        } else {
            return;
        }
    }
    if (!stored || lines->isModified())
        return;
    // The numbers as stored by the save.
    const QString storedNr = lines->text(0);
    const QString storedCaseNr = lines->text(1);
    form->close();
    emit servicesRequested(storedNr, storedCaseNr);
}

// ---- case menu ----------------------------------------------------------------------------------

QMenu *PatientsController::casePopupMenu(PDataList *list, int row)
{
    // The entries act on the case of this row of this list; the row is found again by its
    // numbers when an entry is chosen (the list may have been sorted or filtered meanwhile).
    QString nr, caseNr;
    // The numbers are copied into the entries when the menu is built. For an invalid row they are
    // empty, and rowNow then finds nothing.
    rowNumbers(list, row, &nr, &caseNr);
    const QPointer<PDataList> from = list;
    // Searches by both numbers, since one patient can have several cases. A row that has left the
    // list, for example through a filter, gives -1 and the entry does nothing.
    const auto rowNow = [from, nr, caseNr]() -> int {
        if (!from || nr.isEmpty())
            return -1;
        return from->findLine(0, nr, 1, caseNr);
    };
    // An entry whose list was closed meanwhile does nothing.
    const auto onRow = [this, from, rowNow](void (PatientsController::*action)(PDataList *, int)) {
        // Wraps the actions that take just a list and a row and return nothing. Entries that need
        // a further argument or call a method returning a form have their own lambda with the same
        // check.
        return [this, from, rowNow, action] {
            const int r = rowNow();
            if (from && r >= 0)
                (this->*action)(from, r);
        };
    };

    // The menu has no parent, so the caller owns it and must delete it, as casePopup does after
    // exec returns.
    auto *menu = new QMenu;
    QMenu *data = menu->addMenu(QStringLiteral("Stammdaten anzeigen"));
    data->addAction(QStringLiteral("Wichtigste Daten"), this, [this, from, rowNow] {
        const int r = rowNow();
        if (from && r >= 0)
            openCase(from, r, true);
    });
    data->addAction(QStringLiteral("Alle Daten"), this, [this, from, rowNow] {
        const int r = rowNow();
        if (from && r >= 0)
            openCase(from, r, false);
    });
    data->addSeparator();
    data->addAction(QStringLiteral("Name im Web suchen"), this, onRow(&PatientsController::webSearchName));
    data->addAction(QStringLiteral("Ort im Web suchen"), this, onRow(&PatientsController::webSearchPlace));
    menu->addSeparator();
    // No form is involved here, so there is nothing to save and the request goes out directly
    // after the existence check, with the numbers taken when the menu was built.
    menu->addAction(QStringLiteral("Leistungen erfassen"), this, [this, from, rowNow, nr, caseNr] {
        const int r = rowNow();
        if (from && r >= 0 && caseExists(from, r))
            emit servicesRequested(nr, caseNr);
    });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Austritt"), this, onRow(&PatientsController::discharge));
    menu->addSeparator();
    menu->addAction(QStringLiteral("Neuer Fall / Wiedereintritt"), this, [this, from, rowNow] {
        const int r = rowNow();
        if (from && r >= 0)
            newCase(from, r);
    });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Spaltenbreite anpassen"), this, [this, from] {
        if (from)
            adjustPatientColumns(from);
    });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Löschen"), this, onRow(&PatientsController::deleteCase));
    return menu;
}

void PatientsController::casePopup(PDataList *list, int row, const QPoint &globalPos)
{
    QMenu *menu = casePopupMenu(list, row);
    menu->exec(globalPos);
    delete menu;
}

// The search terms come from the cells of the row, so the web search uses the text the list shows.
// Columns 3 and 2 are first name and name, in that order.
void PatientsController::webSearchName(PDataList *list, int row)
{
    row = rowIn(list, row);
    if (row < 0 || !caseExists(list, row))
        return;
    Platform::Desktop::instance().openUrl(WebDirectories::personSearch(
        WebDirectories::Directory::First, list->cellText(row, 3).trimmed(), list->cellText(row, 2).trimmed(),
        list->cellText(row, 6).trimmed(), list->cellText(row, 7).trimmed()));
}

void PatientsController::webSearchPlace(PDataList *list, int row)
{
    row = rowIn(list, row);
    if (row < 0 || !caseExists(list, row))
        return;
    Platform::Desktop::instance().openUrl(WebDirectories::placeSearch(list->cellText(row, 6).trimmed(),
                                                                      list->cellText(row, 7).trimmed(),
                                                                      list->cellText(row, 5).trimmed()));
}

// Uses the case of the row as a template: its record is loaded into a form, which is then switched
// to be saved as a further case of the same patient. Returns null when the case is refused, no
// next number is found or the configuration file is missing.
PDataInput *PatientsController::newCase(PDataList *list, int row)
{
    row = rowIn(list, row);
    if (row < 0 || !caseExists(list, row))
        return nullptr;
    PSQLiteDatabase db;
    if (!openPractice(&db)) {
        db.close();
        return nullptr;
    }
    QString nr, caseNr;
    rowNumbers(list, row, &nr, &caseNr);
    const QString name = list->cellText(row, 2).trimmed();
    const QString firstName = list->cellText(row, 3).trimmed();
    // An empty result means that no number could be determined. Otherwise it serves the caption
    // and the preset of the form.
    const QString next = PatientCases::nextCaseNumber(&db, nr);
    db.close();
    if (next.isEmpty())
        return nullptr;
    const QString caption = QStringLiteral("Neuer Fall / Wiedereintritt (") + firstName + QLatin1Char(' ') + name
                            + QStringLiteral(", Nr ") + nr + QStringLiteral(", Fall ") + next + QLatin1Char(')');

    bool maximized = false;
    if (m_workspace) {
        // Earlier new-case forms are recognised by caption, since their object name is that of the
        // template case. The caption contains the next number, so a form for "Fall 4" is not
        // closed when the next number has become 5.
        for (QMdiSubWindow *sub : m_workspace->subWindowList()) {
            QWidget *w = sub->widget();
            if (!w || (w->windowTitle() != caption && sub->windowTitle() != caption) || !sub->isVisible())
                continue;
            maximized = maximized || sub->isMaximized();
            sub->close();
        }
    }
    const QString file = configFile(QStringLiteral("patienten_notw_1_vesk002.ini"));
    if (!QFileInfo::exists(file))
        return nullptr;
    // The object name carries the old case number, the same as an ordinary form of that case.
    // openCase on the template case therefore closes this form too.
    PDataInput *form = createForm(QLatin1String(kOldName) + nr + QLatin1Char('_') + caseNr);
    form->loadConfig(file, veskIniPath(), m_main, m_workspace,
                     {QStringLiteral("nr"), QStringLiteral("f_nr")}, {nr, caseNr});
    if (maximized) {
        if (QMdiSubWindow *frame = frameOf(form))
            frame->showMaximized();
    }
    PInputLines *lines = form->form();
    // The case takes its number when it is saved: two new-case forms of one patient get two
    // cases.
    lines->setNewOnSecondKey(next);
    // The discharge belongs to the template case and must not be carried over into the new one.
    lines->setText(QStringLiteral("austritt"), QString());
    // Set on the form, its lines and the frame; the search for earlier forms above compares the
    // titles of the frame and its widget.
    form->setWindowTitle(caption);
    lines->setWindowTitle(caption);
    if (QMdiSubWindow *frame = frameOf(form))
        frame->setWindowTitle(caption);
    // Comes after the changes made by the program, so that a form in which the user has typed
    // nothing does not count as modified.
    lines->setUnmodified();
    connectToMain(form, SIGNAL(broken()), SLOT(doNotQuit()));
    lines->adjustTriangle();
    return form;
}

// Reads the stored discharge, lets the user edit date and time and writes them back only over the
// state that was read. The database is closed while the dialog is open and opened again for the
// writing.
void PatientsController::discharge(PDataList *list, int row)
{
    row = rowIn(list, row);
    if (row < 0 || !caseExists(list, row))
        return;
    PSQLiteDatabase db;
    if (!openPractice(&db))
        return;
    QString nr, caseNr;
    rowNumbers(list, row, &nr, &caseNr);
    const QString firstName = list->cellText(row, 3).trimmed();
    const QString name = list->cellText(row, 2).trimmed();
    const QString shownName = firstName + QLatin1Char(' ') + name;

    QDialog dialog(m_main);
    dialog.setModal(true);
    dialog.setObjectName(QStringLiteral("dischargeDialog"));
    dialog.setWindowTitle(QStringLiteral("Austritt von ") + firstName.left(1) + QStringLiteral(". ") + name
                          + QStringLiteral(" (Nr ") + nr + QStringLiteral(", Fall ") + caseNr + QLatin1Char(')'));
    QPalette palette = dialog.palette();
    palette.setColor(QPalette::Active, QPalette::ButtonText, QColor(80, 0, 0));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Window, WindowGrey::kColour);
    dialog.setPalette(palette);
    auto *outer = new QVBoxLayout(&dialog);
    auto *frame = new QFrame(&dialog);
    frame->setFrameStyle(QFrame::Box | QFrame::Raised);
    frame->setFixedSize(380, 160);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(10, 10, 10, 10);
    frameLayout->setSpacing(5);
    auto *lines = new PInputLines(frame);
    frameLayout->addWidget(lines);
    outer->addWidget(frame);

    // The case the row shows, with its discharge as stored now; the dialog writes over that only.
    const PatientCases::Discharge stored = PatientCases::dischargeOf(&db, listedCase(list, nr, caseNr));
    // Fetched before the close, as the text is still needed for the notice below.
    const QString readError = db.lastError();
    db.close();
    if (stored.shown == PatientCases::Shown::Changed) {
        refuseChangedCase(nr, caseNr, shownName.trimmed());
        return;
    }
    if (stored.shown == PatientCases::Shown::Failed) {
        MessageWindow::notice(QStringLiteral(" Das Austrittsdatum konnte nicht gelesen werden: ") + readError
                                  + QLatin1Char(' '),
                              8000, QStringLiteral("Fehler"));
        return;
    }
    if (stored.found) {
        lines->addTitle(QStringLiteral("Austrittsdaten"));
        // An empty date is preset with today in the stored form, so 5 March 2024 becomes
        // "20240305"; the time has no such preset. The order of the two lines matters, since they
        // are read back as text(0) and text(1).
        lines->addDateLine(QStringLiteral("Datum des Austritts"),
                           stored.date.isEmpty() ? QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))
                                                 : stored.date);
        lines->addTimeLine(QStringLiteral("Uhrzeit der Austritts"), stored.time);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(15);
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    auto *cancel = new QPushButton(QStringLiteral("Abbrechen"), &dialog);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // Return in the last line moves to the OK button, so the dialog can be completed from the
    // keyboard.
    connect(lines, &PInputLines::signalLastRowReturn, ok, [ok] { ok->setFocus(); });
    if (stored.found)
        lines->setFocusLine(0);

    // When no discharge was found the dialog has no input lines, and even OK must not go on to
    // read them.
    if (dialog.exec() != QDialog::Accepted || !stored.found)
        return;
    if (!openPractice(&db))
        return;
    // stored.loaded is the state read before the dialog. If the record was altered while the
    // dialog was open the result is Changed, and the user is told instead of the newer data being
    // overwritten.
    const PatientCases::Shown saved = PatientCases::setDischarge(&db, stored.loaded, lines->text(0), lines->text(1));
    const QString error = db.lastError();
    db.close();
    if (saved == PatientCases::Shown::Same)
        MessageWindow::notice(QStringLiteral("Speichern war erfolgreich."), 1400,
                              QStringLiteral("Speichern"));
    else if (saved == PatientCases::Shown::Changed)
        refuseChangedCase(nr, caseNr, shownName.trimmed());
    else
        MessageWindow::notice(QStringLiteral(" Das Austrittsdatum wurde nicht gespeichert: ")
                                  + (error.isEmpty() ? QStringLiteral("die Datenbank konnte nicht geschrieben werden.")
                                                     : error)
                                  + QLatin1Char(' '),
                              8000, QStringLiteral("Fehler"));
}

// Leaves out the first and the last column: with ten columns, 1 to 8 are adjusted, and with two or
// fewer none.
void PatientsController::adjustPatientColumns(PDataList *list)
{
    if (!list)
        return;
    for (int c = 1; c <= list->numCols() - 2; ++c)
        list->adjustColumn(c);
}

// Deletes in two checked steps, once before the question and once together with the deletion.
// Afterwards it shuts off forms still open on the case and refreshes the list it came from.
void PatientsController::deleteCase(PDataList *list, int row)
{
    row = rowIn(list, row);
    if (row < 0 || !caseExists(list, row))
        return;
    PSQLiteDatabase db;
    if (!openPractice(&db))
        return;
    QString nr, caseNr;
    rowNumbers(list, row, &nr, &caseNr);
    // The case the list row shows: a case deleted elsewhere whose number went to another patient
    // is not this one.
    const RecordStamp shown = listedCase(list, nr, caseNr);
    // Taken from the stamp and not from the cells, with gname standing in when name is empty. It
    // is used only in the message about a changed case.
    const QString shownName = QString(shown.value(QStringLiteral("vorname")) + QLatin1Char(' ')
                                      + (shown.value(QStringLiteral("name")).isEmpty()
                                             ? shown.value(QStringLiteral("gname"))
                                             : shown.value(QStringLiteral("name"))))
                                  .trimmed();
    const PatientCases::DeleteCheck check = PatientCases::checkDelete(&db, shown);
    db.close();
    auto refuse = [this](const QString &text) {
        ListBoxes::ask({m_main, ListBoxes::Warning, QStringLiteral("Achtung!"), text, {QStringLiteral("OK")}});
    };
    const QString laterCase = QStringLiteral(
        "Diese/r Patient/in kann nicht gelöscht werden, weil sie/er bereits einen Wiedereintritt hat.");
    const QString services = QStringLiteral(
        "Diese/r Patient/in kann nicht gelöscht werden, weil sie/er bereits für die Verrechnung verwendet wurde.");
    const QString billed = QStringLiteral("Dieser Fall (Pat.-Nr ") + nr + QStringLiteral(", Fall-Nr ") + caseNr
                           + QStringLiteral(") kann nicht gelöscht werden, weil bereits Rechnungen oder "
                                            "archivierte Leistungen zu ihm bestehen.\nSeine Nummer bleibt ihnen "
                                            "zugeordnet und wird keinem neuen Patienten gegeben.");
    const QString history = QStringLiteral("Dieser Fall (Pat.-Nr ") + nr + QStringLiteral(", Fall-Nr ") + caseNr
                            + QStringLiteral(") kann nicht gelöscht werden, weil zu ihm bereits Einträge "
                                             "der Krankengeschichte, der Medikation oder andere Daten "
                                             "bestehen.\nSeine Nummer bleibt ihnen zugeordnet und wird "
                                             "keinem neuen Patienten gegeben.");
    const QString failed
        = QStringLiteral("Der Fall konnte nicht gelöscht werden, weil die Datenbank nicht abgefragt werden konnte.");
    // True when the check forbids the deletion; the reason has then been shown.
    auto refused = [&](PatientCases::DeleteCheck result) {
        switch (result) {
        case PatientCases::DeleteCheck::Allowed:
            return false;
        case PatientCases::DeleteCheck::LaterCase:
            refuse(laterCase);
            break;
        case PatientCases::DeleteCheck::HasServices:
            refuse(services);
            break;
        case PatientCases::DeleteCheck::Billed:
            refuse(billed);
            break;
        case PatientCases::DeleteCheck::History:
            refuse(history);
            break;
        case PatientCases::DeleteCheck::Failed:
            refuse(failed);
            break;
        case PatientCases::DeleteCheck::Changed:
            refuseChangedCase(nr, caseNr, shownName);
            break;
        case PatientCases::DeleteCheck::Missing:
            break;
        }
        return true;
    };
    if (refused(check))
        return;
    const int answer = ListBoxes::ask({m_main, ListBoxes::Warning, QStringLiteral("Achtung!"),
                                       QStringLiteral("Wollen Sie den Patienten \n(Pat.-Nr ") + nr
                                           + QStringLiteral(", Fall-Nr ") + caseNr
                                           + QStringLiteral(")\nwirklich löschen?"),
                                       {QStringLiteral("Ja"), QStringLiteral("Nein, abbrechen")}});
    if (answer != 0 || !openPractice(&db))
        return;
    // Checked again with the deletion: a case that gained a re-admission, services or an invoice
    // while the question was open stays.
    const PatientCases::DeleteCheck done = PatientCases::deleteCase(&db, shown);
    db.close();
    if (refused(done))
        return;
    // A form, service window or many-patient entry still open on the case must not write into
    // the case that takes its number later.
    CaseDeletions::record(nr, caseNr);
    // A new case of a patient gone with his last case would be stored under another's number.
    if (openPractice(&db)) {
        // A failed query counts as "patient left", so that open new-case forms are not invalidated
        // on the strength of an error. Only a successful query without a row shows that the last
        // case is gone.
        const bool patientLeft = db.exec(QStringLiteral("SELECT nr FROM patienten_1_vesk WHERE nr = ?;"), {nr}) > 0
                                 || !db.lastError().isEmpty();
        db.close();
        if (!patientLeft)
            PInputLines::invalidateNewCaseForms(QStringLiteral("patienten_1_vesk"), nr);
    }

    // The list the deletion came from is listed again when it is one of the fixed lists.
    QWidget *listWindow = list ? list->parentWidget() : nullptr;
    const QString caption = listWindow ? listWindow->windowTitle() : QString();
    const QStringList fixed = PatientList::fixedWindowCaptions();
    // Matched by position with fixedWindowCaptions, so both must keep the same order. The captions
    // must not outnumber these three entries, or the index would run past the array.
    static const char *const modes[] = {"all", "treat", "out"};
    for (int i = 0; i < fixed.size(); ++i) {
        if (caption == fixed.at(i))
            showList(QLatin1String(modes[i]), QString());
    }
}

#include "moc_patientscontroller.cpp"
