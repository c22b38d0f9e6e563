// The XML 4.0 batch.
#include "xmlinvoicebatch.h"

#include "ownerfiles.h"
#include "xmlbatchui.h"
#include "cachedschemavalidator.h"
#include "xmlfilenaming.h"

#include "files.h"
#include "pinvoicereq.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "pxsddata.h"
#include "pxsdreader.h"
#include "pxsdwriter.h"
#include "savefile.h"
#include "sendjournal.h"
#include "sentrecord.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// Named rather than anonymous: XmlInvoiceBatch::RunState holds these.
namespace XmlInvoiceBatchRun {

// Another XmlBatchUi's windows: every call goes on to it. What waits for the user (a question, a
// notice, the error window, the validator, the correction, the end notice) passes shown() first,
// which a subclass overrides: false keeps it from being shown (a question is then answered with
// its first button, a correction not made).
class ForwardingUi : public XmlBatchUi
{
public:
    explicit ForwardingUi(XmlBatchUi *ui) : m_ui(ui) {}

    int ask(const QString &caption, const QString &text, const QStringList &buttons) override
    {
        return shown() ? m_ui->ask(caption, text, buttons) : 0;
    }
    void inform(const QString &caption, const QString &text) override
    {
        if (shown())
            m_ui->inform(caption, text);
    }
    void showWriteError(const QString &caption, const QString &html) override
    {
        if (shown())
            m_ui->showWriteError(caption, html);
    }
    void openValidator(const QString &xmlFile, const QString &xsdFile) override
    {
        if (shown())
            m_ui->openValidator(xmlFile, xsdFile);
    }
    void finished(const QString &text) override
    {
        if (shown())
            m_ui->finished(text);
    }
    bool correctInvoice(int invoiceNumber, const QMap<QString, QStringList> &checkEntries, const QString &errorHtml,
                        bool *noDatabase) override
    {
        if (shown())
            return m_ui->correctInvoice(invoiceNumber, checkEntries, errorHtml, noDatabase);
        if (noDatabase)
            *noDatabase = false;
        return false;
    }
    void processEvents(int ms) override { m_ui->processEvents(ms); }
    void setWaitCursor(bool on) override { m_ui->setWaitCursor(on); }
    void setBusyTotal(int steps) override { m_ui->setBusyTotal(steps); }
    void setBusyStep(int step) override { m_ui->setBusyStep(step); }
    void progressOpen(int totalSteps) override { m_ui->progressOpen(totalSteps); }
    void progressText(const QString &text) override { m_ui->progressText(text); }
    void progressStep(int step) override { m_ui->progressStep(step); }
    int progressCurrent() const override { return m_ui->progressCurrent(); }
    void progressClose(int delayMs) override { m_ui->progressClose(delayMs); }

protected:
    virtual bool shown() { return true; }

private:
    XmlBatchUi *m_ui;
};

// The windows of a run, with the model dump of the last invoice kept back until something is
// shown that waits for the user, and until the run ends: whenever a question, a notice or the
// end of the run is there, "memoryContent.txt" holds the model of the last invoice dumped, and a
// dump that the next invoice's replaces before then is not written (each one is a new file in
// the program folder).
class DumpFirstUi : public ForwardingUi
{
public:
    using ForwardingUi::ForwardingUi;
    ~DumpFirstUi() override { writeDump(); }
    DumpFirstUi(const DumpFirstUi &) = delete;
    DumpFirstUi &operator=(const DumpFirstUi &) = delete;

    // The model of the invoice now the last, in place of the one kept before; it is dumped when
    // it is written (its values are those it was filled with: the writer's walk changes none).
    void keepDump(std::unique_ptr<const PXSDData> model) { m_model = std::move(model); }
    void writeDump()
    {
        if (!m_model)
            return;
        const std::unique_ptr<const PXSDData> model = std::move(m_model);
        model->writeMemoryContent();
    }

protected:
    bool shown() override
    {
        writeDump();
        return true;
    }

private:
    std::unique_ptr<const PXSDData> m_model;
};

// The user interface as the fill of an invoice prepared ahead of its turn sees it: while the
// invoice before it may still ask its own questions, nothing is shown. A question or a notice is
// only noted (a question answered with its first button, which lets the fill go on without doing
// anything else), and the prepared invoice is then thrown away and prepared again in its turn.
// The progress window, the busy bar and the pending events go through as they are.
class SpeculatingUi : public ForwardingUi
{
public:
    using ForwardingUi::ForwardingUi;

