// The writer on the release 4.0 request schema: filled models and the sample requests must give
// files that xmllint and the program's own validation accept.
#include "invoicefixtures.h"
#include "pxsdreader.h"
#include "pxsdwriter.h"
#include "testregistry.h"
#include "testsupport.h"
#include "xmlschemavalidation.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace InvoiceFixtures;

namespace {

// Runs the writer against the real request schema and judges the written files by two independent
// validators and by their text. The data comes either from a ready model or from a sample file,
// which SampleLoader turns into store entries by walking the document and the schema tree side by
// side, the reverse of what the writer does. The schema is shared by the tests and must be there
// before anything else runs, so the set-up skips the class without it. Failure tests start from a
// model that is valid and spoil one thing.
QString readText(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// Stores every attribute and the text of every text-only element of a request file under the key
// path the writer asks for: repeated elements carry their occurrence number, the occurrences of a
// repeated choice (the services) their own path component.
class SampleLoader
{
public:
    // The schema is borrowed, not owned, and has to outlive the loader.
    explicit SampleLoader(PXSDSchema *schema) : m_schema(schema) {}

    // The key path starts with the fixed name "request", while the type to walk comes from the
    // schema's own root element.
    void load(const QDomElement &root, PXSDData &data)
    {
        walk(root, m_schema->lookup(m_schema->rootElementType()), QStringLiteral("request"), data);
    }

private:
    // The schema element for a tag name, and the repeated choice around it if there is one. A null
    // element means that the name is not allowed at this place.
    struct Found {
        const PXSDNode *element = nullptr;
        const PXSDNode *repeatedChoice = nullptr;
    };

    // Searches depth first through nested choices and sequences but does not enter other elements,
    // so a name is matched only among the direct children of the type. The first match in schema
    // order wins. The choice argument carries down the nearest repeated choice met so far.
    static Found find(const PXSDNode *particle, const QString &name, const PXSDNode *choice)
    {
        for (const PXSDNode *c : particle->children()) {
            if (c->kind() == PXSDNode::Element && c->name() == name)
                return {c, choice};
            if (c->kind() == PXSDNode::Choice || c->kind() == PXSDNode::Sequence) {
                // A choice that may repeat takes over from the one carried along; a sequence or a
                // choice that occurs once passes the outer one on unchanged.
                const PXSDNode *rc = (c->kind() == PXSDNode::Choice && c->maxOccurs() > 1) ? c : choice;
                const Found f = find(c, name, rc);
                if (f.element)
                    return f;
            }
        }
        return {};
    }

    // Stores one element and then its children. For example, the second child from a repeated
    // choice under path P gets P.1.name, and the first occurrence of a repeatable element gets
    // P.name0. The type may be null for an element without a schema type of its own, which is fine
    // as long as it has no child elements.
    void walk(const QDomElement &e, const PXSDNode *type, const QString &path, PXSDData &data)
    {
        const QDomNamedNodeMap attrs = e.attributes();
        for (int i = 0; i < attrs.count(); ++i) {
            const QDomAttr a = attrs.item(i).toAttr();
            // Namespace declarations and prefixed attributes such as xsi:schemaLocation are no
            // data: the document root gets them from the schema when it is written.
            if (!a.name().startsWith(QLatin1String("xmlns")) && a.prefix().isEmpty())
                data.Set(path + QLatin1Char('.') + a.name(), a.value(), 0);
        }
        // Both counters live for one call, so numbering starts again at 0 inside each parent.
        // Occurrences of a choice are counted per choice node and not per name, so two different
        // services in a row become 0 and 1.
        QMap<QString, int> counts;
        QMap<const PXSDNode *, int> choiceCounts;
        bool hasChildElements = false;
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            hasChildElements = true;
            const Found f = type ? find(type, c.localName(), nullptr) : Found();
            // The macro returns from this call of walk() only. The callers go on with their next
            // element, but the test is already marked as failed.
            QVERIFY2(f.element, qPrintable(QStringLiteral("not in the schema: ") + c.localName()));
            QString childPath = path;
            if (f.repeatedChoice)
                childPath += QLatin1Char('.') + QString::number(choiceCounts[f.repeatedChoice]++);
            childPath += QLatin1Char('.') + c.localName();
            // The schema decides about the number, not the file: an element that may repeat gets a
            // 0 even when it occurs once.
            if (f.element->maxOccurs() > 1)
                childPath += QString::number(counts[c.localName()]++);
            walk(c, m_schema->lookup(f.element->key()), childPath, data);
        }
        // Text counts only on elements without child elements; otherwise the white space between
        // the tags would be stored as a value. An element with text and attributes gets entries
        // for both, the text under the plain path.
        if (!hasChildElements && !e.text().isEmpty())
            data.Set(path, e.text(), 0);
    }

    PXSDSchema *m_schema;
};

} // namespace

