// One pass per file builds a small tree of the schema's particles; the files a schema takes in are
// read the same way, and the weights of all their content models are then computed together, with
// the groups and base types they refer to, each once.
#include "schemalimits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMultiHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>
#include <vector>

namespace SchemaLimits {

namespace {

const QString kXsd = QStringLiteral("http://www.w3.org/2001/XMLSchema");

struct Node
{
    QString kind;      // the schema element's local name
    QString name;      // a named group's or type's name (definitions) or the group referred to
    QString base;      // the base type of an extension
    bool builtinBase = false; // the base is one of the schema language's own types
    qint64 occurs = 1; // how often it is unfolded in its parent's content model
    int file = 0;      // the index of the file it stands in
    int line = 0;
    int column = 0;
    std::vector<std::unique_ptr<Node>> children;
};

QString tooLargeText()
{
    return QStringLiteral("Die Schema-Datei ist größer als %1 MB; sie wird nicht gelesen.")
        .arg(kMaxSchemaBytes / (1024 * 1024));
}

QString tooManyText()
{
    return QStringLiteral("Das Schema verlangt zu viele Wiederholungen (minOccurs/maxOccurs, "
                          "verschachtelt mehr als %1); es wird nicht gelesen.")
        .arg(kMaxParticles);
}

QString tooManyInAllText()
{
    return QStringLiteral("Das Schema verlangt in allen Typen und Gruppen zusammen zu viele "
                          "Wiederholungen (mehr als %1, eingebundene Dateien mitgezählt); es wird "
                          "nicht gelesen.")
        .arg(kMaxGrammarParticles);
}

QString tooManyDefinitionsText()
{
    return QStringLiteral("Das Schema hat zu viele Definitionen (mehr als %1, eingebundene Dateien "
                          "mitgezählt); es wird nicht gelesen.")
        .arg(kMaxDefinitions);
}

QString tooManyFilesText()
{
    return QStringLiteral("Das Schema bindet zu viele Dateien ein (mehr als %1); es wird nicht "
                          "gelesen.")
        .arg(kMaxSchemaFiles);
}

QString unknownText(const QString &name)
{
    return QStringLiteral("Das Schema verweist auf \"%1\", das in keiner seiner Dateien steht; es "
                          "wird nicht gelesen.")
        .arg(name);
}

QString badCountText(const QString &value)
{
    return QStringLiteral("Das Schema hat eine ungültige Anzahl \"%1\"; es wird nicht gelesen.")
        .arg(value);
}

QString unreadableText()
{
    return QStringLiteral("Die Schema-Datei kann nicht gelesen werden (kein wohlgeformtes XML der "
                          "Version 1.0); es wird nicht gelesen.");
}

QString patternTooLongText()
{
    return QStringLiteral("Das Schema hat ein Muster (pattern) mit mehr als %1 Zeichen; es wird "
                          "nicht gelesen.")
        .arg(kMaxPatternLength);
}

QString patternCountText()
{
    return QStringLiteral("Das Schema hat ein Muster (pattern) mit mehr als %1 Wiederholungen; es "
                          "wird nicht gelesen.")
        .arg(kMaxPatternCount);
}

QString patternNestedText()
{
    return QStringLiteral("Das Schema hat ein Muster (pattern), das eine Gruppe mit Wiederholungen "
                          "oder Alternativen wiederholt; es wird nicht gelesen.");
}

QString patternOpenText()
{
    return QStringLiteral("Das Schema hat ein Muster (pattern) mit mehr als %1 offenen Wiederholungen "
                          "(*, +, ?, {n,m}); es wird nicht gelesen.")
        .arg(kMaxPatternOpenRepetitions);
}

QString patternClassText()
{
    return QStringLiteral("Das Schema hat ein Muster (pattern) mit einer Zeichenklasse, die nicht "
                          "eindeutig endet; es wird nicht gelesen.");
}

// The number at `at` (digits only), capped above kMaxPatternCount; -1 without a digit.
qint64 patternNumber(const QString &pattern, int &at)
{
    qint64 value = -1;
    while (at < pattern.size() && pattern.at(at).isDigit() && pattern.at(at).unicode() < 128) {
        value = std::min<qint64>(std::max<qint64>(value, 0) * 10 + (pattern.at(at).unicode() - '0'),
                                 kMaxPatternCount + 1);
        ++at;
    }
    return value;
}

// Past the character class that starts at `at` (its "["); false where the compilers could end it
// at different places (a "[" within it that does not start the subtracted class at its end).
bool skipClass(const QString &pattern, int &at)
{
    ++at;
    while (at < pattern.size()) {
        const QChar c = pattern.at(at);
        if (c == QLatin1Char('\\')) {
            at += 2;
        } else if (c == QLatin1Char(']')) {
            ++at;
            return true;
        } else if (c == QLatin1Char('[')) {
            // Only a subtraction "-[...]" closing the class: "[a-z-[aeiou]]".
            if (pattern.at(at - 1) != QLatin1Char('-') || !skipClass(pattern, at))
                return false;
            if (at >= pattern.size() || pattern.at(at) != QLatin1Char(']'))
                return false;
            ++at;
            return true;
        } else {
            ++at;
        }
    }
    return true; // unterminated: the compilers refuse it
}

// Why a pattern facet's regular expression is refused, or nothing. The compilers unfold a counted
// repetition into that many copies, nested ones multiplied ("((a{1000}){1000}){1000}" asks for
// gigabytes), and their matchers try every way a repeated group with alternatives or repetitions
// within can split a text ("(a|a)*c" takes minutes on some thirty characters), and every way a row
// of open repetitions can share one (".*.*.*.*c" or "a?a?a?…aaa": a power of the text's length).
QString patternRefusal(const QString &pattern)
{
    if (pattern.size() > kMaxPatternLength)
        return patternTooLongText();
    // For each open group (the whole pattern at the bottom): whether it holds a repetition or an
    // alternative, at any depth.
    std::vector<bool> holds{false};
    bool atomHolds = false; // the atom just read is a group that holds one
    int openRepetitions = 0; // those of no fixed count: "*", "+", "?", "{n,m}"
    int at = 0;
    while (at < pattern.size()) {
        const QChar c = pattern.at(at);
        qint64 min = -1;
        qint64 max = -1; // -1: unbounded
        if (c == QLatin1Char('\\')) {
            // "\p{Lu}" and "\P{IsBasicLatin}": the braces are the escape's.
            const bool property = at + 1 < pattern.size()
                                  && (pattern.at(at + 1) == QLatin1Char('p')
                                      || pattern.at(at + 1) == QLatin1Char('P'));
            at += 2;
            if (property && at < pattern.size() && pattern.at(at) == QLatin1Char('{')) {
                const int end = pattern.indexOf(QLatin1Char('}'), at);
                at = end < 0 ? pattern.size() : end + 1;
            }
            atomHolds = false;
            continue;
        }
        if (c == QLatin1Char('[')) {
            if (!skipClass(pattern, at))
                return patternClassText();
            atomHolds = false;
            continue;
        }
        if (c == QLatin1Char('(')) {
            holds.push_back(false);
            atomHolds = false;
            ++at;
            continue;
        }
        if (c == QLatin1Char(')')) {
            ++at;
            atomHolds = false;
            if (holds.size() > 1) {
                atomHolds = holds.back();
                holds.pop_back();
                if (atomHolds)
                    holds.back() = true;
            }
            continue;
        }
        if (c == QLatin1Char('|')) {
            holds.back() = true;
            atomHolds = false;
            ++at;
            continue;
        }
        if (c == QLatin1Char('*') || c == QLatin1Char('+')) {
            min = c == QLatin1Char('+') ? 1 : 0;
            ++at;
        } else if (c == QLatin1Char('?')) {
            min = 0;
            max = 1;
            ++at;
        } else if (c == QLatin1Char('{')) {
            int end = at + 1;
            min = patternNumber(pattern, end);
            bool counted = false;
            if (end < pattern.size() && pattern.at(end) == QLatin1Char('}')) {
                max = min;
                counted = min >= 0;
            } else if (end < pattern.size() && pattern.at(end) == QLatin1Char(',')) {
                ++end;
                max = patternNumber(pattern, end);
                counted = end < pattern.size() && pattern.at(end) == QLatin1Char('}');
            }
            if (!counted) { // a brace of no repetition: the compilers refuse or read it as such
                atomHolds = false;
                ++at;
                continue;
            }
            if (min > kMaxPatternCount || max > kMaxPatternCount)
                return patternCountText();
            at = end + 1;
        } else {
            atomHolds = false;
            ++at;
            continue;
        }
        if (max != min && ++openRepetitions > kMaxPatternOpenRepetitions)
            return patternOpenText();
        if (max < 0 || max > 1) {
            if (atomHolds)
                return patternNestedText();
            holds.back() = true;
        }
        // A quantifier on a quantifier repeats what it repeats.
        atomHolds = atomHolds || max < 0 || max > 1;
    }
    return QString();
}

bool isParticle(const QString &kind)
{
    return kind == QLatin1String("element") || kind == QLatin1String("any")
           || kind == QLatin1String("sequence") || kind == QLatin1String("choice")
           || kind == QLatin1String("all") || kind == QLatin1String("group");
}

// The elements that hand the content model within them on to a type.
bool isTypePart(const QString &kind)
{
    return kind == QLatin1String("complexContent") || kind == QLatin1String("simpleContent")
           || kind == QLatin1String("extension") || kind == QLatin1String("restriction");
}

bool isDefinition(const QString &kind)
{
    return kind == QLatin1String("complexType") || kind == QLatin1String("simpleType")
           || kind == QLatin1String("group") || kind == QLatin1String("element")
           || kind == QLatin1String("attribute") || kind == QLatin1String("attributeGroup");
}

qint64 capped(qint64 value)
{
    return std::min(value, kMaxGrammarParticles + 1);
}

// The local part of a qualified name.
QString localPart(const QString &name)
{
    const int colon = name.indexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}

XmlLimits::Finding findingAt(const QString &message, int line, int column)
{
    XmlLimits::Finding finding;
    finding.message = message;
    finding.line = line;
    finding.column = column;
    return finding;
}

class Weigher
{
public:
    XmlLimits::Finding finding;
    int findingFile = 0;

