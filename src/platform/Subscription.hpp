#pragma once

// Entries that end themselves, and member calls that lapse with their object.
//
// A `Subscription` owns one registration (a listener, a hub signal, a frame hook, a back-key entry):
// destroying it removes that entry. It holds its target (the dispatcher, hub, loop or stack) weakly,
// so a target that has gone first is simply forgotten. It moves, and never copies: whoever holds it
// decides how long the entry lasts, the way `QKRequire::ScopedModule` decides how long a test double
// lasts. An object keeps its subscriptions as members and so ends them when it goes:
//
//     touch_ = group->listen("touch", Function(...));   // on start
//     touch_.reset();                                    // on stop; the destructor does it too
//
// `release()` lets the entry stay for the target's life: the subscription forgets it, and only the
// target's own remove (the dynamic face: removeEventListener, deregister, ...) takes it off.
//
// `weakCall(weak_from_this(), &T::member)` is the callback of an object that others hold: it calls
// the member while the object lives and does nothing (or answers a stated default) once it has gone.

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace qk {

class [[nodiscard]] Subscription {
public:
    // Empty: removes nothing.
    Subscription() = default;
    // Owns the entry that `remove` takes off `target`. `remove` runs at most once, only while the
    // target lives, and must not throw.
    template <class Target>
    Subscription(std::weak_ptr<Target> target, std::type_identity_t<std::function<void(Target&)>> remove)
        : target_(std::move(target)),
          remove_([remove = std::move(remove)](void* t) { remove(*static_cast<Target*>(t)); }) {}
    template <class Target>
    Subscription(const std::shared_ptr<Target>& target, std::type_identity_t<std::function<void(Target&)>> remove)
        : Subscription(std::weak_ptr<Target>(target), std::move(remove)) {}
    ~Subscription() { reset(); }

    // Moving transfers the entry; the subscription moved from is empty. Assigning ends the entry the
    // subscription held before.
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    // Removes the entry now (when the target still lives); the subscription is empty afterwards.
    void reset() noexcept;
    // Leaves the entry in place for the target's life; the subscription is empty afterwards.
    void release() noexcept;
    // Holds an entry it will remove: neither reset nor released, and the target still lives.
    bool isActive() const { return static_cast<bool>(remove_) && !target_.expired(); }

private:
    std::weak_ptr<void> target_;
    std::function<void(void*)> remove_;
};

// The life of an object that no shared_ptr owns (the loop, a dispatcher that is a base class or a
// member): subscriptions to it hold `weakRef(owner)`, which lapses when the lifetime goes with its
// owner. Declare it as the owner's last member, so that it goes first and nothing that the other
// members' destruction ends reaches a half-destroyed owner. It belongs to one object: a copy or a
// move of the owner starts a lifetime of its own.
class Lifetime {
public:
    Lifetime() = default;
    Lifetime(const Lifetime&) noexcept {}
    Lifetime& operator=(const Lifetime&) noexcept { return *this; }
    ~Lifetime() = default;

    template <class T>
    std::weak_ptr<T> weakRef(T* owner) {
        if (!token_) token_ = std::make_shared<char>();
        return std::shared_ptr<T>(token_, owner);
    }
    // Ends the lifetime early (in an owner's destructor, before it tears anything down).
    void end() noexcept { token_.reset(); }

private:
    std::shared_ptr<char> token_;
};

// The callable that `weakCall` makes. Called with arguments the member takes, it passes them on; a
// member that takes none is called without them, so `void onStart()` serves as a hook that is
// handed an event. Gone, the object gives `fallback` (a value-initialised result when none is
// stated; nothing for a member that answers nothing).
template <class T, class Member, class Fallback>
class WeakCall {
public:
    WeakCall(std::weak_ptr<T> target, Member member, Fallback fallback)
        : target_(std::move(target)), member_(member), fallback_(std::move(fallback)) {}

    template <class... Args>
    auto operator()(Args&&... args) const {
        if constexpr (std::is_invocable_v<Member, T&, Args&&...>) {
            using Result = std::remove_cvref_t<std::invoke_result_t<Member, T&, Args&&...>>;
            if (const auto self = target_.lock())
                return Result(std::invoke(member_, *self, std::forward<Args>(args)...));
            return gone<Result>();
        } else {
            static_assert(std::is_invocable_v<Member, T&>,
                          "weakCall: the member takes neither these arguments nor none");
            using Result = std::remove_cvref_t<std::invoke_result_t<Member, T&>>;
            if (const auto self = target_.lock()) return Result(std::invoke(member_, *self));
            return gone<Result>();
        }
    }

    // The object, while it lives.
    std::shared_ptr<T> target() const { return target_.lock(); }

private:
    template <class Result>
    Result gone() const {
        if constexpr (std::is_void_v<Result>) {
            return;
        } else if constexpr (std::is_same_v<Fallback, std::nullptr_t>) {
            return Result{};
        } else {
            return Result(fallback_);
        }
    }

    std::weak_ptr<T> target_;
    Member member_;
    Fallback fallback_;
};

// `weakCall(weak_from_this(), &T::member)`: calls the member while the object lives, and does
// nothing (or answers a value-initialised result) once it has gone.
template <class T, class Member>
WeakCall<T, Member, std::nullptr_t> weakCall(std::weak_ptr<T> target, Member member) {
    static_assert(std::is_member_function_pointer_v<Member>, "weakCall: a member function is expected");
    return {std::move(target), member, nullptr};
}
// The same, answering `fallback` once the object has gone.
template <class T, class Member, class Fallback>
WeakCall<T, Member, Fallback> weakCall(std::weak_ptr<T> target, Member member, Fallback fallback) {
    static_assert(std::is_member_function_pointer_v<Member>, "weakCall: a member function is expected");
    return {std::move(target), member, std::move(fallback)};
}
template <class T, class Member>
auto weakCall(const std::shared_ptr<T>& target, Member member) {
    return weakCall(std::weak_ptr<T>(target), member);
}
template <class T, class Member, class Fallback>
auto weakCall(const std::shared_ptr<T>& target, Member member, Fallback fallback) {
    return weakCall(std::weak_ptr<T>(target), member, std::move(fallback));
}

}  // namespace qk
