// The schema node tree: the in-memory form of an XML Schema file as the schema reader builds it
// and the XML writer walks it.
#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class PXSDNode;

// Restriction facets of a type; the writer uses only the pattern.
class PXSDFacets
{
public:
    // Known facet names store their value (integers: 0 for a non-integer text); any other name
    // stores nothing and answers false.
    bool set(const QString &facet, const QString &value);
    // True for an empty pattern, else when the pattern matches the whole value.
    bool matchesPattern(const QString &value) const;

    int minExclusive = 0;
    int minInclusive = 0;
    int maxExclusive = 0;
    int maxInclusive = 0;
    int totalDigits = 0;
    int fractionDigits = 0;
    int length = 0;
    int minLength = 0;
    int maxLength = 0;
    QString whiteSpace;
    QStringList enumeration;
    const QString &pattern() const { return m_pattern; }
    void setPattern(const QString &pattern);

private:
    QString m_pattern;
    mutable QRegularExpression m_regex;
    mutable bool m_compiled = false;
    // The answers for the values tested so far (the same codes, dates and numbers come back in
    // every document); emptied when it grows large.
    mutable QHash<QString, bool> m_answers;
};

// One attribute declaration of a type.
class PXSDAttribute
{
public:
    PXSDAttribute(const QString &name, const QString &typeName);
    // Keeps name, required flag and default; type name and pattern are empty.
    PXSDAttribute(const PXSDAttribute &other);
    PXSDAttribute &operator=(const PXSDAttribute &) = delete;

    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    const QString &typeName() const { return m_typeName; }
    void setTypeName(const QString &typeName) { m_typeName = typeName; }
    bool isRequired() const { return m_required; }
    void setRequired(bool required) { m_required = required; }
    const QString &defaultValue() const { return m_default; }
    void setDefaultValue(const QString &value) { m_default = value; }
    PXSDFacets &facets() { return m_facets; }
    const PXSDFacets &facets() const { return m_facets; }
    bool matchesPattern(const QString &value) const { return m_facets.matchesPattern(value); }

private:
    PXSDFacets m_facets;
    bool m_required = false;
    QString m_name;
    QString m_typeName;
    QString m_default;
};

// The container of one parsed schema with its registry of named nodes. It owns every node made
// for it (registered or not) and frees them with itself.
class PXSDSchema
{
public:
    explicit PXSDSchema(const QString &name);
    ~PXSDSchema();
    PXSDSchema(const PXSDSchema &) = delete;
    PXSDSchema &operator=(const PXSDSchema &) = delete;

    QString name() const { return m_name; }

    // The registered node of the type name without its namespace prefix, or null.
    PXSDNode *lookup(const QString &typeName) const;
    PXSDNode *getOrCreate(const QString &key);
    PXSDNode *getOrCreateType(const QString &name);
    PXSDNode *newType(const QString &name);
    QString uniqueName(const QString &base) const;
    // A new, unregistered element node (owned by the schema) for the global element.
    PXSDNode *setRootElement(const QString &name, const QString &typeName);
    PXSDNode *newChoice(PXSDNode *parent);
    PXSDNode *newSequence(PXSDNode *parent);
    // The document root for a walk; the caller owns it. Adds (once) the three namespace
    // attributes to the root type, after the declared ones.
    std::unique_ptr<PXSDNode> buildDocumentRoot();

    // Takes ownership of a node made for this schema.
    PXSDNode *adopt(PXSDNode *node);

    void setFileName(const QString &path);
    QString fileName() const { return m_fileName; }
    QString rootElementName() const { return m_rootName; }
    QString rootElementType() const { return m_rootType; }
    const QString &namespacePrefix() const { return m_prefix; }
    void setNamespacePrefix(const QString &prefix) { m_prefix = prefix; }
    QString namespaceUri() const { return m_uri; }
    void setNamespaceUri(const QString &uri) { m_uri = uri; }
    QString defaultNamespaceUri() const { return m_defaultUri; }
    void setDefaultNamespaceUri(const QString &uri) { m_defaultUri = uri; }
    const QMap<QString, PXSDNode *> &registry() const { return m_registry; }

private:
    PXSDNode *registerNew(const QString &key, int kind);

    QString m_name;
    QMap<QString, PXSDNode *> m_registry;
    QString m_rootName;
    QString m_rootType;
    int m_choiceCounter = 0;
    int m_sequenceCounter = 0;
    QString m_fileName;
    QString m_prefix;
    QString m_uri;
    QString m_defaultUri;
    std::vector<std::unique_ptr<PXSDNode>> m_nodes;
};

// One node of the tree: an element, a type, a choice or a sequence.
class PXSDNode
{
public:
    enum Kind { Element = 0, Type = 1, Choice = 2, Sequence = 3 };
    static const int Unbounded = 20000;

    explicit PXSDNode(PXSDSchema *schema);
    // Copies the plain fields, then copyFrom: the facets are not copied.
    PXSDNode(const PXSDNode &other);
    PXSDNode &operator=(const PXSDNode &) = delete;
    virtual ~PXSDNode();
    // Takes kind and bounds of the other node and appends deep copies of its children and
    // attributes (the copies belong to the schema).
    virtual void copyFrom(const PXSDNode &other);

    PXSDNode *addChild(const QString &key);
    PXSDAttribute *findOrAddAttribute(const QString &name, const QString &typeName);
    void setMinOccurs(const QString &text);
    void setMaxOccurs(const QString &text);

    PXSDSchema *schema() const { return m_schema; }
    int kind() const { return m_kind; }
    void setKind(int kind) { m_kind = kind; }
    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    const QString &key() const { return m_key; }
    void setKey(const QString &key) { m_key = key; }
    int minOccurs() const { return m_minOccurs; }
    void setMinOccurs(int n) { m_minOccurs = n; }
    int maxOccurs() const { return m_maxOccurs; }
    void setMaxOccurs(int n) { m_maxOccurs = n; }
    QList<PXSDNode *> &children() { return m_children; }
    const QList<PXSDNode *> &children() const { return m_children; }
    const std::vector<std::unique_ptr<PXSDAttribute>> &attributes() const { return m_attributes; }
    PXSDFacets &facets() { return m_facets; }
    const PXSDFacets &facets() const { return m_facets; }
    // A type whose content is text (a simple type, or simple content): only such elements get
    // a text value.
    bool hasSimpleContent() const { return m_simpleContent; }
    void setSimpleContent(bool simple) { m_simpleContent = simple; }

private:
    PXSDSchema *m_schema;
    int m_kind = Element;
    QString m_name;
    QString m_key;
    int m_minOccurs = 1;
    int m_maxOccurs = 1;
    QList<PXSDNode *> m_children;
    std::vector<std::unique_ptr<PXSDAttribute>> m_attributes;
    PXSDFacets m_facets;
    bool m_simpleContent = false;
};