    void define(const Node &schema)
    {
        for (const auto &child : schema.children) {
            if (child->kind == QLatin1String("group") && !child->name.isEmpty()
                && child->occurs < 0)
                m_groups.insert(child->name, child.get());
            if (child->kind == QLatin1String("complexType") && !child->name.isEmpty())
                m_types.insert(child->name, child.get());
            if (child->kind == QLatin1String("simpleType") && !child->name.isEmpty())
                m_simpleTypes.insert(child->name);
            if (isDefinition(child->kind))
                ++m_definitions;
            // Groups and types are defined at the top and within a redefinition.
            if (child->kind == QLatin1String("redefine"))
                define(*child);
        }
    }

    int definitions() const { return m_definitions; }
    qint64 total() const { return m_total; }

    // The copies the node adds to the content model it stands in; every content model within
    // it is checked on the way.
    qint64 weigh(const Node &node)
    {
        if (!finding.ok())
            return 0;
        const bool type = node.kind == QLatin1String("complexType");
        if (type) {
            const auto known = m_weights.constFind(&node);
            if (known != m_weights.constEnd())
                return known.value();
            if (m_open.contains(&node))
                return 0; // a type derived from itself is refused by the compiler
            if (m_open.size() >= XmlLimits::kMaxDepth) {
                refuse(tooManyText(), node);
                return 0;
            }
            m_open.insert(&node);
        }
        qint64 inner = 0;
        if (node.kind == QLatin1String("group") && node.occurs >= 0) {
            inner = groupWeight(node);
        } else {
            for (const auto &child : node.children)
                inner = capped(inner + weigh(*child));
            // An extension's model is its base's followed by its own.
            if (node.kind == QLatin1String("extension") && !node.base.isEmpty())
                inner = capped(inner + typeWeight(node));
        }
        if (type)
            m_open.remove(&node);
        if (!finding.ok())
            return 0;
        qint64 own = 0;
        if (node.kind == QLatin1String("element") || node.kind == QLatin1String("any"))
            own = std::max<qint64>(node.occurs, 1); // its content is a model of its own
        else if (node.kind == QLatin1String("group") && node.occurs < 0)
            own = inner; // a definition: weighed where it is used
        else if (isParticle(node.kind))
            own = capped(std::max<qint64>(node.occurs, 1) * std::max<qint64>(inner, 1));
        else if (type || isTypePart(node.kind))
            own = inner; // handed on to the type, or to the extension of the type
        else
            own = 0; // attributes and the like: no particles
        // The schema itself only lists its definitions: each is a model of its own.
        const bool list = node.kind.isEmpty() || node.kind == QLatin1String("schema")
                          || node.kind == QLatin1String("redefine");
        if ((!list && inner > kMaxParticles) || own > kMaxParticles) {
            refuse(tooManyText(), node);
            return 0;
        }
        // Every type and every group definition is a model the compiler builds.
        if (type || (node.kind == QLatin1String("group") && node.occurs < 0)) {
            m_total = capped(m_total + inner);
            if (m_total > kMaxGrammarParticles) {
                refuse(tooManyInAllText(), node);
                return 0;
            }
        }
        if (type)
            m_weights.insert(&node, own);
        return own;
    }

private:
    void refuse(const QString &message, const Node &node)
    {
        finding = findingAt(message, node.line, node.column);
        findingFile = node.file;
    }

