// Reading XML invoice files (release 4.0) into the outline blocks of the window of XML invoices.
#pragma once

#include "xmltexthandlers.h"

#include <QStringList>
#include <QXmlStreamReader>
#include <QVector>

// SAX reader of one invoice or reminder file: a summary line, the file line and the element tree,
// tab-indented (see fillList of PInvoice_Window). Reused for every file of a list.
class PXmlRequestHandler : public PXmlTextHandler
{
public:
    PXmlRequestHandler();

    void setFileId(const QString &id) { m_fileId = id; }
    void setFileName(const QString &name) { m_fileName = name; }
    void clearFields();

    QString invoiceId() const { return m_invoiceId; }
    QString role() const { return m_role; }

    bool startDocument() override;
    bool endDocument() override;
    bool startElement(const QString &namespaceUri, const QString &localName, const QString &qName,
                      const PXmlAttributes &attributes) override;
    bool characters(const QString &text) override;

    // Reads a whole document (held to the limits of xmllimits.h first) straight from the stream
    // reader into the outline, as parseXml(data, *this, true) would, without making the names,
    // namespaces and attribute lists of the SAX layer that the outline does not use.
    PXmlParseResult readDocument(const QByteArray &data);

private:
    void startElementLine(const QStringRef &qName, const QXmlStreamNamespaceDeclarations &declarations,
                          const QXmlStreamAttributes &attributes);
    void addAttributeLine(const QStringRef &qName, const QStringRef &value, bool request, bool invoice,
                          bool reminder);

    // indentTabs(depth), made once per depth for all lines and files.
    const QString &depthTabs(int depth);

    QVector<QString> m_tabs;
    QString m_fileId, m_fileName, m_role;
    QString m_invoiceId, m_invoiceDate, m_invoiceTimestamp;
    QString m_reminderId, m_reminderDate, m_reminderTimestamp;
};

// One file's block with its sort key; greater keys come first.
class RequestListEntry
{
public:
    RequestListEntry() = default;
    // texts: invoice id + level digit, and the block.
    explicit RequestListEntry(const QStringList &texts);
    QString key() const { return m_key; }
    QString block() const { return m_block; }
    // "Less than" puts the greater key first.
    bool operator<(const RequestListEntry &other) const { return m_key > other.m_key; }

    // The sort key of "<id><level>": the part after its last "_", left-padded with "0" to 150.
    static QString sortKey(const QString &idAndLevel);

private:
    QString m_key;
    QString m_block;
};

// Reads one file as the window does (path trimmed, only existing "*.xml"): false when skipped.
bool readRequestFile(const QString &path, PXmlRequestHandler &handler, RequestListEntry &entry);
// "dd.MM.yyyy" of a date value "yyyy-MM-dd...", parts empty when the value is short.
QString requestDateParts(const QString &value);
// The block of a file that could not be read whole (a syntax error, elements nested too deep):
// a title line with the file name, the parser's message and the folder; indent before each line.
const QString kDamagedFileTitle = QStringLiteral("Beschädigte XML-Datei");
// A file listed but not read (beyond the limit of a list, or the reading stopped): its row.
const QString kUnreadFileTitle = QStringLiteral("Nicht gelesene XML-Datei");
QString unreadFileBlock(const QString &path, const QString &why);
QString damagedFileBlock(const QString &path, const PXmlParseResult &parsed, const QString &indent);
// The indent of an element at the given depth in the handlers' texts: one tab per level.
QString indentTabs(int depth);
