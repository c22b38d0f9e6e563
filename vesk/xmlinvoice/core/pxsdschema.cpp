// Schema node tree: facets, attribute declarations, nodes and the schema container.
#include "pxsdschema.h"

// ---- PXSDFacets ----------------------------------------------------------------------------

bool PXSDFacets::set(const QString &facet, const QString &value)
{
    // Returns false for an unknown facet name, which makes the reader reject the schema. Repeated
    // enumeration facets add up, while a repeated facet of another kind replaces the earlier
    // value.
    const int number = value.toInt(); // 0 for a text that is no integer
    if (facet == QLatin1String("minExclusive"))
        minExclusive = number;
    else if (facet == QLatin1String("minInclusive"))
        minInclusive = number;
    else if (facet == QLatin1String("maxExclusive"))
        maxExclusive = number;
    else if (facet == QLatin1String("maxInclusive"))
        maxInclusive = number;
    else if (facet == QLatin1String("totalDigits"))
        totalDigits = number;
    else if (facet == QLatin1String("fractionDigits"))
        fractionDigits = number;
    else if (facet == QLatin1String("length"))
        length = number;
    else if (facet == QLatin1String("minLength"))
        minLength = number;
    else if (facet == QLatin1String("maxLength"))
        maxLength = number;
    else if (facet == QLatin1String("whiteSpace"))
        whiteSpace = value;
    else if (facet == QLatin1String("pattern"))
        setPattern(value);
    else if (facet == QLatin1String("enumeration"))
        enumeration << value;
    else
        return false;
    return true;
}

void PXSDFacets::setPattern(const QString &pattern)
{
    // The compiled expression and the remembered answers belong to the old pattern, so both must
    // be dropped together with it.
    m_pattern = pattern;
    m_compiled = false;
    m_answers.clear();
}

bool PXSDFacets::matchesPattern(const QString &value) const
{
    // No pattern means no restriction. Otherwise the expression is compiled at the first call and
    // the answer for each value is remembered.
    if (m_pattern.isEmpty())
        return true;
    if (!m_compiled) {
        // Schema patterns always describe the whole value.
        m_regex.setPattern(QRegularExpression::anchoredPattern(m_pattern));
        m_compiled = true;
    }
    auto known = m_answers.constFind(value);
    if (known != m_answers.constEnd())
        return known.value();
    constexpr int kKept = 512;
    // Keeps memory bounded: once 512 answers are held, all are thrown away and collecting starts
    // again. This costs only repeated matching and never changes a result.
    if (m_answers.size() >= kKept)
        m_answers.clear();
    const bool matches = m_regex.match(value).hasMatch();
    m_answers.insert(value, matches);
    return matches;
}

// ---- PXSDAttribute -------------------------------------------------------------------------

PXSDAttribute::PXSDAttribute(const QString &name, const QString &typeName)
    : m_name(name), m_typeName(typeName)
{
}

PXSDAttribute::PXSDAttribute(const PXSDAttribute &other)
    : m_required(other.m_required), m_name(other.m_name), m_default(other.m_default)
{
}

// ---- PXSDNode ------------------------------------------------------------------------------

PXSDNode::PXSDNode(PXSDSchema *schema) : m_schema(schema) {}

PXSDNode::PXSDNode(const PXSDNode &other)
    : m_schema(other.m_schema),
      m_kind(other.m_kind),
      m_name(other.m_name),
      m_key(other.m_key),
      m_minOccurs(other.m_minOccurs),
      m_maxOccurs(other.m_maxOccurs)
{
    copyFrom(other);
}

PXSDNode::~PXSDNode() = default;

// Takes over the other node's content but not its name or key, so an extending type keeps its own
// identity. Children and attributes are added to those already present, and simple content is only
// ever switched on. The schema pointer has to be set first because adopt() is called through it.
void PXSDNode::copyFrom(const PXSDNode &other)
{
    m_schema = other.m_schema;
    m_kind = other.m_kind;
    m_minOccurs = other.m_minOccurs;
    m_maxOccurs = other.m_maxOccurs;
    if (other.m_simpleContent)
        m_simpleContent = true;
    // Iterate over a snapshot: a type may take over a base that is itself.
    const QList<PXSDNode *> kids = other.m_children;
    // Each child is copied through the copy constructor, which calls copyFrom() again and so
    // duplicates the whole subtree. The copies keep their keys and thus refer to the same named
    // types.
    for (const PXSDNode *child : kids)
        m_children << m_schema->adopt(new PXSDNode(*child));
    // The count is fixed beforehand and the access goes by index, because other may be this node:
    // two attributes then become four, where a live count would never be reached and iterators
    // could be invalidated by push_back.
    const size_t count = other.m_attributes.size();
    for (size_t i = 0; i < count; ++i)
        m_attributes.push_back(std::make_unique<PXSDAttribute>(*other.m_attributes[i]));
}

PXSDNode *PXSDNode::addChild(const QString &key)
{
    PXSDNode *child = m_schema->getOrCreate(key);
    m_children << child;
    return child;
}

// Names are unique within a node. If the name exists, its declaration is returned and typeName is
// ignored, so an extension that declares an inherited attribute again changes the copy it
// received.
PXSDAttribute *PXSDNode::findOrAddAttribute(const QString &name, const QString &typeName)
{
    for (const auto &a : m_attributes)
        if (a->name() == name)
            return a.get();
    m_attributes.push_back(std::make_unique<PXSDAttribute>(name, typeName));
    return m_attributes.back().get();
}