    // The largest model of the types the extension's base may name (its namespace not resolved).
    qint64 typeWeight(const Node &extension)
    {
        qint64 weight = 0;
        const QString name = localPart(extension.base);
        // A base that none of the files defines would be weighed by nobody: a schema loaded
        // beside this one may define it as large as it likes.
        if (!extension.builtinBase && !m_types.contains(name) && !m_simpleTypes.contains(name)) {
            refuse(unknownText(extension.base), extension);
            return 0;
        }
        const QList<const Node *> types = m_types.values(name);
        for (const Node *type : types)
            weight = std::max(weight, weigh(*type));
        return weight;
    }

    qint64 groupWeight(const Node &use)
    {
        const QList<const Node *> groups = m_groups.values(use.name);
        if (groups.isEmpty()) {
            refuse(unknownText(use.name), use); // as for an extension's base
            return 0;
        }
        qint64 weight = 0;
        for (const Node *group : groups) {
            const auto known = m_groupWeights.constFind(group);
            if (known != m_groupWeights.constEnd()) {
                weight = std::max(weight, known.value());
                continue;
            }
            if (m_openGroups.contains(group)) {
                weight = std::max<qint64>(weight, 1); // a group within itself is refused
                continue;
            }
            // Groups within groups within groups: a chain of thousands is no real schema.
            if (m_openGroups.size() >= XmlLimits::kMaxDepth) {
                refuse(tooManyText(), use);
                return 0;
            }
            m_openGroups.insert(group);
            qint64 own = 0;
            for (const auto &child : group->children)
                own = capped(own + weigh(*child));
            m_openGroups.remove(group);
            m_groupWeights.insert(group, own);
            weight = std::max(weight, own);
        }
        return weight;
    }

