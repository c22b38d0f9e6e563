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

} // namespace PdfReadBack
