#pragma once

// The activity indicator: a spinner in the middle of a lightly dimmed screen that takes every touch
// while it shows, so that nothing is pressed while the app is busy. Showing it twice is showing it;
// hiding it once hides it.

#include <memory>

namespace qk {

class Loop;
class Stage;
class Group;

class ActivityIndicator {
public:
    // The loop and the stage (and `parent`, where it is drawn; the stage when none is given) must
    // outlive it.
    ActivityIndicator(Loop& loop, Stage& stage, Group* parent = nullptr);
    ~ActivityIndicator();
    ActivityIndicator(const ActivityIndicator&) = delete;
    ActivityIndicator& operator=(const ActivityIndicator&) = delete;

    void setVisible(bool visible);
    bool isVisible() const;
    // The drawn indicator (null while hidden).
    std::shared_ptr<Group> view() const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace qk
