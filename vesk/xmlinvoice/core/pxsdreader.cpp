// The schema reader: a content handler that builds the schema node tree.
#include "pxsdreader.h"

#include "fileidentity.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Indexed directly by TagType, so the order must follow the enum entry for entry: PTAttribute is 6
// and kTagNames[6] is "PTAttribute". A kind added to the enum needs its name at the same position
// here.
const char *const kTagNames[] = {
    "PTNothing",      "PTAll",          "PTAnnotation",  "PTAny",        "PTAnyAttribute",
    "PTAppInfo",      "PTAttribute",    "PTAttributeGroup", "PTChoice",  "PTComplexContent",
    "PTComplexType",  "PTDocumentation", "PTElement",    "PTExtension",  "PTField",
    "PTGroup",        "PTImport",       "PTInclude",     "PTKey",        "PTKeyref",
    "PTList",         "PTNotation",     "PTRedefine",    "PTRestriction", "PTSchema",
    "PTSelector",     "PTSequence",     "PTSimpleContent", "PTSimpleType", "PTUnion",
    "PTUnique"};

struct NamedKind {
    const char *name;
    int kind;
};

// Schema element names and their kinds.
const NamedKind kElementKinds[] = {
    {"all", PXSDReader::PTAll},
    {"annotation", PXSDReader::PTAnnotation},
    {"any", PXSDReader::PTAny},
    {"anyAttribute", PXSDReader::PTAnyAttribute},
    {"appInfo", PXSDReader::PTAppInfo},
    {"attribute", PXSDReader::PTAttribute},
    {"attributeGroup", PXSDReader::PTAttributeGroup},
    {"choice", PXSDReader::PTChoice},
    {"complexContent", PXSDReader::PTComplexContent},
    {"complexType", PXSDReader::PTComplexType},
    {"documentation", PXSDReader::PTDocumentation},
    {"element", PXSDReader::PTElement},
    {"extension", PXSDReader::PTExtension},
    {"field", PXSDReader::PTField},
    {"group", PXSDReader::PTGroup},
    {"import", PXSDReader::PTImport},
    {"include", PXSDReader::PTInclude},
    {"key", PXSDReader::PTKey},
    {"keyref", PXSDReader::PTKeyref},
    {"list", PXSDReader::PTList},
    {"notation", PXSDReader::PTNotation},
    {"redefine", PXSDReader::PTRedefine},
    {"restriction", PXSDReader::PTRestriction},
    {"schema", PXSDReader::PTSchema},
    {"selector", PXSDReader::PTSelector},
    {"sequence", PXSDReader::PTSequence},
    {"simpleContent", PXSDReader::PTSimpleContent},
    {"simpleType", PXSDReader::PTSimpleType},
    {"union", PXSDReader::PTUnion},
    {"unique", PXSDReader::PTUnique},
};

// Exact, case-sensitive search that gives -1 for an unknown name. open() calls it only with names
// that childList() has let through, and those all stand in the table; facet names are handled
// before the call.
int kindOf(const QString &name)
{
    for (const auto &e : kElementKinds)
        if (name == QLatin1String(e.name))
            return e.kind;
    return -1;
}

// The children each accepting context tries, in order ("annotation" is skipped with its content).
QStringList childList(int context)
{
    // dispatch() only asks whether the list contains the name, so neither the order nor the number
    // of children is checked. A context missing here gets an empty list and so accepts nothing.
    // Each kind except PTNothing is covered either here or in notImplemented(), and a new kind has
    // to be put into one of the two.
    switch (context) {
    case PXSDReader::PTSchema:
        return {"include", "import", "redefine", "annotation", "simpleType", "complexType", "group",
                "attributeGroup", "element", "attribute", "notation"};
    case PXSDReader::PTComplexType:
        return {"annotation", "simpleContent", "complexContent", "group", "all", "choice",
                "sequence", "attribute", "attributeGroup", "anyAttribute"};
    case PXSDReader::PTSimpleType:
        return {"annotation", "restriction", "list", "union"};
    case PXSDReader::PTChoice:
    case PXSDReader::PTSequence:
        return {"annotation", "element", "group", "choice", "sequence", "any"};
    case PXSDReader::PTElement:
        return {"annotation", "simpleType", "complexType", "unique", "key", "keyref"};
    case PXSDReader::PTAttribute:
        return {"annotation", "simpleType"};
    case PXSDReader::PTExtension:
        return {"annotation", "group", "all", "choice", "sequence", "attribute", "attributeGroup",
                "anyAttribute"};
    case PXSDReader::PTRestriction:
        return {"annotation", "simpleType", "attribute", "attributeGroup", "anyAttribute", "group",
                "all", "choice", "sequence"};
    case PXSDReader::PTSimpleContent:
        return {"annotation", "restriction", "extension"};
    default:
        return {};
    }
}

