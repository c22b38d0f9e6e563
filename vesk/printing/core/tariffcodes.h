// The tariff code printed in the "Tarif" column of an invoice position.
#pragma once

#include "medicamentean.h"

#include <QString>

#include <memory>

class PSQLiteDatabase;
class ServicePosition;

// Looks the codes up for one invoice; opens the medicament database (tariffs/tariffs.db of the
// program folder) once, on the first medicament, and only when the file exists.
class TariffCodes
{
public:
    // ownTariffType: the code of own-tariff positions ([Eigene Tarife] Tariftyp). dayClinic: the
    // day-clinic variant. medicamentEan: the medicament-EAN switch ([Medikamente] EAN).
    TariffCodes(const QString &ownTariffType, bool dayClinic, bool medicamentEan);
    ~TariffCodes();

    // The code of the position; *number receives the position number to print (a medicament's
    // Swissmedic number may become its 13-digit EAN).
    QString code(const ServicePosition &position, QString *number);

private:
    QString medicamentCode(QString *number);
    bool lookUp(const QString &column, const QString &value);

    QString m_ownTariffType;
    bool m_dayClinic;
    bool m_medicamentEan;
    bool m_opened = false;
    std::unique_ptr<PSQLiteDatabase> m_db;
};
