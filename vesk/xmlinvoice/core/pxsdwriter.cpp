// The XML writer: a walk over the schema tree that asks the value store for every path.
#include "pxsdwriter.h"

#include "practiceglobals.h"
#include "pxsddata.h"
#include "savefile.h"
#include "xmlchars.h"

#include <QDateTime>
#include <QStringMatcher>

#include <cstring>

namespace {
const QString kDepartmentOpen = QStringLiteral("<invoice:department>");
const QString kDepartmentClose = QStringLiteral("</invoice:department>");
const QString kNoText;

// The local date and time now, as QDateTime::currentDateTime() shows them: the offset from UTC
// is asked of the time zone once a minute (zones change their offset at whole minutes), not for
// every file, since the question reads the zone's files each time.
QDateTime localNow()
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    thread_local qint64 minute = -1;
    thread_local qint64 offsetMs = 0;
    const qint64 m = ms >= 0 ? ms / 60000 : -1;
    if (m < 0 || m != minute) {
        offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).offsetFromUtc()) * 1000;
        minute = m;
    }
    return QDateTime::fromMSecsSinceEpoch(ms + offsetMs, Qt::UTC);
}
}

PXSDWriter::PXSDWriter()
    : m_placeholder(std::make_unique<PXSDSchema>(QStringLiteral("NAME"))),
      m_schema(m_placeholder.get())
{
}

PXSDWriter::~PXSDWriter() = default;

QString PXSDWriter::webAddress()
{
    return QStringLiteral("https://www.vesk.ch/");
}

void PXSDWriter::setRootNode(PXSDSchema *schema)
{
    m_schema = schema ? schema : m_placeholder.get();
    m_textType.reset();
    m_typeSlots.clear();
    m_typeCount = 0;
}

namespace {
inline size_t pointerSlot(const void *p, size_t mask)
{
    return size_t((quintptr(p) >> 3) * 0x9e3779b97f4a7c15ULL >> 32) & mask;
}
}

const PXSDNode *PXSDWriter::typeOf(const void *declaration, const QString &name)
{
    // An open-addressed table of the declarations by their address, at most half full.
    if (!m_typeSlots.empty()) {
        const size_t mask = m_typeSlots.size() - 1;
        for (size_t i = pointerSlot(declaration, mask);; i = (i + 1) & mask) {
            const TypeSlot &slot = m_typeSlots[i];
            if (slot.declaration == declaration)
                return slot.type;
            if (!slot.declaration)
                break;
        }
    }
    if ((m_typeCount + 1) * 2 > m_typeSlots.size()) {
        std::vector<TypeSlot> old(m_typeSlots.empty() ? 512 : m_typeSlots.size() * 2);
        old.swap(m_typeSlots);
        const size_t mask = m_typeSlots.size() - 1;
        for (const TypeSlot &slot : old) {
            if (!slot.declaration)
                continue;
            size_t i = pointerSlot(slot.declaration, mask);
            while (m_typeSlots[i].declaration)
                i = (i + 1) & mask;
            m_typeSlots[i] = slot;
        }
    }
    const PXSDNode *type = m_schema->lookup(name);
    const size_t mask = m_typeSlots.size() - 1;
    size_t i = pointerSlot(declaration, mask);
    while (m_typeSlots[i].declaration)
        i = (i + 1) & mask;
    m_typeSlots[i] = TypeSlot{declaration, type};
    ++m_typeCount;
    return type;
}

void PXSDWriter::setData(PXSDData *data)
{
    m_data = data;
}

namespace {
const QString kDummyData = QStringLiteral("DUMMY_DATA");
}

const QString &PXSDWriter::valueOf(const PXSDPath &path)
{
    if (!m_data)
        return kDummyData;
    const QString &value = m_data->valueRef(path);
    if (!value.isEmpty())
        ++m_valuesSeen;
    return value;
}

const QString &PXSDWriter::valueOf(const PXSDPath &path, const QString &attribute)
{
    if (!m_data)
        return kDummyData;
    const QString &value = m_data->valueRef(path, attribute);
    if (!value.isEmpty())
        ++m_valuesSeen;
    return value;
}

void PXSDWriter::clearAllDiagnostics()
{
    m_diagnostics = false;
    m_message.clear();
    m_failurePath.clear();
    m_failureText.clear();
    m_detail.clear();
}

void PXSDWriter::recordFailure(const QString &path, const QString &out, int from)
{
    if (!m_failurePath.isEmpty())
        return;
    m_diagnostics = true;
    m_failurePath = path;
    m_failureText = out.mid(from);
}

