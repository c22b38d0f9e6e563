// A practice database with invoices made by the practice program's own invoice writer, with their
// positions and options archived as the invoicing stores them, and the transfer program's view
// of that program folder.
#pragma once

#include "invoicefixture.h"
#include "invoicevalues.h"

#include <QDomDocument>

class XmlFixture : public InvoiceFixture
{
public:
    struct Invoice
    {
        QString number = QStringLiteral("1");
        QString payment = QStringLiteral("TG"); // TG or TP
        QString law = QStringLiteral("0");      // zahl_gesetz: 0 KVG, 1 UVG, 2 IVG, 3 MVG, 4 VVG
        QList<ServicePosition> positions = mainRoadPositions();
        QString deposit; // anzahlung, "" for none
    };

    XmlFixture();
    // Writes the invoice through the practice program's writer and archives its positions.
    bool makeInvoice(const Invoice &invoice);
    bool exec(const QString &sql, const QVariantList &values = {});

    Z5::CreationContext context() const;
    static Z5::DialogValues dialog(const QString &numbers = QStringLiteral("1"));

    // xmllint against the published schema; empty when valid, else its messages.
    static QString xmllint(const QString &file);
    static QDomDocument document(const QString &file);
    static QByteArray fileText(const QString &file);
};