void PXSDNode::setMinOccurs(const QString &text)
{
    // A missing minOccurs means 1, as XML Schema defines it; text that is no integer gives 0.
    m_minOccurs = text.isEmpty() ? 1 : text.toInt();
}

void PXSDNode::setMaxOccurs(const QString &text)
{
    if (text.isEmpty())
        m_maxOccurs = 1;
    else if (text == QLatin1String("unbounded"))
        m_maxOccurs = Unbounded;
    else
        m_maxOccurs = text.toInt();
}

// ---- PXSDSchema ----------------------------------------------------------------------------

PXSDSchema::PXSDSchema(const QString &name) : m_name(name) {}

PXSDSchema::~PXSDSchema() = default;

// Every node made for the tree is handed over here. Child lists and the registry hold plain
// pointers to it, so they must not delete it.
PXSDNode *PXSDSchema::adopt(PXSDNode *node)
{
    m_nodes.emplace_back(node);
    return node;
}

PXSDNode *PXSDSchema::lookup(const QString &typeName) const
{
    // The registry holds names without a prefix, so "p:Code" is looked up as "Code". The result is
    // null if nothing is registered under that name.
    const int colon = typeName.indexOf(QLatin1Char(':'));
    const QString name = colon < 0 ? typeName : typeName.mid(colon + 1);
    return m_registry.value(name, nullptr);
}

// An existing entry with the same key would be replaced in the registry, so callers first check
// that the key is free or take it from uniqueName().
PXSDNode *PXSDSchema::registerNew(const QString &key, int kind)
{
    PXSDNode *node = adopt(new PXSDNode(this));
    node->setKind(kind);
    node->setKey(key);
    m_registry.insert(key, node);
    return node;
}

PXSDNode *PXSDSchema::getOrCreate(const QString &key)
{
    if (PXSDNode *n = m_registry.value(key, nullptr))
        return n;
    return registerNew(key, PXSDNode::Element);
}

PXSDNode *PXSDSchema::getOrCreateType(const QString &name)
{
    if (PXSDNode *n = m_registry.value(name, nullptr))
        return n;
    return registerNew(name, PXSDNode::Type);
}

PXSDNode *PXSDSchema::newType(const QString &name)
{
    return registerNew(uniqueName(name), PXSDNode::Element);
}

QString PXSDSchema::uniqueName(const QString &base) const
{
    // Tries the plain name, then name[0], name[1] and so on. The result is not reserved: until a
    // node is registered under it, a second call returns the same name.
    const QString b = base.isEmpty() ? QStringLiteral("COMPUTER_DEFINED_TYPE") : base;
    if (!m_registry.contains(b))
        return b;
    for (int i = 0;; ++i) {
        const QString candidate = b + QLatin1Char('[') + QString::number(i) + QLatin1Char(']');
        if (!m_registry.contains(candidate))
            return candidate;
    }
}

PXSDNode *PXSDSchema::setRootElement(const QString &name, const QString &typeName)
{
    m_rootName = name;
    m_rootType = typeName;
    // The node is deliberately kept out of the registry: under its key, the type name,
    // getOrCreateType() would return this element instead of creating the type.
    PXSDNode *node = adopt(new PXSDNode(this));
    node->setKind(PXSDNode::Element);
    node->setName(name);
    node->setKey(typeName);
    return node;
}

PXSDNode *PXSDSchema::newChoice(PXSDNode *parent)
{
    ++m_choiceCounter;
    // The running number gives each choice a key of its own, such as "c[3]". Brackets are not
    // allowed in XML names, so it can't meet a valid type name. The kind is set afterwards because
    // getOrCreate() registers new nodes as Element.
    PXSDNode *node = getOrCreate(QStringLiteral("c[") + QString::number(m_choiceCounter)
                                 + QLatin1Char(']'));
    parent->children() << node;
    node->setKind(PXSDNode::Choice);
    return node;
}

PXSDNode *PXSDSchema::newSequence(PXSDNode *parent)
{
    ++m_sequenceCounter;
    PXSDNode *node = getOrCreate(QStringLiteral("s[") + QString::number(m_sequenceCounter)
                                 + QLatin1Char(']'));
    parent->children() << node;
    node->setKind(PXSDNode::Sequence);
    return node;
}

std::unique_ptr<PXSDNode> PXSDSchema::buildDocumentRoot()
{
    // The root belongs to the caller and is not adopted by the schema. The namespace attributes,
    // however, go to the shared type node; calling this again finds them by name and only
    // refreshes their values.
    auto root = std::make_unique<PXSDNode>(this);
    root->setKind(PXSDNode::Element);
    root->setName(m_rootName);
    root->setKey(m_rootType);
    if (PXSDNode *type = lookup(m_rootType)) {
        const struct {
            const char *name;
            QString value;
        } attrs[] = {
            {"xmlns:invoice", m_uri},
            {"xmlns:xsi", m_defaultUri + QStringLiteral("-instance")},
            {"xsi:schemaLocation", m_uri + QLatin1Char(' ') + m_fileName},
        };
        for (const auto &a : attrs) {
            PXSDAttribute *decl = type->findOrAddAttribute(QLatin1String(a.name), QString());
            decl->setRequired(true);
            decl->setDefaultValue(a.value);
        }
    }
    return root;
}

void PXSDSchema::setFileName(const QString &path)
{
    // Backslashes count only when the path has no slash. With neither, the whole text is the file
    // name.
    int cut = path.lastIndexOf(QLatin1Char('/'));
    if (cut < 0)
        cut = path.lastIndexOf(QLatin1Char('\\'));
    m_fileName = cut < 0 ? path : path.mid(cut + 1);
}