    // On: from now on nothing is shown; off: shown again, neededUser() tells about the time
    // in between.
    void speculate(bool on)
    {
        m_speculating = on;
        if (on)
            m_neededUser = false;
    }
    bool neededUser() const { return m_neededUser; }

protected:
    bool shown() override
    {
        if (m_speculating)
            m_neededUser = true;
        return !m_speculating;
    }

private:
    bool m_speculating = false;
    bool m_neededUser = false;
};

// What became of one file on the file thread.
struct FileOutcome
{
    bool written = false;
    QString writeError; // the writer's message when it could not be written
    QString errors;     // the validation's, when it was written
    QString path;       // where it was written: the target folder, or the folder put aside
    bool putAside = false;
    QByteArray bytes;   // what the file holds
};

// The folder beside the files to send that takes the files not fit to be sent: incomplete ones
// and those the schema refuses. Sending takes the files of the target folder only, without its
// sub-folders.
QString asideFolderOf(const QString &targetFolder)
{
    return targetFolder + QStringLiteral("/fehlerhaft");
}

// Waits a short while for the flag by looking at it again and again, when another processor can
// set it meanwhile: the file thread and the calling thread hand over to each other once per
// invoice, a few tenths of a millisecond apart, and waking a thread that went to sleep costs
// about as long on some machines. True when the flag was seen set.
bool spinFor(const std::atomic<bool> &flag)
{
    static const bool worthIt = std::thread::hardware_concurrency() > 1;
    if (!worthIt)
        return flag.load(std::memory_order_acquire);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    while (!flag.load(std::memory_order_acquire)) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// The run's files written and validated on a thread of their own, one file at a time: the
// writes and the validation of a file take about as long as the fill or the walk of the next one.
// Without a ready validator (the library cannot be loaded) the files are done on the calling
// thread, and each gets the validator's error text.
class FileThread
{
public:
    FileThread(CachedSchemaValidator *validator, bool ready)
        : m_validator(validator)
        , m_ready(ready)
    {
    }

    ~FileThread()
    {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    FileThread(const FileThread &) = delete;
    FileThread &operator=(const FileThread &) = delete;

    // Validates the document made of the body; a complete document that the schema accepts is
    // written to xmlFile (not synced), any other to asideFile, and the same name in the other
    // folder is removed: it was made before and is replaced by this one.
    void start(const QString &xmlFile, const QString &asideFile, bool complete, const QString &body,
               const QString &extraText)
    {
        if (!m_ready) {
            m_outcome = handle(xmlFile, asideFile, complete, body, extraText);
            m_done = true;
            return;
        }
        if (!m_thread.joinable())
            m_thread = std::thread([this]() { loop(); });
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_file = xmlFile;
            m_asideFile = asideFile;
            m_complete = complete;
            m_body = body;
            m_extraText = extraText;
            m_job = true;
            m_done = false;
        }
        m_wake.notify_all();
    }

    // The outcome of the file started last; waits for it.
    FileOutcome result()
    {
        spinFor(m_done);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [this]() { return m_done.load(); });
        m_done = false;
        return std::move(m_outcome);
    }

private:
    FileOutcome handle(const QString &xmlFile, const QString &asideFile, bool complete, const QString &body,
                       const QString &extraText)
    {
        FileOutcome outcome;
        // The bytes are checked before they are written: a file the schema refuses never stands
        // in the folder that sending takes its files from, not even for a moment.
        const QByteArray bytes = PXSDWriter::documentBytes(body, extraText);
        outcome.errors = m_validator->validate(xmlFile, bytes);
        outcome.putAside = !complete || !outcome.errors.isEmpty();
        outcome.path = outcome.putAside ? asideFile : xmlFile;
        if (outcome.putAside)
            Platform::makeOwnerOnlyPath(QFileInfo(asideFile).path());
        outcome.written
            = PXSDWriter::writeDocumentBytes(outcome.path, bytes, false, &outcome.writeError);
        if (outcome.written) {
            QFile::remove(outcome.putAside ? xmlFile : asideFile);
            outcome.bytes = bytes;
        }
        return outcome;
    }

    void loop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            if (!m_job && !m_quit) {
                // The next file usually comes within a fraction of a millisecond.
                lock.unlock();
                spinFor(m_job);
                lock.lock();
            }
            m_wake.wait(lock, [this]() { return m_job || m_quit; });
            if (!m_job)
                return;
            m_job = false;
            const QString file = std::move(m_file);
            const QString asideFile = std::move(m_asideFile);
            const bool complete = m_complete;
            const QString body = std::move(m_body);
            const QString extraText = std::move(m_extraText);
            lock.unlock();
            FileOutcome outcome = handle(file, asideFile, complete, body, extraText);
            lock.lock();
            m_outcome = std::move(outcome);
            m_done = true;
            m_wake.notify_all();
        }
    }

    CachedSchemaValidator *m_validator;
    const bool m_ready;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Set under the mutex; read without it while spinning.
    std::atomic<bool> m_job{false};
    std::atomic<bool> m_done{false};
    bool m_quit = false;
    QString m_file, m_asideFile, m_body, m_extraText;
    bool m_complete = true;
    FileOutcome m_outcome;
};

} // namespace XmlInvoiceBatchRun

