// The viewer window in which invoice previews and reminders are shown.
#pragma once

#include <QByteArray>
#include <QString>

class PPdfViewer;

// Opens a top-level viewer window named "PDF Viewer" (kept on top, minimise and maximise
// buttons), placed by the viewer settings, with the PDF loaded and the caption set; the window
// deletes itself when closed. Returns it.
PPdfViewer *showInvoiceInViewer(const QByteArray &pdf, const QString &caption);

// Makes showInvoiceInViewer the invoice writer's viewer sink; call once at start-up.
void installInvoiceViewer();
