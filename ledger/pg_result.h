#pragma once

struct pg_result;

// Owns one libpq result and clears it however the scope is left, also when a
// row callback throws.
class PgResult
{
public:
    explicit PgResult(pg_result* result = nullptr) : m_result(result) {}
    ~PgResult() { reset(); }
    PgResult(PgResult&& other) noexcept : m_result(other.release()) {}
    PgResult& operator=(PgResult&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_result = other.release();
        }
        return *this;
    }
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;

    pg_result* get() const { return m_result; }
    explicit operator bool() const { return m_result != nullptr; }
    pg_result* release()
    {
        pg_result* r = m_result;
        m_result = nullptr;
        return r;
    }
    void reset(pg_result* result = nullptr);

private:
    pg_result* m_result;
};
