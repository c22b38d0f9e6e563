// The XML 4.0 batch.
#include "xmlinvoicebatch.h"

#include "xmlbatchui.h"
#include "cachedschemavalidator.h"
#include "xmlfilenaming.h"

#include "files.h"
#include "pinvoicereq.h"
#include "programfolder.h"
#include "pxsddata.h"
#include "pxsdreader.h"
#include "pxsdwriter.h"
#include "savefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

// The fill operation's busy bar, as the dump of the model sees it.
class BusyProgress : public PXSDProgress
{
public:
    explicit BusyProgress(XmlBatchUi *ui) : m_ui(ui) {}
    void setTotalSteps(int steps) override { m_ui->setBusyTotal(steps); }
    void setProgress(int step) override { m_ui->setBusyStep(step); }

private:
    XmlBatchUi *m_ui;
};

} // namespace

XmlInvoiceBatch::XmlInvoiceBatch(XmlBatchUi *ui, const XmlFillContext &context, bool *xmlCancel)
    : m_ui(ui)
    , m_context(context)
    , m_cancel(xmlCancel)
{
    if (!m_cancel) {
        m_cancel = new bool(false);
        m_ownCancel = true;
    }
}

XmlInvoiceBatch::~XmlInvoiceBatch()
{
    closeProtocol();
    if (m_ownCancel)
        delete m_cancel;
}

PXSDReader &XmlInvoiceBatch::schemaReader()
{
    static PXSDReader reader;
    return reader;
}

QString XmlInvoiceBatch::schemaFileName()
{
    return QStringLiteral("MDInvoiceRequest_400.xsd");
}

QString XmlInvoiceBatch::requestNamespace()
{
    return QStringLiteral("http://www.xmlData.ch/xmlInvoice/XSD");
}

QString XmlInvoiceBatch::newProtocolPath(const QDateTime &start)
{
    const QString base = programFolder() + QStringLiteral("xml_log/")
                         + start.toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss"));
    QString path = base + QStringLiteral("_log.html");
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = base + QStringLiteral("_%1_log.html").arg(n);
    return path;
}

bool XmlInvoiceBatch::openProtocol()
{
    if (!m_protocol)
        m_protocol = new QFile(m_protocolPath);
    m_protocolOpen = m_protocol->open(QIODevice::WriteOnly | QIODevice::Truncate);
    return m_protocolOpen;
}

void XmlInvoiceBatch::write(const QString &text)
{
    if (m_protocolOpen && m_protocol)
        m_protocol->write(text.toLatin1());
}

void XmlInvoiceBatch::flushProtocol()
{
    if (m_protocol)
        m_protocol->flush();
}

void XmlInvoiceBatch::closeProtocol()
{
    if (m_protocol) {
        m_protocol->close();
        delete m_protocol;
        m_protocol = nullptr;
    }
}