// Contexts that accept no children, with the word of their message.
const char *notImplemented(int context)
{
    // Opening an element of these kinds succeeds; it is a child inside it that makes dispatch()
    // fail. An empty group is passed over, while a group holding a sequence stops the parse with
    // "Element Group not implementet". For annotations this is not reached, because startElement()
    // skips their content first.
    switch (context) {
    case PXSDReader::PTAll: return "All";
    case PXSDReader::PTAnnotation: return "Annotation";
    case PXSDReader::PTAny: return "Any";
    case PXSDReader::PTAnyAttribute: return "AnyAttribute";
    case PXSDReader::PTAppInfo: return "AppInfo";
    case PXSDReader::PTAttributeGroup: return "AttributeGroup";
    case PXSDReader::PTComplexContent: return "ComplexContent";
    case PXSDReader::PTDocumentation: return "Documentation";
    case PXSDReader::PTField: return "Field";
    case PXSDReader::PTGroup: return "Group";
    case PXSDReader::PTImport: return "Import";
    case PXSDReader::PTInclude: return "Include";
    case PXSDReader::PTKey: return "Key";
    case PXSDReader::PTKeyref: return "Keyref";
    case PXSDReader::PTList: return "List";
    case PXSDReader::PTNotation: return "Notation";
    case PXSDReader::PTRedefine: return "Redefine";
    case PXSDReader::PTSelector: return "Selector";
    case PXSDReader::PTUnion: return "Union";
    case PXSDReader::PTUnique: return "Unique";
    default: return nullptr;
    }
}

// A missing attribute and one with an empty value both come back as an empty string. Use hasAttr()
// where the difference matters.
QString attr(const PXmlAttributes &attributes, const char *name)
{
    for (const auto &a : attributes)
        if (a.qName == QLatin1String(name))
            return a.value;
    return QString();
}

bool hasAttr(const PXmlAttributes &attributes, const char *name)
{
    for (const auto &a : attributes)
        if (a.qName == QLatin1String(name))
            return true;
    return false;
}

// Identifies one state of a file by absolute path, modification time and size. A file rewritten
// under the same name therefore gets a new stamp, and so does the same relative name once the
// current folder has changed.
QString fileStamp(const QString &fileName)
{
    const FileIdentity file = FileIdentity::of(fileName);
    return QFileInfo(fileName).absoluteFilePath() + QLatin1Char('|')
           + QString::number(file.modifiedMs()) + QLatin1Char('|')
           + QString::number(file.sizeOrZero());
}

} // namespace

QString PXSDReader::tagTypeName(int kind)
{
    // PTUnique is the last enumerator and serves as the upper bound of kTagNames; a kind added
    // after it must take its place here.
    if (kind < 0 || kind > PTUnique)
        return QString();
    return QLatin1String(kTagNames[kind]);
}

PXSDReader::PXSDReader() : m_schema(std::make_unique<PXSDSchema>(QStringLiteral("STANDARD"))) {}

PXSDReader::~PXSDReader() = default;

// Replacing the schema destroys the tree of the previous parse, so pointers obtained through
// rootNode() end here. The node stack points into that tree and has to be emptied along with it.
// m_skipDepth must return to 0, or a parse broken off inside an annotation would make the next one
// skip its elements. The error fields are left alone; parseFile() clears m_error itself.
void PXSDReader::reset()
{
    m_schema = std::make_unique<PXSDSchema>(QStringLiteral("STANDARD"));
    m_nodes.clear();
    m_kinds.clear();
    m_names.clear();
    m_attributes.clear();
    m_skipDepth = 0;
}

