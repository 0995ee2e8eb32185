/*
 * Builds a small group of display objects when shown and throws it away when hidden, so a non-null
 * view is the only record of being visible. In between, a frame hook registered once in the
 * constructor turns the dots according to the loop's clock. The hook outlasts each showing and is
 * removed only in the destructor.
 */
#include "platform/native/ActivityIndicator.hpp"

#include <cmath>

#include "platform/display/DisplayObject.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Loop.hpp"

namespace qk {

struct ActivityIndicator::Impl {
    Loop& loop;
    Stage& stage;
    Group* parent;
    std::shared_ptr<Group> view;
    std::shared_ptr<Group> spinner;
    double shownAt = 0;
    Loop::FrameHookId hook = 0;

    Impl(Loop& l, Stage& s, Group* p) : loop(l), stage(s), parent(p ? p : &s) {}

    void show() {
        // Sizes are read on each showing, so the layout fits the screen as it is at that moment.
        const Screen& screen = stage.screen();
        view = std::make_shared<Group>();
        const double w = screen.actualContentWidth(), h = screen.actualContentHeight();
        auto dim = std::make_shared<Rect>(w, h);
        dim->setPosition(screen.screenOriginX() + w / 2, screen.screenOriginY() + h / 2);
        dim->setFillColor(0, 0, 0, 0.25);
        dim->setHitTestable(true);
        // Answering true marks the event as handled.
        Function take = Function::fromValue([](const Values&) { return Value(true); });
        dim->addEventListener("touch", take);
        dim->addEventListener("tap", take);
        view->insert(dim);
        auto backing = std::make_shared<RoundedRect>(64, 64, 10);
        backing->setPosition(screen.contentCenterX(), screen.contentCenterY());
        backing->setFillColor(0, 0, 0, 0.6);
        view->insert(backing);
        spinner = std::make_shared<Group>();
        spinner->setPosition(screen.contentCenterX(), screen.contentCenterY());
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            auto dot = std::make_shared<Circle>(3.5);
            dot->setPosition(16 * std::cos(a), 16 * std::sin(a));
            // Alpha climbs from 0.25 on the first dot to 1 on the eighth, which makes the turning
            // visible. Dot 2 sits at 90 degrees, (0, 16), with alpha about 0.46.
            dot->setFillColor(1, 1, 1, 0.25 + 0.75 * i / 7.0);
            spinner->insert(dot);
        }
        view->insert(spinner);
        parent->insert(view);
        shownAt = loop.now();
    }

    void frame() {
        if (!view) return;
        // One turn a second, in eighth steps like a native spinner.
        const double turns = (loop.now() - shownAt) / 1000.0;
        // At 1300 ms there are 1.3 turns, floor(10.4) is 10, and the rotation is 450 degrees.
        // Steps of 45 match the dots' spacing, so each dot lands where its neighbour was.
        spinner->setRotation(std::floor(turns * 8) * 45);
    }
};

ActivityIndicator::ActivityIndicator(Loop& loop, Stage& stage, Group* parent)
    : impl_(std::make_shared<Impl>(loop, stage, parent)) {
    // The hook's functions hold only a weak pointer, so the loop does not keep the Impl alive.
    std::weak_ptr<Impl> weak = impl_;
    // The spinner turns while it shows.
    impl_->hook = loop.addFrameHook(
        [weak] {
            if (auto impl = weak.lock()) impl->frame();
        },
        [weak] {
            auto impl = weak.lock();
            return impl && impl->view != nullptr;
        });
}

ActivityIndicator::~ActivityIndicator() {
    // The parent also holds the view, so it has to be taken out here or it would stay on screen.
    impl_->loop.removeFrameHook(impl_->hook);
    if (impl_->view) impl_->view->removeSelf();
}

void ActivityIndicator::setVisible(bool visible) {
    // Past this check a hide request is sure to have a view to remove, and a repeated show does
    // not restart the spinner.
    if (visible == isVisible()) return;
    if (visible) {
        impl_->show();
    } else {
        impl_->view->removeSelf();
        impl_->view.reset();
        impl_->spinner.reset();
    }
}

bool ActivityIndicator::isVisible() const { return impl_->view != nullptr; }
std::shared_ptr<Group> ActivityIndicator::view() const { return impl_->view; }

}  // namespace qk
