// Creating a patient and a case through the patient forms, as a user would, for scripts that
// run the program's main road in-process.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

class PatientsController;
class PDataInput;
class PDataList;
class QMdiArea;

namespace PatientDriver {

using Values = QList<QPair<QString, QString>>; // form line key and text

// Presses the form's "Speichern" and closes it. Returns the text of line keyLine once the save
// went through (the record's number), empty when the form has no such button or stayed changed.
QString saveAndClose(PDataInput *form, int keyLine);

// Opens the short new-patient form, writes the values into its lines, presses "Speichern" and
// closes the form. Returns the new patient's number, empty when the form could not be saved.
QString createPatient(PatientsController *patients, const Values &values);

// The list of the patient list window opened last in the workspace (null when none is open):
// what a test hands to the actions as the list it clicked.
PDataList *newestPatientList(QMdiArea *workspace);

// Lists all patients, opens "Neuer Fall / Wiedereintritt" on the case caseNr of patient nr,
// writes the values, presses "Speichern" and closes the form. Returns the new case number,
// empty on failure.
QString createCase(PatientsController *patients, const QString &nr, const QString &caseNr, const Values &values);

} // namespace PatientDriver
