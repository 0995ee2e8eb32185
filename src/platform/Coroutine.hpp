#pragma once

// Stackful coroutines, the way the system's code uses them: a body that can suspend itself from any
// depth of nested calls (`Coroutine::yield`) and is resumed later from anywhere on the same thread,
// a timer or a plug-in callback included. Each coroutine runs on a stack of its own (Boost.Context
// fibers); nothing runs in parallel, resuming is an ordinary call that returns when the body yields
// or ends.
//
// The semantics are those of the system's coroutine library:
// - `resume` passes its arguments to the body on the first call and answers them from `yield` on the
//   later ones; it answers the values the body yields, or those it returns when it ends;
// - an exception escaping the body ends the coroutine ("dead") and `resume` answers it as a failure
//   with the message and the stack trace of the throw;
// - resuming a dead coroutine or one that is not suspended (running, or waiting for a coroutine it
//   resumed) fails with "cannot resume dead coroutine" / "cannot resume non-suspended coroutine";
// - yielding outside any coroutine raises qk::Error "attempt to yield from outside a coroutine".
//
// Destroying a suspended coroutine unwinds its stack: its pending `yield` throws `CoroutineUnwind`,
// so destructors on that stack run. Code inside a coroutine that catches everything (`catch (...)`)
// must let `CoroutineUnwind` through (`isCoroutineUnwind`); if it swallows it, every later `yield` of
// the dying coroutine throws again until the body returns.

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Value.hpp"

namespace qk {

enum class CoroutineStatus { Suspended, Running, Normal, Dead };

// "suspended", "running", "normal", "dead".
std::string_view coroutineStatusName(CoroutineStatus status);

// Thrown out of `yield` inside a coroutine that is being destroyed. Deliberately not a std::exception.
struct CoroutineUnwind {};

bool isCoroutineUnwind(const std::exception_ptr& error);

class Coroutine : public Object {
public:
    using Body = std::function<Values(const Values&)>;

    // Room for the deep call chains of start-up tasks (module loading, screen building, JSON). The
    // stack is reserved, not committed, and ends in a guard page, so an overflow faults at once.
    static constexpr std::size_t kDefaultStackSize = 1024 * 1024;

    struct [[nodiscard]] Result {
        bool ok = true;
        Values values;           // what the body yielded or returned
        std::string error;       // on failure: the message
        std::string stackTrace;  // on failure inside the body: where it was raised
        explicit operator bool() const { return ok; }
    };

    // Raises qk::Error "coroutine body expected" for an empty body. Make it with std::make_shared (or
    // `create`) so that it can travel in a Value and keep itself alive while it runs.
    explicit Coroutine(Body body, std::size_t stackSize = kDefaultStackSize);
    static std::shared_ptr<Coroutine> create(Body body, std::size_t stackSize = kDefaultStackSize);
    ~Coroutine() override;
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;

    std::string typeName() const override { return "thread"; }

    Result resume(const Values& args = {});
    CoroutineStatus status() const;
    bool isDead() const { return status() == CoroutineStatus::Dead; }

    // The coroutine running on this thread, or null on the main stack.
    static Coroutine* running();
    static bool isYieldable() { return running() != nullptr; }
    // Suspends the running coroutine; answers the arguments of the `resume` that wakes it.
    static Values yield(const Values& values = {});

    // A function over one new coroutine of `body`: each call resumes it with the call's arguments and
    // answers what it yields; a failure inside (or a call after its end) raises qk::Error with the
    // message (the system's `wrap`).
    static Function wrap(Body body, std::size_t stackSize = kDefaultStackSize);

private:
    struct Impl;
    void switchIn();
    std::unique_ptr<Impl> impl_;
};

using CoroutinePtr = std::shared_ptr<Coroutine>;

}  // namespace qk