class TestWriterInvoice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips the other tests of the class too. The file is looked for
        // first, so a missing schema gives a skip and not a failure.
        if (!QFile::exists(requestSchemaPath()))
            QSKIP("the release 4.0 request schema is not available");
        QVERIFY(requestSchema());
        QVERIFY(m_dir.isValid());
    }

    void filledModels_data()
    {
        // The case travels as an int, a type the test data table knows without registration. The
        // number also goes into the name of the output file.
        QTest::addColumn<int>("kind");
        QTest::newRow("TG KVG") << int(Case::TiersGarantKvg);
        QTest::newRow("TP UVG") << int(Case::TiersPayantUvg);
        QTest::newRow("guardian") << int(Case::Guardian);
        QTest::newRow("hospital") << int(Case::Hospital);
    }

    // Every case is written, and both validations accept the file.
    void filledModels()
    {
        QFETCH(int, kind);
        auto model = makeInvoice(Case(kind));
        PXSDWriter writer;
        writer.setRootNode(requestSchema());
        // The writer is given a bare pointer, so the model has to stay alive until writing is
        // done.
        writer.setData(model.get());
        const QString file = m_dir.filePath(QStringLiteral("case%1.xml").arg(kind));
        // The last argument ends up in the comment at the head of the file, which the check for "
        // Original -->" below relies on.
        QVERIFY2(writer.writeFile(file, false, QStringLiteral("Original")),
                 qPrintable(writer.messages()));
        QVERIFY(writer.messages().isEmpty());
        const LintResult lint = xmllint(file);
        QVERIFY2(lint.valid, qPrintable(lint.output + readText(file)));
        const QString own = validateXmlWithSchema(
            file, schemaLocationString(invoiceNamespace(), requestSchemaPath()));
        QVERIFY2(own.isEmpty(), qPrintable(own));
        // Every record value was read by the writer.
        QCOMPARE(model->unwrittenEntries(), QString());

        const QString text = readText(file);
        // The comparison stops after the "v" because the program's version follows there.
        QVERIFY(text.startsWith(QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n<!-- generated by VESK v")));
        // Pins the order in the root tag: its own attribute first, then the namespace attributes
        // that the schema adds, with the header following on the same line.
        QVERIFY(text.contains(QStringLiteral(" Original -->\n<invoice:request role=\"production\" "
                                             "xmlns:invoice=\"http://www.xmlData.ch/xmlInvoice/XSD\" "
                                             "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                             "xsi:schemaLocation=\"http://www.xmlData.ch/xmlInvoice/XSD "
                                             "MDInvoiceRequest_400.xsd\"><invoice:header>")));
        // The remark with every character that needs escaping, the ampersand first.
        QVERIFY(text.contains(QStringLiteral(
            "<invoice:remark>Bitte beachten: Müller &amp; Söhne &lt;AG&gt; &quot;zahlt&quot; "
            "&apos;bar&apos;</invoice:remark>\n")));
        // Insurer departments are written (the schema lets a company have three).
        QVERIFY(text.contains(QStringLiteral("<invoice:department>Leistungen</invoice:department>")));
        if (Case(kind) == Case::TiersPayantUvg)
            QVERIFY(text.contains(QStringLiteral("<invoice:department>Personal</invoice:department>")));
        // The locality belongs in an attribute, so an element of that name must not appear as
        // well.
        if (Case(kind) == Case::Hospital) {
            QVERIFY(text.contains(QStringLiteral("service_locality=\"hospital\"")));
            QVERIFY(!text.contains(QStringLiteral("<invoice:service_locality")));
        }
        // The blank after the name keeps closing tags and longer names with the same beginning out
        // of the count.
        QCOMPARE(text.count(QStringLiteral("<invoice:diagnosis ")), 2);
        QCOMPARE(text.count(QStringLiteral("<invoice:record_tarmed ")), 2);
        QCOMPARE(text.count(QStringLiteral("<invoice:vat_rate ")), 2);
    }

    // Each required item left out: the writer says which value is missing and writes no file.
    void missingRequiredValue_data()
    {
        // The key is the model's name for the value; the path is the place in the document that
        // the message must report. For an attribute, the path ends at the element that carries it.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("path");
        QTest::newRow("sender") << "sender.ean_party" << ".request.header.sender";
        QTest::newRow("invoice id") << "invoice.invoice_id" << ".request.invoice";
        QTest::newRow("balance amount") << "balance.amount" << ".request.invoice.balance";
        QTest::newRow("detail canton") << "detail.canton" << ".request.invoice.detail";
        QTest::newRow("recipient") << "recipient.ean_party" << ".request.header.recipient";
        QTest::newRow("generator version") << "prolog.generator.software.version"
                                           << ".request.prolog.generator.software";
    }

    void missingRequiredValue()
    {
        QFETCH(QString, key);
        QFETCH(QString, path);
        auto model = makeInvoice(Case::TiersGarantKvg);
        // An empty value counts as missing, which removes one item from a model that is otherwise
        // complete.
        model->Set(key, QString(), 0);
        PXSDWriter writer;
        writer.setRootNode(requestSchema());
        writer.setData(model.get());
        const QString file = m_dir.filePath(QStringLiteral("missing.xml"));
        // The rows share one file name, so a leftover must go first; otherwise the check below
        // could not tell whether this run wrote something.
        QFile::remove(file);
        QVERIFY(!writer.writeFile(file, false, QString()));
        QVERIFY(!QFile::exists(file));
        QVERIFY2(writer.messages().startsWith(QStringLiteral("Write-Error:\nMissing Required Value\n")),
                 qPrintable(writer.messages()));
        QVERIFY2(writer.messages().contains(QStringLiteral("Path:") + path),
                 qPrintable(writer.messages()));
        QVERIFY(writer.messages().contains(QStringLiteral("\nLAST GETVALUE:")));
    }

    // A value that breaks its type's pattern drops the element; when the element is required the
    // document fails with the pattern in the detail.
    void patternViolation()
    {
        auto model = makeInvoice(Case::TiersGarantKvg);
        // 14 digits: a pattern that only matched a prefix would let this through
        model->setEanParty(QStringLiteral("sender.ean_party"), QStringLiteral("76010000000012"));
        PXSDWriter writer;
        writer.setRootNode(requestSchema());
        writer.setData(model.get());
        QVERIFY(!writer.writeFile(m_dir.filePath(QStringLiteral("pattern.xml")), false, QString()));
        // Both alternatives ask for 2 + 11 = 13 digits, and the message has to quote the pattern
        // as it stands in the schema.
        QVERIFY2(writer.messages().contains(
                     QStringLiteral("\nDETAIL:\nWrong Value, Pattern: (20[0-9]{11}|76[0-9]{11})\n")),
                 qPrintable(writer.messages()));
    }

    // A target that cannot be written is a failure with a message, not a success.
    void unwritableTarget()
    {
        auto model = makeInvoice(Case::TiersGarantKvg);
        PXSDWriter writer;
        writer.setRootNode(requestSchema());
        writer.setData(model.get());
        // The folder does not exist, and the writer is expected to fail rather than create it.
        QVERIFY(!writer.writeFile(m_dir.filePath(QStringLiteral("no/such/folder/x.xml")), false,
                                  QString()));
        QVERIFY(writer.messages().startsWith(QStringLiteral("Write-Error:\n")));
        QVERIFY(writer.messages().contains(QStringLiteral("no/such/folder/x.xml")));
    }

    // The valid release 4.0 samples, read into a store and written again, stay valid.
    void samplesRoundTrip_data()
    {
        QTest::addColumn<QString>("file");
        // The rows are found at run time, so new samples in the folder take part without a change
        // here.
        const QDir samples(TestSupport::sharedDir() + QStringLiteral("/samples/xml"));
        int rows = 0;
        for (const QString &name : samples.entryList({QStringLiteral("*.xml")}, QDir::Files)) {
            const QString path = samples.filePath(name);
            // The text test comes first and keeps xmllint from running on files for other schemas.
            // Samples that are invalid themselves are left out after that, since their copies
            // could not be expected to pass.
            if (!readText(path).contains(QStringLiteral("MDInvoiceRequest_400.xsd")))
                continue;
            if (!xmllint(path).valid)
                continue;
            QTest::newRow(qPrintable(name)) << path;
            ++rows;
        }
        // The placeholder row lets the test run once and report a skip with its reason.
        if (rows == 0)
            QTest::newRow("none") << QString();
    }

    void samplesRoundTrip()
    {
        QFETCH(QString, file);
        if (file.isEmpty())
            QSKIP("no valid release 4.0 sample request");
        QDomDocument doc;
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The second argument turns on namespace processing; without it localName() would be empty
        // and the loader would find no element.
        QVERIFY(doc.setContent(&f, true));
        PXSDData data;
        SampleLoader(requestSchema()).load(doc.documentElement(), data);
        // Guards against a loader that reads next to nothing: two almost empty stores would
        // compare equal at the end.
        QVERIFY(data.values().size() > 50);
        PXSDWriter writer;
        writer.setRootNode(requestSchema());
        writer.setData(&data);
        const QString out = m_dir.filePath(QFileInfo(file).fileName());
        QVERIFY2(writer.writeFile(out, false, QString()), qPrintable(writer.messages()));
        const LintResult lint = xmllint(out);
        QVERIFY2(lint.valid, qPrintable(lint.output));
        QCOMPARE(validateXmlWithSchema(out, schemaLocationString(invoiceNamespace(),
                                                                 requestSchemaPath())),
                 QString());
        // Nothing was lost: the written file reads back into the same entries.
        QDomDocument again;
        QFile g(out);
        QVERIFY(g.open(QIODevice::ReadOnly));
        QVERIFY(again.setContent(&g, true));
        PXSDData reread;
        SampleLoader(requestSchema()).load(again.documentElement(), reread);
        // The stores are compared, not the texts, because layout may differ between the sample and
        // the copy without any loss of data.
        QCOMPARE(reread.values(), data.values());
    }

private:
    // Shared by all tests of the class and removed with its files when the object is destroyed, so
    // each test uses file names of its own.
    QTemporaryDir m_dir;
};

VESK_TEST(TestWriterInvoice)
#include "tst_pxsdwriter_invoice.moc"
