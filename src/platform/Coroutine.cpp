#include "platform/Coroutine.hpp"

// Under AddressSanitizer the fibers switch stacks through ucontext, whose Boost implementation tells
// the sanitizer about every switch (the assembly one does not, and the sanitizer would then take a
// switch for a stack overflow).
#if defined(__SANITIZE_ADDRESS__)
#define BOOST_USE_UCONTEXT
#define BOOST_USE_ASAN
#endif

#include <boost/context/fiber.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>
#include <utility>

#include "platform/Error.hpp"
#include "platform/StackTrace.hpp"
#include "platform/UnhandledError.hpp"

namespace qk {

namespace ctx = boost::context;

namespace {
thread_local Coroutine* tlsRunning = nullptr;
}

std::string_view coroutineStatusName(CoroutineStatus status) {
    switch (status) {
        case CoroutineStatus::Suspended: return "suspended";
        case CoroutineStatus::Running: return "running";
        case CoroutineStatus::Normal: return "normal";
        case CoroutineStatus::Dead: return "dead";
    }
    return "dead";
}

bool isCoroutineUnwind(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const CoroutineUnwind&) {
        return true;
    } catch (...) {
        return false;
    }
}

struct Coroutine::Impl {
    Body body;
    std::size_t stackSize = 0;
    // While suspended: the coroutine's side, to be resumed. While running: empty.
    ctx::fiber fiber;
    // While running: the resumer's side, to return to.
    ctx::fiber caller;
    Values transfer;
    CoroutineStatus status = CoroutineStatus::Suspended;
    bool started = false;
    bool unwinding = false;
    // How the body ended, when it failed.
    bool failed = false;
    std::string errorMessage;
    std::string errorTrace;
};

Coroutine::Coroutine(Body body, std::size_t stackSize) : impl_(std::make_unique<Impl>()) {
    if (!body) throw Error("coroutine body expected");
    impl_->body = std::move(body);
    impl_->stackSize = stackSize;
    Impl* impl = impl_.get();
    impl_->fiber = ctx::fiber(std::allocator_arg, ctx::protected_fixedsize_stack(stackSize),
                              [impl](ctx::fiber&& caller) {
                                  impl->caller = std::move(caller);
                                  impl->started = true;
                                  try {
                                      if (!impl->unwinding) impl->transfer = impl->body(impl->transfer);
                                  } catch (const ctx::detail::forced_unwind&) {
                                      throw;
                                  } catch (const CoroutineUnwind&) {
                                      impl->transfer.clear();
                                  } catch (const Error& e) {
                                      impl->failed = true;
                                      impl->errorMessage = e.what();
                                      impl->errorTrace = e.stackTrace();
                                  } catch (...) {
                                      impl->failed = true;
                                      impl->errorMessage = describeException(std::current_exception());
                                      impl->errorTrace = currentStackTrace();
                                  }
                                  impl->status = CoroutineStatus::Dead;
                                  // The body's captures may hold the coroutine's resources; they go
                                  // now, on the coroutine's own stack, rather than with the object.
                                  impl->body = nullptr;
                                  return std::move(impl->caller);
                              });
}

std::shared_ptr<Coroutine> Coroutine::create(Body body, std::size_t stackSize) {
    return std::make_shared<Coroutine>(std::move(body), stackSize);
}

Coroutine::~Coroutine() {
    if (impl_->status == CoroutineStatus::Suspended && impl_->started) {
        // Wake the pending yield with the order to unwind; it throws CoroutineUnwind up to the entry.
        impl_->unwinding = true;
        Coroutine* previous = tlsRunning;
        tlsRunning = this;
        impl_->status = CoroutineStatus::Running;
        impl_->fiber = std::move(impl_->fiber).resume();
        tlsRunning = previous;
        // A body that swallowed the unwind and yielded again cannot be finished; its stack goes with
        // the fiber (Boost forces the unwind from there).
    }
    // An unstarted fiber is discarded by its destructor without entering the body.
}

CoroutineStatus Coroutine::status() const { return impl_->status; }

Coroutine* Coroutine::running() { return tlsRunning; }

Coroutine::Result Coroutine::resume(const Values& args) {
    Result result;
    if (impl_->status == CoroutineStatus::Dead) {
        result.ok = false;
        result.error = "cannot resume dead coroutine";
        return result;
    }
    if (impl_->status != CoroutineStatus::Suspended) {
        result.ok = false;
        result.error = "cannot resume non-suspended coroutine";
        return result;
    }
    // Whoever resumes may drop the last reference while the body runs; the object stays until the
    // body yields or ends.
    std::shared_ptr<Object> keep = weak_from_this().lock();

    Coroutine* previous = tlsRunning;
    if (previous) previous->impl_->status = CoroutineStatus::Normal;
    tlsRunning = this;
    impl_->status = CoroutineStatus::Running;
    impl_->transfer = args;

    impl_->fiber = std::move(impl_->fiber).resume();

    tlsRunning = previous;
    if (previous) previous->impl_->status = CoroutineStatus::Running;

    if (impl_->status == CoroutineStatus::Dead) {
        if (impl_->failed) {
            result.ok = false;
            result.error = impl_->errorMessage;
            result.stackTrace = impl_->errorTrace;
            impl_->transfer.clear();
            return result;
        }
    } else {
        impl_->status = CoroutineStatus::Suspended;
    }
    result.values = std::move(impl_->transfer);
    impl_->transfer.clear();
    return result;
}

Values Coroutine::yield(const Values& values) {
    Coroutine* self = tlsRunning;
    if (!self) throw Error("attempt to yield from outside a coroutine");
    Impl* impl = self->impl_.get();
    if (impl->unwinding) throw CoroutineUnwind{};
    impl->transfer = values;
    impl->caller = std::move(impl->caller).resume();
    if (impl->unwinding) throw CoroutineUnwind{};
    Values in = std::move(impl->transfer);
    impl->transfer.clear();
    return in;
}

Function Coroutine::wrap(Body body, std::size_t stackSize) {
    auto coroutine = create(std::move(body), stackSize);
    return Function([coroutine](const Values& args) -> Values {
        Result r = coroutine->resume(args);
        if (!r.ok) throw Error(r.error);
        return std::move(r.values);
    });
}

}  // namespace qk
