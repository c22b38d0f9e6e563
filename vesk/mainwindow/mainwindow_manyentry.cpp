// mainWindow: the many-patient TARMED entry, the address and birthday lists with their vCards and
// web searches, and the patient menu's file exports and imports.
#include "mainwindow.h"

#include "addresswindows.h"
#include "leformany.h"
#include "patientfileactions.h"
#include "patientscontroller.h"
#include "pworkspace.h"
#include "windowgrey.h"

#include <QMdiSubWindow>

// Opens the many-patient entry and routes the address, birthday, export and import slots to two
// helper objects. Both helpers are found again by object name among the direct children of the
// main window and are created on first use, so no member holds them. This depends on each helper
// taking the main window as its parent and giving itself exactly the name searched for; otherwise
// every call would create another one.
AddressWindows *mainWindow::addressWindows()
{
    auto *windows = findChild<AddressWindows *>(QStringLiteral("addressWindows"), Qt::FindDirectChildrenOnly);
    return windows ? windows : new AddressWindows(this, m_workspace, patients());
}

PatientFileActions *mainWindow::patientFiles()
{
    // Nothing here sets the object name, so the text must stay equal to the one the helper gives
    // itself.
    auto *actions = findChild<PatientFileActions *>(QStringLiteral("patientFileActions"), Qt::FindDirectChildrenOnly);
    return actions ? actions : new PatientFileActions(this);
}

void mainWindow::addTarmedforMany()
{
    // Each call opens a further window; one that is already open is not looked for.
    auto *window = new LEforMany(nullptr, "childTarmedMany");
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setFrameStyle(QFrame::Box | QFrame::Raised);
    window->setSpacing(0);
    window->setMargin(0);
    window->setWindowIcon(windowIcon());
    window->setBackgroundColor(WindowGrey::kColour);
    QMdiSubWindow *sub = m_workspace->addSubWindow(window);
    window->setInWorkspace();
    sub->setWindowTitle(window->windowTitle());
    sub->show();
    // A frame that comes up maximized keeps its size. Any other takes the full viewport height and
    // its hinted width plus 200, limited to the viewport, and is centred: a hint of 700 in a
    // viewport 1200 wide gives a width of 900 and x = 150.
    if (!sub->isMaximized()) {
        sub->resize(qMin(sub->sizeHint().width() + 200, m_workspace->viewport()->width()),
                    m_workspace->viewport()->height());
        // The minimum size of the frame can keep it wider than the viewport; the lower bound 0
        // then holds its left edge in view.
        sub->move(qMax(0, (m_workspace->viewport()->width() - sub->width()) / 2), 0);
    }
}

void mainWindow::kundenAdresses() { addressWindows()->showAddresses(); }
void mainWindow::exportListShowTherapyAdresses() { addressWindows()->refill(AddressLists::Content::Therapy); }
void mainWindow::exportListShowAllAdresses() { addressWindows()->refill(AddressLists::Content::All); }
void mainWindow::exportListShowLeaveAdresses() { addressWindows()->refill(AddressLists::Content::Leave); }
void mainWindow::exportListShowReferrer() { addressWindows()->refill(AddressLists::Content::Referrer); }
void mainWindow::kundenBirthdays() { addressWindows()->showBirthdays(); }
void mainWindow::copyReferrerToClipboard() { addressWindows()->copyReferrer(addressWindows()->popupRow()); }
void mainWindow::exportListToVCARD() { addressWindows()->listToVCards(); }
void mainWindow::exportListRowToVCARD() { addressWindows()->rowToVCard(); }
void mainWindow::exportListRowToWebLocal() { addressWindows()->rowToFirstDirectory(); }
void mainWindow::exportListRowToTelSearch() { addressWindows()->rowToSecondDirectory(); }
void mainWindow::kundenExport() { patientFiles()->exportPatients(); }
void mainWindow::kundenAddImport() { patientFiles()->addImport(); }
void mainWindow::kundenImportExpert() { patientFiles()->importExpert(MappedImport::Target::Patients); }
void mainWindow::garantenImportExpert() { patientFiles()->importExpert(MappedImport::Target::Payers); }
void mainWindow::saveRowsforDialog() { patientFiles()->saveRowsForDialog(); }
void mainWindow::kundenImportTabFile() { patientFiles()->importPersonList(); }
