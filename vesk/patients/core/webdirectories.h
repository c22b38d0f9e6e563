// The two web phone directories that the case menu and the address list open: one table of
// their names and base addresses, and the full search addresses built on it.
#pragma once

#include <QString>

namespace WebDirectories {

enum class Directory {
    First,  // searched with "/de/q" and the keys what and where
    Second, // searched with "/" and the keys was and wo
};

// The name shown on the buttons, e.g. "local.ch".
QString name(Directory directory);
// The base address without a closing slash, e.g. "https://www.local.ch".
QString base(Directory directory);

// The address of a search for a person; the texts are put in as they are.
QString personSearch(Directory directory, const QString &firstName, const QString &name, const QString &postalCode,
                     const QString &place);
// The address of a search for a place (and street) in the first directory.
QString placeSearch(const QString &postalCode, const QString &place, const QString &street);

} // namespace WebDirectories