bool PXSDWriter::writeFile(const QString &filePath, bool force, const QString &extraText)
{
    m_written.clear();
    QString body;
    const int r = walkDocument(body);
    if (r < 0)
        return false;
    if (force || r == 0) {
        if (!writeBody(filePath, body, extraText))
            return false;
        if (r == 0)
            return true;
    }
    setWalkFailure(r, body, force);
    return false;
}

bool PXSDWriter::buildBody(QString *body)
{
    m_written.clear();
    const int r = walkDocument(*body);
    if (r == 0)
        return true;
    if (r > 0)
        setWalkFailure(r, *body, false);
    body->clear();
    return false;
}

bool PXSDWriter::writeBody(const QString &filePath, const QString &body, const QString &extraText)
{
    QByteArray bytes;
    if (!writeDocument(filePath, body, extraText, m_syncEachFile, &bytes, &m_message))
        return false;
    m_written = std::move(bytes);
    m_message.clear();
    return true;
}

bool PXSDWriter::writeDocument(const QString &filePath, const QString &body, const QString &extraText, bool sync,
                               QByteArray *written, QString *message)
{
    const QByteArray bytes = documentBytes(body, extraText);
    if (!writeDocumentBytes(filePath, bytes, sync, message))
        return false;
    *written = bytes;
    return true;
}

QByteArray PXSDWriter::documentBytes(const QString &body, const QString &extraText)
{
    const QDateTime now = localNow();
    const QString header = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n");
    const QString comment
        = QStringLiteral("<!--")
          + xmlCommentSafeText(QStringLiteral(" generated by VESK v") + programVersion
                               + QStringLiteral(" (") + webAddress() + QStringLiteral("): ")
                               + now.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T')
                               + now.toString(QStringLiteral("hh:mm:ss:zzz")) + QLatin1Char(' ')
                               + extraText + QLatin1Char(' '))
          + QStringLiteral("-->\n");
    return (header + comment + body).toUtf8();
}

bool PXSDWriter::writeDocumentBytes(const QString &filePath, const QByteArray &bytes, bool sync,
                                    QString *message)
{
    if (!(sync ? writeWholeFile(filePath, bytes) : writeWholeFileUnsynced(filePath, bytes))) {
        *message = QStringLiteral("Write-Error:\nDatei kann nicht geschrieben werden: ") + filePath + QLatin1Char('\n');
        return false;
    }
    return true;
}

int PXSDWriter::walkDocument(QString &body)
{
    m_lastBlock.clear();
    m_lastInText = false;
    m_departmentOpen.clear();
    m_departmentClose.clear();
    // A prefix with an angle bracket could make department tags of other text.
    m_searchDepartment = m_schema->namespacePrefix().contains(QLatin1Char('<'))
                         || m_schema->namespacePrefix().contains(QLatin1Char('>'));
    m_lastBlockDepartment = -1;
    m_repeatCount = 0;
    clearAllDiagnostics();
    if (!m_textType) {
        m_textType = std::make_unique<PXSDNode>(m_schema);
        m_textType->setKind(PXSDNode::Type);
        m_textType->setSimpleContent(true);
    }

    if (m_schema->rootElementName().isEmpty() || !m_schema->lookup(m_schema->rootElementType())) {
        // No schema read, or its root element's type is not declared: nothing can be written.
        m_message = QStringLiteral("Write-Error:\nNothing Written\n\nDETAIL:\n"
                                   "Das Schema hat kein Wurzelelement mit bekanntem Typ\n");
        return -1;
    }
    std::unique_ptr<PXSDNode> root = m_schema->buildDocumentRoot();
    m_root = root.get();
    body.reserve(m_lastBodySize + 1024);
    m_invalidCharacter.clear();
    const int r = writeNode(body, PXSDPath(), root->name(), QString(), root->key(), root.get(), 0, 0);
    m_root = nullptr;
    m_lastBodySize = body.size();
    m_lastInText = false; // the text is no longer kept for a comparison
    if (!m_invalidCharacter.isEmpty()) {
        // A value XML cannot hold: no file, whatever else the walk found, until it is corrected.
        m_message = QStringLiteral("Write-Error:\nNothing Written\n\nDETAIL:\n")
                    + m_invalidCharacter + QLatin1Char('\n');
        return -1;
    }
    return r;
}

