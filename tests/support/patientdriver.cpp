// Creating a patient and a case through the patient forms.
#include "patientdriver.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "patientscontroller.h"
#include "pdatainput.h"
#include "pdatalist.h"
#include "pinputlines.h"

#include <QPointer>
#include <QPushButton>

namespace PatientDriver {

namespace {

// Fills, saves and closes; the number in line `keyLine` when the save went through.
QString fillAndSave(PDataInput *form, const Values &values, int keyLine)
{
    if (!form)
        return QString();
    for (const auto &value : values)
        form->form()->setText(value.first, value.second);
    return saveAndClose(form, keyLine);
}

} // namespace

QString saveAndClose(PDataInput *form, int keyLine)
{
    // The click may delete the form; this pointer then turns null instead of dangling.
    QPointer<PDataInput> guard = form;
    PInputLines *lines = form->form();
    QPushButton *save = nullptr;
    for (QPushButton *b : form->bottomBar()->findChildren<QPushButton *>()) {
        if (b->text() == QLatin1String("Speichern"))
            save = b;
    }
    if (!save)
        return QString();
    save->click();
    // The guard is tested first, so lines is not touched once the form is gone. Lines still
    // modified after the click mean the save did not go through.
    if (!guard || lines->isModified())
        return QString();
    // Read before close(), after which the lines may no longer exist.
    const QString number = lines->text(keyLine);
    form->close();
    return number;
}

QString createPatient(PatientsController *patients, const Values &values)
{
    return fillAndSave(patients->newPatient(true), values, 0);
}

PDataList *newestPatientList(QMdiArea *workspace)
{
    if (!workspace)
        return nullptr;
    const QList<QMdiSubWindow *> subs = workspace->subWindowList(QMdiArea::CreationOrder);
    // Creation order puts the oldest window first, so the walk runs from the end: of three
    // windows, index 2 is tried first.
    for (int i = subs.size() - 1; i >= 0; --i) {
        // A minimized window still counts as open, even when it reports itself hidden.
        if (subs.at(i)->isHidden() && !subs.at(i)->isMinimized())
            continue;
        if (auto *list = subs.at(i)->findChild<PDataList *>(QStringLiteral("patientList")))
            return list;
    }
    return nullptr;
}

QString createCase(PatientsController *patients, const QString &nr, const QString &caseNr, const Values &values)
{
    PDataList *list = PatientsController::listOf(patients->showList(QStringLiteral("all"), QString()));
    if (!list)
        return QString();
    // Patient and case number must both match, so another case of the same patient is not taken.
    const int row = list->findLine(0, nr, 1, caseNr);
    if (row < 0)
        return QString();
    list->setCurrentLine(row);
    return fillAndSave(patients->newCase(list, row), values, 1);
}

} // namespace PatientDriver
