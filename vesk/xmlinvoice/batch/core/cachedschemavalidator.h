// Schema validation of many files against one schema: the schema is read once and kept by the
// parser, so a batch of a hundred files does not read it a hundred times. When the validator ends,
// the read schema is kept for the next validator of the same file (on the GUI thread), as long as
// the file on disk is unchanged (same inode, size, modification and change time).
#pragma once

#include "fileidentity.h"

#include <QByteArray>
#include <QString>

#include <memory>

class XmlSchemaFileValidator;

class CachedSchemaValidator
{
public:
    // schemaPath: the .xsd file; its grammar is loaded at the first validate().
    explicit CachedSchemaValidator(const QString &schemaPath);
    ~CachedSchemaValidator();

    CachedSchemaValidator(const CachedSchemaValidator &) = delete;
    CachedSchemaValidator &operator=(const CachedSchemaValidator &) = delete;

    // "" when the file is valid; otherwise HTML entries in the form validateXmlWithSchema gives
    // ("<p><b>Fehler</b><br>Zeile: L, Zeichen: C<br>message</p>"), or the text of a failure to
    // read the schema or the file.
    QString validate(const QString &xmlFile);
    // The same for the file's content still in memory (the bytes just written to xmlFile), which
    // is not read back from the disk.
    QString validate(const QString &xmlFile, const QByteArray &content);

    // Loads the library and makes the validator (the kept one of the last run when its schema
    // file is unchanged); false with the reason in *error. validate does it at its first call;
    // a run that validates on a thread of its own does it first on its own thread, where the kept
    // validator lives. Once it is ready, validate may be called from one other thread at a time.
    bool ready(QString *error);

private:
    QString m_schemaPath;
    FileIdentity m_identity; // of the schema file when the validator was made
    std::unique_ptr<XmlSchemaFileValidator> m_validator;
};
