#pragma once

#include "Errors.h"

// A failed network operation. The message is the server's reply when the server refused,
// otherwise the transport's own error text.
class NetError : public AppError
{
public:
    explicit NetError(const QString &message, bool cancelled = false)
        : AppError(message), m_cancelled(cancelled) {}
    // The user (or the caller) stopped the transfer.
    bool cancelled() const { return m_cancelled; }

private:
    bool m_cancelled;
};

// A ZIP archive that could not be written or read.
class ZipError : public AppError
{
public:
    using AppError::AppError;
};
