// The limits a schema file is held to before any schema compiler reads it. A schema compiler
// turns a particle that may occur n times into n copies, and copies nested particles for every
// copy of their parent: a few hundred bytes of nested maxOccurs="1000" ask for gigabytes and
// minutes. The schemas the programs ship are some 50 KB with occurrence counts of at most 4. Their
// regular expressions (pattern facets) are unfolded the same way, and matched by trying every
// split of the text a repeated group allows.
#pragma once

#include "xmllimits.h"

#include <QByteArray>
#include <QString>

namespace SchemaLimits {

// A pattern facet longer than this (characters) is refused, and so is a counted repetition in it
// ("{n,m}") above kMaxPatternCount; a repeated group in it may hold no repetition or alternative.
constexpr int kMaxPatternLength = 1000;
constexpr qint64 kMaxPatternCount = 1000;
// At most so many repetitions of no fixed count in one pattern (".+@.+" has two).
constexpr int kMaxPatternOpenRepetitions = 2;
// A schema file larger than this is refused unread.
constexpr qint64 kMaxSchemaBytes = 2 * 1024 * 1024;
// The copies one content model may unfold to: the occurrence counts of its particles multiplied
// along their nesting (groups referred to counted where they are used), added over siblings.
constexpr qint64 kMaxParticles = 2000;
// The copies all content models of a schema may unfold to together: every type and group of the
// file and of the files it includes, imports or redefines, an extension counting its base again.
// A compiler builds each model, so many models just within the limit cost as much as one far
// beyond it.
constexpr qint64 kMaxGrammarParticles = 20000;
// The definitions (types, groups, elements, attributes) of a schema and the files it takes in.
constexpr int kMaxDefinitions = 5000;
// The files a schema takes in, itself included; their bytes together are held to kMaxSchemaBytes.
constexpr int kMaxSchemaFiles = 64;

// Within the limits (then ok()), or the first finding with its line and column. A file that the
// weighing cannot read to its end is refused too: what is not weighed is not compiled. The files the
// schema includes, imports or redefines are read from `folder` (relative to it) and weighed with
// it as one grammar; without a folder only the bytes are weighed.
XmlLimits::Finding checkSchemaBytes(const QByteArray &bytes, const QString &folder = QString());
// The same for a file and the files it takes in; a file that cannot be read is no finding (its
// reader says why). A finding in a file taken in names that file in its message.
XmlLimits::Finding checkSchemaFile(const QString &path);

} // namespace SchemaLimits