XmlInvoiceBatch::End XmlInvoiceBatch::run(const XmlBatchRequest &request)
{
    m_written.clear();
    QStringList settings = request.settings;
    while (settings.size() < 9)
        settings << QString();
    const QString schemaPath = programFolder() + schemaFileName();

    // Set-up.
    PXSDReader &reader = schemaReader();
    reader.parseFile(schemaPath);
    if (!reader.errorString().isEmpty()) {
        m_ui->ask(QStringLiteral("XSD-Load-Error"), reader.errorString(), {QStringLiteral("OK")});
        return End::SchemaError;
    }
    m_ui->setWaitCursor(false);
    PXSDWriter writer;
    writer.setRootNode(reader.rootNode());
    // The files are not synced one by one: whichever way the run ends, the file systems of the
    // target folder and of the program folder (the model dump) are synced once.
    writer.setSyncEachFile(false);
    struct SyncAtEnd
    {
        QString target;
        bool done = false;
        void now()
        {
            if (done)
                return;
            done = true;
            syncFileSystem(target);
            syncFileSystem(QDir::currentPath());
        }
        ~SyncAtEnd() { now(); }
    } syncAtEnd{request.targetFolder};
    m_ui->progressOpen(request.invoiceNumbers.size());

    const QDateTime start = QDateTime::currentDateTime();
    QDir().mkpath(programFolder() + QStringLiteral("xml_log"));
    m_protocolPath = newProtocolPath(start);
    bool writeProtocol = openProtocol();
    if (writeProtocol) {
        const QString chosen = settings.at(1);
        const QString tc = !chosen.trimmed().isEmpty() && chosen != QLatin1String("Nicht eingestellt")
                               ? chosen
                               : m_context.trustCenterSetting;
        write(QStringLiteral("<p>VESK Version ") + m_context.programVersion + QStringLiteral(" (Windows)")
              + QStringLiteral("<br>Trustcenter: ") + tc + QStringLiteral("</p>"));
        write(QStringLiteral("<p><br><b>Protokoll vom: ") + start.toString(QStringLiteral("dd.MM.yyyy hh:mm"))
              + QStringLiteral("</b></p>"));
        write(QStringLiteral("<p>Linksbündig werden die Nummern gemäss Referenzhandbuch \"<b>ArztRechnung Release "
                             "4.0</b>\" angezeigt.</p>"));
        write(QStringLiteral("<p>XSD-Datei: <b>MDInvoiceRequest_400.xsd</b></p>"));
        write(QStringLiteral("<p>Namen und Vornamen der Patienten werden anonymisiert dargestellt.<br>"));
        write(QStringLiteral("Die Strasse des Wohnorts des Patienten wird nicht angezeigt (weil nicht obligatorisch "
                             "in der xml-Datei).</p>"));
    }
    QString suffix;
    QStringList transmitted;
    if (settings.at(8).toLower() == QLatin1String("medidata"))
        transmitted = listFiles(programFolder() + QStringLiteral("medidata/XMLinvoices/transmitted"), QString());

    const QString prefix = XmlFileNaming::storedPrefix(); // read once per run
    InvoiceRequestFill filler(m_context, m_ui, m_cancel);
    filler.setUpcomingInvoices(request.invoiceNumbers);
    // The protocol stays open for the whole run: the fill appends its rows through the same
    // handle, in the order a close and reopen around each fill gave.
    filler.setProtocolDevice(m_protocol);
    CachedSchemaValidator validator(schemaPath);
    BusyProgress busy(m_ui);
    const int total = request.invoiceNumbers.size();
    auto stopByButton = [&]() {
        *m_cancel = false;
        if (m_protocolOpen)
            write(QStringLiteral("</table><br><br>"));
        closeProtocol();
        m_protocolOpen = false;
        m_ui->setWaitCursor(false);
        return End::Stopped;
    };

    for (int i = 0; i < total; ++i) {
        const int number = request.invoiceNumbers.at(i);
        const QString n = QString::number(number);
        m_ui->progressText(QStringLiteral("Erstellen der XML-Datei der Rechnung Nr ") + n
                           + QStringLiteral(", bitte warten ..."));
        if (m_protocolOpen) {
            write(QStringLiteral("<table border=1><tr><td colspan=2 bgcolor=#66ffff><b> Rechnung Nr ") + n
                  + QLatin1Char(' ') + suffix + QStringLiteral("</b><br></td></tr>"));
            suffix.clear();
        }
        QMap<QString, QStringList> checkEntries;
        bool cancelled = false;
        std::unique_ptr<PInvoiceReq> model(filler.fill(number, request.documentKind, m_protocolPath,
                                                       m_protocolOpen, &checkEntries, &cancelled, settings));
        if (cancelled) {
            m_ui->progressClose(0);
            if (m_protocolOpen)
                write(QStringLiteral("<tr><td><b> - - Abgebrochen - - </b></td></tr></table><br><br>"));
            closeProtocol();
            m_protocolOpen = false;
            m_ui->setWaitCursor(false);
            return End::Cancelled;
        }
        if (*m_cancel)
            return stopByButton();
        if (!model) {
            if (m_protocolOpen)
                write(QStringLiteral("</table><br><br>"));
            continue;
        }
        model->writeMemoryContent(&busy, m_cancel);
        if (*m_cancel)
            return stopByButton();
        bool fileComplete = true;
        writer.setData(model.get());

        const QString fileName = XmlFileNaming::nameForInvoice(number, request.documentKind, settings,
                                                               transmitted, m_ui, prefix);
        if (fileName.isEmpty())
            continue;
        const QString path = request.targetFolder + QLatin1Char('/') + fileName;
        const bool written = writer.writeFile(path, false, request.markerWords + QStringLiteral(" FilePathName_") + path);
        const QString missing = filler.missingDataText();
        if (!written || !missing.isEmpty()) {
            if (written)
                m_written << path;
            const QString error = QStringLiteral("<b>Fehler</b> in Rechnung Nr ") + n + QStringLiteral(":<br>")
                                  + (missing.isEmpty() ? QString() : missing + QStringLiteral("<br>"))
                                  + writer.messages();
            write(QStringLiteral("<tr><td bgcolor=#ff9999 colspan=2>") + error);
            QString html = QStringLiteral("<br><br><table border=1><tr><td bgcolor=#ff0000>") + error
                           + QStringLiteral("</td></tr></table>");
            flushProtocol();
            QFile again(m_protocolPath);
            if (again.open(QIODevice::ReadOnly))
                html += QString::fromLatin1(again.readAll());
            m_ui->showWriteError(QStringLiteral("Fehler in Rechnung Nr ") + n, html);
            continue;
        }
        m_written << path;
        const QString unwritten = model->unwrittenEntries();
        if (!unwritten.isEmpty()) {
            write(QStringLiteral("<tr><td bgcolor=#ff9999 colspan=2><b>Fehlende Daten</b> in Rechnung Nr ") + n
                  + QStringLiteral(":<br>") + unwritten);
            fileComplete = false;
        }
        model.reset();

        // The file holds exactly the bytes the writer wrote: they are checked without reading
        // the file back.
        const QString errors = validator.validate(path, writer.writtenContent());
        if (!errors.isEmpty()) {
            flushProtocol();
            m_ui->setWaitCursor(false);
            const int answer = m_ui->ask(QStringLiteral("Fehler in Rechnung Nr ") + n,
                                         QStringLiteral("Wollen Sie die Rechnung Nr ") + n
                                             + QStringLiteral(" im XML-Validator anzeigen?"),
                                         {QStringLiteral("Ja"), QStringLiteral("Nein, weiter")});
            if (answer == 0) {
                m_ui->openValidator(path, schemaPath);
                m_ui->progressClose(1000);
                closeProtocol();
                m_protocolOpen = false;
                m_ui->setWaitCursor(false);
                return End::Validator;
            }
        }
        if (!fileComplete) {
            flushProtocol();
            m_ui->setWaitCursor(false);
            const int answer = m_ui->ask(QStringLiteral("Fehler in Rechnung Nr ") + n,
                                         QStringLiteral("Soll die Rechnung Nr ") + n
                                             + QStringLiteral(" korrigiert werden?"),
                                         {QStringLiteral("Ja"), QStringLiteral("Nein, weiter")});
            if (answer == 0) {
                bool noDatabase = false;
                const bool corrected = m_ui->correctInvoice(number, checkEntries, unwritten, &noDatabase);
                if (noDatabase)
                    write(QStringLiteral("<tr><td colspan=2>Nicht korrigiert, weil Datenbankverbindung nicht "
                                         "hergestellt!</td></tr>"));
                if (corrected) {
                    write(QStringLiteral("</table><br><br>"));
                    suffix = QStringLiteral("korrigiert");
                    --i;
                    m_ui->setWaitCursor(false);
                    continue;
                }
            }
        }
        m_ui->progressStep(m_ui->progressCurrent() + 1);
        write(QStringLiteral("</table><br><br>"));
    }

    // End.
    m_ui->progressStep(total);
    m_ui->progressClose(1000);
    closeProtocol();
    m_protocolOpen = false;
    syncAtEnd.now();
    m_ui->setWaitCursor(false);
    const QString folder = request.targetFolder.toLower();
    if (!(folder.contains(QLatin1String("medidata")) && folder.contains(QLatin1String("xmlinvoices"))))
        m_ui->finished(QStringLiteral(" Die xml-Dateien sind im Ordner: \n\n ") + request.targetFolder
                       + QStringLiteral(" \n\n erstellt worden. "));
    return End::Finished;
}
