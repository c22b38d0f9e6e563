// One pass builds a small tree of the schema's particles; their weights are then computed with
// the groups they refer to, each group once.
#include "schemalimits.h"

#include <QFile>
#include <QHash>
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
    QString groupName; // a named group's name (definitions) or the group referred to (uses)
    qint64 occurs = 1; // how often it is unfolded in its parent's content model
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

QString badCountText(const QString &value)
{
    return QStringLiteral("Das Schema hat eine ungültige Anzahl \"%1\"; es wird nicht gelesen.")
        .arg(value);
}

bool isParticle(const QString &kind)
{
    return kind == QLatin1String("element") || kind == QLatin1String("any")
           || kind == QLatin1String("sequence") || kind == QLatin1String("choice")
           || kind == QLatin1String("all") || kind == QLatin1String("group");
}

qint64 capped(qint64 value)
{
    return std::min(value, kMaxParticles + 1);
}

class Weigher
{
public:
    XmlLimits::Finding finding;

    void defineGroups(const Node &node)
    {
        for (const auto &child : node.children) {
            if (child->kind == QLatin1String("group") && !child->groupName.isEmpty()
                && child->occurs < 0)
                m_groups.insert(child->groupName, child.get());
            // Groups are defined at the top and within a redefinition.
            if (child->kind == QLatin1String("redefine"))
                defineGroups(*child);
        }
    }

    // The copies the node adds to the content model it stands in; every content model within
    // it is checked on the way.
    qint64 weigh(const Node &node)
    {
        if (!finding.ok())
            return 0;
        qint64 inner = 0;
        if (node.kind == QLatin1String("group") && node.occurs >= 0) {
            inner = groupWeight(node);
        } else {
            for (const auto &child : node.children)
                inner = capped(inner + weigh(*child));
        }
        if (!finding.ok())
            return 0;
        qint64 own = 0;
        if (node.kind == QLatin1String("element") || node.kind == QLatin1String("any"))
            own = std::max<qint64>(node.occurs, 1); // its content is a model of its own
        else if (isParticle(node.kind))
            own = capped(std::max<qint64>(node.occurs, 1) * std::max<qint64>(inner, 1));
        else
            own = 0; // types, extensions, attributes: their content is a model of its own
        // The schema itself only lists its definitions: each is a model of its own.
        const bool list = node.kind.isEmpty() || node.kind == QLatin1String("schema")
                          || node.kind == QLatin1String("redefine");
        if ((!list && inner > kMaxParticles) || own > kMaxParticles) {
            finding.message = tooManyText();
            finding.line = node.line;
            finding.column = node.column;
            return 0;
        }
        return own;
    }

private:
    qint64 groupWeight(const Node &use)
    {
        const Node *group = m_groups.value(use.groupName);
        if (!group)
            return 1;
        const auto known = m_weights.constFind(group);
        if (known != m_weights.constEnd())
            return known.value();
        if (m_open.contains(group))
            return 1; // a group within itself is refused by the compiler
        // Groups within groups within groups: a chain of thousands is no real schema.
        if (m_open.size() >= XmlLimits::kMaxDepth) {
            finding.message = tooManyText();
            finding.line = use.line;
            finding.column = use.column;
            return 0;
        }
        m_open.insert(group, true);
        qint64 weight = 0;
        for (const auto &child : group->children)
            weight = capped(weight + weigh(*child));
        m_open.remove(group);
        m_weights.insert(group, weight);
        return weight;
    }

    QHash<QString, const Node *> m_groups;
    QHash<const Node *, qint64> m_weights;
    QHash<const Node *, bool> m_open;
};

// The local part of a qualified name.
QString localPart(const QString &name)
{
    const int colon = name.indexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}

} // namespace

XmlLimits::Finding checkSchemaBytes(const QByteArray &bytes)
{
    XmlLimits::Finding finding;
    if (bytes.size() > kMaxSchemaBytes) {
        finding.message = tooLargeText();
        finding.line = 1;
        finding.column = 1;
        return finding;
    }
    finding = XmlLimits::checkBytes(bytes, XmlLimits::Entities::Allowed);
    if (!finding.ok())
        return finding;

    Node root;
    std::vector<Node *> open{&root};
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement()) {
            open.pop_back();
            continue;
        }
        if (!reader.isStartElement())
            continue;
        auto node = std::make_unique<Node>();
        node->line = int(reader.lineNumber());
        node->column = int(reader.columnNumber());
        if (reader.namespaceUri() == kXsd)
            node->kind = reader.name().toString();
        const QXmlStreamAttributes attributes = reader.attributes();
        if (node->kind == QLatin1String("group")) {
            const QString ref = attributes.value(QLatin1String("ref")).toString();
            // A definition (named) is no particle where it stands: occurs < 0 marks it.
            node->groupName = ref.isEmpty() ? attributes.value(QLatin1String("name")).toString()
                                            : localPart(ref);
            if (ref.isEmpty())
                node->occurs = -1;
        }
        if (isParticle(node->kind) && node->occurs >= 0) {
            qint64 occurs = 1;
            for (const char *name : {"minOccurs", "maxOccurs"}) {
                const QString value = attributes.value(QLatin1String(name)).toString().trimmed();
                if (value.isEmpty() || value == QLatin1String("unbounded"))
                    continue;
                bool number = false;
                const qulonglong count = value.toULongLong(&number);
                if (!number) {
                    finding.message = badCountText(value);
                    finding.line = node->line;
                    finding.column = node->column;
                    return finding;
                }
                occurs = std::max<qint64>(occurs, qint64(std::min<qulonglong>(count, kMaxParticles + 1)));
            }
            node->occurs = occurs;
            if (occurs > kMaxParticles) {
                finding.message = tooManyText();
                finding.line = node->line;
                finding.column = node->column;
                return finding;
            }
        }
        Node *raw = node.get();
        open.back()->children.push_back(std::move(node));
        open.push_back(raw);
    }
    // A schema that is not well-formed is the compiler's to report.
    if (reader.hasError())
        return XmlLimits::Finding();

    Weigher weigher;
    if (!root.children.empty())
        weigher.defineGroups(*root.children.front());
    weigher.weigh(root);
    return weigher.finding;
}

XmlLimits::Finding checkSchemaFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return XmlLimits::Finding();
    if (file.size() > kMaxSchemaBytes) {
        XmlLimits::Finding finding;
        finding.message = tooLargeText();
        finding.line = 1;
        finding.column = 1;
        return finding;
    }
    return checkSchemaBytes(file.read(kMaxSchemaBytes + 1));
}

} // namespace SchemaLimits
