// The tariff catalogues one pricing run reads, each opened once for the run.
#include "cataloguereading.h"

#include "programfolder.h"
#include "psqlitedatabase.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <memory>

// Shares open catalogue connections among nested readings on one thread. The outermost constructor
// creates the Run and publishes it in s_run, inner ones copy that pointer, and databaseIn fills
// its connections and failed paths. The outermost destructor closes and frees it all, so a pointer
// handed out must not be used afterwards.
struct CatalogueReading::Run
{
    // By the file's full path: the connection open on it.
    QHash<QString, std::shared_ptr<PSQLiteDatabase>> open;
    // Files that were missing or did not open in this run.
    QSet<QString> failed;
};

thread_local CatalogueReading::Run *CatalogueReading::s_run = nullptr;

namespace {

std::function<void(const QString &)> &catalogueOpenHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

} // namespace

CatalogueReading::CatalogueReading()
    : m_run(s_run), m_outermost(s_run == nullptr)
{
    if (m_outermost) {
        m_run = new Run;
        s_run = m_run;
    }
}

CatalogueReading::~CatalogueReading()
{
    // An inner reading only borrows the run, so the outermost one must be destroyed last.
    if (!m_outermost)
        return;
    for (const auto &db : qAsConst(m_run->open))
        db->close();
    s_run = nullptr;
    delete m_run;
}

PSQLiteDatabase *CatalogueReading::database(const QString &relativeFile)
{
    return databaseIn(programFolder(), relativeFile);
}

PSQLiteDatabase *CatalogueReading::databaseIn(const QString &folder, const QString &relativeFile)
{
    // Joined without a separator, so the folder has to bring its own trailing slash.
    const QString path = folder + relativeFile;
    const auto known = m_run->open.constFind(path);
    if (known != m_run->open.constEnd())
        return known.value().get();
    if (m_run->failed.contains(path))
        return nullptr;
    if (!QFileInfo(path).isFile()) {
        m_run->failed.insert(path);
        return nullptr;
    }
    auto db = std::make_shared<PSQLiteDatabase>(path);
    // Runs before open(), so the hook also hears of a file that then fails to open, but not of
    // cached or missing ones.
    if (catalogueOpenHook())
        catalogueOpenHook()(path);
    if (!db->open()) {
        m_run->failed.insert(path);
        return nullptr;
    }
    m_run->open.insert(path, db);
    return db.get();
}

void CatalogueReading::setOpenHook(std::function<void(const QString &)> hook)
{
    catalogueOpenHook() = std::move(hook);
}
