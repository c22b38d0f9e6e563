// Saving the stored documents of a series of invoices as PDF files in a folder.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class PSQLiteDatabase;

// For each invoice number in ascending order and each kind in the given order, the stored
// document is written byte for byte to folder + StoredDocuments::fileName, replacing a file of
// that name as a whole (temporary file + rename); the folder's file system is synced while the
// files are written and once more at the end, before save returns. Invoices or kinds without
// stored data are skipped; a document whose stored text cannot be decoded is not written and
// counts as failed. r_vesk.protect is not touched. The connection is the caller's.
class InvoiceFileSaver
{
public:
    // Called before each document with the 1-based index of its invoice and the label text
    // ("Rechnung Nr. N, Original mit ESR, 2 Seiten: wird gespeichert ..."); returning false stops.
    using Progress = std::function<bool(int invoiceIndex, const QString &label)>;

    struct Result
    {
        QStringList written;   // file names without folder, in order
        QStringList failed;    // files that could not be written
        bool stopped = false;  // the progress callback asked to stop
        // The database could not be read to the end: the invoices from the one read last on
        // were not (or not wholly) saved.
        bool readFailed = false;
        QList<qint64> unread;
        // Every document asked for that is stored was written.
        bool complete() const { return failed.isEmpty() && !readFailed && !stopped; }
    };

    // What the user is told after saving into folder: where the files lie when every one was
    // written; else that saving failed, with the files and invoices that were not saved.
    static QString reportText(const Result &result, const QString &folder);

    static Result save(PSQLiteDatabase *db, QList<qint64> numbers, const QList<int> &kinds,
                       const QString &folder, const Progress &progress = Progress());
};
