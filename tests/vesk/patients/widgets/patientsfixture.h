// A program folder with the shipped patient forms and an empty practice database, a main window
// with a workspace, and the patient area on it.
#pragma once

#include "patientscontroller.h"
#include "pinputlines.h"
#include "psqlitedatabase.h"
#include "testsupport.h"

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
    QString database() const { return m_folder.file(QStringLiteral("praxis.db")); }
    QList<QStringList> query(const QString &sql, const QVariantList &params = {}) const;
    bool exec(const QString &sql, const QVariantList &params = {}) const;

    TestSupport::TempProgramFolder m_folder;
    QMainWindow window;
    QMdiArea *workspace = nullptr;
    PatientsController *patients = nullptr;
    QList<int> unsavedAnswers; // answers to the forms' unsaved-changes question
    int unsavedAsked = 0;

private:
    bool m_valid = false;
};