void PXSDWriter::setWalkFailure(int result, const QString &body, bool written)
{
    // A file written in spite of the failure (force) reports only where the walk failed.
    QString message;
    if (!written) {
        message = QStringLiteral("Write-Error:\n");
        if (result == 1)
            message += QStringLiteral("Nothing Written\n");
    }
    if (result == 2) {
        recordFailure(QString(), body, 0);
        if (!written)
            message += QStringLiteral("Missing Required Value\n");
    }
    message += QStringLiteral("Path:") + m_failurePath + QLatin1Char('\n');
    message += QStringLiteral("Dest:") + m_failureText + QLatin1Char('\n');
    message += QStringLiteral("LAST GETVALUE:") + (m_data ? m_data->lastGetValueKey() : QString()) + QLatin1Char('\n');
    if (!m_detail.isEmpty())
        message += QStringLiteral("\nDETAIL:\n") + m_detail;
    m_message = message;
}

int PXSDWriter::dispatch(QString &out, const PXSDPath &path, const QString &name,
                         const QString &number, const QString &key, const PXSDNode *node)
{
    switch (node->kind()) {
    case PXSDNode::Element: return writeElement(out, path, name, number, key, node);
    case PXSDNode::Type: return writeType(out, path, name, number, key, node);
    case PXSDNode::Choice: return writeChoice(out, path, name, number, key, node);
    case PXSDNode::Sequence: return writeSequence(out, path, name, number, key, node);
    default: return 1;
    }
}

void PXSDWriter::truncate(QString &out, int size)
{
    // The last block is kept as a place in the text while it stands there; a text cut before its
    // end takes a copy of it first.
    if (m_lastInText && size < m_lastEnd) {
        m_lastBlock = out.mid(m_lastStart, m_lastEnd - m_lastStart);
        m_lastInText = false;
    }
    while (!m_departmentOpen.empty() && m_departmentOpen.back() >= size)
        m_departmentOpen.pop_back();
    while (!m_departmentClose.empty() && m_departmentClose.back() >= size)
        m_departmentClose.pop_back();
    out.truncate(size);
}

void PXSDWriter::applyDepartmentRule(QString &out, int from)
{
    // The block is out from `from` on. A block of the same text as the last one, both department
    // tags in it and not blank. The same block comes back from every level that encloses it (the
    // same place in the text): whether it holds the tags is searched once per text, not once
    // per level.
    const int size = out.size() - from;
    const QChar *text = out.constData() + from;
    bool equal;
    if (m_lastInText)
        equal = (m_lastStart == from && m_lastEnd == out.size())
                || (m_lastEnd - m_lastStart == size
                    && std::memcmp(out.constData() + m_lastStart, text, size_t(size) * sizeof(QChar)) == 0);
    else
        equal = m_lastBlock.size() == size
                && std::memcmp(m_lastBlock.constData(), text, size_t(size) * sizeof(QChar)) == 0;
    bool repeated = false;
    if (equal) {
        // A text that holds the tags is not blank. The walk notes where it writes them, so the
        // block (the end of out) holds them when one was noted in it; where some text from the
        // schema could hold them as well, the block is searched (with tables made once).
        static const QStringMatcher openTag(kDepartmentOpen);
        static const QStringMatcher closeTag(kDepartmentClose);
        if (m_lastBlockDepartment < 0) {
            if (m_searchDepartment)
                m_lastBlockDepartment = openTag.indexIn(text, size) >= 0 && closeTag.indexIn(text, size) >= 0;
            else
                m_lastBlockDepartment = !m_departmentOpen.empty() && m_departmentOpen.back() >= from
                                        && !m_departmentClose.empty() && m_departmentClose.back() >= from;
        }
        repeated = m_lastBlockDepartment == 1;
    } else {
        m_lastBlockDepartment = -1;
    }
    if (repeated)
        ++m_repeatCount;
    else
        m_repeatCount = 0;
    m_lastInText = true;
    m_lastStart = from;
    m_lastEnd = out.size();
    if (m_repeatCount > 2)
        truncate(out, from);
}

