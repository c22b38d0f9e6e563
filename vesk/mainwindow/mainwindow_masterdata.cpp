// mainWindow: the master data of insurers and therapists, their lists, forms and deletions.
#include "mainwindow.h"

#include "lewindow.h"
#include "masterdatacontroller.h"
#include "masterfileactions.h"
#include "menubuilder.h"
#include "patientscontroller.h"
#include "pworkspace.h"
#include "therapistroleactions.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QStatusBar>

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
    if (actions)
        return actions;
    actions = new TherapistRoleActions(this);
    // A new service provider switched the reduction factor: the menu shows it and the open
    // service windows price anew.
    connect(actions, &TherapistRoleActions::reductionSwitched, this, [this](bool on) {
        if (m_menus) {
            if (QAction *mark = m_menus->action(MenuData::Mark::Reduction))
                mark->setChecked(on);
            if (QAction *toggle = m_menus->action(MenuData::Mark::ReductionSwitch))
                toggle->setText(on ? QStringLiteral("Ausschalten") : QStringLiteral("Einschalten"));
        }
        if (!m_workspace)
            return;
        for (QMdiSubWindow *sub : m_workspace->subWindowList()) {
            auto *services = qobject_cast<LEwindow *>(sub->widget());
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
    actions->setBusyNote([this](const QString &text) {
        statusBar()->showMessage(text.isEmpty() ? QStringLiteral("Bereit")
                                                : QStringLiteral("Bitte warten ..."));
        showBusyMessage(text, false);
    });
    connect(actions, &MasterFileActions::tariffsChanged, this, &mainWindow::tarifeListShow);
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
