#include "qklibrary/QKPositionGizmo.hpp"

#include "platform/Engine.hpp"
#include "platform/Log.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Images.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKPositionGizmo {
namespace {

constexpr double kTextSize = 10;
constexpr double kShadowOffset = 0.8;

std::string number(double v) { return Value(v).toString(); }

}  // namespace

std::shared_ptr<Gizmo> Gizmo::make() {
    std::shared_ptr<Gizmo> gizmo(new Gizmo());
    gizmo->build();
    gizmo->updateGizmo();
    gizmo->setVisible(false);
    return gizmo;
}

Gizmo::~Gizmo() {
    disableGizmo();
    if (group_ && !group_->isFinalized()) group_->removeSelf();
}

void Gizmo::build() {
    const double cx = QKGlobals::centerX(), cy = QKGlobals::centerY();
    group_ = display::newGroup();
    TextOptions options;
    options.text = "( 0, 0 )";
    options.fontSize = kTextSize;
    shadow_ = display::newText(group_, options);
    shadow_->setTextColor(0, 0, 0);
    text_ = display::newText(group_, options);
    text_->setTextColor(1, 1, 1);
    for (const auto& t : {shadow_, text_}) {
        t->setAnchorX(0);
        t->setAnchorY(1);
    }
    horizontal_ = display::newLine(group_, 0, cy, QKGlobals::screenRight(), cy);
    vertical_ = display::newLine(group_, cx, 0, cx, QKGlobals::screenBottom());
    text_->setPosition(cx, cy);
    shadow_->setPosition(cx + kShadowOffset, cy + kShadowOffset);
}

void Gizmo::setVisible(bool visible) {
    visibility_ = visible;
    group_->setAlpha(visible ? 1 : 0);
}

void Gizmo::enableGizmo() {
    if (enabled_) return;
    enabled_ = true;
    kernel::runtime().addEventListener("key", listener_);
    kernel::runtime().addEventListener("mouse", listener_);
}

void Gizmo::disableGizmo() {
    if (!enabled_) return;
    enabled_ = false;
    if (Engine::exists()) {
        kernel::runtime().removeEventListener("key", listener_);
        kernel::runtime().removeEventListener("mouse", listener_);
    }
}

void Gizmo::updateGizmo() {
    disableGizmo();
    std::weak_ptr<Gizmo> weak = weak_from_this();
    listener_ = Function::fromValue([weak](const Values& a) {
        if (auto gizmo = weak.lock(); gizmo && arg(a, 0).isTable()) gizmo->handle(arg(a, 0).asTable());
        return Value(false);
    });
}

namespace {

// Forgets `held` (and runs `then`) when the object is removed from the display.
Subscription onRemoval(const DisplayObjectPtr& object, std::function<void()> then) {
    return object->listen("finalize", Function::fromVoid([then = std::move(then)](const Values&) { then(); }));
}

}  // namespace

void Gizmo::setTarget(const DisplayObjectPtr& target, const DisplayObjectPtr& relative) {
    target_ = target;
    targetGone_.reset();
    setRelative(relative);
    updateGizmo();
    if (target) {
        std::weak_ptr<Gizmo> weak = weak_from_this();
        targetGone_ = onRemoval(target, [weak] {
            if (auto gizmo = weak.lock()) {
                gizmo->target_.reset();
                gizmo->updateGizmo();
                gizmo->enableGizmo();
            }
        });
    }
}

void Gizmo::setRelative(const DisplayObjectPtr& relative) {
    relative_ = relative;
    relativeGone_.reset();
    updateGizmo();
    if (relative) {
        std::weak_ptr<Gizmo> weak = weak_from_this();
        relativeGone_ = onRemoval(relative, [weak] {
            if (auto gizmo = weak.lock()) {
                gizmo->relative_.reset();
                gizmo->updateGizmo();
                gizmo->enableGizmo();
            }
        });
    }
}

Point Gizmo::cross() const { return {vertical_->x(), horizontal_->y()}; }

Point Gizmo::coordinates() const {
    const Point c = cross();
    if (auto relative = relative_.lock()) return relative->contentToLocal(c);
    return c;
}

void Gizmo::follow() {
    const Point c = cross();
    const Point at = coordinates();
    if (auto target = target_.lock()) target->setPosition(at.x, at.y);
    // The text keeps to the inside of the cross's quarter of the screen.
    const double ax = c.x > QKGlobals::centerX() ? 1 : 0;
    const double ay = c.y > QKGlobals::centerY() ? 1 : 0;
    for (const auto& t : {text_, shadow_}) {
        t->setAnchorX(ax);
        t->setAnchorY(ay);
    }
    const std::string label = " ( " + number(at.x) + ", " + number(at.y) + " )";
    text_->setText(label);
    shadow_->setText(label);
}

void Gizmo::handle(const TablePtr& event) {
    const Value name = event->get("name");
    if (name == Value("mouse")) {
        if (!event->get("isSecondaryButtonDown").truthy()) return;
        const double x = event->get("x").numberOr(0), y = event->get("y").numberOr(0);
        vertical_->setX(x);
        horizontal_->setY(y);
        text_->setPosition(x, y);
        shadow_->setPosition(x + kShadowOffset, y + kShadowOffset);
        follow();
        return;
    }
    if (name != Value("key")) return;
    const std::string key = event->get("keyName").stringOr("");
    const double step = event->get("isShiftDown").truthy() ? kShiftStep : kStep;
    double dx = 0, dy = 0;
    if (key == "up") dy = -step;
    else if (key == "down") dy = step;
    else if (key == "left") dx = -step;
    else if (key == "right") dx = step;
    if (dx != 0 || dy != 0) {
        horizontal_->translate(0, dy);
        vertical_->translate(dx, 0);
        text_->translate(dx, dy);
        shadow_->translate(dx, dy);
        follow();
        return;
    }
    if (key == "h" && event->get("phase") == Value("down")) {
        toggleVisibility();
        const Point at = coordinates();
        logInfo("");
        logInfo("COORDINATES: " + number(at.x) + ", " + number(at.y));
        logInfo("");
        follow();
    }
}

namespace {

Value gizmoTable(const std::shared_ptr<Gizmo>& gizmo) {
    auto object = [](const Value& v) { return v.as<DisplayObject>(); };
    return Value(Table::make({
        {"group", Value(gizmo->group())},
        {"setVisible", Function::fromVoid([gizmo](const Values& a) { gizmo->setVisible(arg(a, 1).truthy()); })},
        {"toggleVisibility", Function::fromVoid([gizmo](const Values&) { gizmo->toggleVisibility(); })},
        {"enableGizmo", Function::fromVoid([gizmo](const Values&) { gizmo->enableGizmo(); })},
        {"disableGizmo", Function::fromVoid([gizmo](const Values&) { gizmo->disableGizmo(); })},
        {"updateGizmo", Function::fromVoid([gizmo](const Values&) { gizmo->updateGizmo(); })},
        {"setTarget", Function::fromVoid([gizmo, object](const Values& a) {
             gizmo->setTarget(object(arg(a, 1)), object(arg(a, 2)));
         })},
        {"setRelative",
         Function::fromVoid([gizmo, object](const Values& a) { gizmo->setRelative(object(arg(a, 1))); })},
    }));
}

}  // namespace

Value makeModule() {
    return Value(Table::make({{"new", Function::fromValue([](const Values&) { return gizmoTable(Gizmo::make()); })}}));
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKPositionGizmo
