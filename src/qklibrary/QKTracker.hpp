#pragma once

// A weak set of tracked values (tokens): tables, functions and objects drop out once nothing else
// holds them, texts and numbers never do. The back-key stack keeps its lock tokens in trackers.

#include <memory>

#include "platform/Value.hpp"

namespace qk {

class Tracker {
public:
    Tracker();

    // `trackers`: the set, with weak keys.
    const TablePtr& trackers() const { return trackers_; }

    // Tracking a value twice, or untracking one that is not tracked, raises in debug builds and is
    // ignored in release builds.
    void track(const Value& value);
    void untrack(const Value& value);
    // True while the set holds anything.
    bool isTracked() const;
    // Whether the value is in the set.
    bool isTrackedBy(const Value& value) const;

private:
    TablePtr trackers_;
};

class QKTracker {
public:
    // Gives a table or an object the tracker features and answers them (the ones it has, when it
    // has them already).
    static std::shared_ptr<Tracker> addFeaturesTo(const Value& object);
    static std::shared_ptr<Tracker> of(const Value& object);
};

}  // namespace qk
