// A program folder with the shipped patient forms and an empty practice database, a main window
// with a workspace, and the patient area on it.
#pragma once

#include "patientdriver.h"
#include "patientscontroller.h"
#include "pinputlines.h"
#include "practicefolder.h"
#include "psqlitedatabase.h"

#include <QMainWindow>
#include <QMdiArea>
#include <memory>

class PatientsFixture
{
public:
    PatientsFixture();
    ~PatientsFixture();
    bool isValid() const { return m_valid; }

    QString path() const { return m_folder.path(); }
    QString database() const { return m_folder.database(); }
    QList<QStringList> query(const QString &sql, const QVariantList &params = {}) const
    {
        return m_folder.query(sql, params);
    }
    bool exec(const QString &sql, const QVariantList &params = {}) const
    {
        return m_folder.exec(sql, params);
    }

    // The list of the patient list window opened last: the list a test clicks.
    PDataList *newestList() const { return PatientDriver::newestPatientList(workspace); }

    TestSupport::PracticeFolder m_folder;
    QMainWindow window;
    QMdiArea *workspace = nullptr;
    PatientsController *patients = nullptr;
    QList<int> unsavedAnswers; // answers to the forms' unsaved-changes question
    int unsavedAsked = 0;

private:
    bool m_valid = false;
};
