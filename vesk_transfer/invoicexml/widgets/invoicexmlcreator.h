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
    // True while a run of the creation is on its way (createXmlFiles has not returned).
    bool isCreating() const { return m_creating; }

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

protected:
    // The owning window's close while a run is on its way: asks whether to stop the run; the
    // window closes once the run has stopped ("Ja") or stays ("Nein"), never in between.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showMessage(const QString &title, const QString &text, int ms, QWidget *over);
    void showReport(const QString &numbers, const QString &report);
    // "Ja" to the close question during the run: the window closes now that the run is over.
    void closeWindowAfterRun();

    QPointer<QWidget> m_window;
    bool m_creating = false;
    bool m_closeAfterRun = false;
};

} // namespace P5
