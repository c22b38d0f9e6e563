// The payers stored here, as the importers of cases decide the payer a case of an outside file
// names (Platform::PayerReference).
#pragma once

#include "payerreference.h"

#include <QString>
#include <QStringList>

class PSQLiteDatabase;

class CasePayers
{
public:
    // Reads the stored payers in what the case columns give of a payer. Nothing is read, and
    // every record decides None, where the columns have no payer number. False on a database
    // error (*error says which).
    bool read(PSQLiteDatabase &db, const QStringList &caseColumns, QString *error);

    // The payer a case of the columns read() was given names, by its values in those columns.
    Platform::PayerReference::Decision decide(const QStringList &values) const;

    // Where the payer number stands among the columns; -1 where it does not.
    int numberAt() const { return m_numberAt; }

    // "Fall 9/1: " and the decision's message, for the run's report.
    static QString named(const QString &patientNr, const QString &caseNr,
                         const Platform::PayerReference::Decision &decision);

private:
    QStringList m_columns;
    int m_numberAt = -1;
    Platform::PayerReference m_stored;
};
