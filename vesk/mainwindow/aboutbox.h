// The about box and the release-notes window of the practice program.
#pragma once

#include <QString>
#include <QWidget>

class SplashScreen;

namespace AboutBox {

// The text of the about box: program name, version, the maker's notice and the disclaimer.
QString text(const QString &version);

// Shows the about box (a SplashScreen) centred; it closes itself after 5000 ms, or earlier
// through its finish() slot, which the caller connects to the main window's clicks.
SplashScreen *show(const QString &version);

} // namespace AboutBox

// The window "Notizen zur VESK Entwicklung (ab 1.10.2004)": running version, program folder,
// database file, and release.html of the program folder. Deletes itself when closed.
class ReleaseNotesWindow : public QWidget
{
    Q_OBJECT
public:
    ReleaseNotesWindow();

    // The rich text of the header label for a version, program folder and connection.
    static QString headerText(const QString &version, const QString &folder,
                              const QString &databaseFile, const QString &driver);
    // The version's digits as first digit "." three digits "." the rest: "1.070.08".
    static QString releaseVersion(const QString &version);
};
