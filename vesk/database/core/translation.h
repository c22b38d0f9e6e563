// French and Italian texts of menus and invoices: the two dictionaries loaded from the language
// files and the lookups that translate a German text.
#pragma once

#include "practiceglobals.h"

#include <QHash>
#include <QString>
#include <QStringList>

// The translations of one German text: French, Italian and a third text.
struct TranslationEntry
{
    QString french;
    QString italian;
    QString third;

    // Takes the first three elements of the list; missing elements give empty texts.
    void setFromList(const QStringList &texts);
};

// Releases the three texts of an entry.
void translateEntryFree(TranslationEntry &entry);

using TranslationDictionary = QHash<QString, TranslationEntry>;

// German menu texts -> translations, from tariffs/languageMenues.txt.
extern TranslationDictionary menuDictionary;
// German invoice texts -> translations, from tariffs/languageBill.txt.
extern TranslationDictionary billDictionary;

// Reads one language file into the dictionary (entries already there stay unless the file has
// the same key). The file is Latin-1 text read whole: lines at LF (a final CR is dropped, empty
// lines skipped), fields at TAB with empty fields kept; field 1 is the German key, fields 2 to 4
// the entry. A later line with the same key replaces the earlier one. False when the file cannot
// be read; nothing is reported.
bool loadTranslationFile(const QString &fileName, TranslationDictionary &dictionary);

// Empties both dictionaries and fills them from the language files of programFolder(). A missing
// or unreadable file leaves its dictionary empty.
void loadTranslationDictionaries();

// The menu text in the language (French when it starts with "f", Italian with "i", any case).
// The text is looked up as given, then with its white space simplified; a text found only in the
// simplified form keeps its leading and trailing blanks around the translation. A blank text,
// another language, no entry or an empty translation give the text unchanged.
QString translateMenuText(const QString &text, const QString &language = menuLanguage);

// The same rules for invoice texts, on billDictionary.
QString translateText(const QString &language, const QString &germanText);
