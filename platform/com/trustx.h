// Stand-in of the TrustX trust-centre object {A40A4257-972B-4D62-80EB-ABA22D9283CD}: its
// properties come from components/trustx/component.ini.
//   [Properties]   inputDirectory, outputDirectory, workDirectory, trustCenter, withArchive
//   [TrustCenters] Count, Item0, Item1, ...
#pragma once

#include "comobject.h"
#include "inifile.h"

namespace Platform {

class TrustX : public ComComponent
{
public:
    static QString classId() { return QStringLiteral("{A40A4257-972B-4D62-80EB-ABA22D9283CD}"); }
    static QString folderName() { return QStringLiteral("trustx"); }

    explicit TrustX(const ComIniFile &data);
    QString name() const override { return QStringLiteral("TrustX"); }
    bool property(const QString &name, QVariant &value) const override;
    QSharedPointer<ComComponent> subObject(const QString &name) override;
    QStringList documentation() const override;

private:
    ComIniFile m_data;
};

} // namespace Platform
