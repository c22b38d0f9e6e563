// UpdateWindows: the download windows of the tariff database and the tariff lists.
#pragma once

#include "listupdate.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class CopyFtpToLocal;
class PFtp;
class PProgressBars;
class PWorkBox;
class QTextEdit;

// One update at a time: a window with a log and a progress row, an FTP connection to the update
// server ([vesk_webserver] of vesk.ini: name, user, password) and the download of the file the
// log caption names. Lists are downloaded into a staging folder and replace the list in use only
// when they arrived whole; the list in use is then kept as "<list>_old_<stamp>.txt". The tariff
// database is checked (size, integrity, tables, stamp) before the own medicaments are carried
// into it and the files are swapped. Cancelling leaves everything in use as it was.
class UpdateWindows : public QObject
{
    Q_OBJECT
public:
    explicit UpdateWindows(QObject *parent = nullptr);
    ~UpdateWindows() override;

    // The open update window and its parts (null when none).
    QWidget *window() const;
    QTextEdit *log() const;
    PProgressBars *bars() const;

public slots:
    void tariffsUpdate();
    void labListUpdate();
    void physioListUpdate();
    void migelUpdate();

    void connectedToServer(QTextEdit *log, PFtp *ftp, PProgressBars *bars);
    void unconnectedToServer(QTextEdit *log);
    void notLoggedToServer(QTextEdit *log);
    void listUpdateCancel();
    void listUpdateFinish();
    void tariffsUpdateFinish();

    // The program update: the version file first, then (after the questions) the signed package.
    void veskUpdateProof();
    void veskUpdateBegin();
    void veskUpdateFinish();
    void veskUpdateStop();

signals:
    // A list download has ended with the new list in place.
    void downloadOk();
    // A list download has ended without a new list (not arrived, cut, refused, not installed);
    // the log names why and the list in use stays.
    void downloadFailed();
    // The program was updated and the user closed the window: the application is to end.
    void quitRequested();

private:
    void open(ListUpdate::Kind kind, const QString &caption);
    bool openWindow(ListUpdate::Kind kind, const QString &caption);
    void connectFtp();
    void dropProgramDownloads();
    // Ends the connection and a running download without their signals.
    void stopTransfer();
    // Checks a downloaded tariff file against its signature file beside it (path + ".sig"), with
    // the key vesk_update_key.pem of the program folder; the signed stamp in *stamp. With
    // installedPath, a stamp older than the installed file's is refused.
    bool verifyDownload(const QString &name, const QString &path, QString *error,
                        QString *stamp = nullptr, const QString &installedPath = QString()) const;
    void offerClose();
    void append(const QString &html);
    QString localFolder() const;
    qint64 listedSize(const QString &name) const;
    void dropStaging();

    QPointer<PWorkBox> m_box;
    QPointer<QTextEdit> m_log;
    QPointer<PProgressBars> m_bars;
    QPointer<PFtp> m_ftp;
    QPointer<CopyFtpToLocal> m_download;
    ListUpdate::Kind m_kind = ListUpdate::Kind::None;
    QHash<QString, qint64> m_listed; // sizes the server listed for this download
};
