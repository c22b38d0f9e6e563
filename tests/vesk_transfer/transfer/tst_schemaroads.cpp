// Every validation of the transfer program checks a document against the program's own schema for
// its namespace and version: the list's column, the check before sending, "Validieren" and the
// validator window opening a file. A source scan keeps every schema the program compiles on that
// one choice; a table runs each road with files that name, or lie beside, another schema.
#include "programschema.h"
#include "testregistry.h"
#include "testsupport.h"
#include "transferfixture.h"
#include "xmlvalidator.h"

#include <QDirIterator>
#include <QRegularExpression>

#include <QtTest>

using namespace TransferTest;
using P5::InvoiceTransfer_Window;

namespace SchemaRoads {

// ---- The source scan ----------------------------------------------------------------------

// A way of the program to a compiled schema, or to the choice of one. A use of `pattern` (a
// call: the pattern ends before its opening parenthesis) may stand in the `homes` (where the
// machinery itself lives, unchecked) and in the `callers`, where argument `arg` must be one of
// `allowed` (any when arg < 0). Anywhere else it is a way around the one choice.
struct Rule
{
    QString name;
    QString pattern;
    QStringList homes;
    QStringList callers;
    int arg = -1;
    QStringList allowed;
};

// An assignment to a member that holds the schema a validation takes: only from the choice.
struct Member
{
    QString file;
    QString member;
};

const char *const kChoice = "ProgramSchema::forDocument(";

const QList<Rule> &rules()
{
    static const QList<Rule> list{
        {QStringLiteral("the shared choice of a schema"), QStringLiteral("\\bshippedSchema\\s*\\("), {},
         {QStringLiteral("widgets/core/programschema.cpp")}, -1, {}},
        {QStringLiteral("the validator window's check"), QStringLiteral("\\bcheckAgainstSchema\\s*\\("),
         {QStringLiteral("editor/core/schemacheck.cpp"), QStringLiteral("editor/core/schemacheck.h")},
         {QStringLiteral("editor/xmlvalidator.cpp")}, 1, {QStringLiteral("m_schemaFile")}},
        {QStringLiteral("the lists' and the sending's schema"), QStringLiteral("\\bschemaFor\\s*\\("),
         {QStringLiteral("transfer/core/schemavalidation.h")}, {QStringLiteral("transfer/core/schemavalidation.cpp")}, 0,
         {QStringLiteral("m_schema")}},
        // The check of a file the creation writes: the schema built into the program.
        {QStringLiteral("the creation's check"), QStringLiteral("\\bXmlSchemaCheck\\s*(?:\\w+\\s*)?\\("),
         {QStringLiteral("invoicexml/xmlschemacheck.cpp"), QStringLiteral("invoicexml/xmlschemacheck.h")},
         {QStringLiteral("invoicexml/xmlinvoice.cpp")}, 1, {QStringLiteral("embeddedSchemaResource()")}},
        {QStringLiteral("the creation's schema loading"), QStringLiteral("\\bloadSchema\\s*\\("),
         {QStringLiteral("invoicexml/xmlschemacheck.cpp"), QStringLiteral("invoicexml/xmlschemacheck.h")}, {}, -1, {}},
        {QStringLiteral("libxml2's schema compiler"), QStringLiteral("\\bxmlSchemaNew(?:Mem|Doc)?ParserCtxt\\s*\\("),
         {QStringLiteral("transfer/core/schemavalidation.cpp"), QStringLiteral("editor/core/schemacheck.cpp"),
          QStringLiteral("invoicexml/xmlschemacheck.cpp")},
         {}, -1, {}},
        {QStringLiteral("Qt's schema"), QStringLiteral("\\bQXmlSchema\\b"), {QStringLiteral("editor/core/schemacheck.cpp")}, {}, -1, {}},
    };
    return list;
}

const QList<Member> &members()
{
    static const QList<Member> list{{QStringLiteral("editor/xmlvalidator.cpp"), QStringLiteral("m_schemaFile")},
                                    {QStringLiteral("transfer/core/schemavalidation.cpp"), QStringLiteral("m_schema")}};
    return list;
}

// The code without comments, string and character literals and preprocessor lines.
QString codeOf(const QString &source)
{
    static const QRegularExpression noise(
        QStringLiteral("//[^\n]*|/\\*.*?\\*/|\"(?:\\\\.|[^\"\\\\\n])*\"|'(?:\\\\.|[^'\\\\\n])*'|^[ \t]*#[^\n]*"),
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::MultilineOption);
    QString code = source;
    return code.replace(noise, QStringLiteral(" "));
}

// The arguments of the call whose opening parenthesis is at `open`, split at the commas of its
// own level and simplified; empty when the parentheses do not close.
QStringList argumentsAt(const QString &code, int open)
{
    QStringList args;
    int depth = 0;
    int start = open + 1;
    for (int i = open; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
            if (--depth == 0) {
                const QString last = code.mid(start, i - start).simplified();
                if (!last.isEmpty() || !args.isEmpty())
                    args << last;
                return args;
            }
        } else if (c == QLatin1Char(',') && depth == 1) {
            args << code.mid(start, i - start).simplified();
            start = i + 1;
        }
    }
    return {};
}

