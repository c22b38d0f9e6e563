/*
 * Turns the stored text of a table cell into what is drawn, chosen by field type. displayText is
 * the entry point: it sends prices and dates to their formatters and lets showsText decide whether
 * other text appears. The functions keep no state between calls.
 */
#include "cellformat.h"

#include "fielddef.h"

#include <QDate>

namespace P5 {
namespace CellFormat {

QString priceText(const QString &text, int decimals)
{
    if (text.isEmpty())
        return text;
    QString t = text;
    if (!t.contains(QLatin1Char('.')))
        t += QLatin1Char('.');
    // Pads but never cuts: with 2 decimals "7." gets two zeros, while "1.234" already has three
    // places and stays.
    while (t.size() - 1 - t.lastIndexOf(QLatin1Char('.')) < decimals)
        t += QLatin1Char('0');
    return t;
}

QString dateText(const QString &text)
{
    if (text.contains(QLatin1Char('.')))
        return text;
    const QDate d = QDate::fromString(text, Qt::TextDate);
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : text;
}

bool showsText(int fieldType)
{
    switch (fieldType) {
    case FieldDef::Dir:
    case FieldDef::File:
    case FieldDef::FileRel:
    case FieldDef::DirRel:
    case FieldDef::Color:
    case FieldDef::Font:
    case FieldDef::Password:
    case FieldDef::Check:
    case FieldDef::IconList:
        return false;
    default:
        return true;
    }
}

QString displayText(int fieldType, const QString &text, int decimals)
{
    switch (fieldType) {
    case FieldDef::Price:
        return priceText(text, decimals);
    case FieldDef::Date:
    case FieldDef::Birth:
        return dateText(text);
    default:
        return showsText(fieldType) ? text : QString();
    }
}

Qt::Alignment alignment(int h, int v)
{
    Qt::Alignment a = h == 3   ? Qt::AlignRight
                      : h == 4 ? Qt::AlignHCenter | Qt::AlignVCenter
                               : Qt::AlignLeft;
    a |= v == 2 ? Qt::AlignTop : v == 3 ? Qt::AlignBottom : Qt::AlignVCenter;
    // Code 4 for h brings AlignVCenter along, so together with v 3 two vertical flags would be set
    // at once.
    if (a & Qt::AlignBottom)
        a &= ~Qt::AlignVCenter;
    return a;
}

} // namespace CellFormat
} // namespace P5
