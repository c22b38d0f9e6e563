// Tariff codes of invoice positions.
#include "tariffcodes.h"

#include "medicamentean.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "serviceposition.h"

#include <QFileInfo>

// Stores the three settings and nothing more; the medicament database waits until a medicament is
// asked for.
TariffCodes::TariffCodes(const QString &ownTariffType, bool dayClinic, bool medicamentEan)
    : m_ownTariffType(ownTariffType)
    , m_dayClinic(dayClinic)
    , m_medicamentEan(medicamentEan)
{
}

TariffCodes::~TariffCodes()
{
    // m_db is non-null only after a successful open: medicamentCode drops the object again when
    // open() fails.
    if (m_db)
        m_db->close();
}

// The list name is compared exactly, including case. *number starts as the stored position number
// and the medicament branch alone may replace it. A list not named here gives an empty code.
QString TariffCodes::code(const ServicePosition &p, QString *number)
{
    *number = p.pos_nr;
    const QString &list = p.liste;
    if (list == QLatin1String("TarM"))
        return QStringLiteral("001");
    if (list == QLatin1String("Talt")) {
        if (!m_dayClinic)
            return m_ownTariffType;
        return p.pos_nr.startsWith(QLatin1String("02.0801.")) ? QStringLiteral("003")
                                                               : QStringLiteral("gemäss Vertrag mit santésuisse ZH-SH");
    }
    if (list == QLatin1String("Medi"))
        return medicamentCode(number);
    if (list == QLatin1String("MiGe"))
        return QStringLiteral("452");
    if (list == QLatin1String("Lab")) {
        // Trimmed for the test alone: " 8000" gives 316, while *number keeps its blank.
        const QString nr = p.pos_nr.trimmed();
        return nr.startsWith(QLatin1Char('9')) || nr.startsWith(QLatin1Char('8'))
                   ? QStringLiteral("316")
                   : QStringLiteral("317");
    }
    if (list == QLatin1String("Phy"))
        return QStringLiteral("311");
    return QString();
}

// A result above 0 counts as found, 0 or less as not found. SQL cannot bind a column name, so it
// is joined into the text.
bool TariffCodes::lookUp(const QString &column, const QString &value)
{
    // column is one of two fixed names; the value is bound.
    return m_db->exec(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM MEDIKAMENTE WHERE ")
                          + column + QStringLiteral(" = ?;"),
                      {value})
           > 0;
}

QString TariffCodes::medicamentCode(QString *number)
{
    // Set before the attempt, so a missing or unopenable file is tried once per object; m_db then
    // stays null and 403 stands unchecked.
    if (!m_opened) {
        m_opened = true;
        const QString file = programFolder() + QStringLiteral("tariffs/tariffs.db");
        if (QFileInfo(file).isFile()) {
            m_db.reset(new PSQLiteDatabase(file));
            if (!m_db->open())
                m_db.reset();
        }
    }
    QString result = QStringLiteral("403");
    if (m_db) {
        // The cut is made on a copy: 7680531234567 is looked up as 53123456 in SM_NR. Three to
        // seven characters, such as 1234567, go to PHARMACODE. A number not found gets an empty
        // code.
        QString c = *number;
        if (c.size() >= 12 && c.startsWith(QLatin1String("7680")))
            c = c.mid(4, 8);
        if (c.size() < 3 || c.size() >= 8)
            result = lookUp(QStringLiteral("SM_NR"), c) ? QStringLiteral("403") : QString();
        else
            result = lookUp(QStringLiteral("PHARMACODE"), c) ? QStringLiteral("400") : QString();
    }
    // Needs *number itself to have eight characters, so one that came in as a full EAN keeps 403.
    // It applies without a database too, as 403 is the preset.
    if (m_medicamentEan && result == QLatin1String("403") && number->size() == 8) {
        *number = completeMedicamentEan(*number);
        result = QStringLiteral("402");
    }
    return result;
}
