/*
 * A value-or-error type built on std::variant<T, E>, with index 0 for the value and 1 for the
 * error. Unexpected wraps an error so that a Result can be built from it, and unexpected(e)
 * deduces the wrapper type. Only building from Unexpected selects the failing side, so T and E may
 * be the same type. Each accessor goes through a checked helper that prints a message to stderr
 * and aborts when the wrong side is read. The void specialisation keeps just an optional error,
 * where empty means success.
 */
#pragma once
// A value-or-error result. Errors are values: a failed operation returns its
// error instead of throwing. Modelled on std::expected (not in C++20).

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace vaskor {

// Wraps an error so that it converts to a failed Result.
template <class E>
class Unexpected {
  public:
    explicit Unexpected(E error) : error_(std::move(error)) {}
    const E& error() const& { return error_; }
    E& error() & { return error_; }
    E&& error() && { return std::move(error_); }

  private:
    E error_;
};

// Decays the argument, so unexpected(std::string("boom")) yields Unexpected<std::string>, and a
// reference or const argument is copied or moved into the wrapper.
template <class E>
Unexpected<std::decay_t<E>> unexpected(E&& error) {
    return Unexpected<std::decay_t<E>>(std::forward<E>(error));
}

namespace detail {
[[noreturn]] inline void bad_result_access(const char* what) {
    std::fputs(what, stderr);
    std::fputc('\n', stderr);
    std::abort();
}
}  // namespace detail

// Holds either a T (success) or an E (failure). T and E may be the same type.
// Reading the side that is not held is a programming error and aborts.
template <class T, class E>
class Result {
  public:
    using value_type = T;
    using error_type = E;

    // Constructing by index rather than by type keeps the value side selected even when T and E
    // are the same type.
    Result() requires std::is_default_constructible_v<T> : state_(std::in_place_index<0>) {}
    Result(const T& value) : state_(std::in_place_index<0>, value) {}
    Result(T&& value) : state_(std::in_place_index<0>, std::move(value)) {}
    // Accepts anything T can be built from, but leaves out T itself (the two overloads above take
    // it), Result (so copy and move stay the defaults) and in_place_t.
    template <class U>
    requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::decay_t<U>, T> &&
             !std::is_same_v<std::decay_t<U>, Result> &&
             !std::is_same_v<std::decay_t<U>, std::in_place_t>) Result(U&& value)
        : state_(std::in_place_index<0>, std::forward<U>(value)) {}
    // G need only convert to E, so unexpected("text"), which decays to const char*, can fill a
    // std::string error.
    template <class G>
    requires std::is_constructible_v<E, const G&> Result(const Unexpected<G>& failure)
        : state_(std::in_place_index<1>, failure.error()) {}
    template <class G>
    requires std::is_constructible_v<E, G&&> Result(Unexpected<G>&& failure)
        : state_(std::in_place_index<1>, std::move(failure).error()) {}

    bool has_value() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return has_value(); }

    T& value() & { return std::get<0>(checked_value()); }
    const T& value() const& { return std::get<0>(checked_value()); }
    // The rvalue overload moves the held value out, which lets move-only types such as unique_ptr
    // be taken from a temporary Result.
    T&& value() && { return std::get<0>(std::move(checked_value())); }

    E& error() & { return std::get<1>(checked_error()); }
    const E& error() const& { return std::get<1>(checked_error()); }
    E&& error() && { return std::get<1>(std::move(checked_error())); }

    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // Returns by value: a copy of the held value, or else the fallback converted to T.
    template <class U>
    T value_or(U&& fallback) const& {
        return has_value() ? std::get<0>(state_) : static_cast<T>(std::forward<U>(fallback));
    }

  private:
    // Each checked accessor aborts through bad_result_access on the wrong side, so std::get never
    // gets the chance to throw bad_variant_access.
    std::variant<T, E>& checked_value() {
        if (!has_value()) detail::bad_result_access("Result::value() called on an error");
        return state_;
    }
    const std::variant<T, E>& checked_value() const {
        if (!has_value()) detail::bad_result_access("Result::value() called on an error");
        return state_;
    }
    std::variant<T, E>& checked_error() {
        if (has_value()) detail::bad_result_access("Result::error() called on a value");
        return state_;
    }
    const std::variant<T, E>& checked_error() const {
        if (has_value()) detail::bad_result_access("Result::error() called on a value");
        return state_;
    }

    std::variant<T, E> state_;
};

// A result that carries no value on success.
template <class E>
class Result<void, E> {
  public:
    using value_type = void;
    using error_type = E;

    // Default construction leaves error_ empty, which is the success state.
    Result() = default;
    template <class G>
    requires std::is_constructible_v<E, const G&> Result(const Unexpected<G>& failure)
        : error_(std::in_place, failure.error()) {}
    template <class G>
    requires std::is_constructible_v<E, G&&> Result(Unexpected<G>&& failure)
        : error_(std::in_place, std::move(failure).error()) {}

    bool has_value() const noexcept { return !error_.has_value(); }
    explicit operator bool() const noexcept { return has_value(); }

    void value() const {
        if (!has_value()) detail::bad_result_access("Result::value() called on an error");
    }
    E& error() & { return checked_error(); }
    const E& error() const& { return checked_error(); }
    E&& error() && { return std::move(checked_error()); }

  private:
    E& checked_error() {
        if (has_value()) detail::bad_result_access("Result::error() called on a value");
        return *error_;
    }
    const E& checked_error() const {
        if (has_value()) detail::bad_result_access("Result::error() called on a value");
        return *error_;
    }

    std::optional<E> error_;
};

}  // namespace vaskor
