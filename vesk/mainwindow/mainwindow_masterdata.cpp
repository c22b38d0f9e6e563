// mainWindow: the master data of insurers and therapists, their lists, forms and deletions.
#include "mainwindow.h"

#include "lewindow.h"
#include "listboxes.h"
#include "mainsettings.h"
#include "masterdatacontroller.h"
#include "masterfileactions.h"
#include "menubuilder.h"
#include "messagewindow.h"
#include "metatariffupdate.h"
#include "patientscontroller.h"
#include "practicedatabase.h"
#include "practiceschema.h"
#include "psqlitedatabase.h"
#include "sqltransaction.h"
#include "pworkspace.h"
#include "therapistroleactions.h"

#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>

// Links the menu slots for insurers, therapists and tariffs to three helper objects: one for lists
// and forms, one for the therapist roles and one for file imports and exports. Each is looked up
// by object name among the direct children and is created and connected on first use. Deleting an
// own tariff is done here instead: tarifPopup notes the clicked row, and tarifDelete compares it
// with the database before and after its question. The metatariff update also opens its own
// connection and reports the result itself.
MasterDataController *mainWindow::masterData()
{
    auto *controller = findChild<MasterDataController *>(QStringLiteral("masterDataController"),
                                                         Qt::FindDirectChildrenOnly);
    if (!controller) {
        controller = new MasterDataController(this, m_workspace);
        // A master-data list is the current export list once it is built or exported.
        connect(controller, &MasterDataController::listShown, this,
                [this](PDataList *list) { patients()->setExportTarget(list); });
    }
    return controller;
}

// The insurer slots and the therapist slots further down run in parallel and differ only in the
// record kind passed on, apart from loadGarantListTyp, which has no therapist counterpart. A
// change to one set usually belongs in the other too.
void mainWindow::garantListShow()
{
    masterData()->showList(MasterDataController::Insurers);
}
void mainWindow::loadGarantListTyp(const QString &text)
{
    masterData()->loadInsurerListType(text);
}
void mainWindow::garantNew()
{
    masterData()->newRecord(MasterDataController::Insurers);
}
void mainWindow::garantOpen(int row)
{
    masterData()->openRecord(MasterDataController::Insurers, row);
}
void mainWindow::garantOpen(int row, int, int, const QPoint &pos)
{
    masterData()->openRecordAt(MasterDataController::Insurers, row, pos);
}
void mainWindow::garantPopup(int row, int, const QPoint &pos)
{
    masterData()->popup(MasterDataController::Insurers, row, pos);
}
void mainWindow::garantColsAdjust()
{
    masterData()->adjustColumns(MasterDataController::Insurers);
}
void mainWindow::garantDelete()
{
    masterData()->deleteRecord(MasterDataController::Insurers);
}
bool mainWindow::garantExist()
{
    return masterData()->recordExists(MasterDataController::Insurers);
}

void mainWindow::therapeutListShow()
{
    masterData()->showList(MasterDataController::Therapists);
}
void mainWindow::therapeutNew()
{
    masterData()->newRecord(MasterDataController::Therapists);
}
void mainWindow::therapeutOpen(int row)
{
    masterData()->openRecord(MasterDataController::Therapists, row);
}
void mainWindow::therapeutOpen(int row, int, int, const QPoint &pos)
{
    masterData()->openRecordAt(MasterDataController::Therapists, row, pos);
}
void mainWindow::therapeutPopup(int row, int, const QPoint &pos)
{
    masterData()->popup(MasterDataController::Therapists, row, pos);
}
void mainWindow::therapeutColsAdjust()
{
    masterData()->adjustColumns(MasterDataController::Therapists);
}
void mainWindow::therapeutDelete()
{
    masterData()->deleteRecord(MasterDataController::Therapists);
}
bool mainWindow::therapeutExist()
{
    return masterData()->recordExists(MasterDataController::Therapists);
}

void mainWindow::medidataGarantList()
{
    masterData()->showMedidataList();
}