// A declaration or definition rather than a call: each argument is a type and a name.
bool isDeclaration(const QStringList &args)
{
    static const QRegularExpression parameter(
        QStringLiteral("^(?:const\\s+)?[\\w:<>]+(?:\\s*[&*]+\\s*|\\s+)\\w+(?:\\s*=.*)?$"));
    if (args.isEmpty())
        return false;
    for (const QString &a : args)
        if (!parameter.match(a).hasMatch() || a.startsWith(QLatin1String("return ")))
            return false;
    return true;
}

// The ways around the one choice in a source file of the transfer program (path relative to
// vesk_transfer/). *allowedUses counts the checked uses that pass, by rule or member name.
QStringList violations(const QString &path, const QString &source, QMap<QString, int> *allowedUses = nullptr)
{
    QStringList found;
    const QString code = codeOf(source);
    for (const Rule &rule : rules()) {
        if (rule.homes.contains(path))
            continue;
        const QRegularExpression use(rule.pattern);
        for (auto it = use.globalMatch(code); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString where = path + QStringLiteral(": ") + code.mid(m.capturedStart(), 120).simplified();
            if (!rule.callers.contains(path)) {
                found << rule.name + QStringLiteral(" outside its place, ") + where;
                continue;
            }
            const bool call = m.captured(0).endsWith(QLatin1Char('('));
            const QStringList args = call ? argumentsAt(code, m.capturedEnd() - 1) : QStringList();
            if (call && isDeclaration(args))
                continue;
            if (rule.arg >= 0 && !rule.allowed.contains(args.value(rule.arg))) {
                found << rule.name + QStringLiteral(" given another schema, ") + where;
                continue;
            }
            if (allowedUses)
                ++(*allowedUses)[rule.name];
        }
    }
    for (const Member &member : members()) {
        if (member.file != path)
            continue;
        const QRegularExpression assignment(
            QStringLiteral("\\b%1\\s*(\\+?=(?!=)|\\.\\s*(?:append|prepend|replace|insert|swap|setRawData|fill|"
                           "resize|chop|truncate)\\s*\\()\\s*([^;]*);")
                .arg(member.member));
        for (auto it = assignment.globalMatch(code); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (m.captured(1) == QLatin1String("=") && m.captured(2).trimmed().startsWith(QLatin1String(kChoice))) {
                if (allowedUses)
                    ++(*allowedUses)[member.member];
                continue;
            }
            found << member.member + QStringLiteral(" set past the choice, ") + path + QStringLiteral(": ")
                         + m.captured(0).simplified();
        }
    }
    return found;
}

// ---- The roads ----------------------------------------------------------------------------

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A schema that takes any request of the 4.40 namespace.
const QByteArray kLaxSchema = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                              "targetNamespace=\"http://www.forum-datenaustausch.ch/invoice\">"
                              "<xs:element name=\"request\"><xs:complexType><xs:sequence>"
                              "<xs:any processContents=\"skip\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>"
                              "</xs:sequence><xs:anyAttribute processContents=\"skip\"/></xs:complexType>"
                              "</xs:element></xs:schema>";

} // namespace SchemaRoads

