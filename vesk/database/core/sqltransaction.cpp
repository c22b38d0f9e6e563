// Transaction guard on a PSQLiteDatabase connection.
#include "sqltransaction.h"

#include "psqlitedatabase.h"

SqlTransaction::SqlTransaction(PSQLiteDatabase *db, Mode mode) : m_db(db)
{
    // With a null or closed connection the guard stays inactive: commit() returns false and
    // rollback() does nothing.
    if (m_db && m_db->isOpen()) {
        m_db->exec(mode == Immediate ? QStringLiteral("BEGIN IMMEDIATE;")
                                     : QStringLiteral("BEGIN;"));
        m_active = m_db->lastError().isEmpty();
    }
}

SqlTransaction::~SqlTransaction()
{
    rollback();
}

void SqlTransaction::rollback()
{
    if (!m_active)
        return;
    // Cleared first, so the destructor does not send a second ROLLBACK after an explicit one.
    m_active = false;
    // Closing the connection has already rolled the transaction back.
    if (m_db->isOpen())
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
    // m_active stays true after a failed COMMIT, so the destructor still rolls back.
    if (!m_db->lastError().isEmpty())
        return false;
    m_active = false;
    return true;
}