TherapistRoleActions *mainWindow::therapistRoles()
{
    auto *actions = findChild<TherapistRoleActions *>(QStringLiteral("therapistRoleActions"),
                                                      Qt::FindDirectChildrenOnly);
    // An existing object is returned before the connect below; connecting again on each call would
    // run the handler several times for one switch.
    if (actions)
        return actions;
    actions = new TherapistRoleActions(this);
    // A new service provider switched the reduction factor: the menu shows it and the open
    // service windows price anew.
    connect(actions, &TherapistRoleActions::reductionSwitched, this, [this](bool on) {
        if (m_menus) {
            if (QAction *mark = m_menus->action(MenuData::Mark::Reduction))
                mark->setChecked(on);
            // This entry names what a click will do next, so it reads "Ausschalten" while the
            // reduction is on.
            if (QAction *toggle = m_menus->action(MenuData::Mark::ReductionSwitch))
                toggle->setText(on ? QStringLiteral("Ausschalten") : QStringLiteral("Einschalten"));
        }
        if (!m_workspace)
            return;
        for (QMdiSubWindow *sub : m_workspace->subWindowList()) {
            auto *services = qobject_cast<LEwindow *>(sub->widget());
            // Only frames that are visible or minimized count as open. The caption is part of the
            // test, so a service window whose title loses this word would no longer be priced
            // anew.
            if (services && services->windowTitle().contains(QLatin1String("Leistungserfassung"))
                && (sub->isVisible() || sub->isMinimized()))
                services->kundeRefresh();
        }
    });
    return actions;
}

QString mainWindow::chooseTherapeut(QString role)
{
    return therapistRoles()->chooseTherapist(role);
}
void mainWindow::chooseTherapeutForAll()
{
    therapistRoles()->choose(TherapistRoleActions::All);
}
void mainWindow::chooseTherapeutRechnung()
{
    therapistRoles()->choose(TherapistRoleActions::Biller);
}
void mainWindow::chooseTherapeutLeistung()
{
    // No number is known at this point, so an empty one is passed; the overload below forwards the
    // number it receives.
    therapistRoles()->makeProvider(QString());
}
void mainWindow::chooseTherapeutLeistung(QString nr)
{
    therapistRoles()->makeProvider(nr);
}
void mainWindow::chooseTherapeutKopie()
{
    therapistRoles()->choose(TherapistRoleActions::BillerCopy);
}
void mainWindow::chooseTherapeutLeistungKopie()
{
    therapistRoles()->choose(TherapistRoleActions::ProviderCopy);
}
void mainWindow::chooseTherapeutEZ()
{
    therapistRoles()->choose(TherapistRoleActions::Payee);
}

MasterFileActions *mainWindow::masterFiles()
{
    auto *actions = findChild<MasterFileActions *>(QStringLiteral("masterFileActions"),
                                                   Qt::FindDirectChildrenOnly);
    if (actions)
        return actions;
    actions = new MasterFileActions(this);
    // An empty text stands for idle and puts the status bar back to "Bereit". With any other text
    // the status bar only asks to wait, while the text itself goes to the busy note.
    actions->setBusyNote([this](const QString &text) {
        statusBar()->showMessage(text.isEmpty() ? QStringLiteral("Bereit")
                                                : QStringLiteral("Bitte warten ..."));
        showBusyMessage(text, false);
    });
    // tarifeListShow replaces an open tariff list and opens one if there is none, so the list
    // appears after a change in either case.
    connect(actions, &MasterFileActions::tariffsChanged, this, &mainWindow::tarifeListShow);
    // The call to masterData creates the controller if need be, so it is already following when
    // the first import starts.
    masterData()->followImports(actions);
    return actions;
}

void mainWindow::tarifeExport()
{
    masterFiles()->exportFile(MasterFiles::Kind::Tariffs);
}
void mainWindow::tarifeImport()
{
    masterFiles()->importFile(MasterFiles::Kind::Tariffs, MasterFiles::Mode::Replace);
}
void mainWindow::tarifeAddImport()
{
    masterFiles()->importFile(MasterFiles::Kind::Tariffs, MasterFiles::Mode::Add);
}
void mainWindow::metatarifeExport()
{
    masterFiles()->exportFile(MasterFiles::Kind::Metatariffs);
}
void mainWindow::metatarifeImport()
{
    masterFiles()->importFile(MasterFiles::Kind::Metatariffs, MasterFiles::Mode::Replace);
}
void mainWindow::metatarifeAddImport()
{
    masterFiles()->importFile(MasterFiles::Kind::Metatariffs, MasterFiles::Mode::Add);
}
void mainWindow::garantenExport()
{
    masterFiles()->exportFile(MasterFiles::Kind::Insurers);
}
void mainWindow::garantenImport()
{
    masterFiles()->importFile(MasterFiles::Kind::Insurers, MasterFiles::Mode::Replace);
}
void mainWindow::garantenActualizeImport()
{
    // Insurers are the one kind with an entry for the Update mode here; tariffs and metatariffs
    // offer Replace and Add, therapists Replace alone.
    masterFiles()->importFile(MasterFiles::Kind::Insurers, MasterFiles::Mode::Update);
}
void mainWindow::garantenAddImport()
{
    masterFiles()->importFile(MasterFiles::Kind::Insurers, MasterFiles::Mode::Add);
}
void mainWindow::therapeutenExport()
{
    masterFiles()->exportFile(MasterFiles::Kind::Therapists);
}
void mainWindow::therapeutenImport()
{
    masterFiles()->importFile(MasterFiles::Kind::Therapists, MasterFiles::Mode::Replace);
}

