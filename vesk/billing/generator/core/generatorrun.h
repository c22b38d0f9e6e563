// The creation run of the invoice generator: every chosen case row becomes one invoice, stored
// with its documents and archive rows and with its open services moved to the archive, each
// invoice in a transaction of its own.
#pragma once

#include "invoicewriter.h"
#include "recordstamp.h"
#include "serviceposition.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class PSQLiteDatabase;

// What the run takes from a case row (dates yyyyMMdd).
struct GeneratorCase
{
    QString patientNr, caseNr, from, to;
    QString tiers;    // "TP" tiers payant, anything else tiers garant
    QString law;      // "KVG" ... "Andere"
    QString reason;
    QString guardian; // "JA": the guardian receives the patient's documents
    QString kind;     // "Zwischenrechnung" / "Schlussrechnung"
    QString remark;
    // The total the row showed (the Total cell): the run bills exactly that or refuses the row.
    // Empty only for a case handed in without a list.
    QString shownTotal;
    // The case as the list read it (GeneratorCaseStore); the run refuses a row without.
    RecordStamp loaded;

    bool tiersPayant() const { return tiers == QLatin1String("TP"); }
    // From the sixteen cell values of a case row and the stamp the list took of its case.
    static GeneratorCase fromCells(const QStringList &cells, const RecordStamp &loaded = RecordStamp());
};

// The generator's reading of a case's master data (Tiers mode, law, reason, guardian): the stamp a
// list row keeps, and its comparison in the run's transaction.
class GeneratorCaseStore : public RecordStore
{
public:
    // Reads the case of the row now and sets its Tiers, law, reason and guardian cells to what is
    // stored. deletions: the mark taken before the list was read. An invalid stamp when the case
    // cannot be read.
    static RecordStamp read(PSQLiteDatabase &db, QStringList *cells, const RecordDeletions::Stamp &deletions);
    // The case of cells as read now (the cells the caller set beforehand count as chosen by the
    // user where they differ from the stored ones).
    static GeneratorCase loaded(PSQLiteDatabase *db, const QStringList &cells);
    // Inside the run's transaction: a cell the user left as the list showed it follows the case
    // as stored now; a cell the user changed stays. Returns the refusal, naming the fields, when
    // the case was deleted meanwhile or a field the user changed was changed in the case too; ""
    // to go on. followed (when given) receives the fields taken from the case as changed since
    // ("Gesetz UVG").
    static QString settle(PSQLiteDatabase &db, GeneratorCase *c, QStringList *followed = nullptr);
    // The four cells (Tiers, law, reason, guardian) of the case's stored values.
    static QStringList cellsOf(const QStringList &columns, const QStringList &values);
};

// The settings read once per run.
struct GeneratorSettings
{
    bool postBoxOn = true;
    QString tpOriginal = QStringLiteral("Versicherung"), tpCopy = QStringLiteral("Versicherung");
    QString tgOriginal = QStringLiteral("Patient"), tgVoucher = QStringLiteral("Patient");
    bool watermarkOn = false;
    QString numberSetting = QStringLiteral("1"); // [Rechnung] Nummer
    InvoiceWriterSettings writer;

    // vesk.ini of the program folder; reloads the invoice layout files (pmargins, rtitle, pkonto)
    // into the program's layout values first.
    static GeneratorSettings read();
};

namespace GeneratorInvoice {

// "D", "F" or "I": the language stored with the case (caseLanguageLetter), read once per case and
// handed to readServices and prepare.
QString caseLanguage(PSQLiteDatabase *db, const GeneratorCase &c);

// The case's open services between from and to (both included), each as it bills (billedRows:
// the stored values; only a service stored without a total is priced, under the case's law),
// sorted; a service without a total is priced and its text found in language. rowids (when
// given) receives the table rows they came from, bills (when given) whether each one bills (false
// for a service without amount or list and for a supplement whose main service is not billed with
// it: what the run refuses). False with the database message when the statement failed, and false
// with the refusal (unbilledRowsText) when a service does not bill; positions then still holds
// every service as it bills.
bool readServices(PSQLiteDatabase *db, const GeneratorCase &c, const QString &language,
                  QList<ServicePosition> *positions, QList<qint64> *rowids = nullptr, QString *error = nullptr,
                  QList<bool> *bills = nullptr);

// The refusal of a case whose law in the list is not the case's own law while it holds TARMED
// services (named): those are priced under the case's law, and an invoice of another law would
// bill them at that law's tax-point value. "" when the laws agree or no TARMED service is billed.
QString lawRefusal(PSQLiteDatabase *db, const GeneratorCase &c,
                   const QList<ServicePosition> &positions);

// The writer's request of one invoice over the sorted positions (noStore, preview, reminder false),
// written in language.
InvoiceWriteRequest prepare(PSQLiteDatabase *db, const GeneratorCase &c, const QString &language,
                            const QString &number,
                            const QList<ServicePosition> &positions, const GeneratorSettings &settings,
                            const std::function<QDateTime()> &now = &QDateTime::currentDateTime);

} // namespace GeneratorInvoice

using GeneratorWriter = std::function<InvoiceWriteResult(const InvoiceWriteRequest &, const InvoiceWriterSettings &)>;

class GeneratorRun
{
public:
    struct Outcome
    {
        int index = -1;      // position in the case list handed to run()
        bool ok = false;
        QString number;      // the invoice's number (the number tried when it failed)
        QString reportLine;  // HTML line for the report
        QString error, detail;
    };
    struct Result
    {
        QString refused;       // German sentence when the run did not start
        QList<Outcome> outcomes;
        bool cancelled = false;
        QList<qint64> created; // numbers stored, ascending
    };
    struct Hooks
    {
        // Before each invoice: the invoice's position (from 1) and its number; false stops the run.
        std::function<bool(int, const QString &)> progress;
        // After each invoice, stored or not.
        std::function<void(const Outcome &)> done;
        GeneratorWriter writer = &writeInvoiceDocuments;
        std::function<QDateTime()> now = &QDateTime::currentDateTime;
    };

    // Invoices the cases in order on the open connection. Refuses to start while another run is
    // going on, and when the start number setting is invalid.
    static Result run(PSQLiteDatabase *db, const QList<GeneratorCase> &cases, const GeneratorSettings &settings,
                      const Hooks &hooks);
    static bool isRunning();

    // The report's header for count invoices.
    static QString header(int count);
};
