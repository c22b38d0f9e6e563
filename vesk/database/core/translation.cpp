/*
 * Reads tab-separated phrase files into two hash tables and answers text lookups from them.
 * loadTranslationDictionaries() refills both tables through loadTranslationFile();
 * translateMenuText() and translateText() differ only in the table they hand to the shared
 * translate(). The tables are plain globals without a lock and are empty until the first load,
 * when a lookup simply gives its text back.
 */
#include "translation.h"

#include "platformnames.h"
#include "programfolder.h"

#include <QFile>

TranslationDictionary menuDictionary;
TranslationDictionary billDictionary;

namespace {

QString translate(const TranslationDictionary &dictionary, const QString &text,
                  const QString &language)
{
    const QString simplified = text.simplified();
    if (simplified.isEmpty())
        return text;

    bool foundSimplified = false;
    auto it = dictionary.constFind(text);
    if (it == dictionary.constEnd()) {
        // Keys are stored as they stand in the file, so this second try finds only keys without
        // padding or double blanks: "  Neue   Rechnung " matches the key "Neue Rechnung".
        it = dictionary.constFind(simplified);
        if (it == dictionary.constEnd())
            return text;
        foundSimplified = true;
    }

    QString translation;
    const QString lang = language.trimmed().toLower();
    if (lang.startsWith(QLatin1Char('f')))
        translation = it->french;
    else if (lang.startsWith(QLatin1Char('i')))
        translation = it->italian;
    // A language such as "de" takes neither branch above and ends here too, like an entry whose
    // column is empty.
    if (translation.isEmpty())
        return text;
    if (!foundSimplified)
        return translation;

    // Menu texts are often padded with blanks for layout; the padding survives the translation.
    int lead = 0;
    while (lead < text.size() && text.at(lead).isSpace())
        ++lead;
    // For "  Datei " lead is 2 and trail stops at 7, so two blanks go before the translation and
    // one after it.
    int trail = text.size();
    while (trail > lead && text.at(trail - 1).isSpace())
        --trail;
    return text.left(lead) + translation + text.mid(trail);
}

} // namespace

void TranslationEntry::setFromList(const QStringList &texts)
{
    french = texts.value(0);
    italian = texts.value(1);
    third = texts.value(2);
}

void translateEntryFree(TranslationEntry &entry)
{
    entry.french = QString();
    entry.italian = QString();
    entry.third = QString();
}

bool loadTranslationFile(const QString &fileName, TranslationDictionary &dictionary)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString content = Platform::fromAnsi(file.readAll());
    const QStringList lines = content.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString line : lines) {
        // Files edited on Windows end their lines with CR LF; the CR is no part of the text.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        QStringList fields = line.split(QLatin1Char('\t'));
        // split() gives at least one element here, so a line without a TAB becomes a key with
        // three empty texts.
        const QString key = fields.takeFirst();
        TranslationEntry entry;
        entry.setFromList(fields);
        dictionary.insert(key, entry);
    }
    return true;
}

void loadTranslationDictionaries()
{
    // loadTranslationFile() only inserts, so without clearing, entries since removed from a file
    // would survive a reload.
    menuDictionary.clear();
    billDictionary.clear();
    loadTranslationFile(programFolder() + QStringLiteral("tariffs/languageMenues.txt"),
                        menuDictionary);
    loadTranslationFile(programFolder() + QStringLiteral("tariffs/languageBill.txt"),
                        billDictionary);
}

QString translateMenuText(const QString &text, const QString &language)
{
    return translate(menuDictionary, text, language);
}

QString translateText(const QString &language, const QString &germanText)
{
    return translate(billDictionary, germanText, language);
}
