// A transaction guard on a PSQLiteDatabase connection.
#pragma once

class PSQLiteDatabase;

// Begins a transaction on an open connection and rolls it back on destruction unless commit()
// succeeded, so a step that stops half-way leaves the file as it was before the step.
class SqlTransaction
{
public:
    // Immediate takes the write lock at once: a number read inside the transaction cannot be
    // taken by another connection before the commit.
    enum Mode { Deferred, Immediate };
    explicit SqlTransaction(PSQLiteDatabase *db, Mode mode = Deferred);
    ~SqlTransaction();

    SqlTransaction(const SqlTransaction &) = delete;
    SqlTransaction &operator=(const SqlTransaction &) = delete;

    // False when BEGIN failed (then commit() fails too and nothing is rolled back).
    bool isActive() const;
    // True when COMMIT succeeded; afterwards the destructor does nothing.
    bool commit();
    // Rolls back a transaction still running, now: for a connection that closes before the guard
    // goes. Afterwards the destructor does nothing.
    void rollback();

private:
    PSQLiteDatabase *m_db;
    bool m_active = false;
};
