// PInvoiceResponse_Window: "Antworten auf Rechnungen", the received invoice responses grouped
// under their invoices, and their download through the MediData client.
#pragma once

#include "medidataclient.h"
#include "mediportoutput.h"
#include "pworkbox.h"
#include "responsedownload.h"

#include <QHash>
#include <QPointer>
#include <QProcess>
#include <functional>

class PButton;
class PDataTree;
#include "pprogressbars.h"
class QTextEdit;
class QTreeWidgetItem;
class QMenu;

class PInvoiceResponse_Window : public PWorkBox
{
    Q_OBJECT
public:
    PInvoiceResponse_Window(QWidget *parent, const QString &folder);
    ~PInvoiceResponse_Window() override;

    PDataTree *tree() const { return m_tree; }
    QList<PButton *> buttons() const { return m_buttons; }
    bool offersDeleteFromServer() const { return m_deleteButton != nullptr; }

    void loadFolder(const QString &folder);
    void fillList(const QStringList &paths);
    // The context menu listviewPopup would pop up, built but not shown.
    QMenu *buildPopup(QTreeWidgetItem *row, int column);
    void downloadResponses(const QString &deleteFlag);

    // The download as it stands (for the progress window's owner and the tests).
    bool isDownloading() const { return m_running.contains(QLatin1String("getInvoiceResponses")); }
    QProcess *clientProcess() const { return m_process; }
    PWorkBox *progressWindow() const { return m_progressWindow; }
    QTextEdit *messageView() const { return m_view; }
    PProgressBars *progressBars() const { return m_bars; }
    const ResponseDownloadParser &downloadState() const { return m_parser; }

    // Shows an invoice of the archive (invoice print window); set by the module that owns it.
    // Called with the number and "solo" + number.
    using InvoiceViewer = std::function<void(const QString &number, const QString &mode)>;
    static void setInvoiceViewer(InvoiceViewer viewer);
    // The practice's own number of a response's invoice id: the number, or the practice's
    // prefix ([XML-Dateien] Prefix), "_" and the number; "" for another practice's id.
    static QString ownInvoiceNumber(const QString &invoiceId);
    // The practice's EANs a response must be addressed to ([XML-Dateien] EAN_Sender); empty when
    // none is set.
    static QStringList ownResponseEans();

    // Time between the request to end the client and killing it.
    static constexpr int kKillDelayMs = MediData::kClientKillDelayMs;

public slots:
    void listviewPopup(QTreeWidgetItem *row, const QPoint &pos, int column);
    void showContact() {}
    void showStatus() {}
    void showESR() {}
    void printResponse() {}
    void openAll();
    void openAllChildren();
    void closeAll();
    void closeAllChildren();
    void listviewColsAdjust();
    void downloadXmlResponseFiles();
    void downloadXmlResponseFiles_deleteFromServer();
    void showWithCriteria() {}
    void loadLocalXmlFiles() {}
    void showDocXSD();
    void showDocErrorCode();
    void medidataRespPrgOutput();
    void medidataRespPrgEnd();
    void showInvoice();
    void deleteXMLfile();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void handleText(const QString &text);
    void handleRecords(const QStringList &records);
    void terminateClient();
    void appendLog(const QString &text);

    QString m_folder;
    PDataTree *m_tree = nullptr;
    QList<PButton *> m_buttons;
    PButton *m_deleteButton = nullptr;
    QTreeWidgetItem *m_row = nullptr;
    int m_column = 0;
    // The response files listed under each invoice id: "Rechnung anzeigen" asks them whose
    // invoice they name.
    QHash<QString, QStringList> m_filesOfInvoice;

    QString m_running;
    QPointer<QProcess> m_process;
    QPointer<PWorkBox> m_progressWindow;
    QPointer<QTextEdit> m_view;
    QPointer<PProgressBars> m_bars;
    ResponseDownloadParser m_parser;
    Platform::MediPortOutput m_output;
};
