// A temporary program folder with a practice database holding stored invoices whose documents
// are small real PDFs, and the print seam's test mode pointed at a folder of its own.
#pragma once

#include "printsupport.h"
#include "psqlitedatabase.h"
#include "testsupport.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPrinter>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class StoredInvoices
{
public:
    StoredInvoices();
    ~StoredInvoices();

    bool isValid() const { return m_valid; }
    TestSupport::TempProgramFolder &folder() { return m_folder; }
    PSQLiteDatabase &db() { return m_db; }
    QString jobFolder() const { return m_jobs.path(); }

    // A PDF of `pages` pages, each showing "<tag> <page>" in red on white.
    static QByteArray makePdf(const QString &tag, int pages);
    // Stores invoice `number` with all five documents (tags "O+", "K+", "EZ", "O", "K" + number)
    // of `pages` pages (the slip one page), its r_vesk row with protect, and a patient row.
    void store(const QString &number, int pages, const QString &protect,
               const QString &patient = QStringLiteral("1"), const QString &caseNr = QStringLiteral("1"));
    QByteArray stored(const QString &number, int kind);
    QString protect(const QString &number);

    // The print jobs written so far: their descriptions in order.
    QList<QJsonObject> jobs() const;
    QByteArray jobPdf(int index) const; // 0-based
    static int pageCount(const QByteArray &pdf);
    static QString title(const QByteArray &pdf);
    // Whether every pixel of page 1 rendered at 20 dpi is grey (r == g == b).
    static bool isGrey(const QByteArray &pdf);

private:
    TestSupport::TempProgramFolder m_folder;
    QString m_savedFolder;
    PSQLiteDatabase m_db;
    QTemporaryDir m_jobs;
    bool m_valid = false;
};

// Print jobs that cannot start: the output goes to a folder that does not exist.
struct BrokenPrinter : Platform::PrintSupport
{
    void prepare(QPrinter &printer) override
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QStringLiteral("/nonexistent/folder/job.pdf"));
    }
};
