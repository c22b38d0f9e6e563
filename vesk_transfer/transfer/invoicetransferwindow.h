// P5::InvoiceTransfer_Window: the transfer program's main window. Left the generalInvoiceRequest
// 4.40 files waiting to be sent (the created folder), right the files already sent (the
// transmitted folder), each list validated on its own thread and kept current by folder watchers;
// below them the buttons for creating, sending, the archive, the handbooks and a refresh.
#pragma once

#include "hbox.h"
#include "progressbar.h"
#include "sendplan.h"

#include <QFont>
#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QStringList>

#include <memory>

class QProgressBar;
class QTextBrowser;

namespace Utils {
class FileSystemWatcher;
}

namespace SentRecord {
class Journal;
class SendingLock;
}

namespace P5 {

class Button;
class InputWindow;
class InvoiceXmlCreator;
class ProgressBar;
class ProgressBars;
class Splitter;
class TableView;
class ThreadValidate;

class InvoiceTransfer_Window : public VBox
{
    Q_OBJECT
public:
    InvoiceTransfer_Window(QWidget *parent, QFont font, QString target, QString language, QString programFolder,
                           QString createdFolder, QString transmittedFolder, QString archiveFolder,
                           QString version);
    ~InvoiceTransfer_Window() override;

    void setDatabaseFile(const QString &path) { databaseFile = path; }
    void setIniFile(const QString &path);
    void balanceSplitter();

    // The two lists and what the tests and the start-up look at.
    TableView *createdList() const { return tableCreated; }
    TableView *transmittedList() const { return tableTransmitted; }
    ThreadValidate *createdThread() const { return threadCreated; }
    ThreadValidate *transmittedThread() const { return threadTransmitted; }
    QString createdFolder() const { return createdDir; }
    QString transmittedFolder() const { return transmittedDir; }
    QString archiveFolder() const { return archiveDir; }
    QString programFolder() const { return baseDir; }
    bool isSending() const { return runningTask.contains(QLatin1String("sendInvoice")); }
    QWidget *sendWindow() const { return transferWindow.data(); }
    QTextBrowser *sendText() const { return transferText.data(); }
    ProgressBars *sendProgress() const { return transferProgress.data(); }
    QProcess *client() const { return process; }
    bool isFilling() const { return m_filling[0] || m_filling[1]; }
    int fillCount(int list) const { return m_fillCount[list]; }
    InvoiceXmlCreator *creator() const { return m_creator; }
    // The transfer log of the client's output.
    QString logFile() const;

signals:
    void appExit();

public slots:
    void startFillDataCreated();
    void startFillDataTransmitted();
    void fillData();
    void fillDataAndAdjust();
    void startValidationThread1();
    void startValidationThread2();
    void validationReady();
    void fileChangedCreated(const QString &path);
    void fileChangedTransmitted(const QString &path);
    void dirChangedCreated(const QString &path);
    void dirChangedTransmitted(const QString &path);
    void showPdfListCreated();
    void showPdfListTransmitted();
    void showPdfCreated();
    void showPdfTransmitted();
    void showDocTrustX();
    void showDocXMLinvoice();
    void showDirectoryCreated();
    void showDirectoryTransmitted();
    void showDirectoryArchive();
    QString validateXML(const QString &xmlFile);
    void validateCreatedXML();
    void validateTransmittedXML();
    void helpCreatingXML();
    void showDialogForCreatingXML();
    void cancelCreating();
    void createXmlFiles();
    void printErrorInfo();
    void transferAllToMediData();
    void transferSelectedToMediData();
    void cancelTransfer();
    void medidataPrgError();
    void medidataPrgOutput();
    void medidataPrgEnd(int exitCode, QProcess::ExitStatus status);
    void medidataPrgState(QProcess::ProcessState state);
    void putXMLfileToArchive();
    void deleteXMLfile();
    void inputViewClosing();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Closing the send window while the client runs cancels the sending, as its button does.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum Side { Created = 0, Transmitted = 1 };

    // Lists (fills never interleave: a fill asked for while one runs is done right after it).
    void fillBoth(bool adjust);
    // False when the window was destroyed meanwhile.
    bool refill(Side side, bool adjust);
    void fillList(TableView *list, const QString &folder, bool adjust);
    void readXmlFiles(const QStringList &files, TableView *list, const QString &folder);
    void finishList(TableView *list);
    void startValidation(Side side);
    void takeResult(Side side, const QString &file, const QString &result, int run);
    void stopValidation(Side side);

    // Watching.
    void connectWatchers(Side side);
    void disconnectWatchers(Side side);
    void pauseWatching(Side side);
    void resumeWatching(Side side);
    void renewWatching(Side side);
    void disarm(Side side, bool fromDirectory);

