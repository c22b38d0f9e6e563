/*
 * Puts a loader of its own in front of libxml2's external entity loader and decides by a folder
 * held per thread. install() saves the former loader, a SchemaFolder names the folder for as long
 * as it lives, and readGuardLoader() passes on what readGuardAllows() accepts. With no
 * SchemaFolder alive on the thread, requests are refused.
 */
#include "xmlreadguard.h"

#include "schemalimits.h"

#include <QFileInfo>
#include <QUrl>

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

namespace XmlReadGuard {

namespace {

thread_local QString t_readGuardFolder; // canonical; empty: nothing may be read

xmlExternalEntityLoader &readGuardDefaultLoader()
{
    static xmlExternalEntityLoader loader = nullptr;
    return loader;
}

bool readGuardAllows(const char *url)
{
    if (!url || t_readGuardFolder.isEmpty())
        return false;
    const QString id = QString::fromUtf8(url);
    QString path;
    if (id.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        path = QUrl(id).toLocalFile();
    else if (id.startsWith(QLatin1Char('/')))
        path = QUrl::fromPercentEncoding(id.toUtf8());
    if (path.isEmpty())
        return false; // any other scheme, or a name without a folder
    // The canonical path has links and ".." resolved, so the comparison sees where the file really
    // lies: for the folder /s, "/s/../t/a.xsd" becomes /t/a.xsd and is refused, as is a file in a
    // sub-folder.
    const QFileInfo info(QFileInfo(path).canonicalFilePath());
    // A schema beyond the limits is not compiled: it would unfold to gigabytes.
    return info.isFile() && info.absolutePath() == t_readGuardFolder
           && info.suffix().compare(QLatin1String("xsd"), Qt::CaseInsensitive) == 0
           && SchemaLimits::checkSchemaFile(info.filePath()).ok();
}

xmlParserInputPtr readGuardLoader(const char *url, const char *id, xmlParserCtxtPtr context)
{
    if (readGuardAllows(url) && readGuardDefaultLoader())
        return readGuardDefaultLoader()(url, id, context);
    return nullptr; // the parse goes on without it
}

} // namespace

void install()
{
    static const bool installed = [] {
        xmlInitParser();
        // Saved before the guard is set; a second run would save the guard as its own default and
        // recurse without end.
        readGuardDefaultLoader() = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(readGuardLoader);
        return true;
    }();
    Q_UNUSED(installed);
}

SchemaFolder::SchemaFolder(const QString &folder) : m_previous(t_readGuardFolder)
{
    // A folder that does not exist has an empty canonical path, and then nothing may be read.
    t_readGuardFolder = QFileInfo(folder).canonicalFilePath();
}

SchemaFolder::~SchemaFolder()
{
    // Must run on the thread that built the object, as the folder is thread-local.
    t_readGuardFolder = m_previous;
}

bool isEntityExpansionError(int code)
{
    return code == XML_ERR_ENTITY_LOOP;
}

QString entityExpansionText()
{
    return QStringLiteral(
        "Die Datei ist beschädigt oder enthält zu viele Entity-Ersetzungen; sie wird nicht "
        "weiter gelesen.");
}

} // namespace XmlReadGuard