    QMultiHash<QString, const Node *> m_groups;
    QMultiHash<QString, const Node *> m_types;
    QSet<QString> m_simpleTypes;
    QHash<const Node *, qint64> m_groupWeights;
    QHash<const Node *, qint64> m_weights;
    QSet<const Node *> m_openGroups;
    QSet<const Node *> m_open;
    qint64 m_total = 0;
    int m_definitions = 0;
};

// Reads one file's particles into root; the schema locations it takes in go to locations.
XmlLimits::Finding readParticles(const QByteArray &bytes, int file, Node &root,
                                 QStringList *locations)
{
    XmlLimits::Finding finding = XmlLimits::checkBytes(bytes, XmlLimits::Entities::PlainText);
    if (!finding.ok())
        return finding;
    std::vector<Node *> open{&root};
    // The prefixes the file binds to the schema language (the empty one for its default).
    QSet<QString> xsdPrefixes;
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement()) {
            open.pop_back();
            continue;
        }
        if (!reader.isStartElement())
            continue;
        for (const QXmlStreamNamespaceDeclaration &declaration : reader.namespaceDeclarations()) {
            if (declaration.namespaceUri() == kXsd)
                xsdPrefixes.insert(declaration.prefix().toString());
        }
        auto node = std::make_unique<Node>();
        node->file = file;
        node->line = int(reader.lineNumber());
        node->column = int(reader.columnNumber());
        if (reader.namespaceUri() == kXsd)
            node->kind = reader.name().toString();
        const QXmlStreamAttributes attributes = reader.attributes();
        if (node->kind == QLatin1String("group")) {
            const QString ref = attributes.value(QLatin1String("ref")).toString();
            // A definition (named) is no particle where it stands: occurs < 0 marks it.
            node->name = ref.isEmpty() ? attributes.value(QLatin1String("name")).toString()
                                       : localPart(ref);
            if (ref.isEmpty())
                node->occurs = -1;
        } else if (node->kind == QLatin1String("complexType")
                   || node->kind == QLatin1String("simpleType")) {
            node->name = attributes.value(QLatin1String("name")).toString();
        } else if (node->kind == QLatin1String("extension")) {
            node->base = attributes.value(QLatin1String("base")).toString();
            const int colon = node->base.indexOf(QLatin1Char(':'));
            node->builtinBase = xsdPrefixes.contains(colon < 0 ? QString() : node->base.left(colon));
        } else if (node->kind == QLatin1String("include") || node->kind == QLatin1String("import")
                   || node->kind == QLatin1String("redefine")) {
            const QString location = attributes.value(QLatin1String("schemaLocation")).toString();
            if (!location.isEmpty() && locations)
                *locations << location;
        } else if (node->kind == QLatin1String("pattern")) {
            const QString refusal
                = patternRefusal(attributes.value(QLatin1String("value")).toString());
            if (!refusal.isEmpty())
                return findingAt(refusal, node->line, node->column);
        }
        if (isParticle(node->kind) && node->occurs >= 0) {
            qint64 occurs = 1;
            for (const char *name : {"minOccurs", "maxOccurs"}) {
                const QString value = attributes.value(QLatin1String(name)).toString().trimmed();
                if (value.isEmpty() || value == QLatin1String("unbounded"))
                    continue;
                bool number = false;
                const qulonglong count = value.toULongLong(&number);
                if (!number)
                    return findingAt(badCountText(value), node->line, node->column);
                occurs = std::max<qint64>(
                    occurs, qint64(std::min<qulonglong>(count, kMaxParticles + 1)));
            }
            node->occurs = occurs;
            if (occurs > kMaxParticles)
                return findingAt(tooManyText(), node->line, node->column);
        }
        Node *raw = node.get();
        open.back()->children.push_back(std::move(node));
        open.push_back(raw);
    }
    // What this reader cannot read to its end (a declaration of XML 1.1, an encoding it lacks,
    // markup it finds broken) was not weighed: no compiler gets it.
    if (reader.hasError())
        return findingAt(unreadableText(), int(reader.lineNumber()), int(reader.columnNumber()));
    return XmlLimits::Finding();
}

