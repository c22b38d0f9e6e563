// mainWindow: patients and cases, the patient lists and the exports of the list windows.
#include "mainwindow.h"

#include "casestate.h"
#include "patientscontroller.h"
#include "pdatainput.h"
#include "pworkspace.h"

PatientsController *mainWindow::patients()
{
    auto *controller = findChild<PatientsController *>(QStringLiteral("patientsController"), Qt::FindDirectChildrenOnly);
    if (!controller) {
        controller = new PatientsController(this, m_workspace);
        // The service window opens on the case chosen in the patient area, which becomes the
        // case the choosers offer next.
        connect(controller, &PatientsController::servicesRequested, this,
                [this](const QString &patientNr, const QString &caseNr) {
                    currentPatientNr = patientNr;
                    currentCaseNr = caseNr;
                    invokeIfPresent("LElist()");
                });
    }
    return controller;
}

void mainWindow::kundeNew() { patients()->newPatient(false); }
void mainWindow::kundeNewQuick() { patients()->newPatient(true); }
bool mainWindow::kundeExist() { return patients()->caseExists(); }
void mainWindow::kundeOpen() { patients()->openCurrentCase(false); }
void mainWindow::kundeOpen(int row) { patients()->openCase(row, false); }
void mainWindow::kundeOpen(int row, int, int, const QPoint &pos) { patients()->openCaseAt(row, pos, false); }
void mainWindow::kundeOpenQuick() { patients()->openCurrentCase(true); }
void mainWindow::kundeOpenQuick(int row) { patients()->openCase(row, true); }
void mainWindow::kundeOpenQuick(int row, int, int, const QPoint &pos) { patients()->openCaseAt(row, pos, true); }

void mainWindow::LE()
{
    QObject *from = sender();
    while (from && !qobject_cast<PDataInput *>(from))
        from = from->parent();
    patients()->services(qobject_cast<PDataInput *>(from));
}

void mainWindow::kundePopup(int row, int, const QPoint &pos) { patients()->casePopup(row, pos); }
void mainWindow::kundeTelLocal() { patients()->webSearchName(); }
void mainWindow::kundeOrtTelLocal() { patients()->webSearchPlace(); }
void mainWindow::kundeReEnter() { patients()->newCase(); }
void mainWindow::kundeOut() { patients()->discharge(); }
void mainWindow::kundeColsAdjust() { patients()->adjustPatientColumns(); }
void mainWindow::kundeDelete() { patients()->deleteCase(); }

void mainWindow::kundenListShow(const QString &mode, const QString &phone) { patients()->showList(mode, phone); }
void mainWindow::kundenListAllShow() { kundenListShow(QStringLiteral("all"), QString()); }
void mainWindow::kundenListTreatShow() { kundenListShow(QStringLiteral("treat"), QString()); }
void mainWindow::kundenListOutShow() { kundenListShow(QStringLiteral("out"), QString()); }
void mainWindow::kundenListTelShow() { patients()->askPhoneAndList(); }

void mainWindow::kundeNewCard() { patients()->askCardNumber(); }

void mainWindow::setExportList(QWidget *window) { patients()->selectExportTarget(window); }
void mainWindow::exportListPopup(int row, int col, const QPoint &pos) { patients()->exportPopup(row, col, pos); }
void mainWindow::exportListColHide() { patients()->exportColHide(); }
void mainWindow::exportListEmptyColsHide() { patients()->exportEmptyColsHide(); }
void mainWindow::exportListColsShow() { patients()->exportColsShow(); }
void mainWindow::exportListRowHide() { patients()->exportRowHide(); }
void mainWindow::exportListRowsShow() { patients()->exportRowsShow(); }
void mainWindow::exportListColAdjust() { patients()->exportColAdjust(); }
void mainWindow::exportListAllColsAdjust() { patients()->exportAllColsAdjust(); }
void mainWindow::exportListColSortText() { patients()->exportColSort(0); }
void mainWindow::exportListColSortNumber() { patients()->exportColSort(1); }
void mainWindow::exportListColSortDate() { patients()->exportColSort(2); }
void mainWindow::exportListColSortBirthday() { patients()->exportColSort(3); }
void mainWindow::exportListToEditor() { patients()->exportToEditor(); }
void mainWindow::exportListToHtml() { patients()->exportToWord(); }
void mainWindow::exportListToFile() { patients()->exportToExcel(); }
void mainWindow::exportListPrint() { patients()->exportPrint(); }
