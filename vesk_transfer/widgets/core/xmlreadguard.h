// What libxml2 may read besides the text it is given: nothing but the .xsd files of the folder a
// schema is being compiled from, on the thread that compiles it. No URL, no DTD, no external
// entity; libxml2's own limits on entity expansion stay on.
#pragma once

#include <QString>

namespace XmlReadGuard {

// Installs the process-wide loader once; call before a parse (the first call is not thread-safe
// with parses already running elsewhere: call it on the GUI thread before validating threads).
void install();

// While it lives, the current thread may read the .xsd files of the folder (imports and includes
// of the schema being compiled).
class SchemaFolder
{
public:
    explicit SchemaFolder(const QString &folder);
    ~SchemaFolder();
    SchemaFolder(const SchemaFolder &) = delete;
    SchemaFolder &operator=(const SchemaFolder &) = delete;

private:
    QString m_previous;
};

// Whether a libxml2 error code is one of its refusals of too many or looping entity expansions.
bool isEntityExpansionError(int code);
// The German text for such a document.
QString entityExpansionText();

} // namespace XmlReadGuard
