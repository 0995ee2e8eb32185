#include "platform/Coroutine.hpp"

#include <boost/context/fiber.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>
#include <utility>

#include "platform/Error.hpp"
#include "platform/StackTrace.hpp"
#include "platform/UnhandledError.hpp"

#include "platform/system/Sanitizer.hpp"

#if defined(QK_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace qk {

namespace ctx = boost::context;

namespace {

thread_local Coroutine* tlsRunning = nullptr;

// AddressSanitizer must be told of every switch between stacks, or it takes the jump for a stack
// overflow. Boost's assembly switch does not tell it, so each switch here is announced: `leave`
// before jumping to the stack that starts at `bottom`, `arrive` on the stack jumped to, which learns
// where it came from.
#if defined(QK_ADDRESS_SANITIZER)
void leave(void** fakeStack, const void* bottom, std::size_t size) {
    __sanitizer_start_switch_fiber(fakeStack, bottom, size);
}
void arrive(void* fakeStack, const void** fromBottom, std::size_t* fromSize) {
    __sanitizer_finish_switch_fiber(fakeStack, fromBottom, fromSize);
}
#else
void leave(void**, const void*, std::size_t) {}
void arrive(void*, const void**, std::size_t*) {}
#endif

}  // namespace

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
    // The coroutine's stack, as allocated, and the stack of whoever resumed it last.
    const void* stackBottom = nullptr;
    std::size_t stackUsable = 0;
    const void* callerBottom = nullptr;
    std::size_t callerSize = 0;
    void* callerFake = nullptr;
    void* selfFake = nullptr;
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

namespace {

// The guarded stack of Boost, remembering where it lies.
struct RecordingStack {
    ctx::protected_fixedsize_stack inner;
    const void** bottom;
    std::size_t* size;
    ctx::stack_context allocate() {
        ctx::stack_context sc = inner.allocate();
        *bottom = static_cast<const char*>(sc.sp) - sc.size;
        *size = sc.size;
        return sc;
    }
    void deallocate(ctx::stack_context& sc) noexcept {
#if defined(QK_ADDRESS_SANITIZER)
        // The stack may still carry the poison of frames that never returned; its pages go back to
        // the system, and memory mapped there later must not look poisoned.
        ASAN_UNPOISON_MEMORY_REGION(static_cast<char*>(sc.sp) - sc.size, sc.size);
#endif
        inner.deallocate(sc);
    }
};

}  // namespace

// Switches from the current stack into the coroutine and back when it yields or ends.
void Coroutine::switchIn() {
    Impl* impl = impl_.get();
    leave(&impl->callerFake, impl->stackBottom, impl->stackUsable);
    impl->fiber = std::move(impl->fiber).resume();
    arrive(impl->callerFake, nullptr, nullptr);
}

Coroutine::Coroutine(Body body, std::size_t stackSize) : impl_(std::make_unique<Impl>()) {
    if (!body) throw Error("coroutine body expected");
    impl_->body = std::move(body);
    impl_->stackSize = stackSize;
    Impl* impl = impl_.get();
    RecordingStack stack{ctx::protected_fixedsize_stack(stackSize), &impl_->stackBottom, &impl_->stackUsable};
    impl_->fiber = ctx::fiber(std::allocator_arg, stack, [impl](ctx::fiber&& caller) {
        arrive(nullptr, &impl->callerBottom, &impl->callerSize);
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
        // The body's captures may hold the coroutine's resources; they go now, on the coroutine's
        // own stack, rather than with the object.
        impl->body = nullptr;
        // This stack is done with for good: no fake stack to keep.
        leave(nullptr, impl->callerBottom, impl->callerSize);
        return std::move(impl->caller);
    });
}

std::shared_ptr<Coroutine> Coroutine::create(Body body, std::size_t stackSize) {
    return std::make_shared<Coroutine>(std::move(body), stackSize);
}

Coroutine::~Coroutine() {
    if (impl_->status == CoroutineStatus::Suspended) {
        // Wake it with the order to unwind: a pending yield throws CoroutineUnwind up to the entry;
        // a coroutine never started passes its body by. Either way its stack ends by returning.
        impl_->unwinding = true;
        Coroutine* previous = tlsRunning;
        tlsRunning = this;
        impl_->status = CoroutineStatus::Running;
        switchIn();
        tlsRunning = previous;
        // A body that swallowed the unwind and yielded again cannot be finished; its stack goes with
        // the fiber (Boost forces the unwind from there).
    }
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

    switchIn();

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
    leave(&impl->selfFake, impl->callerBottom, impl->callerSize);
    impl->caller = std::move(impl->caller).resume();
    // Whoever resumes now may be another stack than the last one.
    arrive(impl->selfFake, &impl->callerBottom, &impl->callerSize);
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
