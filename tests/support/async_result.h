#pragma once

#include <QObject>
#include <QTest>

#include <optional>
#include <utility>

namespace bl::test {

// Starts a call that answers through a continuation and waits, handling
// events, until the answer has come: start(context, done) passes both on.
// The value type's empty value when no answer came within ms.
template <typename T, typename Start>
T await_result(Start&& start, int ms = 20000)
{
    QObject context;
    std::optional<T> result;
    start(&context, [&result](T value) { result = std::move(value); });
    static_cast<void>(QTest::qWaitFor([&result] { return result.has_value(); }, ms)); // none: the empty value
    return result.value_or(T{});
}

// The same for a continuation without a value; false when it never ran.
template <typename Start>
bool await_done(Start&& start, int ms = 20000)
{
    QObject context;
    bool done = false;
    start(&context, [&done] { done = true; });
    return QTest::qWaitFor([&done] { return done; }, ms);
}

} // namespace bl::test
