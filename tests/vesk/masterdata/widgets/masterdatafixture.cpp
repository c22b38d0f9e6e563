// A program folder with the shipped master-data forms and an empty practice database.
#include "masterdatafixture.h"

#include "pinputlines.h"

MasterDataFixture::MasterDataFixture()
{
    // Returning here leaves m_valid false and both pointers null, so a test has to check isValid()
    // before it uses the workspace or the controller.
    if (!folder.isReady())
        return;
    workspace = new QMdiArea(&window);
    window.setCentralWidget(workspace);
    window.resize(1200, 900);
    window.show();
    masterData = new MasterDataController(&window, workspace);
    m_previousAsker = ListBoxes::setAsker([this](const ListBoxes::Box &box) {
        boxes << box;
        return answers.isEmpty() ? box.buttons.size() - 1 : answers.takeFirst();
    });
    PInputLines::setUnsavedChangesAsker([](const QString &) { return 1; });
    m_valid = true;
}

MasterDataFixture::~MasterDataFixture()
{
    // The windows close while both askers are still installed, so a question raised by closing
    // gets a prepared answer and no dialog waits for a user.
    if (workspace)
        workspace->closeAllSubWindows();
    PInputLines::setUnsavedChangesAsker({});
    ListBoxes::setAsker(m_previousAsker);
}
