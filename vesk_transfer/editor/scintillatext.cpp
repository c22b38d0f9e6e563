// Special characters, HTML entity conversions and hyphenation of the editor sheet.
#include "scintilla.h"

#include "htmlentities.h"
#include "hyphenation.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace P5 {

// Changes the sheet's text: inserts characters at the cursor, converts to and from HTML entities,
// and adds or removes soft hyphens. The slots without arguments only choose a character number for
// insertZ or a table for convertWith. Changes to a selection go through replaceSelection;
// convertWith takes the whole text when nothing is selected, whereas the hyphen methods then do
// nothing.
void Scintilla::insertZ(const QString &text)
{
    int line, index;
    getCursorPosition(&line, &index);
    insertAt(text, line, index);
    // insertAt leaves the cursor before the new text. The step of 1 holds only for a text of one
    // character.
    setCursorPosition(line, index + 1);
}

// The numbers count from 1 and the menu's glyph list from 0, so specialCharacter(n) has to agree
// with the label at n - 1.
void Scintilla::insertZ001() { insertZ(specialCharacter(1)); }
void Scintilla::insertZ002() { insertZ(specialCharacter(2)); }
void Scintilla::insertZ003() { insertZ(specialCharacter(3)); }
void Scintilla::insertZ004() { insertZ(specialCharacter(4)); }
void Scintilla::insertZ005() { insertZ(specialCharacter(5)); }
void Scintilla::insertZ006() { insertZ(specialCharacter(6)); }
void Scintilla::insertZ007() { insertZ(specialCharacter(7)); }
void Scintilla::insertZ008() { insertZ(specialCharacter(8)); }
void Scintilla::insertZ009() { insertZ(specialCharacter(9)); }
void Scintilla::insertZ010() { insertZ(specialCharacter(10)); }
void Scintilla::insertZ011() { insertZ(specialCharacter(11)); }
void Scintilla::insertZ012() { insertZ(specialCharacter(12)); }
void Scintilla::insertZ013() { insertZ(specialCharacter(13)); }
void Scintilla::insertZ014() { insertZ(specialCharacter(14)); }
void Scintilla::insertZ015() { insertZ(specialCharacter(15)); }
void Scintilla::insertZ016() { insertZ(specialCharacter(16)); }
void Scintilla::insertZ017() { insertZ(specialCharacter(17)); }
void Scintilla::insertZ018() { insertZ(specialCharacter(18)); }
void Scintilla::insertZ019() { insertZ(specialCharacter(19)); }

void Scintilla::insertTrennstrich()
{
    int line, index;
    getCursorPosition(&line, &index);
    insertAt(QStringLiteral("&shy;"), line, index);
    // "&shy;" is five characters long: a cursor at index 10 goes to 15, behind the entity.
    setCursorPosition(line, index + 5);
}

// Needs a selection, which each caller checks first, for without one getSelection yields no valid
// range.
void Scintilla::replaceSelection(const QString &replacement)
{
    int lineFrom, indexFrom, lineTo, indexTo;
    getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    // Scintilla counts positions in bytes, not characters: "für" is 3 characters but 4 bytes in
    // UTF-8. Both ends are computed before the deletion shifts the text.
    const long start = positionFromLineIndex(lineFrom, indexFrom);
    const long end = positionFromLineIndex(lineTo, indexTo);
    // Groups deletion and insertion, so that one undo brings the old text back.
    beginUndoAction();
    SendScintilla(SCI_DELETERANGE, start, end - start);
    insertAt(replacement, lineFrom, indexFrom);
    setSelection(lineFrom, indexFrom, lineTo, indexTo);
    endUndoAction();
}

void Scintilla::removeHyphens()
{
    if (!hasSelectedText())
        return;
    QString selected = selectedText();
    // Leaving here keeps an unchanged text free of an undo step. The search is for the written
    // entity, not for the character it stands for.
    if (!selected.contains(QLatin1String("&shy;")))
        return;
    selected.remove(QStringLiteral("&shy;"));
    replaceSelection(selected);
}

void Scintilla::convertWith(int table)
{
    const ReplacementTable &rows = replacementTable(HtmlTable(table));
    if (hasSelectedText()) {
        // The selection is replaced even if the table changed nothing in it; only the whole text
        // is compared first.
        replaceSelection(applyTable(selectedText(), rows));
        return;
    }
    // The whole text: replaced in one undo step, so that the change can be undone and still
    // counts as unsaved (the close question asks for it).
    const QString old = text();
    const QString converted = applyTable(old, rows);
    if (converted == old)
        return;
    int line, index;
    // Selecting everything moves the cursor, so its line and index are kept and set again
    // afterwards.
    getCursorPosition(&line, &index);
    beginUndoAction();
    selectAll(true);
    replaceSelectedText(converted);
    endUndoAction();
    setCursorPosition(line, index);
}

// The casts to int match convertWith's parameter, which turns the number back into an HtmlTable.
void Scintilla::convertUmlauteToHtmlCode() { convertWith(int(HtmlTable::Umlaute)); }
void Scintilla::convertSonderzeichenToHtmlCode() { convertWith(int(HtmlTable::Sonderzeichen)); }
void Scintilla::convertFrenchToHtmlCode() { convertWith(int(HtmlTable::French)); }
void Scintilla::convertToHtmlCode() { convertWith(int(HtmlTable::Special)); }
void Scintilla::decodeHtmlUmlaute() { convertWith(int(HtmlTable::DecodeUmlaute)); }
void Scintilla::decodeHtmlSpecialChars() { convertWith(int(HtmlTable::DecodeSpecial)); }
void Scintilla::decodeHtmlSpecialCharsQuotes() { convertWith(int(HtmlTable::DecodeSpecialQuotes)); }
void Scintilla::decodeHtmlSpecialCharsNoQuotes() { convertWith(int(HtmlTable::DecodeSpecialNoQuotes)); }

void Scintilla::setHyphens()
{
    if (!hasSelectedText())
        return;
    const QString selected = selectedText();
    QString error;
    // The dictionary is looked for in the program's own folder, not in the working directory.
    const QString result =
        hyphenateText(selected, QCoreApplication::applicationDirPath() + QStringLiteral("/hyph_de_DE.dic"),
                      QStringLiteral("&shy;"), &error);
    if (!error.isEmpty())
        QMessageBox::warning(nullptr, QStringLiteral("Silbentrennung Fehler"), error);
    // An empty result must not replace the selection, or it would delete it. The error is handled
    // separately: a usable result is inserted even after a warning.
    if (!result.isEmpty() && result != selected)
        replaceSelection(result);
}

} // namespace P5
