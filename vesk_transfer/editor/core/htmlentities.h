// The character tables of the editor's HTML conversions and its special characters.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace P5 {

using ReplacementTable = QList<QPair<QString, QString>>;

enum class HtmlTable {
    Umlaute,             // ü ö ä Ü Ö Ä -> entities
    Sonderzeichen,       // & > < " ß -> entities ("&" first)
    French,              // lower-case accented letters -> entities
    Special,             // the 19 insertable characters -> entities
    DecodeUmlaute,       // the umlaut entities -> characters
    DecodeSpecial,       // &amp; &gt; &lt; &quot;
    DecodeSpecialQuotes, // the same and &#039;
    DecodeSpecialNoQuotes // &amp; &gt; &lt;
};

const ReplacementTable &replacementTable(HtmlTable table);

// Each row in order replaces every occurrence (case-sensitive) in the result of the rows before.
QString applyTable(const QString &text, const ReplacementTable &table);

// The 19 characters of the insert entries, in order.
QString specialCharacter(int number); // 1 to 19; empty otherwise

} // namespace P5
