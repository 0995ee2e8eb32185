#pragma once

// Per-run state: a run is one engine, and state that a module keeps for it lives in one object per
// loop, made on first use with T(Loop&) and released with the loop, so that nothing a run leaves
// behind (listeners, caches, open connections, a theme) reaches the next run. The library reaches
// it as kernel::perLoop; platform modules with state of their own use it directly.

#include <memory>
#include <unordered_map>

namespace qk {

class Loop;

namespace detail {
// Keeps `anchor` alive for as long as `loop` lives.
void anchorToLoop(Loop& loop, std::shared_ptr<void> anchor);
}  // namespace detail

template <class T>
std::shared_ptr<T> perLoop(Loop& loop) {
    static std::unordered_map<const Loop*, std::weak_ptr<T>> states;
    auto& slot = states[&loop];
    if (auto state = slot.lock()) return state;
    auto state = std::make_shared<T>(loop);
    slot = state;
    detail::anchorToLoop(loop, state);
    return state;
}

}  // namespace qk