    // Sending.
    void transferFilesToMediData(const QStringList &files);
    // Names the files handed over by an earlier sending without a report and takes the user's
    // choice for each (default: they stay held); the notices go into *notices. Gives the files
    // marked arrived, which the sending then leaves out.
    QSet<QString> settleUnreported(SentRecord::Journal &journal, QStringList *notices);
    // The outcome of a handed file in the journal, by the path the report names.
    void settleHanded(const QString &reportedPath, bool accepted, const QString &documentId);
    // After a sending that reached no server and accepted nothing: its files released.
    void releaseUnsent();
    // At every other end of a sending (the connection lost once it was made, "Abbrechen", the
    // client ended or broke down): the files handed over without a report named, and why, left
    // handed over for the next sending to ask about.
    void noteUnreported();
    void finishTransfer();
    void openTransferWindow(int total);
    void removeHandedCopies();
    // A new folder for the copies handed to the client, under parent; empty when none can be made.
    static QString makeHandedFolder(const QString &parent);
    void appendTransferText(const QString &html);
    void handleRecord(const QString &record);
    // The client's output: read into the log and the queue of records (readClientOutput), the
    // records handled in order (handleQueuedRecords); drainReports handles all it gave so far,
    // the record not closed yet included, before the client is stopped.
    void readClientOutput();
    void handleQueuedRecords();
    void drainReports();
    void showInfo(const QString &text);

    // Side actions.
    void showPdf(TableView *list);
    void showPdfList(TableView *list);
    void validateRowXml(TableView *list);
    void removeMarkedFiles(Side side);
    // Refills the list when it no longer shows the files of its folder; true when it did.
    bool catchUpWithFolder(Side side);

    QString databaseFile;
    QString iniFile;
    QString version;
    QString runningTask;
    bool sendMarkedOnly = false;
    Splitter *splitter = nullptr;
    TableView *tableCreated = nullptr;
    TableView *tableTransmitted = nullptr;
    QProcess *process = nullptr;
    ProgressBar *createProgress = nullptr;
    QProgressBar *progressCreated = nullptr;
    QProgressBar *progressTransmitted = nullptr;
    QPointer<VBox> transferWindow;
    QPointer<QTextBrowser> transferText;
    QPointer<ProgressBars> transferProgress;
    QPointer<InputWindow> inputWindow;
    QPointer<QTextBrowser> errorText;
    bool cancelCreation = false;
    QString target;
    QString language;
    QString baseDir;
    QString createdDir;
    QString transmittedDir;
    QString archiveDir;
    bool closing = false;
    bool watchCreated = true;
    bool watchTransmitted = true;
    ThreadValidate *threadCreated = nullptr;
    ThreadValidate *threadTransmitted = nullptr;
    Utils::FileSystemWatcher *dirWatcherCreated = nullptr;
    Utils::FileSystemWatcher *dirWatcherTransmitted = nullptr;
    Utils::FileSystemWatcher *fileWatcherCreated = nullptr;
    Utils::FileSystemWatcher *fileWatcherTransmitted = nullptr;

    QFont m_titleFont;
    QFont m_smallFont;
    InvoiceXmlCreator *m_creator = nullptr;
    bool m_filling[2] = {false, false};
    bool m_fillPending[2] = {false, false};
    bool m_adjustPending[2] = {false, false};
    int m_fillCount[2] = {0, 0};
    int m_run[2] = {0, 0};
    // Where the row of the next verdict is looked for first: the row after the last one found,
    // since the verdicts come in the order of the list.
    int m_nextResultRow[2] = {0, 0};
    // The stamp (size, time, digest) of the bytes each verdict of the list of created files
    // judged, by file path.
    QHash<QString, QString> m_verdictStamps;
    int m_resultsSinceRepaint[2] = {0, 0};
    // Sending: the files handed to the client, with the bytes they held then (a confirmation
    // moves a file only while it still holds them), and the unfinished end of its output.
    QHash<QString, QByteArray> m_sentFiles;
    // The client reads the files it is named itself: it is named copies of exactly those bytes
    // (same file names) in a folder of this send, removed when the send ends. File by copy.
    QHash<QString, QString> m_handedOriginal;
    // The client reported no connection, whether it had reached the server before
    // (SentRecord::reportShowsConnection), and whether it accepted any file all the same: only a
    // sending that never connected and accepted nothing hands its files back for the next
    // sending; otherwise the files without a report stay handed over and are asked about.
    bool m_noConnection = false;
    bool m_connected = false;
    bool m_acceptedAny = false;
    QString m_handedFolder;
    QString m_pendingOutput;
    QStringList m_pendingRecords;
    bool m_draining = false;
    // The user cancelled the sending ("Abbrechen", or its window closed).
    bool m_cancelled = false;
    // The client was started (it ran): one that ended without has sent nothing.
    bool m_clientRan = false;
    // The lock of the program folder, held from the start of a sending's checks to its end.
    std::unique_ptr<SentRecord::SendingLock> m_sendingLock;
};

} // namespace P5
