// The resources of the 4.40 creation (rule list, in-program schema), registered once.
#pragma once

void initInvoiceXmlResources();