// Reports errors that do not come from a schema element, such as an unreadable file or malformed
// XML. It fills the same fields as startElement() and buildParseError(), so errorString() shows
// both sorts in one form.
void PXSDReader::fail(const QString &message, int line, int column)
{
    m_error = true;
    m_line = QString::number(line);
    m_column = QString::number(column);
    m_parseError = QStringLiteral("ParseError:") + message + QLatin1Char('\n');
}

bool PXSDReader::parseFile(const QString &fileName)
{
    const QString stamp = fileStamp(fileName);
    // The held schema is reused only if path, time and size all agree and no error is pending.
    // Otherwise the stamp is cleared before reading starts, so a failed attempt can't be taken for
    // a held schema on the next call.
    if (!m_parsedFile.isEmpty() && m_parsedFile == stamp && !m_error)
        return true;
    m_parsedFile.clear();
    m_error = false;
    reset();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("Die Schema-Datei kann nicht gelesen werden: ") + fileName, 0, 0);
        return false;
    }
    // Some of the shipped schemas declare entities of their own (the signature schema does).
    const PXmlParseResult r = parseXml(&file, *this, false, XmlLimits::Entities::PlainText);
    // Must follow the parse: startDocument() calls reset(), which replaces the schema object, and
    // a name set earlier would be lost with the old one.
    m_schema->setFileName(fileName);
    // When the handler itself stopped the parse, buildParseError() has already written the
    // detailed report, and calling fail() here would overwrite it.
    if (!r.ok && !r.stoppedByHandler)
        fail(QStringLiteral("Die Schema-Datei ist kein gültiges XML: ") + r.message, r.line,
             r.column);
    if (r.ok && !m_error)
        m_parsedFile = stamp;
    return r.ok;
}

void PXSDReader::setDocumentLocator(const PXmlLocator *locator)
{
    m_locator = locator;
}

bool PXSDReader::startDocument()
{
    reset();
    return true;
}

bool PXSDReader::startPrefixMapping(const QString &prefix, const QString &uri)
{
    // The default namespace and a prefixed one go to separate fields, which buildDocumentRoot()
    // later turns into attributes of the document root. The setters are called for each prefixed
    // mapping without looking at earlier ones.
    if (prefix.isEmpty()) {
        m_schema->setDefaultNamespaceUri(uri);
    } else {
        m_schema->setNamespacePrefix(prefix);
        m_schema->setNamespaceUri(uri);
    }
    return true;
}

bool PXSDReader::startElement(const QString &, const QString &, const QString &qName,
                              const PXmlAttributes &attributes)
{
    // Skipped elements still push one entry on all four stacks, because endElement() pops all four
    // for each closing tag. The depth counts open elements: annotation sets 1, a documentation
    // inside it makes 2, and the two closing tags bring it back to 0, where normal reading
    // resumes.
    if (m_skipDepth > 0) { // content of an annotation
        ++m_skipDepth;
        m_names.push(qName);
        m_attributes.push(attributes);
        m_nodes.push(nullptr);
        m_kinds.push(PTAnnotation);
        return true;
    }
    const bool ok = dispatch(qName, attributes);
    m_error = !ok;
    if (!ok) {
        // The position is taken at once, while the locator still stands at the rejected element.
        // Without a locator both numbers are 0.
        m_line = QString::number(m_locator ? m_locator->lineNumber() : 0);
        m_column = QString::number(m_locator ? m_locator->columnNumber() : 0);
    }
    return ok;
}

bool PXSDReader::endElement(const QString &, const QString &, const QString &)
{
    if (m_skipDepth > 0)
        --m_skipDepth;
    if (!m_nodes.isEmpty()) {
        m_nodes.pop();
        m_kinds.pop();
        m_names.pop();
        m_attributes.pop();
    }
    return true;
}

QString PXSDReader::errorString() const
{
    if (!m_error)
        return QString();
    return QStringLiteral("Error at Line ") + m_line + QStringLiteral("  Col ") + m_column
           + QStringLiteral("\n\n") + m_parseError;
}

void PXSDReader::push(PXSDNode *node, int kind)
{
    m_nodes.push(node);
    m_kinds.push(kind);
}

PXSDNode *PXSDReader::current() const
{
    return m_nodes.isEmpty() ? nullptr : m_nodes.top();
}

