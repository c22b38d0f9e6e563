// The schema validator behind the XML validation of the program. It lives in a library of its own,
// libvesk_xmlschema.so beside the program, which is loaded at the first validation: the XML
// parser brings some 25 system libraries (network, cryptography, directory services) that would
// otherwise be loaded at every start of the program.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// A validator that reads its schema once and keeps it for every file it checks.
class XmlSchemaFileValidator
{
public:
    virtual ~XmlSchemaFileValidator() = default;
    // "" when the file is valid; otherwise the HTML entries of the parser's reports ("<p><b>Fehler
    // </b><br>Zeile: L, Zeichen: C<br>message</p>", warnings and fatal errors in their own form),
    // or the text of a failure to read the schema or the file.
    virtual QString validate(const QString &absoluteXmlFile) = 0;
    // The same for a file's content already in memory (the bytes just written to the file):
    // the answer is the one validate gives for the file holding exactly these bytes, without
    // reading it back. The path is the document's system id.
    virtual QString validateContent(const QByteArray &content, const QString &absoluteXmlFile) = 0;
};

// A validator that only tells whether a file is valid (errors count, warnings do not).
class XmlSchemaFileChecker
{
public:
    virtual ~XmlSchemaFileChecker() = default;
    virtual bool isValid(const QString &absoluteXmlFile) = 0;
};

class XmlSchemaEngine
{
public:
    virtual ~XmlSchemaEngine() = default;
    // One validation with a parser of its own. schemaLocation: namespace, blank, schema path (may
    // be empty: the file's own schema location is used). report receives the entries of every
    // report, warnings included; the answer is "" when the parser counted no error, else report,
    // or the text of a parser failure.
    virtual QString validateOnce(const QString &absoluteXmlFile, const QString &schemaLocation,
                                 QString *report) = 0;
    // The schema file is read at the first validate; the files name their schema by its bare
    // file name, which the kept schema answers.
    virtual std::unique_ptr<XmlSchemaFileValidator> keptSchemaValidator(const QString &absoluteSchemaPath) = 0;
    // The schema file serves the location (schemaLocationString of its namespace and path); it is
    // read once, at creation.
    virtual std::unique_ptr<XmlSchemaFileChecker> keptSchemaChecker(const QString &schemaLocation,
                                                                   const QString &absoluteSchemaPath) = 0;
};

// The entry points of the library: its interface number must equal kXmlSchemaInterface.
constexpr int kXmlSchemaInterface = 3;
using XmlSchemaEngineFunction = XmlSchemaEngine *(*)();
#define VESK_XMLSCHEMA_INTERFACE_SYMBOL "vesk_xmlschema_interface"
#define VESK_XMLSCHEMA_ENGINE_SYMBOL "vesk_xmlschema_engine"

// The engine of the library, loaded at the first call and kept for the rest of the run; null
// when the library cannot be loaded (then xmlSchemaEngineError() says why).
XmlSchemaEngine *xmlSchemaEngine();
QString xmlSchemaEngineError();