void mainWindow::tarifPopup(int row, int, const QPoint &pos)
{
    auto *list = qobject_cast<PDataList *>(m_tarifeList.data());
    // With the list window gone the cast gives null, and a click below the last row can bring a
    // row outside the range; both end here, before the members are touched.
    if (!list || list->numRows() == 0 || row < 0 || row >= list->numRows())
        return;
    // The number and the cells are noted before the menu opens, because tarifDelete runs from it
    // without parameters. The number is trimmed to serve as a search key, while the cells stay as
    // shown, since they are compared with the stored row.
    m_tarifNrSelected = list->cellText(row, 0).trimmed();
    m_tarifRowSelected.clear();
    for (int c = 0; c < list->numDataCols(); ++c)
        m_tarifRowSelected << list->cellText(row, c);
    QMenu menu;
    menu.addAction(QStringLiteral("Spaltenbreite anpassen"), this,
                   &mainWindow::tarifeListColsAdjust);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Löschen"), this, &mainWindow::tarifDelete);
    // The call returns only after the menu has closed and the chosen slot has run, so the menu can
    // live on the stack.
    menu.exec(pos);
}

void mainWindow::tarifeListColsAdjust()
{
    auto *list = qobject_cast<PDataList *>(m_tarifeList.data());
    // Column 0 and the last column keep their widths: with four columns the loop covers 1 and 2. A
    // null list ends it before the first step.
    for (int c = 1; list && c <= list->numCols() - 2; ++c)
        list->adjustColumn(c);
}

