// Reading the written PDFs back with poppler: words with their boxes in millimetres, page texts
// and the fonts of a document.
#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>

namespace Poppler {
class Document;
}

namespace PdfReadBack {

struct Word {
    QString text;
    double left, right, bottom, top; // millimetres from the lower left page corner
};

class Pdf
{
public:
    explicit Pdf(const QByteArray &bytes);
    ~Pdf();
    bool isValid() const;
    int pages() const;
    QList<Word> words(int page) const;
    // The page's text as poppler reads it, words separated by blanks and line feeds.
    QString text(int page) const;
    // The text of the strip between two heights (mm from the bottom), blanks removed.
    QString stripText(int page, double bottom, double top) const;
    // "name|embedded|type" per font.
    QStringList fonts() const;
    bool hasEmbeddedOcrb() const;

private:
    std::unique_ptr<Poppler::Document> m_doc;
};

// Every compressed stream of the file, inflated and joined: the page contents as drawn, also
// text that poppler's text extraction leaves out (turned text such as the watermark).
QByteArray contentStreams(const QByteArray &pdf);

// The first word with that text; a word with empty text when none.
Word find(const QList<Word> &words, const QString &text);
int count(const QList<Word> &words, const QString &text);

// The figures of an invoice's totals block (last page of a document), each read at its place
// beside its label: TARMED AL and TL with their tax-point sums, the lists, the total, "davon PFL",
// the deposit and the amount due. A figure not found is empty.
struct TotalsBlock
{
    QString al, pointsAl, physio, migel, other;
    QString tl, pointsTl, lab, medi;
    QString total, pfl, deposit, due;
};
TotalsBlock totalsBlock(const QList<Word> &words);

// The VAT table beside the totals block (last page of a document): each row below the heading
// "Code Satz Betrag MwSt" (its code, rate, amount with VAT and VAT, as printed), and the table's
// "Total" row. Nothing found: no rows and empty totals.
struct VatTable
{
    struct Row
    {
        QString code, rate, amount, vat;
    };
    QList<Row> rows;
    QString totalAmount, totalVat;
};
VatTable vatTable(const QList<Word> &words);

} // namespace PdfReadBack
