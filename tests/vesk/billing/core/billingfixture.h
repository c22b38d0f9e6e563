// A practice database in a temporary program folder with the parties of one invoice and three open
// services of patient 1, case 1; and a dump of every table to compare database states.
#pragma once

#include "invoicedraft.h"
#include "invoicemaking.h"
#include "psqlitedatabase.h"
#include "testsupport.h"

#include <memory>
#include <optional>

class BillingFixture
{
public:
    BillingFixture();
    ~BillingFixture();

    bool isValid() const { return m_valid; }
    PSQLiteDatabase *db() { return &m_db; }
    bool exec(const QString &sql, const QVariantList &params = {});
    QString value(const QString &sql, const QVariantList &params = {});

    // The case's open positions as the service window shows them; the stored rows read with
    // them are what the next request expects to find (InvoiceMakeRequest::loadedRows).
    QList<QStringList> gridRows();
    // As gridRows, and stored as shown, as the service window does when it opens a case.
    QList<QStringList> openCase();
    // The fixture's database file.
    QString file() const;
    // The fixture's program folder (the database's folder) with a closing "/": where the tests
    // copy the tariffs and the shipped forms.
    QString folder() const;
    // A Tiers garant invoice over the grid rows: the complete rows (or only those of billOnly)
    // marked with number.
    InvoiceMakeRequest request(const QString &number, QList<QStringList> rows, bool changeMode = false,
                               const QList<int> &billOnly = {});

    // "" when every place that carries the amount of stored invoice `number` agrees to the Rappen:
    // its archived positions (their totals, rounded to 5 Rappen), the invoice row (r_vesk total),
    // the coding line of the slip, the original document (PDF text read back) and the XML 4.0
    // request the batch fills from it (balance and the sum of its records). Otherwise the places
    // and their amounts.
    QString amountDisagreement(const QString &number);

    // Every row of every table, sorted, as one text.
    QString dump();
    // The given table's rows, without the columns that carry the invoice time.
    QList<QStringList> rows(const QString &sql);

private:
    std::unique_ptr<TestSupport::TempProgramFolder> m_folder;
    QString m_savedFolder;
    PSQLiteDatabase m_db;
    std::optional<QStringList> m_loadedRows;
    bool m_valid = false;
};

// The percentage supplement 00.9999 ("+ 50 % Zuschlag", its percentages 50 / 20 as its TP AL /
// TP TL, valid from 2018) in the TARMED catalogue of each of the laws among the tariffs copied into
// folder, with the reduced AL factor of its chapter where one is given, and listed as a TARMED
// code. False when a catalogue could not be written.
bool addPercentSupplement(const QString &folder, const QString &reducedAlFactor = QString(),
                          const QStringList &laws = {QStringLiteral("KVG")});

// The laboratory analysis 1999.00 ("Area(C) Testanalyse", 3.00 points) and its surcharge 4707.10
// ("Zuschlag Area C", 1.50 points) in the laboratory list among the tariffs copied into folder.
// False when the list could not be written.
bool addLabAnalysisAndSurcharge(const QString &folder);

// The practice's rule check ("Validatoren", VESK) switched on or off in the program folder's
// settings file.
void setValidator(bool on);
