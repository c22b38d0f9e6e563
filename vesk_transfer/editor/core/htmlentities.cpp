// The tables.
#include "htmlentities.h"

namespace P5 {

namespace {

// The 19 special characters and their entities, in insert order.
const char16_t kSpecial[] = u"¼½¾°¹²³×÷±øØ€ßµ‰¶©®";
// Paired with kSpecial by position: index 12 holds "&euro;" here and € there. A change to one
// array needs the same change in the other, and in the count 19 used below.
const char *const kSpecialEntities[] = {"&frac14;", "&frac12;", "&frac34;", "&deg;",   "&sup1;",
                                        "&sup2;",   "&sup3;",   "&times;",  "&divide;", "&plusmn;",
                                        "&oslash;", "&Oslash;", "&euro;",   "&szlig;", "&micro;",
                                        "&permil;", "&para;",   "&copy;",   "&reg;"};

// Keeps the order of the list, which applyTable() depends on; reverse only swaps the two sides of
// each pair.
ReplacementTable rows(std::initializer_list<std::pair<const char16_t *, const char *>> list,
                      bool reverse = false)
{
    ReplacementTable t;
    for (const auto &r : list) {
        const QString character = QString::fromUtf16(r.first);
        const QString entity = QString::fromLatin1(r.second);
        t.append(reverse ? qMakePair(entity, character) : qMakePair(character, entity));
    }
    return t;
}

const std::initializer_list<std::pair<const char16_t *, const char *>> kUmlaute = {
    {u"ü", "&uuml;"}, {u"ö", "&ouml;"}, {u"ä", "&auml;"},
    {u"Ü", "&Uuml;"}, {u"Ö", "&Ouml;"}, {u"Ä", "&Auml;"}};

// The order is also used for cutting: the first four rows leave out "&#039;", the first three
// leave out "&quot;" as well. A new row in front of these would shift both cuts.
const std::initializer_list<std::pair<const char16_t *, const char *>> kDecodeSpecial = {
    {u"&", "&amp;"}, {u">", "&gt;"}, {u"<", "&lt;"}, {u"\"", "&quot;"}, {u"'", "&#039;"}};

ReplacementTable firstRows(const ReplacementTable &t, int n)
{
    return t.mid(0, n);
}

} // namespace

// The tables are built once, on the first call, and live until the program ends, so callers may
// keep the reference.
const ReplacementTable &replacementTable(HtmlTable table)
{
    static const ReplacementTable umlaute = rows(kUmlaute);
    // "&" has to be the first row. With "<" before it, the "&" of a fresh "&lt;" would be replaced
    // again and give "&amp;lt;".
    static const ReplacementTable sonderzeichen =
        rows({{u"&", "&amp;"}, {u">", "&gt;"}, {u"<", "&lt;"}, {u"\"", "&quot;"}, {u"ß", "&szlig;"}});
    static const ReplacementTable french =
        rows({{u"ç", "&ccedil;"}, {u"è", "&egrave;"}, {u"é", "&eacute;"}, {u"ê", "&ecirc;"},
              {u"à", "&agrave;"}, {u"á", "&aacute;"}, {u"â", "&acirc;"}, {u"ò", "&ograve;"},
              {u"ó", "&oacute;"}, {u"ô", "&ocirc;"}, {u"ù", "&ugrave;"}, {u"ú", "&uacute;"},
              {u"û", "&ucirc;"}, {u"ì", "&igrave;"}, {u"í", "&iacute;"}, {u"î", "&icirc;"}});
    static const ReplacementTable special = [] {
        ReplacementTable t;
        for (int i = 0; i < 19; ++i)
            t.append(qMakePair(specialCharacter(i + 1), QString::fromLatin1(kSpecialEntities[i])));
        return t;
    }();
    // Made from the same rows as the encoding table, so both directions stay in step.
    static const ReplacementTable decodeUmlaute = rows(kUmlaute, true);
    static const ReplacementTable decodeAll = rows(kDecodeSpecial, true);
    static const ReplacementTable decodeSpecial = firstRows(decodeAll, 4);
    static const ReplacementTable decodeNoQuotes = firstRows(decodeAll, 3);
    switch (table) {
    case HtmlTable::Umlaute:
        return umlaute;
    case HtmlTable::Sonderzeichen:
        return sonderzeichen;
    case HtmlTable::French:
        return french;
    case HtmlTable::Special:
        return special;
    case HtmlTable::DecodeUmlaute:
        return decodeUmlaute;
    case HtmlTable::DecodeSpecial:
        return decodeSpecial;
    case HtmlTable::DecodeSpecialQuotes:
        return decodeAll;
    case HtmlTable::DecodeSpecialNoQuotes:
        return decodeNoQuotes;
    }
    // Reached only by a value that is none of the enumerators.
    return umlaute;
}

// Works on a copy and rescans the whole text for each row. With the Sonderzeichen table "<&" first
// becomes "<&amp;" and then "&lt;&amp;".
QString applyTable(const QString &text, const ReplacementTable &table)
{
    QString t = text;
    for (const auto &row : table)
        t.replace(row.first, row.second);
    return t;
}

QString specialCharacter(int number)
{
    // The range check also keeps out index 19, the terminating zero of the literal: 1 gives ¼ and
    // 19 gives ®.
    if (number < 1 || number > 19)
        return QString();
    return QString(QChar(kSpecial[number - 1]));
}

} // namespace P5
