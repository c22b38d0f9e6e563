// Main road step: the XML 4.0 request written by the batch.
#include "mainroad_xml40.h"

#include "invoicerequestfill.h"
#include "programfolder.h"
#include "xmlbatchui.h"
#include "xmlinvoicebatch.h"
#include "xmlschemavalidation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// No windows: every question gets its first answer, and what was asked is kept.
class QuietUi : public XmlBatchUi
{
public:
    // Kept so that runXml40Step can name the questions in its message when the batch ends early,
    // and fail on any write error.
    QStringList asked, errors;
    // Returns the index of the chosen button; the button texts themselves are ignored.
    int ask(const QString &caption, const QString &text, const QStringList &) override
    {
        asked << caption + QStringLiteral(": ") + text;
        // Tested before the caption, so a question about the participant number gets 0 even under
        // a caption that would otherwise get 1.
        if (text.contains(QLatin1String("ESR-Teilnehmer")))
            return 0; // go on without participant number
        return caption.startsWith(QLatin1String("Fehler in Rechnung")) ? 1 : 0; // "Nein, weiter"

    }
    void showWriteError(const QString &, const QString &html) override { errors << html; }
};

} // namespace

QString runXml40Step(const QString &folder, int invoiceNumber)
{
    QString programs = folder;
    // File and folder names are appended directly below, so the slash has to be there.
    if (!programs.endsWith(QLatin1Char('/')))
        programs += QLatin1Char('/');
    setProgramFolder(programs);
    const QString target = programs + QStringLiteral("medidata/XMLinvoices/created");
    QDir().mkpath(target);

    XmlFillContext context = XmlFillContext::fromProgram();
    // Used only when the program supplies no version, so that the request never carries an empty
    // one.
    if (context.programVersion.isEmpty())
        context.programVersion = QStringLiteral("1.070.08");
    XmlBatchRequest request;
    request.invoiceNumbers = {invoiceNumber};
    request.targetFolder = target;
    request.documentKind = QStringLiteral("Original");
    // The entries are read by position, so the empty ones must stay to keep the later ones in
    // place.
    request.settings = QStringList{QStringLiteral("Nicht eingestellt"), QStringLiteral("Nicht eingestellt"), QString(),
                        QString(), QStringLiteral("test"), QString(), QStringLiteral("7601001304307"),
                        QStringLiteral("false"), QStringLiteral("MediData")};
    request.markerWords = QStringLiteral(" medidata_NotPrint  medidata_NotSendToTrust  trustcenter_ean_  medidata_TEST ");
    QuietUi ui;
    XmlInvoiceBatch batch(&ui, context, nullptr);
    // The current folder belongs to the whole process, so it is put back right after the run,
    // before any of the checks can return.
    const QString saved = QDir::currentPath();
    QDir::setCurrent(programs); // the model's dump goes to the program folder, as in the program
    const XmlInvoiceBatch::End end = batch.run(request);
    QDir::setCurrent(saved);
    if (end != XmlInvoiceBatch::End::Finished)
        return QStringLiteral("the batch ended early: ") + ui.asked.join(QStringLiteral("; "));
    if (!ui.errors.isEmpty())
        return QStringLiteral("write error: ") + ui.errors.first().left(600);
    // One invoice was requested, so exactly one file is expected; this also makes first() below
    // valid.
    if (batch.writtenFiles().size() != 1)
        return QStringLiteral("%1 files written").arg(batch.writtenFiles().size());
    const QString file = batch.writtenFiles().first();
    // The schema is taken from the program folder, which therefore has to contain it. An empty
    // result means the file is valid.
    const QString errors = validateXmlWithSchema(
        file, schemaLocationString(XmlInvoiceBatch::requestNamespace(), programs + XmlInvoiceBatch::schemaFileName()));
    if (!errors.isEmpty())
        return QStringLiteral("the file is not valid: ") + errors.left(600);
    const QString out = QFileInfo(programs + QStringLiteral("..")).absoluteFilePath() + QStringLiteral("/xml40");
    QDir().mkpath(out);
    const QString copy = out + QLatin1Char('/') + QFileInfo(file).fileName();
    // QFile::copy does not overwrite, so a copy left by an earlier run has to go first. Having
    // nothing to remove is fine.
    QFile::remove(copy);
    if (!QFile::copy(file, copy))
        return QStringLiteral("not copied to ") + copy;
    return QString();
}
