#pragma once

#include <QString>

#include <optional>
#include <utility>

// The outcome of an operation that can fail with a reason: the value, or the
// error a notice or diagnostic line shows (a message by default). File writes,
// file reads and service replies all answer in this one shape.
template <typename T, typename E = QString> class Result
{
public:
    // A failure that names no reason yet: what containers (a QFuture) hold
    // before the real result arrives.
    Result() : Result(std::nullopt, E()) {}
    static Result success(T value) { return Result(std::move(value), E()); }
    static Result failure(E error) { return Result(std::nullopt, std::move(error)); }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    // The value; only on success.
    const T& value() const { return *m_value; }
    T& value() { return *m_value; }
    const T* operator->() const { return &*m_value; }
    const T& operator*() const { return *m_value; }

    // What went wrong; a default error on success.
    const E& error() const { return m_error; }

private:
    Result(std::optional<T> value, E error) : m_value(std::move(value)), m_error(std::move(error))
    {
    }

    std::optional<T> m_value;
    E m_error;
};

// An operation that gives nothing back but can fail.
template <typename E> class Result<void, E>
{
public:
    static Result success() { return Result(true, E()); }
    static Result failure(E error) { return Result(false, std::move(error)); }

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    const E& error() const { return m_error; }

private:
    Result(bool ok, E error) : m_ok(ok), m_error(std::move(error)) {}

    bool m_ok;
    E m_error;
};
