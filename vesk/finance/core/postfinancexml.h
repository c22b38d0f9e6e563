// Readers of PostFinance statement and advice XML files: element names after the UN/EDIFACT
// numbering (D_5004 amount, D_2380 date, D_4440 text, ...), one booking per group SG6.
#pragma once

#include "bookkeepingrow.h"
#include "xmlsax.h"

#include <QStringView>

// What both readers share: the rows read, and the path of the element names started since the
// last non-empty text, each followed by "_" (a D_5004 right after an empty D_5025 gives a path
// ending in "D_5025_D_5004_"). One handler serves one file: reset(), parse, takeRows() once.
// The SAX callbacks hand on to element(), attribute(), text() and elementEnd(), which the fast
// reading of postFinanceXmlRows calls directly.
class PXmlPostFinanceHandler : public PXmlHandler
{
public:
    // The rows read; the handler holds none afterwards.
    Bookkeeping::Rows takeRows();
    // The statement's booking groups (SG6) that gave no row, each described by its number in the
    // file and the values it held ("Buchung 3: Betrag 500.00, Datum 20240105").
    QStringList skippedGroups() const { return m_skipped; }

    bool startElement(const QString &namespaceUri, const QString &localName, const QString &qName,
                      const PXmlAttributes &attributes) override;
    bool characters(const QString &text) override;
    bool endElement(const QString &namespaceUri, const QString &localName,
                    const QString &qName) override;
    QString errorString() const override { return QString(); }

    // An element starts (its qualified name); then each of its attributes follows.
    void element(QStringView qName)
    {
        if (qName == QLatin1String("SG6"))
            groupStart();
        m_path.append(qName.data(), int(qName.size()));
        m_path += QLatin1Char('_');
        m_element = qName == QLatin1String("D_5025")   ? AmountType
                    : qName == QLatin1String("D_1154") ? Reference
                                                       : Other;
    }
    // A booking group (SG6) starts.
    virtual void groupStart() {}
    virtual void attribute(QStringView qName, QStringView value) = 0;
    // Character data; white space alone does nothing.
    virtual void text(QStringView text) = 0;
    virtual void elementEnd(QStringView qName) = 0;

protected:
    void resetRows();
    // An attribute value with line breaks and TABs as blanks, trimmed.
    static QString attributeText(QStringView value);
    // The amount (D_5004) and date (D_2380) a non-empty text stands for.
    void takeAmountAndDate(QStringView text);
    bool pathEndsWith(QLatin1String name) const { return m_path.endsWith(name); }

    // The element whose attributes follow: only two of them carry one that counts.
    enum Element { Other, AmountType, Reference };

    // A group that ends without a row: named in skippedGroups().
    void skipGroup(const QString &text);

    Bookkeeping::Rows m_rows;
    QString m_path, m_date, m_amount;
    Element m_element = Other;
    int m_groups = 0; // booking groups ended so far
    QStringList m_skipped;
};

// Turns a statement ("Auszug") into rows of 13 cells: date, text, credit or debit amount, the
// PF:D_4754 transaction identifier, "Auszug", the file name. Every booking group starts and ends
// with nothing of the group before it: credit flag, amount, date, text and identifier belong to
// one group. Its D_4440 lines make the text wherever they stand in the group.
class PXmlAuszugHandler : public PXmlPostFinanceHandler
{
public:
    PXmlAuszugHandler();
    void reset();
    // The text for the "Dateiname" cell of the rows that follow (the file's name without folder).
    void setFileName(const QString &name) { m_fileName = name; }

    void groupStart() override { startGroup(); }
    void attribute(QStringView qName, QStringView value) override;
    void text(QStringView text) override;
    void elementEnd(QStringView qName) override;

private:
    void startGroup();

    QString m_text, m_identifier, m_fileName;
    bool m_credit = false;
};

// Turns a payment advice ("Avis", also of a collective order "Sammelauftrag") into rows of 10
// cells: date, name and address lines, the amount followed by " -", the collective-order
// identifier, "Avis". Used like PXmlAuszugHandler.
class PXmlAvisHandler : public PXmlPostFinanceHandler
{
public:
    PXmlAvisHandler();
    void reset();

    void attribute(QStringView qName, QStringView value) override;
    void text(QStringView text) override;
    void elementEnd(QStringView qName) override;

private:
    QString m_text, m_identifier;
    bool m_nextIsIdentifier = false;
};

namespace Bookkeeping {

// The rows of one file and whether it was read to its end. A file that stops at an XML error
// gives the rows before the error, complete false and the parser's message (German, with line).
struct XmlRowsResult
{
    Rows rows;
    bool complete = false;
    QString error;
    QStringList skipped; // statement groups without a row (PXmlPostFinanceHandler::skippedGroups)
};

enum class PostFinanceKind { Statement, Advice };

// Reads one statement or advice file; fileNameCell goes into the statements' "Dateiname" cell.
XmlRowsResult readPostFinanceXml(const QString &path, PostFinanceKind kind,
                                 const QString &fileNameCell = QString());
// The same from the file's bytes. The document is held to the limits of every XML the program
// reads from outside (xmllimits.h) and then read by a QXmlStreamReader straight into the handler.
XmlRowsResult postFinanceXmlRows(const QByteArray &bytes, PostFinanceKind kind,
                                 const QString &fileNameCell = QString());

} // namespace Bookkeeping
