// The two web phone directories: one table of names and base addresses.
#include "webdirectories.h"

#include "listtexts.h"
#include "vcard.h"

namespace WebDirectories {

namespace {

// Couples a directory's shown name with its base address, so that name() and base() read the same
// row and cannot drift apart.
struct WebDirectoryEntry
{
    const char *name;
    const char *base;
};

// In the order of Directory.
const WebDirectoryEntry kWebDirectoryEntries[] = {
    {"local.ch", "https://www.local.ch"},
    {"tel.search.ch", "https://tel.search.ch"},
};

// First selects row 0 and any other value row 1, so a further directory needs a change here as
// well as a new table row.
const WebDirectoryEntry &webDirectoryEntry(Directory directory)
{
    return kWebDirectoryEntries[directory == Directory::First ? 0 : 1];
}

} // namespace

QString name(Directory directory)
{
    return QString::fromLatin1(webDirectoryEntry(directory).name);
}

QString base(Directory directory)
{
    return QString::fromLatin1(webDirectoryEntry(directory).base);
}

QString personSearch(Directory directory, const QString &firstName, const QString &name, const QString &postalCode,
                     const QString &place)
{
    // The base ends without a slash because the search text brings it: for the second directory
    // the text begins with "/?was=" and is simply appended.
    if (directory == Directory::First)
        return base(directory) + ListTexts::personSearch(firstName, name, postalCode, place);
    return base(directory) + VCard::secondDirectorySearch(firstName, name, postalCode, place);
}

QString placeSearch(const QString &postalCode, const QString &place, const QString &street)
{
    return base(Directory::First) + ListTexts::placeSearch(postalCode, place, street);
}

} // namespace WebDirectories
