// P5::FieldDef and P5::TitleDef: one column or form field of a definition, one title over fields.
#pragma once

#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace P5 {

// A plain value: everything a table column or form line needs to know about its field.
struct FieldDef
{
    // Field type codes; the "datastruct" text names them by word (see typeFromName).
    enum Type {
        Text = 0,
        Number = 1,
        Price = 2,
        Date = 3,
        Birth = 4,
        Dir = 6,
        File = 7,
        Combo = 8,
        Check = 10,
        FileRel = 11,
        DirRel = 12,
        IconList = 13,
        Color = 14,
        Font = 15,
        Password = 16
    };

    qint32 type = Text;
    QString dbname;
    QString dbtyp;
    bool index = false;
    QString fieldname;
    QString defaultvalue;
    QStringList combolist;
    QList<QPixmap> icons; // one per choice of an icon-list field, null pictures otherwise
    QString inputmask;
    qint32 length = -1; // -1: no maximum
    qint32 decimals = 2;
    bool readonly = false;
    bool hidden = false;
    qint32 widthpercent = 100;
    QString comment;
    // Alignment codes (PFlag) of the column header and of the cells; not set by the text form.
    qint32 headerHAlign = 4;
    qint32 headerVAlign = 4;
    qint32 cellHAlign = 2;
    qint32 cellVAlign = 4;

    // The code of a lower-case type word, or -1 for a word that names no type.
    static int typeFromName(const QString &lowerName);
};

struct TitleDef
{
    QString text;
    qint32 firstField = 0;
    qint32 fieldCount = 0;
};

} // namespace P5
