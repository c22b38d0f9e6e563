// The programs around the invoice transmission: the transfer program for release 4.40, the
// client logs shown as text, and the trust centre's TrustX folders and user interface program.
#pragma once

#include <QString>
#include <QStringList>

namespace TransferPrograms {

// The transfer program's file (<p>vesk_transfer/vesk_transfer on this platform).
QString transferProgram(const QString &programFolder);
// Its ten arguments. programFolder ends with "/"; databaseFile is the practice database's file
// name of the connection settings.
QStringList transferArguments(const QString &mode, const QString &programFolder, const QString &databaseFile,
                              const QString &version);
// Creates the medidata440 folders, then starts the program without waiting for it. False when
// it could not be started.
bool startTransferProgram(const QString &mode, const QString &programFolder, const QString &databaseFile,
                          const QString &version);

// A log file as the log window shows it: its title and text.
struct Protocol {
    QString title;
    QString text;
};
Protocol protocolOf(const QString &path);

// The folders of the trust-centre window. `pfad` is [XML-Dateien] Pfad of vesk.ini ("" when the
// file cannot be read). `trustxMissing` is set when the TrustX object had to be asked and could
// not be created.
struct TrustFolders {
    QString input;
    QString output;
    bool trustxMissing = false;
};
TrustFolders trustCenterFolders(const QString &programFolder, const QString &pfad);

// Whether the TrustX object can be created; its properties go to the debug output.
bool describeTrustX();

// The TrustX user interface program: the configured one ([TrustX] Program, VESK_TRUSTX_PROGRAM),
// then the two installation paths; "" when none exists.
QString trustxProgramCandidate();
// The first installation path, where the file dialog starts.
QString trustxFirstPath();
// Starts the program detached, without arguments.
bool startTrustX(const QString &program);

} // namespace TransferPrograms
