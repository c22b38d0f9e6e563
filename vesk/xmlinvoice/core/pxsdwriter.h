// PXSDWriter: writes the values of a store as an XML document that follows a schema tree.
#pragma once

#include "pxsddata.h"
#include "pxsdschema.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <vector>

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
    // writeDocument in two steps, for a caller that checks the document before it decides where
    // the file goes: the bytes of the file (header, generator comment of this moment, body), and
    // their write (false with the message in *message).
    static QByteArray documentBytes(const QString &body, const QString &extraText);
    static bool writeDocumentBytes(const QString &filePath, const QByteArray &bytes, bool sync,
                                   QString *message);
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
    int writeNode(QString &out, const PXSDPath &path, const QString &name, const QString &number,
                  const QString &key, const PXSDNode *node, int lo, int hi);
    int writeElement(QString &out, const PXSDPath &path, const QString &name, const QString &number,
                     const QString &key, const PXSDNode *node);
    int writeType(QString &out, const PXSDPath &path, const QString &name, const QString &number,
                  const QString &key, const PXSDNode *node);
    int writeChoice(QString &out, const PXSDPath &path, const QString &name, const QString &number,
                    const QString &key, const PXSDNode *node);
    int writeSequence(QString &out, const PXSDPath &path, const QString &name, const QString &number,
                      const QString &key, const PXSDNode *node);
    int writeAttribute(QString &out, const PXSDPath &path, const PXSDAttribute &declaration);
    int dispatch(QString &out, const PXSDPath &path, const QString &name, const QString &number,
                 const QString &key, const PXSDNode *node);
    // The store's value (a reference valid until the next question to the store).
    const QString &valueOf(const PXSDPath &path);
    const QString &valueOf(const PXSDPath &path, const QString &attribute);
    // The schema's node of a type name, looked up once per element or attribute declaration
    // while the schema is set (it does not change meanwhile).
    const PXSDNode *typeOf(const void *declaration, const QString &name);
    // The failure path and text and the detail, and the message, made empty. Within the walk
    // only the first three are set, each noted in m_diagnostics: most calls find nothing to do.
    void clearDiagnostics()
    {
        if (m_diagnostics)
            clearAllDiagnostics();
    }
    void clearAllDiagnostics();
    // Records the path and out from `from` on, when no failure is recorded yet.
    void recordFailure(const QString &path, const QString &out, int from);
    // Notes the first value with a character XML does not allow: the walk then writes no file.
    void noteInvalidCharacter(const QString &path, const QString &value, int index);
    // The rule on the block that out holds from `from` on; a dropped block is cut off again.
    void applyDepartmentRule(QString &out, int from);
    // Cuts out back to size, keeping a copy of the last block when it stood in the part cut off.
    void truncate(QString &out, int size);

    std::unique_ptr<PXSDSchema> m_placeholder;
    PXSDSchema *m_schema;
    PXSDData *m_data = nullptr;
    const PXSDNode *m_root = nullptr; // the document root of the walk in progress
    bool m_syncEachFile = true;
    QByteArray m_written;
    QString m_message;
    QString m_failurePath;
    QString m_failureText;
    QString m_detail;
    QString m_invalidCharacter; // the message on the first such value of the walk
    int m_valuesSeen = 0;       // non-empty values the walk has read so far
    bool m_diagnostics = false; // m_failurePath, m_failureText or m_detail set since the last clearing
    // Department rule: of consecutive identical blocks holding a complete department element,
    // only the first three are written. Kept per file.
    // The last block stands in the text of the walk at [m_lastStart, m_lastEnd) while
    // m_lastInText, else in m_lastBlock.
    QString m_lastBlock;
    bool m_lastInText = false;
    int m_lastStart = 0;
    int m_lastEnd = 0;
    int m_lastBlockDepartment = -1; // whether the last block holds the department tags; -1 not yet known
    int m_lastBodySize = 0;         // of the last file, to reserve room for the next
    // Where the walk wrote "<invoice:department>" and "</invoice:department>" in its text, in
    // order; or, when m_searchDepartment, the blocks are searched for the tags instead.
    std::vector<int> m_departmentOpen;
    std::vector<int> m_departmentClose;
    bool m_searchDepartment = false;
    int m_repeatCount = 0;
    std::unique_ptr<PXSDNode> m_textType; // stands in for built-in types such as "string"
    // Type look-ups of the walk by the declaration that names the type, kept while the schema
    // is set (it does not change meanwhile).
    struct TypeSlot
    {
        const void *declaration; // null marks an empty slot
        const PXSDNode *type;
    };
    std::vector<TypeSlot> m_typeSlots;
    size_t m_typeCount = 0;
};
