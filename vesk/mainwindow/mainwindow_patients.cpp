// mainWindow: patients and cases, the patient lists and the exports of the list windows.
#include "mainwindow.h"

#include "casestate.h"
#include "patientscontroller.h"
#include "pdatainput.h"
#include "pdatalist.h"
#include "pworkspace.h"

// Passes the patient, case and list slots of the main window on to a PatientsController, which is
// found by name among the direct children and created when first needed. Many slots first turn
// sender() into a list, through listOfSender for the patient lists and exportListFor for most
// exports, then hand that list to the controller. In the other direction, servicesRequested brings
// the chosen patient and case back into the main window, which keeps both numbers and opens the
// service list.
PatientsController *mainWindow::patients()
{
    // The name has to match the object name the controller carries; with a mismatch every call
    // would build another controller and another connection.
    auto *controller = findChild<PatientsController *>(QStringLiteral("patientsController"), Qt::FindDirectChildrenOnly);
    if (!controller) {
        controller = new PatientsController(this, m_workspace);
        // The service window opens on the case chosen in the patient area, which becomes the
        // case the choosers offer next.
        connect(controller, &PatientsController::servicesRequested, this,
                [this](const QString &patientNr, const QString &caseNr) {
                    // Both numbers are stored before LElist() is called, so the window that opens
                    // finds the new case and not the previous one.
                    currentPatientNr = patientNr;
                    currentCaseNr = caseNr;
                    // The slot is named in a string, so the compiler does not notice when LElist()
                    // is renamed.
                    invokeIfPresent("LElist()");
                });
    }
    return controller;
}

// The flag is all that separates a plain slot from its Quick twin, here and in the kundeOpen
// group.
void mainWindow::kundeNew() { patients()->newPatient(false); }
void mainWindow::kundeNewQuick() { patients()->newPatient(true); }
// sender() is read in the slot itself: Qt sets it only while a slot of this object runs from a
// signal, and a call outside of one passes null on.
bool mainWindow::kundeExist() { return patients()->caseExists(PatientsController::listOfSender(sender())); }
void mainWindow::kundeOpen() { patients()->openCurrentCase(PatientsController::listOfSender(sender()), false); }
void mainWindow::kundeOpen(int row) { patients()->openCase(PatientsController::listOfSender(sender()), row, false); }
// The two unnamed ints of the signal are dropped; only the row and the position count.
void mainWindow::kundeOpen(int row, int, int, const QPoint &pos)
{
    patients()->openCaseAt(PatientsController::listOfSender(sender()), row, pos, false);
}
void mainWindow::kundeOpenQuick() { patients()->openCurrentCase(PatientsController::listOfSender(sender()), true); }
void mainWindow::kundeOpenQuick(int row) { patients()->openCase(PatientsController::listOfSender(sender()), row, true); }
void mainWindow::kundeOpenQuick(int row, int, int, const QPoint &pos)
{
    patients()->openCaseAt(PatientsController::listOfSender(sender()), row, pos, true);
}

void mainWindow::LE()
{
    // Climbs from the sender through its parents to the nearest PDataInput, the sender itself
    // included. Without one the loop ends at null, and services() receives null.
    QObject *from = sender();
    while (from && !qobject_cast<PDataInput *>(from))
        from = from->parent();
    patients()->services(qobject_cast<PDataInput *>(from));
}

void mainWindow::kundePopup(int row, int, const QPoint &pos)
{
    patients()->casePopup(PatientsController::listOfSender(sender()), row, pos);
}
void mainWindow::kundeTelLocal() { patients()->webSearchName(PatientsController::listOfSender(sender())); }
void mainWindow::kundeOrtTelLocal() { patients()->webSearchPlace(PatientsController::listOfSender(sender())); }
void mainWindow::kundeReEnter() { patients()->newCase(PatientsController::listOfSender(sender())); }
void mainWindow::kundeOut() { patients()->discharge(PatientsController::listOfSender(sender())); }
void mainWindow::kundeColsAdjust() { patients()->adjustPatientColumns(PatientsController::listOfSender(sender())); }
void mainWindow::kundeDelete() { patients()->deleteCase(PatientsController::listOfSender(sender())); }

void mainWindow::kundenListShow(const QString &mode, const QString &phone) { patients()->showList(mode, phone); }
void mainWindow::kundenListAllShow() { kundenListShow(QStringLiteral("all"), QString()); }
void mainWindow::kundenListTreatShow() { kundenListShow(QStringLiteral("treat"), QString()); }
void mainWindow::kundenListOutShow() { kundenListShow(QStringLiteral("out"), QString()); }
void mainWindow::kundenListTelShow() { patients()->askPhoneAndList(); }

void mainWindow::kundeNewCard() { patients()->askCardNumber(); }

// The exports act on the list of the window whose button or menu sent them; no window is the
// export target because it was activated last.
void mainWindow::setExportList(QWidget *) {}
void mainWindow::exportListPopup(int row, int col, const QPoint &pos)
{
    patients()->exportPopup(PatientsController::listOfSender(sender()), row, col, pos);
}
namespace {
// The current column of a list in table columns, as the list's menu counts them.
int currentTableCol(PDataList *list) { return list ? list->currentColumn() : -1; }
// A missing list gives row -1, so the callers need no null check before asking for the current
// row.
int currentRow(PDataList *list) { return list ? list->currentRow() : -1; }
// The sender comes in as a parameter because QObject::sender() is protected and a free function
// cannot call it.
void sortCurrentCol(PatientsController *patients, QObject *sender, int kind)
{
    PDataList *list = patients->exportListFor(sender);
    patients->exportColSort(list, currentTableCol(list), kind);
}
} // namespace
void mainWindow::exportListColHide()
{
    PDataList *list = patients()->exportListFor(sender());
    patients()->exportColHide(list, currentTableCol(list));
}
void mainWindow::exportListEmptyColsHide() { patients()->exportEmptyColsHide(patients()->exportListFor(sender())); }
void mainWindow::exportListColsShow() { patients()->exportColsShow(patients()->exportListFor(sender())); }
void mainWindow::exportListRowHide()
{
    PDataList *list = patients()->exportListFor(sender());
    patients()->exportRowHide(list, currentRow(list));
}
void mainWindow::exportListRowsShow() { patients()->exportRowsShow(patients()->exportListFor(sender())); }
void mainWindow::exportListColAdjust()
{
    PDataList *list = patients()->exportListFor(sender());
    patients()->exportColAdjust(list, currentTableCol(list));
}
void mainWindow::exportListAllColsAdjust() { patients()->exportAllColsAdjust(patients()->exportListFor(sender())); }
// The last argument picks the comparison: 0 text, 1 number, 2 date, 3 birthday.
void mainWindow::exportListColSortText() { sortCurrentCol(patients(), sender(), 0); }
void mainWindow::exportListColSortNumber() { sortCurrentCol(patients(), sender(), 1); }
void mainWindow::exportListColSortDate() { sortCurrentCol(patients(), sender(), 2); }
void mainWindow::exportListColSortBirthday() { sortCurrentCol(patients(), sender(), 3); }
void mainWindow::exportListToEditor() { patients()->exportToEditor(patients()->exportListFor(sender())); }
// Slot and controller names differ here: ToHtml leads to exportToWord, and ToFile below to
// exportToExcel.
void mainWindow::exportListToHtml() { patients()->exportToWord(patients()->exportListFor(sender())); }
void mainWindow::exportListToFile() { patients()->exportToExcel(patients()->exportListFor(sender())); }
void mainWindow::exportListPrint() { patients()->exportPrint(patients()->exportListFor(sender())); }
