// PDFs for the viewer tests: made by PdfKit, by the invoice writer, and one written by hand.
#pragma once

#include "renderthread.h"

#include <QAtomicPointer>
#include <QByteArray>
#include <QList>
#include <QSemaphore>
#include <QString>

class QThread;

namespace PdfFixtures {

// pages A4 pages, each with the text "Seite <n> von <pages>" and the word "Inhalt<n>"; the pages
// in landscape are laid out wide. With ocrb the first page also carries "OCRB 123" in the
// embedded OCR-B Type 1 font; jpegs are drawn on page 1 (one image object each).
QByteArray kitPdf(int pages, const QList<int> &landscape = {}, bool ocrb = false,
                  const QStringList &jpegs = {});

// Three pages of 300 x 400 points: page 1 has an internal link to page 3 at [20 340 120 365]
// and a web link at [20 300 120 320], text "Zum Anhang"; page 2 "Mitte", page 3 "Anhang
// Seite drei". Outline "Einleitung" (page 1) and "Anhang" (page 3, with a child "Web" that links
// to the web). A font descriptor with an embedded TrueType program whose FontName is
// "../../evil" (written with #2F escapes), and one without an embedded program.
QByteArray handPdf();

// The original of an invoice with n service positions, as the invoice writer draws it; empty
// when the fixture cannot be set up.
QByteArray invoicePdf(int positions, int *pages = nullptr);

// Holds the viewer's render-thread work of one kind (its hook page: kDocumentWork, kTextPages, a
// page) at its start until the test lets it go through `open`; `held` is released each time a
// work is held, `thread` notes the thread it runs on. Going, it lets every work go and puts the
// hook back.
struct HeldRenderWork
{
    explicit HeldRenderWork(int page);
    ~HeldRenderWork();
    HeldRenderWork(const HeldRenderWork &) = delete;
    HeldRenderWork &operator=(const HeldRenderWork &) = delete;

    QSemaphore held;
    QSemaphore open;
    QAtomicPointer<QThread> thread = nullptr;

private:
    Platform::RenderThread::Hook m_previous;
};

} // namespace PdfFixtures
