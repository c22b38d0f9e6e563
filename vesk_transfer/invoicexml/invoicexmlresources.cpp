/*
 * Registers both resource sets on the first call; later calls do nothing.
 */
#include "invoicexmlresources.h"

#include <QtGlobal>

void initInvoiceXmlResources()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    Q_INIT_RESOURCE(invoicexml);
    Q_INIT_RESOURCE(invoicexml_schema);
}
