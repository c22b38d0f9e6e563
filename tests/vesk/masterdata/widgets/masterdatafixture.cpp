// A program folder with the shipped master-data forms and an empty practice database.
#include "masterdatafixture.h"

#include "pinputlines.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "psqlitedatabase.h"

#include <QDir>
#include <QFile>

MasterDataFixture::MasterDataFixture()
{
    if (!folder.isValid())
        return;
    const QDir shipped(TestSupport::sourceDir() + QStringLiteral("/data/programfolder/config_1"));
    QDir(folder.path()).mkpath(QStringLiteral("config_1"));
    for (const QString &name : shipped.entryList(QDir::Files)) {
        if (!QFile::copy(shipped.filePath(name), folder.file(QStringLiteral("config_1/") + name)))
            return;
    }
    setProgramFolder(folder.path());
    connectionSettings = ConnectionSettings();
    connectionSettings.databaseFile = QStringLiteral("praxis.db");
    if (!createPracticeDatabase(database()))
        return;
    folder.write(QStringLiteral("vesk.ini"), "[Menus]\nSprache=deutsch\n");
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
    if (workspace)
        workspace->closeAllSubWindows();
    PInputLines::setUnsavedChangesAsker({});
    ListBoxes::setAsker(m_previousAsker);
}

QList<QStringList> MasterDataFixture::query(const QString &sql, const QVariantList &params) const
{
    PSQLiteDatabase db(database());
    if (!db.open())
        return {};
    db.exec(sql, params);
    const QList<QStringList> rows = db.rows();
    db.close();
    return rows;
}

bool MasterDataFixture::exec(const QString &sql, const QVariantList &params) const
{
    PSQLiteDatabase db(database());
    if (!db.open())
        return false;
    db.exec(sql, params);
    const bool ok = db.lastError().isEmpty();
    db.close();
    return ok;
}
