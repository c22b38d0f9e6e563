// Transaction guard on a PSQLiteDatabase connection.
#include "sqltransaction.h"

#include "psqlitedatabase.h"

SqlTransaction::SqlTransaction(PSQLiteDatabase *db, Mode mode) : m_db(db)
{
    if (m_db && m_db->isOpen()) {
        m_db->exec(mode == Immediate ? QStringLiteral("BEGIN IMMEDIATE;")
                                     : QStringLiteral("BEGIN;"));
        m_active = m_db->lastError().isEmpty();
    }
}

SqlTransaction::~SqlTransaction()
{
    if (m_active)
        m_db->exec(QStringLiteral("ROLLBACK;"));
}

bool SqlTransaction::isActive() const
{
    return m_active;
}

bool SqlTransaction::commit()
{
    if (!m_active)
        return false;
    m_db->exec(QStringLiteral("COMMIT;"));
    if (!m_db->lastError().isEmpty())
        return false;
    m_active = false;
    return true;
}
