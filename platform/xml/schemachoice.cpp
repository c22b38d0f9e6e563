// The schema a document is validated against, from the program's own schema files.
#include "schemachoice.h"

#include "fileidentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>

namespace {

const QString kXsiNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString kXsdNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema");

struct Root
{
    QString ns;
    QString name;
    QString location; // the schema named for the root's namespace, as written
};

bool readRoot(const QString &text, Root *root)
{
    // The root's start tag stands near the beginning: the reader gets the text in pieces, as far
    // as it reads (given whole, it converted every document of a list whole first). A piece never
    // ends between the two halves of a character.
    constexpr int kPiece = 4096;
    QXmlStreamReader reader;
    int given = 0;
    const auto giveMore = [&]() {
        if (given >= text.size())
            return false;
        int size = qMin(kPiece, text.size() - given);
        if (given + size < text.size() && text.at(given + size - 1).isHighSurrogate())
            ++size;
        reader.addData(text.mid(given, size));
        given += size;
        return true;
    };
    giveMore();
    for (;;) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
            if (giveMore())
                continue;
            return false;
        }
        if (reader.hasError() || reader.atEnd())
            return false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        root->ns = reader.namespaceUri().toString();
        root->name = reader.name().toString();
        const QXmlStreamAttributes attributes = reader.attributes();
        if (root->ns.isEmpty()) {
            root->location = attributes.value(kXsiNamespace, QStringLiteral("noNamespaceSchemaLocation"))
                                 .toString()
                                 .trimmed();
            return true;
        }
        const QStringList pairs = attributes.value(kXsiNamespace, QStringLiteral("schemaLocation"))
                                      .toString()
                                      .simplified()
                                      .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (int i = 0; i + 1 < pairs.size(); i += 2) {
            if (pairs.at(i) == root->ns) {
                root->location = pairs.at(i + 1);
                break;
            }
        }
        return true;
    }
}

// What a schema file declares: its target namespace and the names of its top-level elements.
struct Declared
{
    FileIdentity file; // as the file was when it was read
    bool schema = false; // the file's root is xs:schema
    QString ns;
    QStringList elements;
};

Declared readDeclared(const QString &schemaFile, const FileIdentity &identity)
{
    Declared declared;
    declared.file = identity;
    QFile file(schemaFile);
    if (!file.open(QIODevice::ReadOnly))
        return declared;
    QXmlStreamReader reader(&file);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        if (depth == 1) {
            if (reader.namespaceUri() != kXsdNamespace || reader.name() != QLatin1String("schema"))
                return declared;
            declared.schema = true;
            declared.ns = reader.attributes().value(QStringLiteral("targetNamespace")).toString();
        } else if (depth == 2 && reader.namespaceUri() == kXsdNamespace
                   && reader.name() == QLatin1String("element")) {
            declared.elements << reader.attributes().value(QStringLiteral("name")).toString();
        }
    }
    return declared;
}

// Whether the schema file has the namespace as its target and the element at its top level.
// Each file is read once while its size and time stay (the lists validate thousands of
// documents, each asking), from any thread.
bool declares(const QString &schemaFile, const QString &ns, const QString &element)
{
    static QMutex lock;
    static QHash<QString, Declared> known;
    const FileIdentity file = FileIdentity::of(schemaFile);
    if (!file.isValid() || !file.regular)
        return false;
    Declared declared;
    {
        QMutexLocker locker(&lock);
        declared = known.value(schemaFile);
    }
    if (declared.file != file) {
        declared = readDeclared(schemaFile, file);
        QMutexLocker locker(&lock);
        known.insert(schemaFile, declared);
    }
    return declared.schema && declared.ns == ns && declared.elements.contains(element);
}

} // namespace

QString SchemaChoice::shippedSchema(const QString &documentText, const QString &schemaFolder)
{
    Root root;
    if (schemaFolder.isEmpty() || !readRoot(documentText, &root))
        return QString();
    const QDir folder(schemaFolder);
    QString bare = root.location;
    bare.replace(QLatin1Char('\\'), QLatin1Char('/'));
    bare = bare.mid(bare.lastIndexOf(QLatin1Char('/')) + 1);
    if (!bare.isEmpty()) {
        const QString named = QFileInfo(folder.filePath(bare)).absoluteFilePath();
        if (declares(named, root.ns, root.name))
            return named;
        static const QRegularExpression versioned(QStringLiteral("_\\d+\\.xsd$"),
                                                  QRegularExpression::CaseInsensitiveOption);
        if (versioned.match(bare).hasMatch())
            return QString();
    }
    QString found;
    const QStringList schemas = folder.entryList({QStringLiteral("*.xsd"), QStringLiteral("*.XSD")},
                                                 QDir::Files | QDir::Readable, QDir::Name);
    for (const QString &name : schemas) {
        if (!declares(folder.filePath(name), root.ns, root.name))
            continue;
        if (!found.isEmpty())
            return QString();
        found = QFileInfo(folder.filePath(name)).absoluteFilePath();
    }
    return found;
}
