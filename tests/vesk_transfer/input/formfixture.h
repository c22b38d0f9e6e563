// A small form for the view and window tests: three sections covering every kind of line.
#pragma once

#include "datastruct.h"
#include "inputview.h"
#include "tabledata.h"

#include <QStringList>

namespace FormFixture {

inline P5::FieldDef field(int type, const QString &label, const QString &dbname,
                          const QString &defaultValue = QString())
{
    P5::FieldDef f;
    f.type = type;
    f.fieldname = label;
    f.dbname = dbname;
    f.defaultvalue = defaultValue;
    return f;
}

// Lines: 0 name, 1 birth date, 2 amount, 3 id (read-only), 4 choice, 5 check, 6 password |
// 7 locked (read-only) | 8 folder, 9 note (half width), 10 colour, 11 date.
inline P5::DataStruct *makeDefinition()
{
    auto *ds = new P5::DataStruct;
    P5::FieldDef id = field(P5::FieldDef::Text, QStringLiteral("Kennung"), QStringLiteral("id"), QStringLiteral("K-1"));
    id.readonly = true;
    P5::FieldDef sex = field(P5::FieldDef::Combo, QStringLiteral("Geschlecht"), QStringLiteral("sex"), QStringLiteral("1"));
    sex.combolist = QStringList{QStringLiteral("männlich"), QStringLiteral("weiblich"), QStringLiteral("divers")};
    sex.comment = QStringLiteral("m, w oder d");
    ds->addTitle({field(P5::FieldDef::Text, QStringLiteral("Name"), QStringLiteral("name"), QStringLiteral("Muster")),
                  field(P5::FieldDef::Birth, QStringLiteral("Geburtsdatum"), QStringLiteral("birth")),
                  field(P5::FieldDef::Price, QStringLiteral("Betrag"), QStringLiteral("amount")),
                  id, sex,
                  field(P5::FieldDef::Check, QStringLiteral("Aktiv"), QStringLiteral("active"), QStringLiteral("1")),
                  field(P5::FieldDef::Password, QStringLiteral("Passwort"), QStringLiteral("pw"))},
                 QStringLiteral("Person"));
    P5::FieldDef locked = field(P5::FieldDef::Text, QStringLiteral("Gesperrt"), QStringLiteral("locked"), QStringLiteral("L"));
    locked.readonly = true;
    ds->addTitle({locked}, QStringLiteral("Gesperrt"));
    P5::FieldDef note = field(P5::FieldDef::Text, QStringLiteral("Notiz"), QStringLiteral("note"));
    note.widthpercent = 50;
    ds->addTitle({field(P5::FieldDef::Dir, QStringLiteral("Ordner"), QStringLiteral("dir")), note,
                  field(P5::FieldDef::Color, QStringLiteral("Farbe"), QStringLiteral("color")),
                  field(P5::FieldDef::Date, QStringLiteral("Datum"), QStringLiteral("date"))},
                 QStringLiteral("Optionen"));
    return ds;
}

// A view over a new definition and record (the last view deletes both), not yet shown.
inline P5::InputView *makeView(QWidget *parent = nullptr)
{
    auto *view = new P5::InputView(parent);
    view->setDataStruct(makeDefinition());
    view->setTableData(new P5::TableData, true);
    return view;
}

} // namespace FormFixture
