#pragma once

// What the debug ad networks' fake views share: the maker's web site they open, the close button
// of the fake full-screen views, and the view's start and stop with its back-key entry.

#include <functional>
#include <memory>
#include <string>

#include "platform/Subscription.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk::DebugViews {

// `makerWebsite` of the build settings; nothing when the build gives none.
std::string makerWebsite();
// Opens the maker's web site outside the app, when the build names one.
void openMakerWebsite();
// A listener that swallows every touch and runs `onEnded` when a touch ends.
Function touchSwallower(std::function<void()> onEnded);

// A fake full-screen view: built hidden; `start` shows it in front and puts its close on top of the
// back-key stack; `close` removes it for good, takes the back-key entry and runs `onClosed` once.
class FakeView : public Object {
public:
    std::string typeName() const override { return "FakeAdView"; }
    explicit FakeView(std::function<void()> onClosed) : onClosed_(std::move(onClosed)) {}
    virtual ~FakeView() = default;
    const GroupPtr& group() const { return group_; }
    void setOnClosed(std::function<void()> onClosed) { onClosed_ = std::move(onClosed); }
    void start();
    void close();
    bool isStarted() const { return started_; }
    bool isClosed() const { return closed_; }

protected:
    std::weak_ptr<FakeView> weakSelf() { return std::static_pointer_cast<FakeView>(shared_from_this()); }
    // Adds the close button at the top right corner of the visible screen.
    void addCloseButton();
    GroupPtr group_;

private:
    std::function<void()> onClosed_;
    Function backKey_;
    Subscription backKeyEntry_;
    bool started_ = false;
    bool closed_ = false;
};

}  // namespace qk::DebugViews
