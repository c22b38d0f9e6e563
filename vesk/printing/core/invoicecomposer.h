// Draws the documents of one invoice: the pages of the original and the copy with their header,
// positions and totals, the coding line at their foot, and the payment-slip page.
#pragma once

#include "invoiceamounts.h"
#include "invoicenif.h"
#include "invoicewriter.h"
#include "paymentsliplayout.h"

#include <QByteArray>
#include <QDate>
#include <QMap>
#include <QString>
#include <QVector>

namespace PdfKit {
class Document;
}

// One object per writer call; draws each document into a PDF of its own or, for previews and
// reminders, several into one. Reads the settings files it needs (vesk.ini, billopt) once, in
// prepare(). Writes nothing.
class InvoiceComposer
{
public:
    InvoiceComposer(const InvoiceWriteRequest &request, const InvoiceWriterSettings &settings);

    // Normalises the invoice data (invoice number and canton trimmed or filled), computes the
    // amounts, the reference number and the coding lines. False with a German sentence in
    // *error when no invoice can be drawn: no invoice number, or a negative amount due.
    bool prepare(QString *error);

    // Document 1 (original) or 2 (copy), every page; with the coding line at the foot of every
    // page (OCR-B output on).
    QByteArray document(int docNo, bool withCodingLine);
    QByteArray slipDocument();
    // Preview: documents 1 and 2 and the slip page in one PDF. Reminder: document 1 and the slip.
    QByteArray viewerDocument();
    QString viewerCaption() const;

    const QMap<QString, QString> &data() const { return m_data; }
    const InvoiceAmounts &amounts() const { return m_amounts; }
    // The terms the documents print (set by prepare): the stored invoice's, else today's.
    const Platform::InvoiceTerms &terms() const { return m_terms; }
    int pageCount() const { return m_pages; }
    QString typedCodingLine() const { return m_typedLine; }
    QString codingLine01() const { return m_line01; }
    QString reference() const { return m_reference; }

private:
    void startDocument(PdfKit::Document &doc) const;
    void beginPage(PdfKit::Document &doc, int pdfPage) const;
    void drawDocumentPages(PdfKit::Document &doc, int docNo, bool withCodingLine, int *pdfPage);
    void drawSlipPage(PdfKit::Document &doc, int pdfPage);

    void drawTitle(PdfKit::Document &doc, int docNo, bool logoCase);
    void drawFirstHeader(PdfKit::Document &doc, int docNo, bool logoCase);
    void drawFurtherHeader(PdfKit::Document &doc, int docNo, int page, bool logoCase);
    void drawPageNumber(PdfKit::Document &doc, int page, bool logoCase);
    void drawPartyBlock(PdfKit::Document &doc, int docNo, bool logoCase);
    void drawPositions(PdfKit::Document &doc, int page, bool lastPage);
    void drawTotals(PdfKit::Document &doc, int docNo);
    void drawFrames(PdfKit::Document &doc, int page, bool logoCase);
    void drawMarks(PdfKit::Document &doc, int page, bool logoCase);
    void drawPreviewMark(PdfKit::Document &doc);
    void drawWatermark(PdfKit::Document &doc);
    void drawCodingLine(PdfKit::Document &doc, int docNo);
    // Without the OCR-B files: a line at the foot of the page that names the missing folder.
    void drawMissingOcrbNote(PdfKit::Document &doc);
    void drawLogo(PdfKit::Document &doc);

    void font(PdfKit::Document &doc, bool bold, double size) const;
    void text(PdfKit::Document &doc, double x, double y, const QString &t) const;
    void right(PdfKit::Document &doc, double x, double y, const QString &t) const;
    void square(PdfKit::Document &doc, double x, double y) const;
    // The most rows the VAT table of the totals block holds (rate 0 and four rates).
    static constexpr int kMostVatRows = 5;
    // The distances of the VAT table's rows below the top of the totals block.
    static QVector<double> vatRowOffsets(const InvoiceAmounts &a);
    QString tr(const QString &german) const;
    QString value(const QString &key) const { return m_data.value(key); }
    // The plain key on document 1, its copy twin on document 2.
    QString value(int docNo, const QString &plain, const QString &copy) const;
    double rowY(int k) const;
    bool isTG() const;
    bool logoCase(int docNo) const;

    InvoiceWriteRequest m_request;
    InvoiceWriterSettings m_settings;
    QMap<QString, QString> m_data;
    InvoiceAmounts m_amounts;
    PaymentSlipLayout m_slip;
    QVector<QString> m_codes;    // tariff code per position
    QVector<QString> m_numbers;  // position number as printed
    QString m_dateText;
    QString m_reference, m_typedLine, m_line01;
    Platform::InvoiceTerms m_terms;
    QString m_accountText; // the account printed on the slip
    QString m_dayClinicEanList;
    double m_L = 15.0, m_T = 10.0, m_H = 0.0, m_yTitle = 0.0;
    double m_addressX = 107.5, m_addressY = 40.0;
    int m_pages = 1;
    bool m_dayClinic = false;
    bool m_previewMark = false;
    QString m_logoFile;
};
