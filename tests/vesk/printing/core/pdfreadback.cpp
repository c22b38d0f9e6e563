// Reading PDFs back with poppler.
#include "pdfreadback.h"

#include <algorithm>
#include <cmath>

#include <poppler-qt5.h>

namespace PdfReadBack {

namespace {
constexpr double kMm = 2.8346457;
}

Pdf::Pdf(const QByteArray &bytes)
    : m_doc(Poppler::Document::loadFromData(bytes))
{
}

Pdf::~Pdf() = default;

bool Pdf::isValid() const
{
    return m_doc && !m_doc->isLocked();
}

int Pdf::pages() const
{
    return m_doc ? m_doc->numPages() : 0;
}

QList<Word> Pdf::words(int page) const
{
    QList<Word> out;
    if (!m_doc)
        return out;
    std::unique_ptr<Poppler::Page> p(m_doc->page(page));
    if (!p)
        return out;
    const double height = p->pageSizeF().height();
    const QList<Poppler::TextBox *> boxes = p->textList();
    for (Poppler::TextBox *b : boxes) {
        const QRectF r = b->boundingBox();
        out.append({b->text(), r.left() / kMm, r.right() / kMm, (height - r.bottom()) / kMm,
                    (height - r.top()) / kMm});
        delete b;
    }
    return out;
}

QString Pdf::text(int page) const
{
    if (!m_doc)
        return QString();
    std::unique_ptr<Poppler::Page> p(m_doc->page(page));
    return p ? p->text(QRectF()) : QString();
}

QString Pdf::stripText(int page, double bottom, double top) const
{
    QString out;
    for (const Word &w : words(page)) {
        const double mid = (w.bottom + w.top) / 2;
        if (mid >= bottom && mid <= top)
            out += w.text;
    }
    return out;
}

QStringList Pdf::fonts() const
{
    QStringList out;
    if (!m_doc)
        return out;
    for (const Poppler::FontInfo &f : m_doc->fonts())
        out << f.name() + QLatin1Char('|') + (f.isEmbedded() ? QStringLiteral("embedded")
                                                              : QStringLiteral("base"))
                   + QLatin1Char('|') + f.typeName();
    return out;
}

bool Pdf::hasEmbeddedOcrb() const
{
    if (!m_doc)
        return false;
    for (const Poppler::FontInfo &f : m_doc->fonts()) {
        if (f.name().contains(QLatin1String("OCR"), Qt::CaseInsensitive) && f.isEmbedded())
            return true;
    }
    return false;
}

QByteArray contentStreams(const QByteArray &pdf)
{
    QByteArray out;
    int pos = 0;
    while ((pos = pdf.indexOf("stream", pos)) >= 0) {
        int start = pos + 6;
        if (pdf.mid(start, 2) == "\r\n")
            start += 2;
        else if (pdf.at(start) == '\n')
            start += 1;
        else {
            pos = start;
            continue;
        }
        const int end = pdf.indexOf("endstream", start);
        if (end < 0)
            break;
        // qUncompress wants the expected size in front; it grows its buffer when that is short.
        QByteArray packed("\0\0\x10\0", 4);
        packed += pdf.mid(start, end - start);
        out += qUncompress(packed);
        pos = end + 9;
    }
    return out;
}

Word find(const QList<Word> &words, const QString &text)
{
    for (const Word &w : words) {
        if (w.text == text)
            return w;
    }
    return {QString(), 0, 0, 0, 0};
}

int count(const QList<Word> &words, const QString &text)
{
    int n = 0;
    for (const Word &w : words)
        n += w.text == text ? 1 : 0;
    return n;
}

namespace {

// The lowest word with that text on the page (the totals block stands below the positions).
Word lowest(const QList<Word> &words, const QString &text)
{
    Word found{QString(), 0, 0, 0, 0};
    for (const Word &w : words) {
        if (w.text == text && (found.text.isEmpty() || w.bottom < found.bottom))
            found = w;
    }
    return found;
}

// The word on the label's line whose right end is dx millimetres right of the label's left end.
QString valueBeside(const QList<Word> &words, const Word &label, double dx)
{
    if (label.text.isEmpty())
        return QString();
    for (const Word &w : words) {
        if (std::fabs(w.right - (label.left + dx)) < 1.0 && std::fabs(w.bottom - label.bottom) < 1.2)
            return w.text;
    }
    return QString();
}

QString withoutParentheses(QString text)
{
    return text.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
}

} // namespace

TotalsBlock totalsBlock(const QList<Word> &words)
{
    // The labels of the block's columns stand at fixed distances from the figures (the values
    // right-aligned): "Physio" and "Labor" at L + 67, "Gesamtbetrag" at L.
    const Word physio = lowest(words, QStringLiteral("Physio"));
    const Word labor = lowest(words, QStringLiteral("Labor"));
    const Word total = lowest(words, QStringLiteral("Gesamtbetrag"));
    TotalsBlock b;
    b.al = valueBeside(words, physio, 39 - 67);
    b.pointsAl = withoutParentheses(valueBeside(words, physio, 56 - 67));
    b.physio = valueBeside(words, physio, 98 - 67);
    b.migel = valueBeside(words, physio, 132 - 67);
    b.other = valueBeside(words, physio, 166 - 67);
    b.tl = valueBeside(words, labor, 39 - 67);
    b.pointsTl = withoutParentheses(valueBeside(words, labor, 56 - 67));
    b.lab = valueBeside(words, labor, 98 - 67);
    b.medi = valueBeside(words, labor, 132 - 67);
    b.total = valueBeside(words, total, 43);
    b.pfl = valueBeside(words, total, 83);
    b.deposit = valueBeside(words, total, 123);
    b.due = valueBeside(words, total, 181.5);
    return b;
}

VatTable vatTable(const QList<Word> &words)
{
    // The heading's "Code" stands at the table's left end L, "Satz", "Betrag" and "MwSt" end at
    // L + 25, L + 45 and L + 65; a row's code, rate, amount and VAT end at L + 11, L + 22, L + 45
    // and L + 65, its rows lie within 13 mm below the heading (up to five share the height of
    // three), the "Total" row about 15 mm below it.
    VatTable t;
    const Word satz = lowest(words, QStringLiteral("Satz"));
    if (satz.text.isEmpty())
        return t;
    Word code{QString(), 0, 0, 0, 0};
    for (const Word &w : words) {
        if (w.text == QLatin1String("Code") && std::fabs(w.bottom - satz.bottom) < 1.0
            && w.left < satz.left)
            code = w;
    }
    if (code.text.isEmpty())
        return t;
    const double L = code.left;
    auto at = [&words](double right, double bottom) {
        for (const Word &w : words) {
            if (std::fabs(w.right - right) < 1.0 && std::fabs(w.bottom - bottom) < 0.5)
                return w.text;
        }
        return QString();
    };
    QList<Word> rates;
    for (const Word &w : words) {
        if (std::fabs(w.right - (L + 22)) < 1.0 && w.bottom < code.bottom - 1
            && w.bottom > code.bottom - 13)
            rates << w;
    }
    std::sort(rates.begin(), rates.end(),
              [](const Word &a, const Word &b) { return a.bottom > b.bottom; });
    for (const Word &r : qAsConst(rates))
        t.rows << VatTable::Row{at(L + 11, r.bottom), r.text, at(L + 45, r.bottom),
                                at(L + 65, r.bottom)};
    for (const Word &w : words) {
        if (w.text == QLatin1String("Total") && std::fabs(w.left - L) < 1.0
            && w.bottom < code.bottom - 13 && w.bottom > code.bottom - 18) {
            t.totalAmount = at(L + 45, w.bottom);
            t.totalVat = at(L + 65, w.bottom);
        }
    }
    return t;
}

} // namespace PdfReadBack
