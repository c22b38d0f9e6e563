// A program folder with the shipped patient forms and an empty practice database.
#include "patientsfixture.h"

#include "practicedatabase.h"
#include "practiceglobals.h"
#include "programfolder.h"

#include <QDir>
#include <QFile>

PatientsFixture::PatientsFixture()
{
    if (!m_folder.isValid())
        return;
    const QDir shipped(TestSupport::sourceDir() + QStringLiteral("/data/programfolder/config_1"));
    QDir(m_folder.path()).mkpath(QStringLiteral("config_1"));
    for (const QString &name : shipped.entryList(QDir::Files)) {
        if (!QFile::copy(shipped.filePath(name), m_folder.file(QStringLiteral("config_1/") + name)))
            return;
    }
    setProgramFolder(m_folder.path());
    connectionSettings = ConnectionSettings();
    connectionSettings.databaseFile = QStringLiteral("praxis.db");
    if (!createPracticeDatabase(database()))
        return;
    m_folder.write(QStringLiteral("vesk.ini"), "[Menus]\nSprache=deutsch\n");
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

QList<QStringList> PatientsFixture::query(const QString &sql, const QVariantList &params) const
{
    PSQLiteDatabase db(database());
    if (!db.open())
        return {};
    db.exec(sql, params);
    const QList<QStringList> rows = db.rows();
    db.close();
    return rows;
}

bool PatientsFixture::exec(const QString &sql, const QVariantList &params) const
{
    PSQLiteDatabase db(database());
    if (!db.open())
        return false;
    db.exec(sql, params);
    const bool ok = db.lastError().isEmpty();
    db.close();
    return ok;
}
