// A temporary program folder with small tariff databases and a practice database for pricing tests.
#pragma once

#include "messagesink.h"
#include "testsupport.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

// Sets the program folder, the connection settings and the billing values for one test and puts
// them back afterwards; records the notices shown meanwhile.
class CatalogueFixture
{
public:
    CatalogueFixture();
    ~CatalogueFixture();

    bool isValid() const { return m_valid; }
    QString path() const { return m_folder.path(); }

    // Creates the file of the layout (tariffs/tariffs.db, tariffs/tarmed_KVG.db, ...) empty.
    bool createTariffs();
    bool createTarmed(const QString &relative);

    // Inserts rows into a table of a file below the program folder; values bound as texts.
    bool insert(const QString &relative, const QString &table, const QStringList &columns,
                const QList<QStringList> &rows);
    // The same for the practice database.
    bool insertPractice(const QString &table, const QStringList &columns,
                        const QList<QStringList> &rows);
    bool writeFile(const QString &relative, const QByteArray &content);

    QList<Messages::Notice> notices;

private:
    TestSupport::TempProgramFolder m_folder;
    QString m_oldProgramFolder;
    QStringList m_oldBillingValues;
    bool m_oldReduction = false;
    Messages::Sink m_oldSink;
    bool m_valid = false;
};
