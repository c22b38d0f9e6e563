// A program folder for the windows of XML invoices: schemas, invoice and response files, the
// MediData client's stand-in.
#pragma once

#include "testsupport.h"

#include <QString>
#include <QStringList>

class PDataTree;

namespace SendingFixtures {

enum class Kind { TiersGarant, TiersPayant };

// A valid release 4.0 request of the samples with its invoice id replaced.
QByteArray invoiceXml(const QString &invoiceId, Kind kind = Kind::TiersGarant);

// A small invoice response.
QByteArray responseXml(const QString &invoiceId, const QString &responseId, const QString &role = QStringLiteral("production"),
                       const QString &body = QString());

// A 4.0 file whose root element `name` ("request", "response") is nested in itself 60,000 deep
// (about 420 KB), never closed.
QByteArray deeplyNestedXml(const QByteArray &name);

// Rows "document" and "refusal" (a fragment of the message) of files within the depth limit
// that the windows once choked on, and one beyond it; the root is invoice:name.
void addHostileFileRows(const QByteArray &name);

// The texts in the first column of the top-level items of a list.
QStringList topTexts(const PDataTree *tree);

// A temporary program folder made the program folder of the process, with the request schema,
// the reminder schema's stand-in and the MediData folders.
struct Folder {
    Folder();
    ~Folder();
    TestSupport::TempProgramFolder temp;
    QString path() const { return temp.path(); }
    QString created() const { return temp.path() + QStringLiteral("medidata/XMLinvoices/created"); }
    QString transmitted() const { return temp.path() + QStringLiteral("medidata/XMLinvoices/transmitted"); }
    QString received() const { return temp.path() + QStringLiteral("medidata/XMLresponses/received"); }
    bool writeCreated(const QString &name, const QByteArray &data) const;
    bool writeTransmitted(const QString &name, const QByteArray &data) const;
    // An invoice head in the practice database (tables r_vesk and r_patienten_1_vesk, made when
    // missing), archived as the invoice invoiceXml(..., Kind::TiersGarant) holds (its time stamp,
    // date and patient); deposit is the invoice's own prepaid amount.
    bool addInvoice(int number, const QString &total, const QString &paid = QString(),
                    const QString &paidOk = QString(), const QString &cancelled = QString(),
                    const QString &deposit = QString()) const;
    // Invoice `number` archived as the invoice invoiceXml(..., kind) holds, or as one of that
    // time stamp ("dd.MM.yyyy hh:mm:ss" date) and patient.
    bool archiveAs(int number, Kind kind) const;
    bool archiveAs(int number, const QString &stamp, const QString &date, const QString &familyName,
                   const QString &birthDate) const;
    // Installs the client's stand-in as medidata/mediPortAppl_R.
    void installClient() const;
};

} // namespace SendingFixtures
