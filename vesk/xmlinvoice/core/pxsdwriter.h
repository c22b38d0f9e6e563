// PXSDWriter: writes the values of a store as an XML document that follows a schema tree.
#pragma once

#include "pxsdschema.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>

class PXSDData;

// Walks the schema from the document root, builds the dotted key path of every element and
// attribute, asks the store for its value, writes what has a value, an attribute or a written
// child, checks values against the patterns of their types and fails when a required element
// or attribute has no value. Result codes of the walk: 0 written, 1 nothing written, 2 a
// required value is missing.
class PXSDWriter
{
public:
    PXSDWriter();
    virtual ~PXSDWriter();

    // The schema to walk (the reader's rootNode()); it must stay valid while the writer is used.
    void setRootNode(PXSDSchema *schema);
    void setData(PXSDData *data);

    // Writes the file (atomically, UTF-8) when the walk succeeded or force is set. True only when
    // the walk succeeded and the file was written; otherwise messages() tells why.
    bool writeFile(const QString &filePath, bool force, const QString &extraText);
    QString messages() const { return m_message; }
    // The bytes of the file the last writeFile wrote ("" when it wrote none), for a check of the
    // file that need not read it back.
    const QByteArray &writtenContent() const { return m_written; }
    // writeFile in two steps, for a run that walks the next document while the last one is
    // still being checked: buildBody walks the schema for the store and gives the document's
    // body (false when the walk failed; messages() then tells why, as after writeFile without
    // force); writeBody writes such a body as writeFile does, with the header and the generator
    // comment of the moment it writes, and keeps its bytes as writtenContent().
    bool buildBody(QString *body);
    bool writeBody(const QString &filePath, const QString &body, const QString &extraText);
    // writeBody without a writer, for a thread of its own: the bytes written in *written, or
    // false with the message in *message. sync as setSyncEachFile.
    static bool writeDocument(const QString &filePath, const QString &body, const QString &extraText, bool sync,
                              QByteArray *written, QString *message);
    // Off for a run of many files: each file is still replaced as a whole, but not synced; the
    // run syncs the folder's file system once at its end (syncFileSystem). On by default.
    void setSyncEachFile(bool on) { m_syncEachFile = on; }

    // The version and web address written into the generator comment.
    static QString webAddress();

private:
    // The walk of the document: 0 written, 1 nothing written, 2 a required value is missing;
    // -1 when the schema has no usable root (messages() tells).
    int walkDocument(QString &body);
    void setWalkFailure(int result, const QString &body, bool written);
    int writeNode(QString &out, const QString &path, const QString &name, const QString &number,
                  const QString &key, const PXSDNode *node, int lo, int hi);
    int writeElement(QString &out, const QString &path, const QString &name, const QString &number,
                     const QString &key, const PXSDNode *node);
    int writeType(QString &out, QString path, const QString &name, const QString &number,
                  const QString &key, const PXSDNode *node);
    int writeChoice(QString &out, const QString &path, const QString &name, const QString &number,
                    const QString &key, const PXSDNode *node);
    int writeSequence(QString &out, const QString &path, const QString &name, const QString &number,
                      const QString &key, const PXSDNode *node);
    int writeAttribute(QString &out, const QString &path, const PXSDAttribute &declaration);
    int dispatch(QString &out, const QString &path, const QString &name, const QString &number,
                 const QString &key, const PXSDNode *node);
    QString valueOf(const QString &path);
    // The schema's node of a type name, looked up once while the schema is set.
    const PXSDNode *typeOf(const QString &name);
    void clearDiagnostics();
    void recordFailure(const QString &path, const QString &text);
    void applyDepartmentRule(QString &text);

    std::unique_ptr<PXSDSchema> m_placeholder;
    PXSDSchema *m_schema;
    PXSDData *m_data = nullptr;
    bool m_syncEachFile = true;
    QByteArray m_written;
    QString m_message;
    QString m_failurePath;
    QString m_failureText;
    QString m_detail;
    // Department rule: of consecutive identical blocks holding a complete department element,
    // only the first three are written. Kept per file.
    QString m_lastBlock;
    int m_lastBlockDepartment = -1; // whether m_lastBlock holds the department tags; -1 not yet known
    int m_repeatCount = 0;
    std::unique_ptr<PXSDNode> m_textType; // stands in for built-in types such as "string"
    // Type look-ups of the walk, kept while the schema is set (it does not change meanwhile).
    QHash<QString, const PXSDNode *> m_types;
};

QString escapeXmlValue(QString value);
