#pragma once

// A seam is a function or service that another module or a test supplies in place of a default (the
// file reader of the skeleton runtime, the error reporter of the whole-file IO, a fake of the
// platform's tweens). A module with a seam keeps its slot private and offers a guard derived from
// ScopedSeam: the guard installs its value for its own life and puts back the one before it when it
// goes, so whoever installs one (a run's start-up, in that run's state; a test, for its case) never
// undoes it by hand. Guards nest, last in first out.

#include <utility>

namespace qk {

template <class Slot>
class ScopedSeam {
public:
    ~ScopedSeam() { slot_ = std::move(previous_); }
    ScopedSeam(const ScopedSeam&) = delete;
    ScopedSeam& operator=(const ScopedSeam&) = delete;

protected:
    ScopedSeam(Slot& slot, Slot installed) : slot_(slot), previous_(std::exchange(slot, std::move(installed))) {}

private:
    Slot& slot_;
    Slot previous_;
};

}  // namespace qk
