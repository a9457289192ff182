#pragma once

#include <exception>
#include <utility>

// Runs a clean-up once: by release() on the normal path, where its errors reach the caller, or
// when the scope is left by an error, where the first error is the one that counts.
template <class F>
class ReleaseGuard
{
public:
    explicit ReleaseGuard(F release)
        : m_release(std::move(release))
    {
    }
    ~ReleaseGuard()
    {
        if (!m_done) {
            try {
                m_release();
            } catch (...) {
            }
        }
    }
    ReleaseGuard(const ReleaseGuard &) = delete;
    ReleaseGuard &operator=(const ReleaseGuard &) = delete;

    void release()
    {
        m_done = true;
        m_release();
    }

private:
    F m_release;
    bool m_done = false;
};
