// The outline parser.
#include "xmltreeviewparser.h"

namespace P5 {

// Adds the first non-empty namespace prefix to the outline handler; reset() clears it before
// another document.
XML_TreeViewParser::XML_TreeViewParser() = default;

void XML_TreeViewParser::reset()
{
    PXmlTextHandler::reset();
    m_prefix.clear();
}

bool XML_TreeViewParser::startPrefixMapping(const QString &prefix, const QString &)
{
    // A default namespace has an empty prefix, so a later named one still counts.
    if (m_prefix.isEmpty())
        m_prefix = prefix;
    return true;
}

} // namespace P5
