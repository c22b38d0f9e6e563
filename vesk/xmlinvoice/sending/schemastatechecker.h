// The schema ticks of a whole list: each schema file is read once and kept for every file of the
// list, where a validation of its own would read it again for each file.
#pragma once

#include <QHash>
#include <QString>
#include <memory>

class SchemaStateChecker
{
public:
    SchemaStateChecker();
    ~SchemaStateChecker();
    SchemaStateChecker(const SchemaStateChecker &) = delete;
    SchemaStateChecker &operator=(const SchemaStateChecker &) = delete;

    // Whether the file is valid against the schema named in the file itself (its
    // xsi:schemaLocation; a relative location is taken from the file's folder). Only an .xsd
    // file in the document's own folder is used: any other hint gives false.
    bool isValidAgainstOwnSchema(const QString &file);
    // Whether the file is valid against the schema file of the namespace. Errors count, warnings
    // do not, as in validateXmlWithSchema.
    bool isValid(const QString &file, const QString &namespaceUri, const QString &schemaPath);

    // The namespace and location of the file's first xsi:schemaLocation pair; false without one.
    static bool schemaHint(const QString &file, QString &namespaceUri, QString &location);

private:
    // The canonical path of a folder or file, resolved once for the checker's pass over a list
    // (every file of a list lies in one folder and names one schema); "" where it cannot be.
    QString canonical(const QString &path);

    struct Cached;
    QHash<QString, std::shared_ptr<Cached>> m_parsers;
    QHash<QString, QString> m_canonical;
};
