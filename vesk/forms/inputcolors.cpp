// The shared form colours and their place in vesk.ini.
#include "inputcolors.h"

#include "pinifile.h"

#include <QFileInfo>

namespace {
const char *const kKeys[InputColors::keyCount] = {
    "colorInputText", "colorInputText_Sel", "colorInputBG",   "colorInputBG_Sel",
    "colorInputBG_ReadOnly", "colorMarkText", "colorMarkText_Sel", "colorTitelText",
    "colorBoxBG",     "colorBoxBG_Sel",     "colorTriangle"};
const QString kGroup = QStringLiteral("colors_input");
} // namespace

const char *const *InputColors::keys()
{
    return kKeys;
}

QColor &InputColors::colorByIndex(int i)
{
    QColor *all[keyCount] = {&colorInputText, &colorInputText_Sel, &colorInputBG,
                             &colorInputBG_Sel, &colorInputBG_ReadOnly, &colorMarkText,
                             &colorMarkText_Sel, &colorTitelText, &colorBoxBG, &colorBoxBG_Sel,
                             &colorTriangle};
    return *all[qBound(0, i, keyCount - 1)];
}

const QColor &InputColors::colorByIndex(int i) const
{
    return const_cast<InputColors *>(this)->colorByIndex(i);
}

bool InputColors::operator==(const InputColors &other) const
{
    for (int i = 0; i < keyCount; ++i) {
        if (colorByIndex(i) != other.colorByIndex(i))
            return false;
    }
    return title_Bold == other.title_Bold;
}

InputColors &inputColors()
{
    static InputColors colors;
    return colors;
}

bool loadInputColors(const QString &fileName)
{
    // PIniFile creates a missing file; loading colours must not leave one behind.
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return false;
    PIniFile ini(fileName);
    if (!ini.isLoaded())
        return false;
    ini.setGroup(kGroup);
    InputColors &colors = inputColors();
    for (int i = 0; i < InputColors::keyCount; ++i) {
        QColor &c = colors.colorByIndex(i);
        const QString key = QLatin1String(kKeys[i]);
        QString name = ini.readEntry(key, c.name()).trimmed();
        // Earlier versions of the transfer program took the "#" of a colour for the start of a
        // comment and saved "#0c2238" as an empty value with the comment "0c2238"; files so
        // saved still hold the colour there.
        if (name.isEmpty())
            name = QLatin1Char('#') + ini.readComment(key).remove(QLatin1Char(' '));
        else if (name.startsWith(QLatin1Char('#')))
            name = name.simplified().remove(QLatin1Char(' '));
        const QColor read(name);
        // An unreadable colour name keeps the colour in use rather than painting black.
        if (read.isValid())
            c = read;
    }
    colors.title_Bold = ini.readBoolEntry(QStringLiteral("title_Bold"), colors.title_Bold);
    return true;
}

bool saveInputColors(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    PIniFile ini(fileName);
    if (!ini.isLoaded())
        return false;
    ini.setGroup(kGroup);
    const InputColors &colors = inputColors();
    for (int i = 0; i < InputColors::keyCount; ++i)
        ini.writeEntry(QLatin1String(kKeys[i]), colors.colorByIndex(i).name());
    ini.writeEntry(QStringLiteral("title_Bold"), colors.title_Bold);
    return ini.save();
}
