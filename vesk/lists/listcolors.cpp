// The program-wide colours of lists and trees, and their file "rgb_list".
#include "listcolors.h"
#include "atomicwriter.h"

#include "colordialogforpdatalist.h"
#include "programfolder.h"

#include <QFile>
#include <QStringList>

// Holds one colour set for lists and one for trees, both starting as the standard colours, and
// keeps the list set in a text file. Both sets are statics handed out by reference, so a change
// made through one shows at the next lookup. The trees follow the lists only through
// copyListColorsToTrees(), which therefore has to run again after each load or edit.
const ListColorSet &standardListColors()
{
    static const ListColorSet colours = {QColor(250, 250, 220), QColor(205, 200, 200),
                                         QColor(0, 0, 0),       QColor(255, 0, 0),
                                         QColor(175, 170, 170), QColor(185, 0, 0),
                                         QColor(180, 180, 180)};
    return colours;
}

ListColorSet &listColors()
{
    static ListColorSet colours = standardListColors();
    return colours;
}

QColor listColor(ListColorRole role)
{
    return listColors().at(role);
}

ListColorSet &treeColors()
{
    static ListColorSet colours = standardListColors();
    return colours;
}

QColor treeColor(ListColorRole role)
{
    return treeColors().at(role);
}

void copyListColorsToTrees()
{
    treeColors() = listColors();
}

void loadListColors(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QStringList names = QString::fromLatin1(file.readAll()).split(QLatin1Char(','));
    // Names after the seventh are ignored.
    if (names.size() < ListColorCount)
        return;
    ListColorSet read;
    for (int i = 0; i < ListColorCount; ++i) {
        // Trimming removes the line feed that saveListColors() writes after the last name;
        // "#b4b4b4" with it attached would be invalid and the whole file rejected.
        const QColor colour(names.at(i).trimmed());
        if (!colour.isValid())
            return;
        read[i] = colour;
    }
    listColors() = read;
}

bool saveListColors(const QString &path, QString *error)
{
    QStringList names;
    // This form has no alpha part, so transparency is lost on saving.
    for (const QColor &colour : listColors())
        names << colour.name(QColor::HexRgb);
    return Platform::writeFileAtomically(path, names.join(QLatin1Char(',')).toLatin1() + '\n', error);
}

QString listColorFileName()
{
    return programFolder() + QStringLiteral("rgb_list");
}

bool editListColors(const ListColorSet &standardColours, QWidget *parent)
{
    colorDialogForPDataList dialog(standardColours, parent);
    return dialog.exec() == QDialog::Accepted;
}
