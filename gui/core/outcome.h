#pragma once
// A value, or the message saying why there is none: the one way the interfaces of gui/ report an
// error (measure/stages/outcome.h is the tools' own, with std::string).

#include <QString>
#include <optional>
#include <utility>

template <typename T>
struct Outcome {
    std::optional<T> value;
    QString error;  // set exactly when value is empty

    static Outcome success(T v) { return Outcome{std::move(v), {}}; }
    static Outcome failure(QString message) { return Outcome{std::nullopt, std::move(message)}; }
    explicit operator bool() const { return value.has_value(); }
};
