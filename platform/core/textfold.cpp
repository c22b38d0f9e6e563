// How the identities of outside records compare text.
#include "textfold.h"

#include <algorithm>

namespace Platform {
namespace TextFold {

QString folded(const QString &text)
{
    // Qt folds one character into one: "ß" stays "ß" and "ẞ" becomes "ß". The full folding
    // writes both as "ss", so "Weiß" and "WEISS" are one name.
    QString key = text.normalized(QString::NormalizationForm_C).toCaseFolded();
    key.replace(QChar(0x00df), QLatin1String("ss"));
    key.replace(QChar(0x1e9e), QLatin1String("ss"));
    // Composed again: folding may leave a letter and its mark apart.
    return key.normalized(QString::NormalizationForm_C).simplified();
}

QString unifyNameSigns(const QString &foldedText)
{
    // Most names hold none of these signs: the text is given back without a copy.
    const auto sign = [](QChar c) {
        const ushort u = c.unicode();
        return u == '-' || u == '`' || u == 0x00b4 || u == 0x2019 || u == 0x2018 || u == 0x02bc
               || (u >= 0x80 && c.category() == QChar::Punctuation_Dash);
    };
    if (std::none_of(foldedText.cbegin(), foldedText.cend(), sign))
        return foldedText;
    QString key = foldedText;
    bool changed = false;
    for (QChar &c : key) {
        const ushort u = c.unicode();
        if (u == '-' || (u >= 0x80 && c.category() == QChar::Punctuation_Dash)) {
            c = QLatin1Char(' ');
            changed = true;
        } else if (u == 0x2019 || u == 0x2018 || u == 0x02bc || u == '`' || u == 0x00b4) {
            c = QLatin1Char('\'');
            changed = true;
        }
    }
    return changed ? key.simplified() : key;
}

QString nameFolded(const QString &text)
{
    return unifyNameSigns(folded(text));
}

} // namespace TextFold
} // namespace Platform
