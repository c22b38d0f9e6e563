// Reading invoice responses (release 4.0) into the outline blocks of the responses window.
#pragma once

#include "xmltexthandlers.h"

#include <QHash>

// SAX reader of one response file: invoice line, response line, file line, the element tree with
// German status texts and error-code explanations, and the contact, correspondence and information
// lines. Loads medidata/invoice_response_error_code.txt of the program folder when constructed.
class PXmlResponseHandler : public PXmlTextHandler
{
public:
    // errorCodeFile: null means the program folder's file.
    explicit PXmlResponseHandler(const QString &errorCodeFile = QString());

    void setFileId(const QString &id) { m_fileId = id; }
    void setFileName(const QString &name) { m_fileName = name; }
    QString invoiceId() const { return m_invoiceId; }
    // The EAN the response is addressed to (invoice:recipient's ean_party).
    QString recipientEan() const { return m_recipientEan; }
    // The practice's own EANs: a response addressed to another says so on its invoice line
    // (foreignRecipientMark and the EAN). Empty: not checked.
    void setOwnEans(const QStringList &eans) { m_ownEans = eans; }
    static QString foreignRecipientMark() { return QStringLiteral(", anderer Empfänger: "); }
    QString responseId() const { return m_responseId; }
    const QHash<QString, QString> &errorCodes() const { return m_errorCodes; }

    bool startDocument() override;
    bool endDocument() override;
    bool startElement(const QString &namespaceUri, const QString &localName, const QString &qName,
                      const PXmlAttributes &attributes) override;
    bool endElement(const QString &namespaceUri, const QString &localName,
                    const QString &qName) override;

    // The error-code file: header line skipped, code TAB explanation per line (Latin-1).
    static QHash<QString, QString> loadErrorCodes(const QString &file);

private:
    // Handles the text collected since the last tag and writes it to the outline.
    void takeText();
    void clearResponse();
    // Adds an element to the reply's path and notes the marks it now holds.
    void extendPath(const QString &localName);
    void clearPath();

    QHash<QString, QString> m_errorCodes;
    QString m_path, m_section, m_statusKind;
    // Whether the reply's path holds these marks so far: the path only grows within a reply, so
    // each piece added is searched once instead of the whole path for every text.
    bool m_pathHasCompanyName = false;
    bool m_pathHasContact = false;
    bool m_pathHasPostal = false;
    QString m_fileId, m_fileName;
    QString m_recipientEan;
    QStringList m_ownEans;
    QString m_role, m_invoiceId, m_invoiceDate, m_invoiceTimestamp, m_responseId, m_responseTimestamp;
    QString m_companyName, m_department, m_companyPhone, m_companyFax, m_companyEmail;
    QString m_pobox, m_street, m_zip, m_city;
    QString m_salutation, m_title, m_familyName, m_givenName, m_contactPhone, m_contactFax, m_contactEmail;
    QString m_statusTitle, m_explanation;
};

// One response with its sort key and number; see PInvoiceResponse_Window::fillList.
struct ResponseListEntry {
    QString key;
    qulonglong responseNumber = 0;
    QString block;
    ResponseListEntry() = default;
    ResponseListEntry(const QString &invoiceId, const QString &responseId, const QString &text,
                      const QString &recipientEan = QString());
    // Greater key first, then greater response number.
    bool operator<(const ResponseListEntry &other) const
    {
        return key != other.key ? key > other.key : responseNumber > other.responseNumber;
    }
};
