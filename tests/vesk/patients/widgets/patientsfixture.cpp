// A program folder with the shipped patient forms and an empty practice database.
#include "patientsfixture.h"

PatientsFixture::PatientsFixture()
{
    if (!m_folder.isReady())
        return;
    m_folder.write(QStringLiteral("plz_kt.txt"), "8001 ZH Zürich\n3000 BE Bern\n");
    workspace = new QMdiArea(&window);
    window.setCentralWidget(workspace);
    window.resize(1200, 900);
    window.show();
    patients = new PatientsController(&window, workspace);
    PInputLines::setUnsavedChangesAsker([this](const QString &) {
        ++unsavedAsked;
        return unsavedAnswers.isEmpty() ? 2 : unsavedAnswers.takeFirst();
    });
    m_valid = true;
}

PatientsFixture::~PatientsFixture()
{
    // Forms with changes close without asking ("Nein") together with the window.
    PInputLines::setUnsavedChangesAsker([](const QString &) { return 1; });
    if (workspace)
        workspace->closeAllSubWindows();
    PInputLines::setUnsavedChangesAsker({});
}
