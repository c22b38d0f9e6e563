/*
 * Turns the process arguments into start options, fills a folder with the schema files it lacks
 * and builds the main window. startOptions only computes values and touches no file.
 * schemaSourceFolder derives from the created folder a source that copySchemaFiles can read, and
 * openTransferWindow takes the finished options. The last one sets the application's style and
 * reads its font, so a QApplication has to exist by then. The steps share no state beyond the
 * values handed to them.
 */
#include "startup.h"

#include "fileutils.h"
#include "invoicetransferwindow.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QScreen>
#include <QStyleFactory>

namespace P5 {

StartOptions startOptions(const QStringList &arguments, const QString &workingFolder)
{
    StartOptions o;
    // Takes the parent of workingFolder: "/opt/vesk/bin" becomes "/opt/vesk/bin/..", which
    // absolutePath reduces to "/opt/vesk".
    o.programFolder = QDir(QDir(workingFolder).absoluteFilePath(QStringLiteral(".."))).absolutePath();
    qDebug() << ">>>>>>>> dirPath: " << o.programFolder;
    // The size counts the program name at index 0, so more than 10 means that indexes 1 to 10
    // exist. A shorter list is ignored as a whole, and so is whatever follows index 10.
    if (arguments.size() > 10) {
        o.fromArguments = true;
        o.mode = arguments.at(1);
        o.programFolder = arguments.at(2);
        o.target = arguments.at(3);
        o.language = arguments.at(4);
        o.createdFolder = arguments.at(5);
        o.transmittedFolder = arguments.at(6);
        o.archiveFolder = arguments.at(7);
        o.databaseFile = arguments.at(8);
        o.settingsFile = arguments.at(9);
        o.version = arguments.at(10);
        return o;
    }
    qDebug() << "Das Programm 'Vesk_Tranfer' kann ohne Übergabe von Parametern nicht gestartet werden.";
    // Mode, target, language and version keep the defaults of StartOptions on this path; only the
    // folders and files are derived from programFolder.
    o.createdFolder = o.programFolder + QStringLiteral("/medidata440/XMLinvoices/created");
    o.transmittedFolder = o.programFolder + QStringLiteral("/medidata440/XMLinvoices/transmitted");
    o.archiveFolder = o.programFolder + QStringLiteral("/medidata440/XMLinvoices/archive");
    o.databaseFile = o.programFolder + QStringLiteral("/praxis.db");
    o.settingsFile = o.programFolder + QStringLiteral("/vesk.ini");
    return o;
}

QString schemaSourceFolder(const QString &createdFolder)
{
    // cleanPath resolves the two ".." in the text alone, so the folder need not exist:
    // "/p/medidata440/XMLinvoices/created" gives "/p/medidata440/xsd_files".
    return QDir::cleanPath(createdFolder + QStringLiteral("/../..")) + QStringLiteral("/xsd_files");
}

QStringList copySchemaFiles(const QString &sourceFolder, const QString &targetFolder)
{
    const QDir::Filters filters = QDir::Readable | QDir::NoSymLinks;
    QStringList lines;
    const QStringList sources = listFiles(sourceFolder, QStringLiteral("xsd"), filters);
    for (const QString &source : sources) {
        const QString destination = targetFolder + QLatin1Char('/') + QFileInfo(source).fileName();
        // QFile::copy refuses an existing destination and returns false, so without this check
        // each file already present would be reported as a failed copy.
        if (QFileInfo::exists(destination))
            continue;
        if (QFile::copy(source, destination))
            lines << QStringLiteral("XSD-Datei ERFOLGREICH kopiert: ") + source + QStringLiteral("  nach  ") + destination;
        else
            lines << QStringLiteral("XSD-Datei konnte nicht kopiert werden: ") + source + QStringLiteral("  nach  ")
                         + destination;
    }
    for (const QString &line : qAsConst(lines))
        qDebug().noquote() << line;
    return lines;
}

InvoiceTransfer_Window *openTransferWindow(const StartOptions &o)
{
    if (QStyleFactory::keys().contains(QStringLiteral("WindowsVista")))
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("WindowsVista")));

    QFont font = QApplication::font();
    QFile fontFile(QStringLiteral("ARIALUNI.TTF"));
    if (fontFile.exists() && fontFile.open(QIODevice::ReadOnly)) {
        const int id = QFontDatabase::addApplicationFontFromData(fontFile.readAll());
        // The id is -1 when Qt cannot load the data. The family then stays that of the application
        // font, as it does without the file, and only the size changes.
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (!families.isEmpty())
            font.setFamily(families.first());
    }
    font.setPointSize(11);

    auto *window = new InvoiceTransfer_Window(nullptr, font, o.target, o.language, o.programFolder, o.createdFolder,
                                              o.transmittedFolder, o.archiveFolder, o.version);
    window->setDatabaseFile(o.databaseFile);
    window->setIniFile(o.settingsFile);
    window->resize(1200, 900);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // QRect::right() is left + width - 1. An area 1920 wide from 0 and a window 1200 wide give
        // 1919 / 2 = 959 less 1199 / 2 = 599, so left is 360.
        const int left = (area.left() + area.right()) / 2 - (window->width() - 1) / 2;
        const int top = (area.top() + area.bottom()) / 2 - (window->height() - 1) / 2;
        window->move(left, top - 20);
    }
    window->show();
    window->balanceSplitter();
    window->fillDataAndAdjust();
    // The comparison is case-sensitive; with any other mode just the window opens.
    if (o.mode == QLatin1String("SHOW_CREATE_XML"))
        window->showDialogForCreatingXML();
    return window;
}

} // namespace P5
