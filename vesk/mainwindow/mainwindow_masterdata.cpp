// mainWindow: the master data of insurers and therapists, their lists, forms and deletions.
#include "mainwindow.h"

#include "masterdatacontroller.h"
#include "patientscontroller.h"
#include "pworkspace.h"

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
