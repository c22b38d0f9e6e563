// The transfer window's reading of XML invoice files (release 4.40): the text of the file, the
// list row found in it, and the check of the file against the program's own schema for it (the
// schema folder of the shared folder).
#include "fuzztarget.h"

#include "programschema.h"
#include "schemavalidation.h"
#include "xmlfilerow.h"

#include <QFile>
#include <QFileInfo>

namespace {
namespace invoice440 {

// The bytes go through a file because the reader and the validator both take a path. Validation
// runs only for input in which a row was found.
void run(const QByteArray &data)
{
    // Runs once per process although run is called for each input. Local statics are initialised
    // in the order control reaches them, so this comes before the validator is constructed.
    static const bool initialised = (P5::SchemaValidator::initialise(), true);
    (void)initialised;
    // One validator serves all inputs, so whatever state it keeps carries over from one to the
    // next.
    static P5::SchemaValidator validator;
    const QString path = Fuzz::writeScratchFile(QStringLiteral("20260301_1001.xml"), data);
    bool ok = false;
    const QString text = P5::TransferRow::readText(path, &ok);
    Fuzz::check(ok, "a written file is read");
    // The folder has to be set before the first validate call below.
    static const bool ownSchemas
        = (P5::ProgramSchema::setFolder(Fuzz::sharedFile(QStringLiteral("xsd"))), true);
    (void)ownSchemas;
    // Both attribute names are tried on the same text; if each gives a row, the file is validated
    // twice.
    for (const QString &modeKey : {QStringLiteral("modus"), QStringLiteral("role")}) {
        const QStringList row = P5::TransferRow::rowOf(path, text, modeKey);
        if (row.isEmpty())
            continue;
        Fuzz::check(row.size() == 7, "a row has seven texts");
        const P5::SchemaValidator::Result result = validator.validate(path);
        // Any other result passes, as arbitrary bytes need not fit a schema.
        Fuzz::check(result != P5::SchemaValidator::XmlUnreadable, "a written file is validated");
    }
    QFile::remove(path);
}

QList<QByteArray> seeds()
{
    // The later seeds cover a byte order mark with a reminder, a tag cut off inside an attribute,
    // and text that is neither XML nor valid UTF-8.
    QList<QByteArray> list{
        QByteArray(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<invoice:request xmlns:invoice=\"http://www.forum-datenaustausch.ch/invoice\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xsi:schemaLocation=\"http://www.forum-datenaustausch.ch/invoice "
            "generalInvoiceRequest_440.xsd\" "
            "language=\"de\" modus=\"production\" validation_status=\"0\">\n"
            " <invoice:processing><invoice:transport from=\"7601000000000\" to=\"7601003000000\">"
            "<invoice:via via=\"7601001304307\" "
            "sequence_id=\"1\"/></invoice:transport></invoice:processing>\n"
            " <invoice:payload type=\"invoice\" copy=\"0\" storno=\"0\">"
            "<invoice:invoice request_timestamp=\"1772323200\" "
            "request_date=\"2026-03-01T00:00:00\" "
            "request_id=\"20260301_1001\"/></invoice:payload>\n</invoice:request>\n"),
        QByteArray("\xef\xbb\xbf<invoice:request modus=\"test\"><invoice:payload type=\"reminder\">"
                   "<invoice:reminder request_id=\"R_17\" request_date=\"2026-04-01\" "
                   "reminder_level=\"2\"/>"
                   "</invoice:payload></invoice:request>"),
        QByteArray("<request modus=\"production\">invoice request_id=\"12 request_date=\"2026"),
        QByteArray("Latin-1 \xe4 invoice xsi:schemaLocation=\"x ../../etc/passwd\""),
    };
    // Without the shared folder the sample is left out and the four seeds above remain.
    QFile sample(Fuzz::sharedFile(QStringLiteral("samples/xml/md_440_tg_uvg_3783.xml")));
    if (sample.open(QIODevice::ReadOnly))
        list << sample.readAll();
    return list;
}

} // namespace invoice440
} // namespace

// Declared without network use: in the fuzz build, an internet connection or name look-up during
// validation, say for a schemaLocation in the input, stops the process.
VESK_FUZZ_TARGET(invoice440, invoice440::run, invoice440::seeds)
