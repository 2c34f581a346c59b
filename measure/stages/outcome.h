#pragma once
// A stage's value, or the message saying why the run cannot go on.

#include <optional>
#include <string>
#include <utility>

namespace petales {

template <typename T>
struct Outcome {
    std::optional<T> value;
    std::string error;  // set exactly when value is empty

    static Outcome success(T v) { return Outcome{std::move(v), {}}; }
    static Outcome failure(std::string message) { return Outcome{std::nullopt, std::move(message)}; }
    explicit operator bool() const { return value.has_value(); }
};

}  // namespace petales
