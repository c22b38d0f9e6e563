// The start-up upgrades of the practice database, run in this order after the main window exists
// and after each successful connection from the connection dialog: createMissingInvoiceTables,
// convertDatabase, completeInsurersAndPatientForms. Each opens and closes its own connection and
// may run any number of times: a second run changes nothing, and a run that was interrupted is
// completed by the next one, because every step that writes does so in one transaction.
#pragma once

#include <QString>

class UpgradeFeedback;

// Creates each of rechpos_1_vesk, r_vesk, r_pdf_vesk, r_opt_vesk, r_therapeuten_1_vesk,
// r_zahler_1_vesk and r_patienten_1_vesk that does not exist, then each missing index of
// createIndexSqls on the tables of the file, so a file made by an older version gets them. Before
// the unique index of the open service rows is made, rows sharing a key within their case get
// keys of their own (servicekeys.h), in the same transaction; no row is removed. Also makes the
// record of services deleted or corrected and its triggers (servicedeletions.h), in a transaction
// of its own.
// False when the connection failed (connectDatabase has shown its notice) or a table or an
// index could not be created; the indexes that could be made are kept. A file without any table
// is left as it is (false): it is no practice database (createPracticeDatabase makes new ones).
bool createMissingInvoiceTables();

// Converts an older practice database. Does nothing (true) when KONVERT_DB_VESK holds a version
// number above 105945. Otherwise runs the conversion steps under the feedback's waiting message
// and, only when all succeeded, records the program version without dots and today (yyyyMMdd)
// in KONVERT_DB_VESK, creating it when missing. False when a step or the record failed, and for
// a file without any table, which stays as it is.
bool convertDatabase(UpgradeFeedback *feedback = nullptr);

enum class MediDataImport;

// Under the feedback's waiting message: imports the MediData partners (addMediDataPayers), then
// writes an empty table_where into group button_sql_1 of every form file below config_1 of the
// program folder whose file name contains "patienten" and ends with ".ini". A partner list that
// could not be taken over is told to the user (Messages::show, open until closed).
MediDataImport completeInsurersAndPatientForms(UpgradeFeedback *feedback = nullptr);

// What addMediDataPayers did.
enum class MediDataImport {
    NoPartnerFile,  // medidata/medidata.db missing
    Unreadable,     // medidata/medidata.db there but not openable
    NoConnection,   // the practice database could not be opened (connectDatabase's notice shown)
    NotNeeded,      // the practice already holds partners of the same or a newer stamp
    TooFewRows,     // the partner file has fewer than 10 partners (or none readable)
    IncompletePartner, // a partner of the list (typ "2") without EAN, law or TG/TP indicator:
                       // a cut list, not taken
    FutureStamp,    // the partner file's stamp lies after tomorrow: taken, it would hold back
                    // every later list
    Failed,         // a statement failed; the practice database is unchanged
    Imported,
};

// Takes the MediData partners of medidata/medidata.db into the practice's zahler_2_vesk (typ "2"
// and "MDP") in one transaction and records the partner file's stamp in UPDATE_MEDIDATA_VESK.
// A partner keeps its number from one list to the next, found by its EAN; a new partner gets a
// number never given before and never one that is stored (payernumbers.h); a partner that left
// the list is kept, its valid_to set to today, while a case (patienten_1_vesk.zahl_nr) points at
// it, and removed otherwise. A partner the practice stored itself as a payer of the same EAN,
// law and name is not added beside it. The numbers in the partner file are not used. *detail
// (when given) receives what went wrong for TooFewRows, IncompletePartner and Failed, and for
// Imported the partners not added since the practice stores them itself ("" none).
MediDataImport addMediDataPayers(QString *detail = nullptr);

// The notice for a partner list that was not taken over, or taken over without partners stored
// as own payers; empty for the results that need none (no partner file, nothing to do, taken
// over whole, and a failed connection, already told).
QString mediDataImportProblem(MediDataImport result, const QString &detail);
