#pragma once

#include <exception>
#include <optional>
#include <utility>

// The value of an asynchronous provider: loading, data or error.
//
// Loading and error keep the data of the state before them when there was some, so a screen can
// go on showing the last list while it reloads or after a reload failed:
//
//     AsyncValue<MoviesViewState> v = AsyncValue<MoviesViewState>::data(s);
//     v = v.toLoading();                 // isLoading(), value() still points at s
//     v = v.toError(std::current_exception());   // hasError(), value() still points at s
//     if (const MoviesViewState *shown = v.value()) ...   // the value if any
//
// It is an immutable value; copies are cheap when T is (implicitly shared lists, records).
template <typename T>
class AsyncValue {
public:
    enum class Status { Loading, Data, Error };
    using ValueType = T;

    // Loading without data: the state before the first result.
    AsyncValue() = default;

    [[nodiscard]] static AsyncValue loading() { return AsyncValue(); }
    [[nodiscard]] static AsyncValue data(T value)
    {
        AsyncValue v;
        v.m_status = Status::Data;
        v.m_value.emplace(std::move(value));
        return v;
    }
    // An error without previous data.
    [[nodiscard]] static AsyncValue error(std::exception_ptr error)
    {
        AsyncValue v;
        v.m_status = Status::Error;
        v.m_error = std::move(error);
        return v;
    }

    // Loading that keeps this state's data (the error, if any, is dropped).
    [[nodiscard]] AsyncValue toLoading() const
    {
        AsyncValue v;
        v.m_value = m_value;
        return v;
    }
    // An error that keeps this state's data.
    [[nodiscard]] AsyncValue toError(std::exception_ptr error) const
    {
        AsyncValue v;
        v.m_status = Status::Error;
        v.m_value = m_value;
        v.m_error = std::move(error);
        return v;
    }

    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] bool isLoading() const { return m_status == Status::Loading; }
    [[nodiscard]] bool hasError() const { return m_status == Status::Error; }
    // True when there is data: the current result, or the data kept by loading or error.
    [[nodiscard]] bool hasValue() const { return m_value.has_value(); }

    // The value if any (current or kept), else nullptr. Valid while this AsyncValue lives.
    [[nodiscard]] const T *value() const { return m_value ? &*m_value : nullptr; }
    // The value if any, else `fallback`.
    [[nodiscard]] T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }
    // The value if any, as an optional copy.
    [[nodiscard]] std::optional<T> valueOrNull() const { return m_value; }

    // The failure of an error state; nullptr otherwise.
    [[nodiscard]] std::exception_ptr error() const { return m_status == Status::Error ? m_error : nullptr; }
    // Throws the failure of an error state; does nothing otherwise.
    void rethrowIfError() const
    {
        if (m_status == Status::Error && m_error)
            std::rethrow_exception(m_error);
    }

private:
    Status m_status = Status::Loading;
    std::optional<T> m_value;
    std::exception_ptr m_error;
};
