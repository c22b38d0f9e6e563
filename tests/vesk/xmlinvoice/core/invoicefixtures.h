// Invoice models filled in code, the schema of the release 4.0 request, and xmllint.
#pragma once

#include "pinvoicereq.h"

#include <QString>
#include <memory>

class PXSDSchema;

namespace InvoiceFixtures {

QString requestSchemaPath(); // ../shared/xsd/MDInvoiceRequest_400.xsd
QString invoiceNamespace();  // http://www.xmlData.ch/xmlInvoice/XSD

// The schema read once per test run by one reader (null when it cannot be read).
PXSDSchema *requestSchema();

enum class Case { TiersGarantKvg, TiersPayantUvg, Guardian, Hospital };
std::unique_ptr<PInvoiceReq> makeInvoice(Case kind, int tarmedRecords = 2);

// xmllint --noout --schema; "" when valid, else its complaint. Skips the test without xmllint.
struct LintResult {
    bool valid = false;
    int firstErrorLine = 0;
    QString output;
};
LintResult xmllint(const QString &xmlFile, const QString &schemaFile = requestSchemaPath());

// The line of the first "Zeile: N," entry of a validation result; 0 when there is none.
int firstValidationLine(const QString &result);

// The content of a UTF-8 text file; "" when it cannot be read.
QString readText(const QString &path);

} // namespace InvoiceFixtures