namespace {

// The road of the files a run writes: the folder of created files of the MediData client (XML 4.0
// or 4.40), or a folder of the user's, from which TrustX sends them (the TrustCenter road).
SentRecord::Road roadOf(const QString &targetFolder)
{
    const QString folder = targetFolder.toLower();
    return folder.contains(QLatin1String("medidata")) && folder.contains(QLatin1String("xmlinvoices"))
               ? SentRecord::Road::MediData
               : SentRecord::Road::TrustCenter;
}

} // namespace

struct XmlInvoiceBatch::RunState
{
    const XmlBatchRequest &request;
    const QStringList &settings;
    const QString &schemaPath;
    PXSDWriter &writer;
    InvoiceRequestFill &filler;
    XmlInvoiceBatchRun::SpeculatingUi &guard;
    // What went out and what waits in the TrustCenter's input folders, asked per invoice: the
    // files of another database's invoice of the same number are none of this run's.
    const SentRecord::SentFiles &sent;
    const QString &prefix;
    XmlInvoiceBatchRun::FileThread &files;
    XmlInvoiceBatchRun::DumpFirstUi &windows;
};

// An invoice as far as it is built before any of it is shown or written.
struct XmlInvoiceBatch::Prepared
{
    int index = 0;
    int number = 0;
    bool ahead = false;     // prepared while the invoice before still had its answer to come
    QByteArray headerRow;   // the head of the invoice's table in the protocol
    QByteArray fillRows;    // the fill's rows of the protocol
    bool cancelled = false; // the fill's question answered "Nein, abbrechen"
    bool stopped = false;   // the Stop button, seen after the fill
    bool noModel = false;
    std::unique_ptr<PInvoiceReq> model; // for memoryContent.txt, once it is filled
    QMap<QString, QStringList> checkEntries;
    QString missing;        // notes on missing patient data and party numbers
    QString refusal;        // why no reminder is made for the invoice
    bool walked = false;
    QString body;           // the document's body, or the walk's messages when it failed
    QString unwritten;
    QStringList identifiers; // the patient's names and street, anonymised in the protocol
    InvoiceRequestFill::Stamp stamp; // the invoice's stamp, read with the rows the fill read
};

// An invoice whose file is written and being validated.
struct XmlInvoiceBatch::Written
{
    int index = 0;
    int number = 0;
    QString path;
    bool fileComplete = true;
    QString missing; // notes on missing patient data and party numbers: then an error of the invoice
    QMap<QString, QStringList> checkEntries;
    QString unwritten;
    QStringList identifiers; // the patient's names and street, anonymised in the protocol
    InvoiceRequestFill::Stamp stamp; // as in Prepared
};

namespace {

// The text with every one of the patient's identifiers replaced by as many "X" wherever it stands
// as a word of its own (as it is, HTML-escaped, and each readable piece between characters XML
// does not allow, which the writer's complaint shows apart): the protocol shows the schema's and
// the writer's complaints, which quote values.
QString anonymised(QString text, const QStringList &identifiers)
{
    static const QRegularExpression notAllowed(
        QStringLiteral("[\\x{0}-\\x{8}\\x{B}\\x{C}\\x{E}-\\x{1F}\\x{FFFE}\\x{FFFF}]"));
    QStringList values;
    for (const QString &identifier : identifiers) {
        values << identifier.trimmed() << identifier.split(notAllowed);
    }
    QStringList forms;
    for (const QString &value : qAsConst(values)) {
        const QString v = value.trimmed();
        if (v.isEmpty() || v.contains(notAllowed))
            continue;
        forms << v << v.toHtmlEscaped();
    }
    std::sort(forms.begin(), forms.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &v : qAsConst(forms)) {
        const QRegularExpression word(QStringLiteral("(?<!\\w)") + QRegularExpression::escape(v)
                                      + QStringLiteral("(?!\\w)"),
                                      QRegularExpression::UseUnicodePropertiesOption);
        text.replace(word, QString(v.size(), QLatin1Char('X')));
    }
    return text;
}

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
    m_protocolOpen = Platform::openOwnerOnly(*m_protocol, QIODevice::WriteOnly | QIODevice::Truncate);
    return m_protocolOpen;
}