// The walk writes into one text: each level appends its output to out and, when it reports
// anything but written (0), leaves out as it found it.
int PXSDWriter::writeNode(QString &out, const PXSDPath &path, const QString &name, const QString &,
                          const QString &key, const PXSDNode *node, int lo, int hi)
{
    if (hi == 0) {
        lo = node->minOccurs();
        hi = node->maxOccurs();
    }
    if (node->kind() == PXSDNode::Element && hi > 1)
        hi = 1; // the element's repetition is done by its type level
    if (hi <= 0) {
        clearDiagnostics();
        return 0;
    }
    const int begin = out.size();
    for (int i = 0; i < hi; ++i) {
        const int from = out.size();
        const QString number = hi > 1 ? QString::number(i) : QString();
        const int seenBefore = m_valuesSeen;
        const int r = dispatch(out, path, name, number, key, node);
        if (r == 0) {
            applyDepartmentRule(out, from);
            continue;
        }
        if (i < lo) {
            recordFailure(path.text(), out, begin); // the occurrences written before
            truncate(out, begin);
            return 2;
        }
        // An occurrence of a repetition that holds values but cannot be written (a required
        // value missing or invalid, such as a service without code) is not the end of the
        // repetition: taking it as such would drop it and every occurrence after it.
        if (hi > 1 && m_data && m_valuesSeen > seenBefore) {
            clearAllDiagnostics();
            recordFailure(path.text(), out, begin);
            m_detail
                = QStringLiteral("Eintrag ") + QString::number(i + 1)
                  + (name.isEmpty() ? QString() : QStringLiteral(" (") + name + QLatin1Char(')'))
                  + QStringLiteral(" in ") + path.text()
                  + QStringLiteral(
                      " ist unvollständig oder ungültig und kann nicht geschrieben werden; "
                      "die Datei wird deshalb nicht erstellt.\n");
            truncate(out, begin);
            return 2;
        }
        if (r == 1)
            clearDiagnostics();
        return i == 0 ? 1 : 0;
    }
    clearDiagnostics();
    return 0;
}

int PXSDWriter::writeElement(QString &out, const PXSDPath &path, const QString &name, const QString &,
                             const QString &key, const PXSDNode *node)
{
    // The document root is made anew for each file: its type is looked up each time.
    const PXSDNode *type = node != m_root && &key == &node->key() ? typeOf(node, key) : m_schema->lookup(key);
    int r;
    if (!type && name.isEmpty()) {
        // A declaration by reference names no element this writer could write.
        m_diagnostics = true;
        m_detail = QStringLiteral("Element reference not supported\n");
        r = 1;
    } else {
        // A built-in type ("string", "dateTime" ...) is written as a text-only element.
        if (!type)
            type = m_textType.get();
        r = writeNode(out, path, name, QString(), key, type, node->minOccurs(), node->maxOccurs());
    }
    if (r == 0)
        return 0;
    if (r == 1)
        return node->minOccurs() == 0 ? 0 : 1;
    if (node->minOccurs() != 0) {
        recordFailure(path.text(), out, out.size()); // nothing of this element's own
        return 2;
    }
    clearDiagnostics();
    return 1;
}

int PXSDWriter::writeType(QString &out, const PXSDPath &parentPath, const QString &name, const QString &number,
                          const QString &, const PXSDNode *node)
{
    const PXSDPath path = name.isEmpty() ? parentPath : parentPath.child(name, number);
    const QString &prefix = m_schema->namespacePrefix();
    const int begin = out.size();
    out += QLatin1Char('<');
    out += prefix;
    out += QLatin1Char(':');
    out += name;
    // The department tags this element writes, noted for the department rule. A name with an
    // angle bracket could make them otherwise: blocks are then searched for them.
    const bool department = name == QLatin1String("department") && prefix == QLatin1String("invoice");
    if (!m_searchDepartment && (name.contains(QLatin1Char('<')) || name.contains(QLatin1Char('>'))))
        m_searchDepartment = true;

    bool attrs = false;
    for (const auto &decl : node->attributes()) {
        const int r = writeAttribute(out, path, *decl);
        if (r == 0) {
            attrs = true;
            clearDiagnostics();
        } else if (r == 1) {
            clearDiagnostics();
        } else {
            truncate(out, begin);
            recordFailure(path.text(), out, begin);
            return 2;
        }
    }
    out += QLatin1Char('>');
    if (department && !attrs)
        m_departmentOpen.push_back(begin);

    const int kidsFrom = out.size();
    for (const PXSDNode *child : node->children()) {
        const int r = writeNode(out, path, child->name(), QString(), child->key(), child, 0, 0);
        if (r == 0) {
            clearDiagnostics();
        } else if (r == 1) {
            clearDiagnostics();
        } else {
            truncate(out, begin);
            recordFailure(path.text(), out, begin);
            return 2;
        }
    }
    const bool kids = out.size() > kidsFrom;

    // Only elements of simple content carry text: an element whose type has child elements
    // (or none at all) gets no text even when a value is stored under its path.
    const QString &value = node->hasSimpleContent() ? valueOf(path) : kNoText;
    if (value.isEmpty() && !attrs && !kids) {
        truncate(out, begin);
        return 1;
    }
    if (!node->facets().matchesPattern(value)) {
        m_diagnostics = true;
        m_detail = QStringLiteral("Wrong Value, Pattern: ") + node->facets().pattern()
                   + QLatin1Char('\n');
        truncate(out, begin);
        return 1;
    }
    if (const int bad = appendXmlEscaped(out, value); bad >= 0) {
        noteInvalidCharacter(path.text(), value, bad);
        truncate(out, begin);
        return 1;
    }
    if (department)
        m_departmentClose.push_back(out.size());
    out += QLatin1String("</");
    out += prefix;
    out += QLatin1Char(':');
    out += name;
    out += QLatin1String(">\n");
    clearDiagnostics();
    return 0;
}

