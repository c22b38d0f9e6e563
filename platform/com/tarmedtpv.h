// Stand-in of the TARMED tax-point component TarmedTPV {381C8921-A81E-4696-89B5-26A8C9FC57F6}.
// Its data lie in components/tarmed_tpv/:
//   component.ini  [Behaviour] OpenResult (default true)
//   tpv.tsv        TAB-separated, UTF-8, first line the column names:
//                  Law, Canton, Value1, Value2, Text, ValidFrom, ValidTo (dates dd.MM.yyyy,
//                  an empty ValidTo is an open end)
// Calls: Open(), SearchTPVPhysician(QString, LawType, CantonType, double, double, int&) selects
// the rows of law and canton (enumerations as "enKVG"/"enZH" or as numbers) and answers whether
// there are any, GetFirstTPV / GetNextTPV(double&, double&, QString&, QDateTime&, QDateTime&)
// walk them, Close().
#pragma once

#include "comobject.h"
#include "inifile.h"

#include <QList>
#include <QStringList>

namespace Platform {

class TarmedTpv : public ComComponent
{
public:
    static QString classId() { return QStringLiteral("{381C8921-A81E-4696-89B5-26A8C9FC57F6}"); }
    static QString folderName() { return QStringLiteral("tarmed_tpv"); }

    explicit TarmedTpv(const ComIniFile &data);
    QString name() const override { return QStringLiteral("TarmedTPV"); }
    bool call(const QString &method, QVariantList &args, QVariant &result) override;
    QStringList documentation() const override;

    // "enKVG" / 0 -> "KVG"; "enZH" / 26 -> "ZH"; "enCantonUndefined" / 0 -> "CantonUndefined".
    static QString lawName(const QVariant &value);
    static QString cantonName(const QVariant &value);

private:
    bool fill(QVariantList &args);

    ComIniFile m_data;
    QList<QStringList> m_rows; // of tpv.tsv, without the title line
    QList<QStringList> m_found;
    int m_next = 0;
};

} // namespace Platform