// Decides by the kind on top of the stack whether the element may stand here, then leaves the work
// to open(). Name and attributes are pushed first, node and kind by open(), which must push
// exactly once on success and not at all on failure; otherwise the four stacks drift apart.
bool PXSDReader::dispatch(const QString &qName, const PXmlAttributes &attributes)
{
    m_names.push(qName);
    m_attributes.push(attributes);
    bool ok = false;
    if (m_kinds.isEmpty()) {
        if (qName == QLatin1String("schema")) {
            // The null node marks the top level. open() sees a null current node for children of
            // the schema and treats them as global declarations.
            push(nullptr, PTSchema);
            return true;
        }
    } else {
        const int context = m_kinds.top();
        if (const char *word = notImplemented(context)) {
            m_message = QStringLiteral("Element ") + QLatin1String(word)
                        + QStringLiteral(" not implementet");
        } else if (context != PTNothing) {
            const QStringList children = childList(context);
            if (children.contains(qName))
                ok = open(qName, attributes, context);
            else if (context == PTRestriction)
                ok = open(qName, attributes, PTNothing); // a facet
        }
    }
    if (!ok) {
        // The element was pushed on the name and attribute stacks only; keep all four stacks
        // the same height for the report.
        m_names.pop();
        m_attributes.pop();
        buildParseError(qName, attributes);
    }
    return ok;
}

// Creates or finds the schema node for one element and makes it current for that element's
// children. Wrapper elements such as simpleContent, extension and restriction push the current
// node again, so what is nested in them lands on the enclosing type. For example, in a simpleType
// "Code" with a restriction holding maxLength 10, the limit is stored on the node of "Code".
bool PXSDReader::open(const QString &qName, const PXmlAttributes &a, int context)
{
    PXSDNode *cur = current();
    if (context == PTNothing) { // facet inside restriction
        if (!cur) {
            m_message = QStringLiteral("Stack-Object required");
            return false;
        }
        // An unknown facet name ends the parse; the report then carries the element and its
        // attributes but no message text.
        if (!cur->facets().set(qName, attr(a, "value")))
            return false;
        push(cur, PTNothing);
        return true;
    }
    const int kind = kindOf(qName);
    switch (kind) {
    case PTAnnotation:
        m_skipDepth = 1;
        push(nullptr, PTAnnotation);
        return true;
    case PTElement: {
        const QString type = attr(a, "type");
        PXSDNode *node;
        // An element inside a type becomes a new child node whose key is its type name, to be
        // resolved later by lookup(). A global element goes to setRootElement() instead, and each
        // further one overwrites the root name and type, so the last in the file counts.
        if (cur) {
            node = m_schema->adopt(new PXSDNode(m_schema.get()));
            node->setKey(type);
            cur->children() << node;
        } else {
            node = m_schema->setRootElement(attr(a, "name"), type);
        }
        node->setName(attr(a, "name"));
        node->setKind(PXSDNode::Element);
        node->setMaxOccurs(attr(a, "maxOccurs"));
        node->setMinOccurs(attr(a, "minOccurs"));
        push(node, PTElement);
        return true;
    }
    case PTComplexType:
    case PTSimpleType: {
        QString name = attr(a, "name");
        if (name.isEmpty()) {
            if (!cur) {
                m_message = QStringLiteral("Stack-Object required");
                return false;
            }
            // An anonymous type takes the key of the element around it. If that is empty, a name
            // is generated and stored as the element's key, which is the only link between the
            // two. The first anonymous complex type becomes "NONAME_COMPLEXTYPE", the next
            // "NONAME_COMPLEXTYPE[0]".
            name = cur->key();
            if (name.isEmpty()) {
                name = m_schema->uniqueName(kind == PTComplexType
                                                ? QStringLiteral("NONAME_COMPLEXTYPE")
                                                : QStringLiteral("NONAME_SIMPLETYPE"));
                cur->setKey(name);
            }
        }
        // A simpleType inside an attribute makes no node of its own: the attribute branch has
        // already pushed the type node that is to receive the facets.
        if (kind == PTSimpleType && context == PTAttribute) {
            if (cur)
                cur->setSimpleContent(true);
            push(cur, PTSimpleType);
            return true;
        }
        PXSDNode *type = m_schema->getOrCreateType(name);
        if (kind == PTSimpleType)
            type->setSimpleContent(true);
        push(type, kind);
        return true;
    }
    case PTChoice:
    case PTSequence: {
        if (!cur) {
            m_message = QStringLiteral("Stack-Object required");
            return false;
        }
        PXSDNode *node = kind == PTChoice ? m_schema->newChoice(cur) : m_schema->newSequence(cur);
        node->setMaxOccurs(attr(a, "maxOccurs"));
        node->setMinOccurs(attr(a, "minOccurs"));
        push(node, kind);
        return true;
    }
    case PTAttribute: {
        const QString name = attr(a, "name");
        if (!cur) { // a global attribute declaration: attached nowhere
            PXSDNode *node = m_schema->adopt(new PXSDNode(m_schema.get()));
            node->setName(name);
            node->setKey(m_schema->uniqueName(name));
            push(node, PTAttribute);
            return true;
        }
        const QString ref = attr(a, "ref");
        if (!ref.isEmpty()) {
            push(cur, PTAttribute);
            cur->findOrAddAttribute(name, ref);
            return true;
        }
        QString typeName = attr(a, "type");
        if (typeName.isEmpty()) {
            // Without a type name the attribute gets a generated type, and that node is pushed
            // instead of the owner, so facets of a nested simpleType land on it. The declaration
            // itself still goes to cur, the owner, and refers to the new type by its key.
            PXSDNode *type = m_schema->newType(QString());
            type->setKind(PXSDNode::Type);
            push(type, PTAttribute);
            typeName = type->key();
        } else {
            push(cur, PTAttribute);
        }
        PXSDAttribute *decl = cur->findOrAddAttribute(name, typeName);
        decl->setDefaultValue(attr(a, "default"));
        decl->facets().setPattern(attr(a, "pattern"));
        // Only use="required" makes an attribute required ("optional" and "prohibited" do not).
        decl->setRequired(hasAttr(a, "use") && attr(a, "use") == QLatin1String("required"));
        return true;
    }
    case PTComplexContent:
    case PTSimpleContent:
        if (cur && kind == PTSimpleContent)
            cur->setSimpleContent(true);
        push(cur, kind);
        return true;
    case PTExtension: {
        if (cur) {
            // The base content is copied in before the extension's own children are read, which
            // puts inherited elements first. lookup() finds only types registered so far; a base
            // that isn't found, such as a built-in type, leaves the node as it was.
            if (const PXSDNode *base = m_schema->lookup(attr(a, "base")))
                cur->copyFrom(*base);
        }
        push(cur, PTExtension);
        return true;
    }
    case PTRestriction:
        push(cur, PTRestriction);
        return true;
    case PTSchema:
        push(nullptr, PTSchema);
        return true;
    default: // all, any, anyAttribute, attributeGroup, group, import, include, key, keyref,
             // list, notation, redefine, union, unique: nothing of theirs is read
        push(nullptr, kind);
        return true;
    }
}