int PXSDWriter::writeSequence(QString &out, const PXSDPath &parentPath, const QString &, const QString &number,
                              const QString &, const PXSDNode *node)
{
    // A repeated sequence numbers its occurrences in the paths as a repeated choice does.
    const PXSDPath path = node->maxOccurs() > 1 ? parentPath.child(number) : parentPath;
    const int begin = out.size();
    int result = 1;
    for (const PXSDNode *child : node->children()) {
        const int r = writeNode(out, path, child->name(), QString(), child->key(), child, 0, 0);
        if (r == 0) {
            result = 0;
            clearDiagnostics();
        } else if (r == 1) {
            clearDiagnostics();
        } else {
            recordFailure(path.text(), out, begin); // the children written before
            truncate(out, begin);
            return 2;
        }
    }
    clearDiagnostics();
    return result;
}

int PXSDWriter::writeChoice(QString &out, const PXSDPath &parentPath, const QString &, const QString &number,
                            const QString &, const PXSDNode *node)
{
    const PXSDPath path = node->maxOccurs() > 1 ? parentPath.child(number) : parentPath;
    for (const PXSDNode *child : node->children()) {
        const int r = writeNode(out, path, child->name(), QString(), child->key(), child, 0, 0);
        if (r == 0) {
            clearDiagnostics();
            return 0;
        }
        if (r == 1)
            clearDiagnostics();
    }
    return 1;
}

int PXSDWriter::writeAttribute(QString &out, const PXSDPath &parentPath, const PXSDAttribute &decl)
{
    // A written attribute is appended to out as a blank, the name, an equals sign and the quoted
    // value.
    if (decl.name().isEmpty())
        return 1;
    const QString &value = valueOf(parentPath, decl.name());
    if (value.isEmpty()) {
        if (decl.isRequired() && !decl.defaultValue().isEmpty()) {
            // Written unescaped: it could hold department tags.
            if (decl.defaultValue().contains(QLatin1Char('<')))
                m_searchDepartment = true;
            out += QLatin1Char(' ');
            out += decl.name();
            out += QLatin1String("=\"");
            out += decl.defaultValue();
            out += QLatin1Char('"');
            clearDiagnostics();
            return 0;
        }
        if (decl.isRequired()) {
            recordFailure(parentPath.text() + QLatin1Char('.') + decl.name(), out, out.size());
            return 2;
        }
        clearDiagnostics();
        return 1;
    }
    if (!decl.matchesPattern(value)) {
        m_diagnostics = true;
        m_detail = QStringLiteral("Wrong Value, Pattern: ") + decl.facets().pattern()
                   + QLatin1Char('\n');
        return 1;
    }
    if (!decl.typeName().isEmpty()) {
        const PXSDNode *type = typeOf(&decl, decl.typeName());
        if (type && !type->facets().matchesPattern(value) && decl.isRequired()) {
            m_diagnostics = true;
            m_detail = QStringLiteral("Wrong Value, Pattern: ") + type->facets().pattern()
                       + QLatin1Char('\n');
            return 2;
        }
    }
    out += QLatin1Char(' ');
    out += decl.name();
    const int begin = out.size();
    out += QLatin1String("=\"");
    if (const int bad = appendXmlEscaped(out, value, true); bad >= 0) {
        noteInvalidCharacter(parentPath.text() + QLatin1Char('.') + decl.name(), value, bad);
        truncate(out, begin - 1 - decl.name().size());
        return 1;
    }
    out += QLatin1Char('"');
    clearDiagnostics();
    return 0;
}

void PXSDWriter::noteInvalidCharacter(const QString &path, const QString &value, int index)
{
    if (m_invalidCharacter.isEmpty())
        m_invalidCharacter = invalidXmlCharacterMessage(path, value, index);
}
