// P5::XML_TreeViewParser: an XML document as an outline for a tree view.
#pragma once

#include "xmltexthandlers.h"

namespace P5 {

// One line per element and per attribute: the name, a tab and the text; the number of leading
// tabs is the level. Nothing is escaped (the outline is no XML). Built on the outline handler
// of the practice program, with the first declared namespace prefix kept as well.
class XML_TreeViewParser : public PXmlTextHandler
{
public:
    XML_TreeViewParser();

    void reset();
    QString firstPrefix() const { return m_prefix; }
    // The outline without white space at its ends.
    QString result() const { return m_text.trimmed(); }

    bool startPrefixMapping(const QString &prefix, const QString &uri) override;

private:
    QString m_prefix;
};

} // namespace P5
