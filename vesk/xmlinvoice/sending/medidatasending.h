// The windows of the MediData client runs: sending XML 4.0 invoices, the list of sent invoices,
// the client logs, and the starts of the transfer program and of TrustX. The main window's
// slots hand over to one object of this class.
#pragma once

#include "unreportedfilesdialog.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class PDataTree;
class PProgressBars;
class PWorkBox;
class QMdiArea;
class QTextEdit;
class QWidget;

namespace MediData {
class SendRun;
class SentListRun;

// The check before TrustX is started, which sends whatever lies in its input folders: every file
// waiting there that may hold an invoice of this database (SentRecord::SentFiles::waiting) asked
// whether it may go now (SentRecord::SentFiles::mayGo on the TrustCenter road: never a file of an
// invoice sent as an original or handed to a MediData client, and one file per invoice) and read
// through the journal's one check
// (SentRecord::Journal::check: the invoice's state, amount and stamp now). The German sentences
// of the files that may not go, one per file; empty when all may go. When the database cannot be
// read, one sentence says so: then nothing may go either.
QStringList trustCenterHolds(const QString &programFolder, const QString &databaseFile);
}

// Progress window of a client run: a tool window on top, without close button while the client
// runs, with a message view and the progress row whose button cancels the run.
class MediDataProgressBox : public QObject
{
    Q_OBJECT
public:
    MediDataProgressBox(const QString &caption, int totalSteps, int lcdDigits, const QString &lcdText,
                        QObject *parent = nullptr);
    PWorkBox *box() const;
    QTextEdit *view() const { return m_view; }
    PProgressBars *bars() const { return m_bars; }

    void append(const QString &message);
    void setCounters(int totalSteps, int progress, int lcdDigits, const QString &lcdText);
    // The client has ended: the box may close, its button reads "Schliessen" and closes it.
    void clientEnded();

signals:
    void cancelClicked();

private:
    QPointer<PWorkBox> m_box;
    QTextEdit *m_view = nullptr;
    PProgressBars *m_bars = nullptr;
    bool m_ended = false;
};

class MediDataSending : public QObject
{
    Q_OBJECT
public:
    MediDataSending(QWidget *mainWindow, QMdiArea *workspace);
    ~MediDataSending() override;

    // Names of the running client operations ("sendInvoice", "getAllInvoicesSend").
    QString running() const;

    // Sends every file of the created folder / the given files (selected: the marked-files
    // wording of the messages).
    void sendAll();
    void send(const QStringList &files, bool selected);

    // Asks for the date range and fetches the list of sent invoices.
    void requestSentList();
    // The same without the dialog (from and to as "yyyyMMdd", empty or invalid allowed).
    void requestSentList(const QString &fromYmd, const QString &toYmd);

    // Shows a log file in a free-standing text window; returned for the caller (not deleted on
    // close).
    QTextEdit *showProtocol(const QString &path);

    // Starts vesk_transfer in the mode; false (after the message box) when it did not start.
    bool startTransferProgram(const QString &mode);

    // Starts the TrustX user interface.
    void transferTrustCenter();

    MediData::SendRun *sendRun() const;
    MediData::SentListRun *sentListRun() const;
    MediDataProgressBox *sendBox() const;
    MediDataProgressBox *listBox() const;
    PWorkBox *sentListWindow() const;
    PDataTree *sentListTree() const;

    // Test seams: the start-failure box and the program chooser of TrustX.
    static void (*criticalBox)(QWidget *parent, const QString &caption, const QString &text);
    static QString (*chooseProgram)(QWidget *parent, const QString &startPath);
    // The question about the files an earlier sending handed over without a report: one choice
    // per file (the dialog of Platform::askUnreportedFiles).
    static QList<Platform::UnreportedChoice> (*unreportedQuestion)(QWidget *parent,
                                                                   const QList<Platform::UnreportedFile> &files);

signals:
    // A confirmed file has been moved to the transmitted folder.
    void fileSent();

private:
    void buildSentListWindow(const QString &caption);
    void showSentList(const QString &treeText);

    QWidget *m_main;
    QMdiArea *m_workspace;
    QPointer<MediData::SendRun> m_sendRun;
    QPointer<MediData::SentListRun> m_listRun;
    QPointer<MediDataProgressBox> m_sendBox;
    QPointer<MediDataProgressBox> m_listBox;
    QPointer<PWorkBox> m_sentListWindow;
    QPointer<PDataTree> m_sentListTree;
};
