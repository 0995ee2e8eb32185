/*
 * Keeps a set of tokens as the keys of a weak table, and attaches such a set to a table or object
 * as a feature that is found again by its type.
 */
#include "qklibrary/QKTracker.hpp"

#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk {

namespace {
// Debug builds print the offending value this deep.
QKUtil::PrintTableOptions trackedValuePrint() {
    QKUtil::PrintTableOptions options;
    options.maxDepth = 3;
    return options;
}
}  // namespace

Tracker::Tracker() : trackers_(Table::makeWeak(Table::Weakness::Keys)) {}

void Tracker::track(const Value& value) {
    if (value.isNil()) throw Error("ERROR : QKTracker : track : Cannot track nil.");
    // Membership is not counted: in a release build, tracking a value twice and untracking it once
    // leaves it untracked. Debug builds print the value before raising.
    if (trackers_->has(value)) {
        if (!kernel::isDebug()) return;
        QKUtil::printTable(value, trackedValuePrint());
        throw Error("ERROR : QKTracker : track : Cannot track - trackedObject are already tracked by this tracker.");
    }
    trackers_->set(value, true);
}

void Tracker::untrack(const Value& value) {
    // Nil is treated here like any untracked value and so passes quietly in release builds,
    // whereas `track` raises on nil in every build.
    if (value.isNil() || !trackers_->has(value)) {
        if (!kernel::isDebug()) return;
        QKUtil::printTable(value, trackedValuePrint());
        throw Error("ERROR : QKTracker : untrack : Cannot untrack - trackedObject are not tracked by this tracker.");
    }
    trackers_->set(value, Value());
}

// Can turn false without an `untrack`, because the weak keys let a token go when its last other
// holder does.
bool Tracker::isTracked() const { return !trackers_->empty(); }

bool Tracker::isTrackedBy(const Value& value) const { return !value.isNil() && trackers_->has(value); }

std::shared_ptr<Tracker> QKTracker::addFeaturesTo(const Value& object) {
    if (!object.isTable() && !object.isObject()) {
        throw Error("ERROR : QKTraker : addFeaturesTo - trying to extend non-table object " + object.toString());
    }
    // Looked up first so that a second call keeps the tokens already tracked.
    if (auto existing = findFeature<Tracker>(object)) return existing;
    auto tracker = std::make_shared<Tracker>();
    attachFeature<Tracker>(object, tracker);
    return tracker;
}

std::shared_ptr<Tracker> QKTracker::of(const Value& object) { return findFeature<Tracker>(object); }

}  // namespace qk