// Works in two passes. The first compares the stored row with the listed one, so that no question
// is asked about a position that has already changed. The second repeats the comparison inside a
// transaction, right before the delete, and catches what changed while the question was open. The
// connection is closed in between, so none is held while the user decides.
void mainWindow::tarifDelete()
{
    // The copies keep the target fixed, even if the members are set again while a dialog is open.
    const QString nr = m_tarifNrSelected;
    const QStringList listed = m_tarifRowSelected;
    // The position is deleted only while it is stored as the list shows it: a number deleted and
    // given again, or a position changed at another workstation since the list was read, is
    // named and kept.
    const auto storedNow = [&nr](PSQLiteDatabase &db, bool *read) {
        // The list shows the number trimmed; an imported one may be stored with blanks around it.
        db.exec(QStringLiteral("SELECT ") + tableColumnList(QStringLiteral("tarife_vesk"))
                    + QStringLiteral(" FROM tarife_vesk WHERE trim(nr) = ?;"),
                {nr});
        *read = db.lastError().isEmpty();
        // No rows can mean a deleted position or a failed query, so callers have to look at the
        // read flag before they judge the rows.
        return db.rows();
    };
    // Stored as listed: one row, equal in every column the list shows.
    const auto asListed = [&listed](const QList<QStringList> &rows) {
        // Rows stored as "A1" and " A1" both match the trimmed number "A1" and are refused,
        // because the delete would take both. The stored row is cut to the number of cells listed.
        // An empty list of cells is excluded first, as it would equal the empty cut of any row.
        return rows.size() == 1 && !listed.isEmpty() && rows.first().mid(0, listed.size()) == listed;
    };
    const auto refuseChanged = [this, &nr](const QList<QStringList> &rows) {
        // Names the first two columns, number and text, with runs of blanks reduced to one: "A1"
        // and "Massage  30" become «A1 Massage 30».
        const QString now = rows.isEmpty() ? QStringLiteral("nicht mehr gespeichert")
                                           : QStringLiteral("jetzt gespeichert als «")
                                                 + rows.first().mid(0, 2).join(QStringLiteral(" "))
                                                       .simplified()
                                                 + QStringLiteral("»");
        ListBoxes::ask(ListBoxes::question(
            this, QStringLiteral("Achtung!"),
            QStringLiteral("Die Tarifposition Nr. %1 wurde seit dem Öffnen der Tarifliste "
                           "an anderer Stelle geändert (%2) und wurde nicht gelöscht. Bitte die "
                           "Tarifliste neu öffnen.")
                .arg(nr, now),
            {QStringLiteral("OK")}));
    };
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return;
    bool read = false;
    QList<QStringList> rows = storedNow(db, &read);
    db.close();
    // A position that is already gone ends the call without a message here; the wording for it in
    // refuseChanged is used when it disappears while the question is open.
    if (!read || rows.isEmpty())
        return;
    if (!asListed(rows)) {
        refuseChanged(rows);
        return;
    }
    // The answer is the index of the button: 0 is "Ja", and anything else leaves the position as
    // it is.
    if (ListBoxes::ask(
            ListBoxes::question(this, QStringLiteral("Achtung!"),
                                QStringLiteral("Wollen Sie die Tarifposition Nr. \n\n") + nr
                                    + QStringLiteral("\n\nwirklich löschen?"),
                                {QStringLiteral("Ja"), QStringLiteral("Nein, abbrechen")}))
        != 0)
        return;
    if (!connectDatabase(&db))
        return;
    bool deleted = false;
    bool changed = false;
    {
        // The immediate mode asks for SQLite's write lock at the start, so that no other
        // workstation can change the row between the second read and the delete. The enclosing
        // block ends the transaction object before the connection is closed.
        SqlTransaction transaction(&db, SqlTransaction::Immediate);
        rows = storedNow(db, &read);
        // If the transaction did not start or the read failed, both flags stay false, which leads
        // to the failure notice and not to the one about a change.
        if (transaction.isActive() && read) {
            changed = !asListed(rows);
            if (!changed) {
                db.exec(QStringLiteral("DELETE FROM tarife_vesk WHERE trim(nr) = ?;"), {nr});
                // A delete that ran but could not be committed counts as failed, and the list then
                // keeps its row.
                deleted = db.lastError().isEmpty() && transaction.commit();
            }
        }
    }
    db.close();
    if (changed) {
        refuseChanged(rows);
        return;
    }
    if (!deleted) {
        MessageWindow::notice(QStringLiteral(" Löschen war nicht erfolgreich! "), 3000);
        return;
    }
    // The list loses the rows of the number in place; the row after the first of them is current.
    auto *list = qobject_cast<PDataList *>(m_tarifeList.data());
    // The list may have been closed during the question; the deletion stands, and only the display
    // update is left out.
    if (!list)
        return;
    int first = -1;
    // Going from the bottom up keeps the indexes of the rows still to be visited valid. The
    // variable ends at the topmost removed index: with rows 5 and 3 removed it is 3, where the
    // former row 4 now stands. If nothing follows the removed row, it equals the row count and no
    // line is selected.
    for (int r = list->numRows() - 1; r >= 0; --r) {
        if (list->cellText(r, 0).trimmed() == nr) {
            list->removeLine(r);
            first = r;
        }
    }
    list->clearSelection();
    if (first >= 0 && first < list->numRows()) {
        list->selectLine(first);
        list->setCurrentLine(first);
    }
    list->setSelectionMode(QAbstractItemView::SingleSelection);
}

void mainWindow::metatarifeActualize()
{
    if (MasterFileActions::refuseWhileMetatariffWindowOpen(this))
        return;
    // The practice's own list, never the one a window shows now.
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const MetatariffUpdate::Result r = MetatariffUpdate::updateForPractice(db, QDate::currentDate());
    db.close();
    // The cursor is restored before the notices, which would otherwise stand under the wait
    // cursor.
    QApplication::restoreOverrideCursor();
    // A run that went through stays silent; one that could not run must not look the same.
    if (!r.error.isEmpty())
        MessageWindow::notice(
            QStringLiteral(" Die Positionswerte der Metatarife konnten nicht aktualisiert werden, "
                           "sie sind unverändert. \n\nDie Datenbank meldet: ")
                + r.error,
            5000, QStringLiteral("Aktualisieren nicht möglich"));
    else if (!r.refused.isEmpty())
        MessageWindow::notice(
            QStringLiteral(" Die Positionen ") + r.refused.join(QStringLiteral(", ")).toHtmlEscaped()
                + QStringLiteral(" wurden nicht aktualisiert: ihre Zeile in der TARMED-Liste hat "
                                 "keine Taxpunkte. Die übrigen Positionen sind aktualisiert. "),
            8000, QStringLiteral("Metatarife"));
}
