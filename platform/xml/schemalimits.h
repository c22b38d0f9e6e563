// The limits a schema file is held to before any schema compiler reads it. A schema compiler
// turns a particle that may occur n times into n copies, and copies nested particles for every
// copy of their parent: a few hundred bytes of nested maxOccurs="1000" ask for gigabytes and
// minutes. The schemas the programs ship are some 50 KB with occurrence counts of at most 4.
#pragma once

#include "xmllimits.h"

#include <QByteArray>
#include <QString>

namespace SchemaLimits {

// A schema file larger than this is refused unread.
constexpr qint64 kMaxSchemaBytes = 2 * 1024 * 1024;
// The copies one content model may unfold to: the occurrence counts of its particles multiplied
// along their nesting (groups referred to counted where they are used), added over siblings.
constexpr qint64 kMaxParticles = 2000;

// Within the limits (then ok()), or the first finding with its line and column.
XmlLimits::Finding checkSchemaBytes(const QByteArray &bytes);
// The same for a file; a file that cannot be read is no finding (its reader says why).
XmlLimits::Finding checkSchemaFile(const QString &path);

} // namespace SchemaLimits
