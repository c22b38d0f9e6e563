// Z5::XmlInvoice: the text of one generalInvoiceRequest 4.40 document from a value map.
#pragma once

#include "xmlvalue.h"

#include <QString>
#include <QStringList>
#include <QXmlStreamAttributes>

class QXmlStreamWriter;

namespace Z5 {

// The product's name and maker as written into the prolog and the closing comment of a file.
extern const char *const kProductName;      // "VESK"
extern const char *const kProductMaker;     // the maker, "copyright" of the prolog
extern const char *const kProductWebAddress; // "description" of the prolog, comment line

// The resource of the in-program schema (built from the published schema at build time).
QString embeddedSchemaResource();

// The constructor writes the whole document (4 blanks per level, the declaration line first) and
// checks it against the in-program schema. The writer formats nothing: every value arrives as
// finished text. A missing section or key reads as the empty text; nothing fails.
class XmlInvoice
{
public:
    explicit XmlInvoice(const XmlValueMap &map);
    ~XmlInvoice();

    XmlInvoice(const XmlInvoice &) = delete;
    XmlInvoice &operator=(const XmlInvoice &) = delete;

    QString xml() const { return m_xml; }
    // The result of the schema check: whether the document is valid, and otherwise the first
    // error as "Zeile L, Spalte C: text" (also the reason when the schema could not be read).
    bool isValid() const { return m_valid; }
    QString validationError() const { return m_validationError; }
    // The message on the first value with a character XML does not allow (its element path and
    // attribute name in it), "" when there is none. Such a value is left out of the text: a
    // document with one must not be written.
    QString invalidCharacter() const { return m_invalidCharacter; }

    // Developer listing: section, key and value per entry, sorted by running number.
    QString dumpValueMap() const;

    // The address blocks; the caller has started the party element and ends it.
    struct Address
    {
        QString companyName, department, salutation, title, familyName, givenName, subaddressing,
            zip, city, phone[3], fax[3], email[3], url[3], poBox, street;
    };
    void writeCompany(const Address &a);
    void writePerson(const Address &a);

private:
    void writeRequest();
    void writeBody();
    void writeVat();
    void writeEsr();
    void writeTiers();
    void writeLaw();
    void writeTreatment();
    void writeServices();
    void writeRecord(int n, const QString &element, bool tarmed, bool drg);
    void writeDocuments();

    void writePostalTelecomOnline(const Address &a);
    Address address(const QString &section, const QString &word) const;
    void writeParty(const QString &element, const QString &choiceKey, const QString &word);

    QString v(const QString &section, const QString &key) const { return lookup(m_map, section, key); }
    void start(const QString &element);
    void end();
    void textElement(const QString &element, const QString &text);
    void textElementIfNotEmpty(const QString &element, const QString &text);
    // Attribute list helpers: always, or only when the value is not empty.
    void always(const QString &name, const QString &value);
    void ifNotEmpty(const QString &name, const QString &value);
    void flushAttributes();
    void characters(const QString &text);
    // False, noting the first such field (the open elements and the attribute, when given), when
    // the value holds a character XML does not allow.
    bool acceptable(const QString &attribute, const QString &value);

    QString m_xml;
    QXmlStreamWriter *m_writer = nullptr;
    XmlValueMap m_map;
    QXmlStreamAttributes m_attributes;
    bool m_valid = false;
    QString m_validationError;
    QString m_invalidCharacter;
    QStringList m_elements; // the elements open in the writer
};

} // namespace Z5
