/*
 * Moves, ends or forgets a registration, keeping target_ and remove_ emptied together so that the
 * removal cannot run twice.
 */
#include "platform/Subscription.hpp"

namespace qk {

Subscription::Subscription(Subscription&& other) noexcept
    : target_(std::move(other.target_)), remove_(std::move(other.remove_)) {
    // A moved-from std::function has an unspecified value, so the source is emptied explicitly.
    other.target_.reset();
    other.remove_ = nullptr;
}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        reset();
        target_ = std::move(other.target_);
        remove_ = std::move(other.remove_);
        other.target_.reset();
        other.remove_ = nullptr;
    }
    return *this;
}

void Subscription::reset() noexcept {
    // Emptied before the remove runs: whatever the remove lets go of may reach this subscription.
    const std::weak_ptr<void> target = std::move(target_);
    const std::function<void(void*)> remove = std::move(remove_);
    target_.reset();
    remove_ = nullptr;
    if (!remove) return;
    // The lock keeps the target alive until remove returns; an expired target skips it.
    if (const std::shared_ptr<void> alive = target.lock()) remove(alive.get());
}

void Subscription::release() noexcept {
    target_.reset();
    remove_ = nullptr;
}

}  // namespace qk
