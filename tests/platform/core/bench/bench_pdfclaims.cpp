// The claims check of a PDF whose pages all draw from one resource dictionary of 3,000 fonts,
// each naming ten others: at 1,000 and at 4,000 pages, and beside the floor of a file of the
// same size that is one page of plain content (read once, token by token). The parts the pages
// share are followed once, so the check stays within a few times the floor and four times the
// pages take at most about four times as long; a check following the shared dictionary for
// every page takes seconds. Prints "... = R (goal: at most G)".
#include "benchmeasures.h"
#include "pdfclaims.h"

#include <QByteArray>
#include <QList>
#include <QTextStream>

namespace {

QByteArray tangled(int pages)
{
    constexpr int kFonts = 3000;
    QList<QByteArray> objects;
    const auto ref = [](int number) -> QByteArray { return QByteArray::number(number) + " 0 R"; };
    const int tree = 1;
    objects << QByteArray("null"); // the page tree, written last
    const int firstFont = objects.size() + 1;
    QByteArray names;
    for (int i = 0; i < kFonts; ++i) {
        QByteArray others;
        for (int k = 1; k <= 10; ++k)
            others += ref(firstFont + (i * 7 + k * 131) % kFonts) + " ";
        objects << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Others [" + others + "] >>";
        names += "/F" + QByteArray::number(i) + " " + ref(firstFont + i) + " ";
    }
    const QByteArray draw = "BT /F0 12 Tf 72 700 Td (Seite) Tj ET";
    QByteArray stream = "<< /Length " + QByteArray::number(draw.size()) + " >>\nstream\n";
    stream += draw;
    stream += "\nendstream";
    objects << stream;
    const int content = objects.size();
    QByteArray kids;
    for (int p = 0; p < pages; ++p) {
        objects << "<< /Type /Page /Parent " + ref(tree) + " /MediaBox [0 0 595 842] /Contents "
                       + ref(content) + " >>";
        kids += ref(objects.size()) + " ";
    }
    objects[tree - 1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages)
                        + " /Resources << /Font << " + names + ">> >> >>";
    objects << "<< /Type /Catalog /Pages " + ref(tree) + " >>";
    QByteArray pdf("%PDF-1.5\n");
    for (int i = 0; i < objects.size(); ++i)
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    return pdf + "trailer << /Root " + ref(objects.size()) + " /Size "
           + QByteArray::number(objects.size() + 1) + " >>\n%%EOF\n";
}

// One page whose content is `bytes` bytes of plain drawing operators.
QByteArray plainPage(int bytes)
{
    QByteArray draw;
    while (draw.size() < bytes)
        draw += "q 1 0 0 1 10 10 cm 0 0 5 5 re f Q\n";
    QByteArray pdf("%PDF-1.5\n"
                   "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                   "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                   "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>\nendobj\n");
    pdf += "4 0 obj\n<< /Length " + QByteArray::number(draw.size()) + " >>\nstream\n";
    pdf += draw;
    pdf += "\nendstream\nendobj\ntrailer << /Root 1 0 R /Size 5 >>\n%%EOF\n";
    return pdf;
}

double checkMs(const QByteArray &pdf)
{
    return TestSupport::bestMs(3, [&pdf] {
        if (PdfClaims::refusal(pdf.constData(), pdf.size()) != PdfClaims::Refusal::None)
            qFatal("the check refuses the document");
    });
}

} // namespace

int main()
{
    QTextStream out(stdout);
    const QByteArray small = tangled(1000);
    const QByteArray large = tangled(4000);
    const double smallMs = checkMs(small);
    const double largeMs = checkMs(large);
    const double floorMs = checkMs(plainPage(large.size()));
    out << "claims check, 1000 pages sharing a tangled resource dictionary ("
        << small.size() / 1024 << " KB): " << QString::number(smallMs, 'f', 1) << " ms\n";
    out << "claims check, 4000 pages (" << large.size() / 1024
        << " KB): " << QString::number(largeMs, 'f', 1) << " ms\n";
    out << "floor: one page of plain content, the same size: " << QString::number(floorMs, 'f', 1)
        << " ms\n";
    out << "4000 pages / 1000 pages = " << QString::number(largeMs / smallMs, 'f', 2)
        << " (goal: at most 6)\n";
    out << "4000 pages / floor = " << QString::number(largeMs / floorMs, 'f', 2)
        << " (goal: at most 10)\n";
    return 0;
}
