// How the identities of outside records compare text: one fold for every kind of record.
#pragma once

#include <QString>

namespace Platform {
namespace TextFold {

// The text as it is compared: composed (NFC), fully case folded ("ß" and "ẞ" are "ss", as the
// Swiss keyboard writes them), composed again, blanks simplified.
QString folded(const QString &text);

// A name as it is compared: folded, a dash (hyphen, en dash) counting as a blank, every
// apostrophe ("D’Amico", "D`Amico") as "'".
QString nameFolded(const QString &text);

// The signs of a text already folded unified as in nameFolded.
QString unifyNameSigns(const QString &foldedText);

} // namespace TextFold
} // namespace Platform
