/*
 * Supplies the fake ad views with their web site link, touch handling and one-way life cycle. A
 * derived view fills group_ before start or addCloseButton uses it; the close button and the back
 * key then both end in close, which can't be undone.
 */
#include "qklibrary/QKAds/Modules/DebugViews.hpp"

#include "platform/Engine.hpp"
#include "platform/display/Display.hpp"
#include "platform/native/Native.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKBuildSettingsInfo.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKWidget/Core/ButtonOld.hpp"

namespace qk::DebugViews {

std::string makerWebsite() {
    const auto settings = QKBuildSettingsInfo::get();
    if (!settings || !settings->table) return {};
    return settings->table->get("makerWebsite").stringOr("");
}

void openMakerWebsite() {
    const std::string site = makerWebsite();
    if (!site.empty()) static_cast<void>(Engine::current().native().openURL(site));
}

Function touchSwallower(std::function<void()> onEnded) {
    // Returning true marks the touch as handled in each phase, not just the last.
    return Function([onEnded = std::move(onEnded)](const Values& a) -> Values {
        if (arg(a, 0)["phase"] == Value("ended") && onEnded) onEnded();
        return {true};
    });
}

void FakeView::addCloseButton() {
    const std::string image = QKGlobals::libAssetsFolder() + "QKClose_button.png";
    std::weak_ptr<FakeView> weak = weakSelf();
    auto style = Table::make({{"width", 44}, {"height", 44}, {"defaultImage", image}, {"overImage", image}});
    // The view owns its button; the button's release reaches the view only while it lives.
    auto button =
        ButtonOld::new_(Table::make({{"style", style}, {"onRelease", Function::fromVoid([weak](const Values&) {
                                                            if (auto view = weak.lock()) view->close();
                                                        })}}));
    group_->insert(button);
    // 22 is half the button's 44: with a right edge at 320, a centre at 298 makes it span 276 to
    // 320.
    button->setPosition(QKGlobals::screenRight() - 22, QKGlobals::screenTop() + 22);
}

void FakeView::start() {
    // A view starts once; after close, even one made before any start, this does nothing.
    if (started_ || closed_) return;
    started_ = true;
    group_->setVisible(true);
    if (!group_->parent()) display::place(nullptr, group_);
    group_->toFront();
    std::weak_ptr<FakeView> weak = weakSelf();
    // Held weakly, since the view itself stores this function and a strong hold would keep it
    // alive.
    backKey_ = Function([weak](const Values&) -> Values {
        if (auto view = weak.lock()) view->close();
        return {true};
    });
    backKeyEntry_ = QKBackKeyListeners::getSharedInstance()->insert(backKey_);
}

void FakeView::close() {
    if (closed_) return;
    // Set first, so a close called again from onClosed returns at once.
    closed_ = true;
    backKeyEntry_ = Subscription();
    backKey_ = Function();
    group_->removeSelf();
    // Moved into a local, so the callback runs once and outlives the view should it drop the last
    // reference.
    if (auto onClosed = std::move(onClosed_)) onClosed();
}

}  // namespace qk::DebugViews
