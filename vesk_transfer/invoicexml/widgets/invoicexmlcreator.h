// P5::InvoiceXmlCreator: the create dialog, the run of the creation with its progress window and
// messages, and the report window, for the transfer window that owns it.
#pragma once

#include "invoicevalues.h"
#include "xmlcreation.h"

#include <QObject>
#include <QPointer>

class QTextBrowser;
class QWidget;

namespace P5 {

class InputWindow;
class ProgressBar;
class VBox;

class InvoiceXmlCreator : public QObject
{
    Q_OBJECT
public:
    // window: the transfer window (font, centring), or none.
    InvoiceXmlCreator(const Z5::CreationContext &context, QWidget *window = nullptr);
    ~InvoiceXmlCreator() override;

    Z5::CreationContext context;
    QPointer<InputWindow> createDialog;
    QPointer<ProgressBar> progressBar;
    QPointer<VBox> reportWindow;
    QPointer<QTextBrowser> reportBrowser;
    bool cancelCreation = false;
    Z5::CreationOutcome lastOutcome;

    // The dialog's values by field name (combo fields as their texts).
    Z5::DialogValues dialogValues() const;

signals:
    // The created files changed (the window refills its list).
    void createdFilesChanged();
    // The folder watchers must stop / may resume (the window owns them).
    void pauseWatchers();
    void resumeWatchers();

public slots:
    void showDialogForCreatingXML();
    void createXmlFiles();
    void inputViewClosing();
    void helpCreatingXML();
    void cancelCreating();
    void printErrorInfo();

private:
    void showMessage(const QString &title, const QString &text, int ms, QWidget *over);
    void showReport(const QString &numbers, const QString &report);

    QPointer<QWidget> m_window;
};

} // namespace P5