void XmlInvoiceBatch::write(const QString &text)
{
    write(InvoiceRequestFill::latin1Html(text).toLatin1());
}

void XmlInvoiceBatch::write(const QByteArray &latin1)
{
    if (m_protocolOpen && m_protocol && !latin1.isEmpty())
        m_protocol->write(latin1);
}

void XmlInvoiceBatch::flushProtocol()
{
    recordNoted();
    if (m_protocol)
        m_protocol->flush();
}

void XmlInvoiceBatch::closeProtocol()
{
    recordNoted();
    m_protocolOpen = false;
    if (m_protocol) {
        m_protocol->close();
        delete m_protocol;
        m_protocol = nullptr;
    }
}

SentRecord::SentFiles XmlInvoiceBatch::sentFiles()
{
    // A database other than SQLite has no record of sendings: the folders of sent files alone.
    const bool record = connectionSettings.driver == QLatin1String("SQLite")
                        && !connectionSettings.databaseFile.trimmed().isEmpty();
    return SentRecord::SentFiles(record ? programFolder() + connectionSettings.databaseFile : QString(),
                                 programFolder());
}

XmlInvoiceBatch::End XmlInvoiceBatch::run(const XmlBatchRequest &request)
{
    m_written.clear();
    m_ready.clear();
    m_journal.reset(); // opened anew by the first file the run notes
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
        // False when the disk refused what the run wrote (an I/O error, a quota of a share).
        bool now()
        {
            if (done)
                return true;
            done = true;
            const bool written = syncFileSystem(target);
            const bool dump = syncFileSystem(QDir::currentPath());
            return written && dump;
        }
        ~SyncAtEnd() { static_cast<void>(now()); }
    } syncAtEnd{request.targetFolder};
    // Every window of the run is shown through this one, which writes the model dump kept back
    // first; it ends before the sync at the end, writing what it still keeps.
    XmlInvoiceBatchRun::DumpFirstUi windows(m_ui);
    struct RunWindows
    {
        XmlBatchUi *&ui;
        XmlBatchUi *const was;
        ~RunWindows() { ui = was; }
    } runWindows{m_ui, m_ui};
    m_ui = &windows;
    m_ui->progressOpen(request.invoiceNumbers.size());

    const QDateTime start = QDateTime::currentDateTime();
    Platform::makeOwnerOnlyPath(programFolder() + QStringLiteral("xml_log"));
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
    // Sent are the files the record of sendings holds and those whose copies lie in the folders of
    // sent files, archived ones included, whichever road the run writes for: an invoice sent
    // through MediData or the TrustCenter is sent.
    const SentRecord::SentFiles sent = sentFiles();
    if (!sent.read()) {
        closeProtocol();
        m_ui->ask(QStringLiteral("Versandte Rechnungen"),
                  QStringLiteral("Die Liste der versandten Rechnungen in der Datenbank kann nicht gelesen "
                                 "werden; es wird keine XML-Datei erstellt.\n\n")
                      + sent.error(),
                  {QStringLiteral("OK")});
        return End::Cancelled;
    }

    const QString prefix = XmlFileNaming::storedPrefix(); // read once per run
    XmlInvoiceBatchRun::SpeculatingUi guard(m_ui);
    InvoiceRequestFill filler(m_context, &guard, m_cancel);
    filler.setUpcomingInvoices(request.invoiceNumbers);
    CachedSchemaValidator validator(schemaPath);
    // The validator is made here: the one kept from the last run belongs to this thread.
    QString validatorError;
    const bool validatorReady = validator.ready(&validatorError);
    XmlInvoiceBatchRun::FileThread files(&validator, validatorReady); // ends before the validator
    RunState state{request, settings, schemaPath, writer, filler, guard, sent, prefix, files, windows};
    const int total = request.invoiceNumbers.size();

    // The file of one invoice is written and validated while the next one is prepared. The next
    // one is prepared ahead only when nothing but the validation's answer can still lead to a
    // question about the one before (a correction changes the stored invoices, so the next one
    // is filled after it); a prepare ahead that would have asked or shown something is done
    // again in its turn. What is shown and written follows the order of one invoice after the
    // other.
    QString suffix;
    std::unique_ptr<Written> written;
    int i = 0;
    while (i < total || written) {
        std::unique_ptr<Prepared> next;
        if (written) {
            const bool ahead = i < total && written->fileComplete;
            if (ahead) {
                guard.speculate(true);
                next = prepare(state, i, suffix, true);
                guard.speculate(false);
                if (guard.neededUser())
                    next.reset();
            }
            End end = End::Finished;
            bool redo = false;
            if (settle(state, *written, &end, &redo) == Step::Ended) {
                // A Stop pressed while the next invoice was prepared ahead was meant for that
                // invoice, which this run no longer reaches: the next run must not see it.
                if (ahead)
                    *m_cancel = false;
                return end;
            }
            if (redo) {
                i = written->index;
                suffix = QStringLiteral("korrigiert");
                next.reset();
            }
            written.reset();
            if (!next)
                continue;
        } else {
            next = prepare(state, i, suffix, false);
        }
        suffix.clear();
        i = next->index + 1;
        End end = End::Finished;
        if (commit(state, *next, &written, &end) == Step::Ended)
            return end;
    }

    // End.
    m_ui->progressStep(total);
    m_ui->progressClose(1000);
    windows.writeDump();
    closeProtocol();
    const bool synced = syncAtEnd.now();
    m_ui->setWaitCursor(false);
    if (!synced) {
        m_ui->showWriteError(QStringLiteral("XML-Dateien"),
                             QStringLiteral("Die XML-Dateien im Ordner %1 sind womöglich nicht "
                                            "vollständig auf dem Datenträger: er meldet einen "
                                            "Schreibfehler. Bitte den Platz prüfen und die "
                                            "Dateien neu erstellen.")
                                 .arg(request.targetFolder.toHtmlEscaped()));
        return End::Finished;
    }
    if (roadOf(request.targetFolder) == SentRecord::Road::TrustCenter)
        m_ui->finished(finishedText(request));
    return End::Finished;
}

