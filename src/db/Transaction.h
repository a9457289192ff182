#pragma once

#include "Connection.h"

// One explicit transaction on a connection: committed by commit(), rolled back when the scope
// is left without it, so a failure part way writes nothing.
class Transaction
{
public:
    explicit Transaction(Connection &connection)
        : m_connection(connection)
    {
        m_connection.startTransaction();
    }
    ~Transaction()
    {
        if (m_open) {
            try {
                m_connection.rollback();
            } catch (...) {
                // The error that ended the scope is the one worth reporting.
            }
        }
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit()
    {
        m_open = false;
        m_connection.commit();
    }

private:
    Connection &m_connection;
    bool m_open = true;
};
