// Start-up of the transfer program: the ten arguments (or their defaults), the schema files of
// the two XML folders and the main window.
#pragma once

#include <QString>
#include <QStringList>

namespace P5 {

class InvoiceTransfer_Window;

struct StartOptions
{
    bool fromArguments = false; // all ten arguments were given
    QString mode = QStringLiteral("SHOW_WINDOW");
    QString programFolder;
    QString target = QStringLiteral("MediData");
    QString language = QStringLiteral("de");
    QString createdFolder;
    QString transmittedFolder;
    QString archiveFolder;
    QString databaseFile;
    QString settingsFile;
    QString version = QStringLiteral("Testversion");
};

// arguments as the process got them (the program name first); workingFolder the current one.
StartOptions startOptions(const QStringList &arguments, const QString &workingFolder);

// Copies the schema files ("…xsd" in any case) of sourceFolder into targetFolder that it lacks
// by name; a file present there is never overwritten. Returns the debug lines of the copies.
QStringList copySchemaFiles(const QString &sourceFolder, const QString &targetFolder);

// The schema source of the created folder: two folder levels up, then "xsd_files".
QString schemaSourceFolder(const QString &createdFolder);

// Steps after the arguments: style, font (11 points, "ARIALUNI.TTF" of the working folder when
// present), the window 1200 × 900 centred on the primary screen and 20 pixels up, both lists
// filled and validated, the create dialog for "SHOW_CREATE_XML".
InvoiceTransfer_Window *openTransferWindow(const StartOptions &options);

} // namespace P5