QString XmlInvoiceBatch::finishedText(const XmlBatchRequest &request) const
{
    const int total = QSet<int>(request.invoiceNumbers.cbegin(), request.invoiceNumbers.cend()).size();
    const int refused = total - m_ready.size();
    if (m_ready.isEmpty())
        return total == 1 ? QStringLiteral(" Es wurde keine versandbereite xml-Datei erstellt: die Rechnung wurde "
                                           "abgelehnt (siehe Protokoll). ")
                          : QStringLiteral(" Es wurde keine versandbereite xml-Datei erstellt: alle %1 Rechnungen "
                                           "wurden abgelehnt (siehe Protokoll). ")
                                .arg(total);
    QString text = QStringLiteral(" Die xml-Dateien sind im Ordner: \n\n ") + request.targetFolder
                   + QStringLiteral(" \n\n erstellt worden. ");
    if (refused > 0)
        text += QStringLiteral("\n\n %1 von %2 Rechnungen wurden abgelehnt und nicht als versandbereite "
                               "xml-Datei erstellt (siehe Protokoll). ")
                    .arg(refused)
                    .arg(total);
    return text;
}

SentRecord::Journal *XmlInvoiceBatch::journal()
{
    if (!m_journal && connectionSettings.driver == QLatin1String("SQLite")
        && !connectionSettings.databaseFile.trimmed().isEmpty())
        m_journal = std::make_unique<SentRecord::Journal>(programFolder() + connectionSettings.databaseFile);
    return m_journal.get();
}

void XmlInvoiceBatch::noteWritten(const Written &w, const QString &path, const QByteArray &bytes)
{
    // Every file written (ready to send or put aside): the sending compares the invoice with what
    // it was when it was read for the file (the stamp taken then); the record is written with
    // the others of the run, one write to the database for all.
    SentRecord::Journal *journal = this->journal();
    if (!journal)
        warnUnrecorded(QFileInfo(path).fileName(), QStringLiteral("keine Praxisdatenbank"));
    else if (!w.stamp.read)
        warnUnrecorded(QFileInfo(path).fileName(), w.stamp.error);
    else if (!journal->noteWritten(path, bytes, w.number, w.stamp.text))
        warnUnrecorded(QFileInfo(path).fileName(), journal->error());
}

void XmlInvoiceBatch::recordNoted()
{
    if (!m_journal || !m_journal->hasNoted())
        return;
    QStringList unrecorded;
    if (!m_journal->recordNoted(&unrecorded))
        warnUnrecorded(unrecorded.join(QStringLiteral(", ")), m_journal->error());
}