void PXSDReader::buildParseError(const QString &qName, const PXmlAttributes &attributes)
{
    m_parseError = QStringLiteral("ParseError:");
    if (!m_message.isEmpty()) {
        // Cleared after use, so that a later failure without a message of its own does not repeat
        // this one.
        m_parseError += m_message;
        m_message.clear();
    }
    m_parseError += QLatin1Char('\n');
    m_parseError += QStringLiteral("qName:") + qName + QLatin1Char('\n');
    m_parseError += QStringLiteral("Attributes: \n");
    for (const auto &a : attributes)
        m_parseError += a.qName + QLatin1Char('=') + a.value + QLatin1Char('\n');
    m_parseError += QStringLiteral("\n\n");
    // Lists the elements still open, innermost first, and empties the stacks on the way. A failure
    // inside a sequence of a complex type gives the lines for PTSequence, PTComplexType and
    // PTSchema. The rejected element is not among them, since dispatch() has already removed it.
    while (!m_nodes.isEmpty()) {
        const int kind = m_kinds.pop();
        m_nodes.pop();
        if (!m_names.isEmpty())
            m_names.pop();
        if (!m_attributes.isEmpty())
            m_attributes.pop();
        m_parseError += QStringLiteral("Error by TagTypeNr: ") + QString::number(kind)
                        + QStringLiteral("   TagTypeText: ") + tagTypeName(kind)
                        + QLatin1Char('\n');
    }
}
