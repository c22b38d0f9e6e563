// A temporary program folder with small tariff databases and a practice database.
#include "cataloguefixture.h"

#include "billingsettings.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "samplefolder.h"
#include "tariffschema.h"

#include <QDebug>

// Swaps the process-wide program folder, connection settings, billing values, reduction switch and
// message sink for test values, and the destructor undoes this. The create, insert and write
// methods then work on files below the temporary folder. Since a constructor returns no result, a
// test checks isValid() before using them.
CatalogueFixture::CatalogueFixture()
{
    m_oldProgramFolder = programFolder();
    m_oldBillingValues = billingValues;
    m_oldReduction = reductionFactorSwitch;
    // The sink captures this, so it must not outlive the fixture; the destructor takes it out
    // again.
    m_oldSink = Messages::setSink([this](const Messages::Notice &n) { notices.append(n); });

    setProgramFolder(m_folder.path());
    // Starting from a default object keeps fields set by an earlier test from leaking in.
    connectionSettings = ConnectionSettings();
    connectionSettings.databaseFile = QStringLiteral("praxis.db");
    billingValues = QStringList{"0.800", "0.970", "0.000", "0.000", "0.000",
                                "0.000", "0.000", "1.000", "1.000", "1.000"};
    reductionFactorSwitch = false;
    // An invalid folder short-circuits, so no database is then attempted.
    m_valid
        = m_folder.isValid() && createPracticeDatabase(m_folder.file(QStringLiteral("praxis.db")));
}

CatalogueFixture::~CatalogueFixture()
{
    // Runs while m_folder still exists, as members are destroyed only after this body.
    setProgramFolder(m_oldProgramFolder);
    connectionSettings = ConnectionSettings();
    billingValues = m_oldBillingValues;
    reductionFactorSwitch = m_oldReduction;
    Messages::setSink(m_oldSink);
}

bool CatalogueFixture::createTariffs()
{
    return createTariffDatabase(TariffDatabaseKind::Tariffs,
                                m_folder.file(QStringLiteral("tariffs/tariffs.db")));
}

bool CatalogueFixture::createTarmed(const QString &relative)
{
    return createTariffDatabase(TariffDatabaseKind::Tarmed, m_folder.file(relative));
}

bool CatalogueFixture::insert(const QString &relative, const QString &table,
                              const QStringList &columns, const QList<QStringList> &rows)
{
    return insertTableRows(m_folder.file(relative), table, columns, rows);
}

bool CatalogueFixture::insertPractice(const QString &table, const QStringList &columns,
                                      const QList<QStringList> &rows)
{
    // Must match the file name the constructor creates.
    return insertTableRows(m_folder.file(QStringLiteral("praxis.db")), table, columns, rows);
}

bool CatalogueFixture::writeFile(const QString &relative, const QByteArray &content)
{
    return m_folder.write(relative, content);
}