void XmlInvoiceBatch::warnUnrecorded(const QString &names, const QString &error)
{
    if (m_protocolOpen)
        write(QStringLiteral("<tr><td colspan=2 bgcolor=#ffdd99><b>Warnung</b>: ")
              + QString(QStringLiteral("Nicht im Versandjournal vermerkt (") + error + QStringLiteral("): ") + names
                        + QStringLiteral("; der Versand prüft sie nur nach Betrag und Zustand der Rechnung."))
                    .toHtmlEscaped()
              + QStringLiteral("</td></tr>"));
}

XmlInvoiceBatch::End XmlInvoiceBatch::stopByButton()
{
    *m_cancel = false;
    if (m_protocolOpen)
        write(QStringLiteral("</table><br><br>"));
    closeProtocol();
    m_ui->setWaitCursor(false);
    return End::Stopped;
}

QString XmlInvoiceBatch::progressTextOf(int number)
{
    return QStringLiteral("Erstellen der XML-Datei der Rechnung Nr ") + QString::number(number)
           + QStringLiteral(", bitte warten ...");
}

std::unique_ptr<XmlInvoiceBatch::Prepared>
XmlInvoiceBatch::prepare(RunState &run, int index, const QString &suffix, bool ahead)
{
    auto p = std::make_unique<Prepared>();
    p->index = index;
    p->number = run.request.invoiceNumbers.at(index);
    p->ahead = ahead;
    const QString n = QString::number(p->number);
    // An invoice prepared ahead is named when its turn comes, after the questions of the one
    // before.
    if (!ahead)
        m_ui->progressText(progressTextOf(p->number));
    if (m_protocolOpen)
        p->headerRow = (QStringLiteral("<table border=1><tr><td colspan=2 bgcolor=#66ffff><b> Rechnung Nr ") + n
                        + QLatin1Char(' ') + suffix + QStringLiteral("</b><br></td></tr>"))
                           .toLatin1(); // number and suffix: digits and Latin-1 labels
    // The fill's rows wait in memory until the invoice is committed.
    QBuffer rows(&p->fillRows);
    rows.open(QIODevice::WriteOnly);
    run.filler.setProtocolDevice(&rows);
    std::unique_ptr<PInvoiceReq> model(run.filler.fill(p->number, run.request.documentKind, m_protocolPath,
                                                       m_protocolOpen, &p->checkEntries, &p->cancelled,
                                                       run.settings));
    run.filler.setProtocolDevice(nullptr);
    rows.close();
    // The stamp of the rows the fill read, read with them: the file is compared at the sending
    // with the invoice as it was read, not as it is when the file is written (a question about
    // the invoice before may come between, and another workstation may change this one).
    p->stamp = run.filler.stampOfFill();
    p->missing = run.filler.missingDataText();
    p->refusal = run.filler.refusalText();
    p->identifiers = run.filler.patientIdentifiers();
    if (p->cancelled)
        return p;
    if (*m_cancel) {
        p->stopped = true;
        return p;
    }
    if (!model) {
        p->noModel = true;
        return p;
    }
    run.writer.setData(model.get());
    p->walked = run.writer.buildBody(&p->body);
    if (p->walked)
        p->unwritten = model->unwrittenEntries();
    else
        p->body = run.writer.messages();
    run.writer.setData(nullptr);
    p->model = std::move(model);
    return p;
}

