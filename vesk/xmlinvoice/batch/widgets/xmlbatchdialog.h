// The dialog "Rechnungen für elektronischen Versand vorbereiten" of the XML 4.0 batch, with the
// choice of the stored invoices, the correction list of faulty patient copies and the start of
// the batch.
#pragma once

#include <QString>

class QWidget;
class XmlBatchUi;
class dialogInput;

class XmlBatchDialog
{
public:
    // The whole operation of the menu entries "MediData" and "TrustCenter": preparation, dialog,
    // OK tests, invoice selection and the batch. Returns when the batch has finished or the
    // operation ended early. xmlCancel is the Stop flag of the batch's progress window.
    static void run(QWidget *mainWindow, const QString &destination, bool *xmlCancel);

    // Seam for tests: called with the built dialog before it is shown each time (may fill the
    // lines and accept or reject it); null shows the dialog to the user.
    using DialogHook = void (*)(dialogInput *dialog);
    static void setDialogHook(DialogHook hook);
    // The window hooks the batch uses; null: the real windows.
    static void setBatchUi(XmlBatchUi *ui);
};