// A schema location taken in as a local file, as the compilers resolve it: a file URL, or a path
// relative to the including file's folder whose %-escapes stand for their characters ("%66%30.xsd"
// is "f0.xsd"). Anything of the network is never read (nor compiled: the resolvers refuse it).
QString localLocation(const QString &location, const QString &folder)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (scheme.match(location).hasMatch()) {
        const QUrl url(location);
        return url.isLocalFile() ? url.toLocalFile() : QString();
    }
    return QDir(folder).absoluteFilePath(QUrl::fromPercentEncoding(location.toUtf8()));
}

XmlLimits::Finding checkGrammar(const QByteArray &bytes, const QString &path,
                                const QString &folder)
{
    if (bytes.size() > kMaxSchemaBytes)
        return findingAt(tooLargeText(), 1, 1);
    struct File
    {
        QString path;
        QString folder;
        Node root;
    };
    std::vector<std::unique_ptr<File>> files;
    QSet<QString> seen;
    qint64 totalBytes = bytes.size();
    QStringList pending;
    QList<int> pendingFrom;

    auto read = [&](const QByteArray &data, const QString &filePath,
                    const QString &fileFolder) -> XmlLimits::Finding {
        auto file = std::make_unique<File>();
        file->path = filePath;
        file->folder = fileFolder;
        QStringList locations;
        const int index = int(files.size());
        const XmlLimits::Finding finding = readParticles(
            data, index, file->root, fileFolder.isEmpty() ? nullptr : &locations);
        files.push_back(std::move(file));
        for (const QString &location : locations) {
            pending << location;
            pendingFrom << index;
        }
        return finding;
    };
    auto named = [&](XmlLimits::Finding finding, int file) {
        if (file > 0 && !finding.ok())
            finding.message = QStringLiteral("%1 (in %2)").arg(
                finding.message, QDir::toNativeSeparators(files[std::size_t(file)]->path));
        return finding;
    };

    if (!path.isEmpty())
        seen.insert(QFileInfo(path).canonicalFilePath());
    XmlLimits::Finding finding = read(bytes, path, folder);
    if (!finding.ok())
        return finding;
    while (!pending.isEmpty()) {
        const QString location = pending.takeFirst();
        const int from = pendingFrom.takeFirst();
        const QString local = localLocation(location, files[std::size_t(from)]->folder);
        if (local.isEmpty())
            continue;
        const QFileInfo info(local);
        const QString canonical = info.canonicalFilePath();
        if (canonical.isEmpty() || seen.contains(canonical) || !info.isFile())
            continue;
        seen.insert(canonical);
        if (int(files.size()) >= kMaxSchemaFiles)
            return findingAt(tooManyFilesText(), 1, 1);
        QFile file(canonical);
        if (!file.open(QIODevice::ReadOnly))
            continue; // the compiler says why
        totalBytes += file.size();
        if (totalBytes > kMaxSchemaBytes)
            return findingAt(tooLargeText(), 1, 1);
        const QByteArray data = file.read(kMaxSchemaBytes + 1);
        finding = read(data, canonical, info.absolutePath());
        if (!finding.ok())
            return named(finding, int(files.size()) - 1);
    }

    Weigher weigher;
    for (const auto &file : files) {
        if (!file->root.children.empty())
            weigher.define(*file->root.children.front());
    }
    if (weigher.definitions() > kMaxDefinitions)
        return findingAt(tooManyDefinitionsText(), 1, 1);
    for (const auto &file : files) {
        weigher.weigh(file->root);
        if (!weigher.finding.ok())
            return named(weigher.finding, weigher.findingFile);
    }
    return XmlLimits::Finding();
}

} // namespace

XmlLimits::Finding checkSchemaBytes(const QByteArray &bytes, const QString &folder)
{
    return checkGrammar(bytes, QString(), folder);
}

XmlLimits::Finding checkSchemaFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return XmlLimits::Finding();
    if (file.size() > kMaxSchemaBytes)
        return findingAt(tooLargeText(), 1, 1);
    const QFileInfo info(path);
    return checkGrammar(file.read(kMaxSchemaBytes + 1), info.absoluteFilePath(),
                        info.absolutePath());
}

} // namespace SchemaLimits