XmlInvoiceBatch::Step XmlInvoiceBatch::commit(RunState &run, Prepared &p, std::unique_ptr<Written> *written, End *end)
{
    if (p.ahead)
        m_ui->progressText(progressTextOf(p.number));
    write(p.headerRow);
    if (p.ahead && *m_cancel && !p.stopped) {
        // Stop pressed while the invoice before was settled: as in a run that had only begun
        // this invoice, whose fill stops before its first row.
        *end = stopByButton();
        return Step::Ended;
    }
    write(p.fillRows);
    if (p.cancelled) {
        m_ui->progressClose(0);
        if (m_protocolOpen)
            write(QStringLiteral("<tr><td><b> - - Abgebrochen - - </b></td></tr></table><br><br>"));
        closeProtocol();
        m_ui->setWaitCursor(false);
        *end = End::Cancelled;
        return Step::Ended;
    }
    if (p.stopped) {
        *end = stopByButton();
        return Step::Ended;
    }
    if (p.noModel) {
        if (!p.refusal.isEmpty()) {
            if (m_protocolOpen)
                write(QStringLiteral("<tr><td colspan=2 bgcolor=#ffff99><b>Nicht erstellt:</b>")
                      + p.refusal.toHtmlEscaped() + QStringLiteral("</td></tr>"));
            m_ui->inform(QStringLiteral("Keine Mahnung"), p.refusal.trimmed());
        }
        if (m_protocolOpen)
            write(QStringLiteral("</table><br><br>"));
        return Step::Next;
    }
    // The model dump waits until something is shown or the run ends (DumpFirstUi).
    run.windows.keepDump(std::move(p.model));
    const QStringList transmitted = run.sent.names(p.number);
    QString resendRefusal = XmlFileNaming::resendRefusal(p.number, run.request.documentKind, run.settings,
                                                         transmitted, run.prefix);
    if (!resendRefusal.isEmpty()) {
        // A reminder or an annulment sent before is not made again (nor turned into a correction).
        if (m_protocolOpen)
            write(QStringLiteral("<tr><td colspan=2 bgcolor=#ffff99><b>Nicht erstellt:</b> ")
                  + resendRefusal.toHtmlEscaped() + QStringLiteral("</td></tr></table><br><br>"));
        m_ui->setWaitCursor(false);
        m_ui->inform(QStringLiteral("Rechnung Nr ") + QString::number(p.number), resendRefusal);
        m_ui->setWaitCursor(true);
        return Step::Next;
    }
    const QString fileName = XmlFileNaming::nameForInvoice(p.number, run.request.documentKind, run.settings,
                                                           transmitted, m_ui, run.prefix);
    if (fileName.isEmpty()) {
        // The user chose not to send a correction of an invoice sent before: no file.
        if (m_protocolOpen)
            write(QStringLiteral("<tr><td colspan=2 bgcolor=#ffff99><b>Nicht erstellt:</b> Die Rechnung Nr ")
                  + QString::number(p.number)
                  + QStringLiteral(" wurde bereits an MediData versandt und wird nicht als korrigierte Rechnung "
                                   "erstellt.</td></tr></table><br><br>"));
        return Step::Next;
    }
    const QString path = run.request.targetFolder + QLatin1Char('/') + fileName;
    // The one question whether a file of the invoice may go now by the run's road: not while a
    // file of it waits for TrustX (one file per invoice waits there; written again at its own
    // path, a waiting file takes its own place), nor while the same document is handed to a
    // MediData client without a report.
    const SentRecord::GoAhead go = run.sent.mayGo(path, roadOf(run.request.targetFolder));
    if (!go.goes()) {
        if (m_protocolOpen)
            write(QStringLiteral("<tr><td colspan=2 bgcolor=#ffff99><b>Nicht erstellt:</b> ")
                  + go.text.toHtmlEscaped() + QStringLiteral("</td></tr></table><br><br>"));
        m_ui->setWaitCursor(false);
        m_ui->inform(QStringLiteral("Rechnung Nr ") + QString::number(p.number), go.text);
        m_ui->setWaitCursor(true);
        return Step::Next;
    }
    const QString comment = run.request.markerWords + QStringLiteral(" FilePathName_") + path;
    if (!p.walked) {
        // The walk refused the document: no file, an error of the invoice.
        reportWriteError(p.number, p.missing, anonymised(p.body, p.identifiers));
        return Step::Next;
    }
    // Written and validated on the file thread; what comes of it is reported when the invoice
    // is settled, before anything of the next one is shown or written.
    auto w = std::make_unique<Written>();
    w->index = p.index;
    w->number = p.number;
    w->path = path;
    w->fileComplete = p.unwritten.isEmpty();
    w->missing = p.missing;
    w->checkEntries = std::move(p.checkEntries);
    w->unwritten = std::move(p.unwritten);
    w->identifiers = p.identifiers;
    w->stamp = p.stamp;
    run.files.start(path,
                    XmlInvoiceBatchRun::asideFolderOf(run.request.targetFolder) + QLatin1Char('/') + fileName,
                    w->fileComplete && w->missing.isEmpty(), p.body, comment);
    if (!w->missing.isEmpty()) {
        // A file with missing patient data is an error of the invoice, settled at once.
        End ignored = End::Finished;
        bool redo = false;
        settle(run, *w, &ignored, &redo);
        return Step::Next;
    }
    *written = std::move(w);
    return Step::Validating;
}

QString XmlInvoiceBatch::putAsideRow(const QString &path, const QString &missing, bool unwritten,
                                     const QString &errors)
{
    QString reasons;
    if (!missing.isEmpty())
        reasons += QStringLiteral("- die Daten der Rechnung unvollständig sind:<br>") + missing;
    if (unwritten)
        reasons += QStringLiteral(
            "- nicht alle Daten der Rechnung in die Datei geschrieben werden konnten "
            "(Fehlende Daten)<br>");
    if (!errors.isEmpty())
        reasons += QStringLiteral("- sie nicht dem Schema ") + schemaFileName()
                   + QStringLiteral(" entspricht:") + errors;
    return QStringLiteral("<tr><td colspan=2 bgcolor=#ff9999><b>Nicht versandbereit:</b> Die Datei "
                          "liegt nicht im "
                          "Versandordner, sondern unter ")
           + path + QStringLiteral(" und wird nicht versandt, weil<br>") + reasons
           + QStringLiteral("</td></tr>");
}