class TestSchemaRoads : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { P5::ProgramSchema::setFolder(QString()); }

    // The scan finds each way around the choice, in the code only (not in comments or texts).
    void scanFindsWaysAround_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("finding"); // a part of the one finding; "" for none
        QTest::newRow("the choice in another file")
            << "transfer/sending.cpp" << "QString s = SchemaChoice::shippedSchema(text, folder);"
            << "the shared choice of a schema outside its place";
        QTest::newRow("the window's check from a list")
            << "transfer/core/xmlfilerow.cpp" << "r = checkAgainstSchema(text, absFolder + \"/x.xsd\");"
            << "the validator window's check outside its place";
        QTest::newRow("the window's check given the caller's schema")
            << "editor/xmlvalidator.cpp" << "m_resultText = checkAgainstSchema(editor()->text(), schemaFile);"
            << "the validator window's check given another schema";
        QTest::newRow("the window's schema from a path")
            << "editor/xmlvalidator.cpp" << "m_schemaFile = QFileInfo(schema).absoluteFilePath();"
            << "m_schemaFile set past the choice";
        QTest::newRow("the list's schema from the row")
            << "transfer/core/schemavalidation.cpp" << "m_schema = row.at(5);" << "m_schema set past the choice";
        QTest::newRow("a compiled schema from a path")
            << "transfer/core/schemavalidation.cpp"
            << "auto *s = static_cast<xmlSchemaPtr>(schemaFor(list->cellText(row, 5)));"
            << "the lists' and the sending's schema given another schema";
        QTest::newRow("the creation's check on a file's schema")
            << "transfer/sending.cpp" << "XmlSchemaCheck check(text, folder + \"/a.xsd\");"
            << "the creation's check outside its place";
        QTest::newRow("the creation's check given a path")
            << "invoicexml/xmlinvoice.cpp" << "XmlSchemaCheck check(m_xml, m_folder + \"/a.xsd\");"
            << "the creation's check given another schema";
        QTest::newRow("libxml2 compiling elsewhere")
            << "pdf/pdfview.cpp" << "xmlSchemaParserCtxtPtr p = xmlSchemaNewParserCtxt(name);"
            << "libxml2's schema compiler outside its place";
        QTest::newRow("Qt's schema elsewhere") << "transfer/sending.cpp" << "QXmlSchema schema; schema.load(url);"
                                               << "Qt's schema outside its place";
        QTest::newRow("named in comments and texts only")
            << "transfer/sending.cpp"
            << "// SchemaChoice::shippedSchema(text, f)\n/* schemaFor(x) */ s = \"checkAgainstSchema(a, b)\";"
            << "";
        QTest::newRow("the choice itself") << "editor/xmlvalidator.cpp"
                                           << "m_schemaFile = ProgramSchema::forDocument(editor()->text());"
                                           << "";
    }
    void scanFindsWaysAround()
    {
        QFETCH(QString, path);
        QFETCH(QString, source);
        QFETCH(QString, finding);
        const QStringList found = SchemaRoads::violations(path, source);
        if (finding.isEmpty()) {
            QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        } else {
            QCOMPARE(found.size(), 1);
            QVERIFY2(found.first().contains(finding), qPrintable(found.first()));
        }
    }

    // No validation of the transfer program takes its schema elsewhere than from the one choice,
    // and each checked place still uses it.
    void everySchemaComesFromTheChoice()
    {
        const QString root = TestSupport::sourceDir() + QStringLiteral("/vesk_transfer/");
        QStringList found;
        QMap<QString, int> uses;
        QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        int files = 0;
        while (it.hasNext()) {
            const QString file = it.next();
            found << SchemaRoads::violations(file.mid(root.size()), QString::fromUtf8(SchemaRoads::readAll(file)), &uses);
            ++files;
        }
        QVERIFY(files > 50);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        for (const SchemaRoads::Rule &rule : SchemaRoads::rules())
            if (!rule.callers.isEmpty())
                QVERIFY2(uses.value(rule.name) > 0, qPrintable(rule.name));
        for (const SchemaRoads::Member &member : SchemaRoads::members())
            QVERIFY2(uses.value(member.member) > 0, qPrintable(member.member));
    }

    // A file that names a schema elsewhere, or lies beside a lax schema under the program's name,
    // or names a version the program has no schema for, is judged on every road by the program's
    // own schema for its namespace and version, or has no verdict and is not sent.
    void everyRoadTakesTheProgramsSchema_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QByteArray>("named");   // the schema the file names instead of 4.40's
        QTest::addColumn<QStringList>("lax");    // lax schemas, relative to the created folder
        QTest::addColumn<QString>("column");     // the list's verdict
        QTest::addColumn<QString>("refusal");    // a part of the message of the refused sending
        QTest::addColumn<QString>("validator");  // a part of the validator window's result
        const QString invalid = QStringLiteral("Sie haben nicht valide Rechnungen in der Liste");
        const QString noSchema = QStringLiteral("können nicht gegen ihre Schemadatei geprüft werden");
        QTest::newRow("a lax schema beside under the program's name")
            << "erroneous44_2.xml" << QByteArray() << QStringList{"generalInvoiceRequest_440.xsd"} << "0" << invalid
            << "Zeile: 72";
        QTest::newRow("a foreign schema named, a lax one beside")
            << "erroneous44_2.xml" << QByteArray("../elsewhere/lax.xsd")
            << QStringList{"../elsewhere/lax.xsd", "MDInvoiceRequest_400.xsd"} << "0" << invalid << "Zeile: 72";
        QTest::newRow("a version the program lacks, a lax one beside")
            << "existing44_2.xml" << QByteArray("generalInvoiceRequest_450.xsd")
            << QStringList{"generalInvoiceRequest_450.xsd"} << "" << noSchema
            << "Schema Datei konnte nicht gelesen werden";
    }
    void everyRoadTakesTheProgramsSchema()
    {
        QFETCH(QString, sample);
        QFETCH(QByteArray, named);
        QFETCH(QStringList, lax);
        QFETCH(QString, column);
        QFETCH(QString, refusal);
        QFETCH(QString, validator);
        Folder f;
        const QString file = f.copySample(sample, f.created, QStringLiteral("A_00000042_1.xml"));
        if (!named.isEmpty())
            QVERIFY(SchemaRoads::writeBytes(file, SchemaRoads::readAll(file).replace("generalInvoiceRequest_440.xsd", named)));
        for (const QString &name : lax) {
            const QString path = QDir::cleanPath(f.created + QLatin1Char('/') + name);
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile::remove(path);
            QVERIFY(SchemaRoads::writeBytes(path, SchemaRoads::kLaxSchema));
        }

        QPointer<InvoiceTransfer_Window> w = openWindow(f);
        w->fillData();
        QVERIFY(settle(w));
        QCOMPARE(w->createdList()->rowCount(), 1);
        // The list's column.
        QCOMPARE(w->createdList()->cellText(0, P5::TransferRow::Valid), column);
        QCOMPARE(w->validateXML(file), column);

        // "Validieren" on the row.
        w->createdList()->setCurrentRow(0);
        w->validateCreatedXML();
        QPointer<P5::XmlValidator> window = P5::XmlValidator::windowFor(file);
        QVERIFY(window);
        QVERIFY2(window->validationResult().contains(validator), qPrintable(window->validationResult()));
        QVERIFY(!window->schemaFile().startsWith(f.created));
        window->close();
        QTRY_VERIFY(window.isNull());

        // The validator window opening the file itself.
        {
            P5::XmlValidator opened;
            QVERIFY(opened.openOther(file));
            QVERIFY2(opened.validationResult().contains(validator), qPrintable(opened.validationResult()));
        }

        // Sending: refused, and the file stays.
        w->transferAllToMediData();
        const QString messages = takeMessages().join(QLatin1Char('\n'));
        QTRY_VERIFY_WITH_TIMEOUT(!w->isSending(), 10000);
        QVERIFY2(messages.contains(refusal), qPrintable(messages));
        QVERIFY(!f.read(QStringLiteral("medidata440/log/fake_args.txt")).contains("A_00000042_1"));
        QVERIFY(QFile::exists(file));
        delete w;
    }
};

VESK_TEST(TestSchemaRoads)
#include "tst_schemaroads.moc"