void XmlInvoiceBatch::reportWriteError(int number, const QString &missing, const QString &messages,
                                       const QString &asideRow)
{
    const QString n = QString::number(number);
    const QString error = QStringLiteral("<b>Fehler</b> in Rechnung Nr ") + n + QStringLiteral(":<br>")
                          + (missing.isEmpty() ? QString() : missing + QStringLiteral("<br>")) + messages;
    write(QStringLiteral("<tr><td bgcolor=#ff9999 colspan=2>") + error);
    write(asideRow);
    QString html = QStringLiteral("<br><br><table border=1><tr><td bgcolor=#ff0000>") + error
                   + QStringLiteral("</td></tr></table>");
    flushProtocol();
    QFile again(m_protocolPath);
    if (again.open(QIODevice::ReadOnly))
        html += QString::fromLatin1(again.readAll());
    m_ui->showWriteError(QStringLiteral("Fehler in Rechnung Nr ") + n, html);
}

int XmlInvoiceBatch::askAboutInvoice(const QString &n, const QString &question)
{
    flushProtocol();
    m_ui->setWaitCursor(false);
    return m_ui->ask(QStringLiteral("Fehler in Rechnung Nr ") + n, question,
                     {QStringLiteral("Ja"), QStringLiteral("Nein, weiter")});
}

XmlInvoiceBatch::Step XmlInvoiceBatch::settle(RunState &run, Written &w, End *end, bool *redo)
{
    const QString n = QString::number(w.number);
    const XmlInvoiceBatchRun::FileOutcome outcome = run.files.result();
    if (!outcome.written) {
        reportWriteError(w.number, w.missing, anonymised(outcome.writeError, w.identifiers));
        return Step::Next;
    }
    m_written << outcome.path;
    noteWritten(w, outcome.path, outcome.bytes);
    if (!outcome.putAside)
        m_ready.insert(w.number);
    const QString asideRow = outcome.putAside ? putAsideRow(outcome.path, w.missing, !w.fileComplete,
                                                            anonymised(outcome.errors, w.identifiers))
                                              : QString();
    if (!w.missing.isEmpty()) {
        reportWriteError(w.number, w.missing, QString(), asideRow);
        return Step::Next;
    }
    if (!w.unwritten.isEmpty())
        write(QStringLiteral("<tr><td bgcolor=#ff9999 colspan=2><b>Fehlende Daten</b> in Rechnung Nr ") + n
              + QStringLiteral(":<br>") + anonymised(w.unwritten, w.identifiers));
    write(asideRow);
    const QString &errors = outcome.errors;
    if (!errors.isEmpty()) {
        if (askAboutInvoice(n, QStringLiteral("Wollen Sie die Rechnung Nr ") + n
                                   + QStringLiteral(" im XML-Validator anzeigen?"))
            == 0) {
            m_ui->openValidator(outcome.path, run.schemaPath);
            m_ui->progressClose(1000);
            closeProtocol();
            m_ui->setWaitCursor(false);
            *end = End::Validator;
            return Step::Ended;
        }
    }
    if (!w.fileComplete) {
        if (askAboutInvoice(n, QStringLiteral("Soll die Rechnung Nr ") + n + QStringLiteral(" korrigiert werden?"))
            == 0) {
            bool noDatabase = false;
            const bool corrected = m_ui->correctInvoice(w.number, w.checkEntries, w.unwritten, &noDatabase);
            if (noDatabase)
                write(QStringLiteral("<tr><td colspan=2>Nicht korrigiert, weil Datenbankverbindung nicht "
                                     "hergestellt!</td></tr>"));
            else if (!corrected)
                write(QStringLiteral("<tr><td colspan=2>Nicht korrigiert: keine Korrekturen gespeichert.</td></tr>"));
            if (corrected) {
                write(QStringLiteral("</table><br><br>"));
                *redo = true;
                m_ui->setWaitCursor(false);
                return Step::Next;
            }
        }
    }
    m_ui->progressStep(m_ui->progressCurrent() + 1);
    write(QStringLiteral("</table><br><br>"));
    return Step::Next;
}
