/*
 * Shows achievements as toasts, one at a time. A "completed" event passes from
 * achievementsManagerListener through displayAchievements to displayAchievement, which builds a
 * toast, moves it in and has hideAchievement move it out; the end of that movement takes the next
 * entry from the queue. notification_ marks the display as busy, and while it is set new
 * achievements are queued. Appearance and movement come from options_, which new_ completes before
 * it starts listening, and getProperty offers the same operations to dynamic code.
 */
#include "qklibrary/QKAchievementsDisplay.hpp"

#include "platform/display/Display.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKAchievementsManager.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKI18n.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKStylePanels.hpp"
#include "qklibrary/QKTable.hpp"
#include "qklibrary/QKTransitionImproved.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk {
namespace {

// Gives null for anything but a table, so callers can test and use the result in one condition.
TablePtr tableIn(const Value& v) { return v.isTable() ? v.asTable() : nullptr; }

// The defaults of one run, made from the screen metrics of the moment the module first loads.
struct Defaults {
    explicit Defaults(Loop&) {
        const QKGlobals::ScreenMetrics screen = QKGlobals::screenMetrics();
        centerX = screen.centerX;
        top = screen.screenTop;
    }
    double centerX = 0;
    double top = 0;
};

// The table and its two animation tables are built anew on each call, so displays do not share
// them through the defaults.
TablePtr defaultOptions() {
    const auto d = kernel::perLoop<Defaults>(kernel::loop());
    auto animation = [&](double delay, double y) {
        return Value(Table::make({{"animationType", QKAchievementsDisplay::kAnimationTypeMove},
                                  {"animationTime", 1000},
                                  {"animationDelay", delay},
                                  {"x", d->centerX},
                                  {"y", y}}));
    };
    TablePtr t = Table::make({{"notificationX", d->centerX},
                              {"notificationY", d->top - 25},
                              {"boxStyle", 1},
                              {"boxWidth", 200},
                              {"boxHeight", 50},
                              {"titleStyle", 1},
                              {"titleXOffset", 0},
                              {"titleYOffset", 0},
                              {"titleAnchorX", 0.5},
                              {"titleAnchorY", 0.5},
                              {"titleAlign", "left"},
                              {"descriptionStyle", 1},
                              {"descriptionXOffset", 0},
                              {"descriptionYOffset", 0},
                              {"descriptionAnchorX", 0.5},
                              {"descriptionAnchorY", 0.5},
                              {"descriptionAlign", "left"},
                              {"imageXOffset", 0},
                              {"imageYOffset", 0},
                              {"anchorX", 0.5},
                              {"anchorY", 0.5},
                              {"notificationXOffset", 0},
                              {"notificationYOffset", 0},
                              {"displayNotification", true}});
    // With the screen top at 0 the toast starts at y = -25, moves to 25, waits for a delay of 500
    // and returns to -25. The 25 is half the default box height.
    t->set("animateIn", animation(0, d->top + 25));
    t->set("animateOut", animation(500, d->top - 25));
    return t;
}

// The anchor an option set gives: the reference point when one is set, else the two anchors.
void resolveAnchor(const TablePtr& options, const char* referencePoint, const char* anchorX, const char* anchorY) {
    // The defaults have already filled both anchors when this runs, so the reference point has to
    // be tested first or it would never count.
    const Value point = options->get(referencePoint);
    if (!point.isNil()) {
        const auto [x, y] = QKUtil::convertReferencePointConstantsToAnchor(point);
        options->set(anchorX, x);
        options->set(anchorY, y);
        return;
    }
    // Replaces an anchor that was given but is not a number; the defaults only cover missing ones.
    if (!options->get(anchorX).isNumber()) options->set(anchorX, 0.5);
    if (!options->get(anchorY).isNumber()) options->set(anchorY, 0.5);
}

// A style id looked up in the sheet's kind (a sheet table, or the module path of one); the reference
// itself when there is no sheet or the sheet has no such entry.
Value styleIn(const Value& sheet, const char* kind, const Value& style) {
    // For the kind "text" and style 1 this reads sheet["text"][1]. A nil style is not looked up,
    // and a style the sheet lacks passes through unchanged, so the caller may also give a style
    // directly instead of an id.
    const Value table = sheet.isString() ? QKRequire::require(sheet.asString()) : sheet;
    const Value found = table.isTable() && !style.isNil() ? table[kind][style] : Value();
    return found.isNil() ? style : found;
}

double numberOf(const TablePtr& options, const char* field, double fallback = 0) {
    return options->get(field).numberOr(fallback);
}

}  // namespace

std::shared_ptr<QKAchievementsDisplay> QKAchievementsDisplay::new_(const TablePtr& given, const Value& manager) {
    auto display = std::make_shared<QKAchievementsDisplay>();
    display::place({}, display);
    // Null options are accepted and give a display made wholly of defaults.
    TablePtr options = QKTable::insertDefaultKeys(given ? given : Table::make(), defaultOptions());
    resolveAnchor(options, "titleReferencePoint", "titleAnchorX", "titleAnchorY");
    resolveAnchor(options, "descriptionReferencePoint", "descriptionAnchorX", "descriptionAnchorY");
    resolveAnchor(options, "referencePoint", "anchorX", "anchorY");
    display->options_ = options;
    // The manager is taken from the options first, then from the argument, then from the global
    // registry.
    Value found = options->get("achievementsManager");
    if (found.isNil()) found = manager;
    if (found.isNil()) found = QKGlobals::get(QKAchievementsManager::kGlobalName);
    display->manager_ = found;
    // Needs manager_ to be set, because it also switches the manager's own banner.
    display->setDisplayNotification(options->get("displayNotification").truthy());
    // animate records its tweens in the slots of this object, so the controls are added before
    // start lets events in.
    QKTransitionImproved::addImprovedTransitionControlsToTable(Value(std::static_pointer_cast<Object>(display)));
    display->start();
    return display;
}

void QKAchievementsDisplay::start() {
    // A second call would replace the running subscription; onStop clears the flag so that the
    // display can be started again.
    if (started_) return;
    started_ = true;
    std::weak_ptr<QKAchievementsDisplay> weak = std::static_pointer_cast<QKAchievementsDisplay>(shared_from_this());
    // The run's dispatcher outlives the display; the subscription ends with it.
    listener_ = kernel::runtime().listen(QKAchievementsManager::kEventName, Function::fromVoid([weak](const Values& a) {
                                             if (auto self = weak.lock()) self->achievementsManagerListener(arg(a, 0));
                                         }));
}

void QKAchievementsDisplay::onStop() {
    // Only the listening ends here. A toast in motion still finishes, and its callbacks go on
    // emptying the queue.
    listener_.reset();
    started_ = false;
}

void QKAchievementsDisplay::achievementsManagerListener(const Value& event) {
    // Events that arrive while notifications are off are dropped, not queued for later.
    if (!displayNotification_ || !(event["phase"] == Value("completed"))) return;
    if (TablePtr list = tableIn(event["achievements"])) displayAchievements(list);
}

void QKAchievementsDisplay::setDisplayNotification(bool flag) {
    displayNotification_ = flag;
    if (auto typed = QKAchievementsManager::from(manager_)) {
        // The banner gets the opposite of the flag, so an achievement is announced either by this
        // display or by the manager, not by both.
        typed->setShowBanner(!flag);
        return;
    }
    // A manager that is not the native type is called as a method, with itself as the first
    // argument.
    if (const Value set = manager_["setShowBanner"]; set.isFunction()) set.asFunction()({manager_, Value(!flag)});
}

void QKAchievementsDisplay::displayAchievements(const TablePtr& achievements) {
    if (!achievements) return;
    // With the default animations, a list of three shows the first at once and queues the other
    // two in order.
    for (const Value& a : achievements->listValues()) displayAchievement(a);
}

void QKAchievementsDisplay::enqueueAchievement(const Value& achievement) { queue_.push_back(achievement); }

Value QKAchievementsDisplay::dequeueAchievement() {
    // Nil stands for an empty queue, but a queued nil would look the same, so
    // checkAchievementsQueue tests for emptiness itself.
    if (queue_.empty()) return {};
    Value first = queue_.front();
    queue_.pop_front();
    return first;
}

void QKAchievementsDisplay::checkAchievementsQueue() {
    if (queue_.empty()) return;
    displayAchievement(dequeueAchievement());
}

void QKAchievementsDisplay::displayAchievement(const Value& achievement) {
    // The achievement is queued as data; its toast is built only when its turn comes, with the
    // options of that moment.
    if (notification_) {
        enqueueAchievement(achievement);
        return;
    }
    DisplayObjectPtr toast = newNotificationForAchievement(achievement);
    toast->setPosition(numberOf(options_, "notificationX"), numberOf(options_, "notificationY"));
    insert(toast);
    // Must be set before animate, which may call its callback at once; hideAchievement returns
    // early when there is no current toast, and this one would then stay on screen.
    notification_ = toast;
    std::weak_ptr<QKAchievementsDisplay> weak = std::static_pointer_cast<QKAchievementsDisplay>(shared_from_this());
    animate(toast, Value(kSlot), options_->get("animateIn"), [weak] {
        if (auto self = weak.lock()) self->hideAchievement();
    });
}

void QKAchievementsDisplay::hideAchievement() {
    if (!notification_) return;
    std::weak_ptr<QKAchievementsDisplay> weak = std::static_pointer_cast<QKAchievementsDisplay>(shared_from_this());
    // Held weakly so that the pending callback does not keep alive a toast removed by other means.
    std::weak_ptr<DisplayObject> toast = notification_;
    animate(notification_, Value(kSlot), options_->get("animateOut"), [weak, toast] {
        auto self = weak.lock();
        if (!self) return;
        auto t = toast.lock();
        if (t) t->removeSelf();
        // The current toast is cleared only if it is still the one this movement was started for.
        if (self->notification_ == t) self->notification_.reset();
        // Comes after the clearing, since displayAchievement would otherwise find the display busy
        // and put the entry back at the end of the queue.
        self->checkAchievementsQueue();
    });
}

void QKAchievementsDisplay::animate(const DisplayObjectPtr& object, const Value& key, const Value& params,
                                    std::function<void()> done) {
    if (!object) return;
    // An animation of another type, or none, means no movement and no waiting: the callback runs
    // before animate returns. A toast whose animateIn is not a move therefore goes straight on to
    // its animateOut.
    if (!(params["animationType"] == Value(kAnimationTypeMove))) {
        if (done) done();
        return;
    }
    ImprovedTweenOptions tween;
    tween.time = params["animationTime"].numberOr(1000);
    tween.delay = params["animationDelay"].numberOr(0);
    // An axis without a number gets no target, so a movement can be purely vertical.
    if (const Value x = params["x"]; x.isNumber()) tween.target(TweenProperty::x, x.asNumber());
    if (const Value y = params["y"]; y.isNumber()) tween.target(TweenProperty::y, y.asNumber());
    if (const Value onStart = params["onStart"]; onStart.isFunction()) tween.onStart = onStart.asFunction();
    const Value onComplete = params["onComplete"];
    tween.onComplete = Function::fromVoid([onComplete, done](const Values& a) {
        // The caller's onComplete runs before the internal step, so it still finds the toast in
        // place when the way out has ended.
        if (onComplete.isFunction()) onComplete.asFunction()(a);
        if (done) done();
    });
    auto started = QKTransitionImproved::to(Value(std::static_pointer_cast<Object>(object)), tween);
    // The tween is already running here; the slot records it under the key, and both the way in
    // and the way out use the same key.
    if (auto slots = QKTransitionImproved::slots(Value(std::static_pointer_cast<Object>(shared_from_this()))))
        slots->startTransition(key, started);
}

DisplayObjectPtr QKAchievementsDisplay::newLabel(const TablePtr& info, const char* prefix) {
    const std::string p(prefix);
    // For the prefix "title" the achievement's "titleLabel" is preferred over "title"; with
    // neither there is no label, and the caller inserts nothing.
    Value label = info->get(p + "Label");
    if (label.isNil()) label = info->get(p);
    if (label.isNil()) return nullptr;
    // The prefix also selects the display's options: "title" and "XOffset" read titleXOffset. One
    // method thus serves titles and descriptions.
    auto option = [&](const char* field) { return options_->get(p + field); };
    TablePtr params = Table::make({{"style", styleIn(options_->get("stylesheet"), "text", option("Style"))},
                                   {"label", label},
                                   {"x", option("XOffset")},
                                   {"y", option("YOffset")},
                                   {"align", option("Align")},
                                   {"anchorX", option("AnchorX")},
                                   {"anchorY", option("AnchorY")}});
    // Comes from the achievement, unlike the layout values, so each achievement can supply its own
    // values for its text.
    if (const Value labelOptions = info->get(p + "Options"); !labelOptions.isNil())
        params->set("labelOptions", labelOptions);
    // Width and height have no defaults, and the keys are left out when unset.
    if (const Value w = option("Width"); !w.isNil()) params->set("width", w);
    if (const Value h = option("Height"); !h.isNil()) params->set("height", h);
    return QKStyle::newText(QKI18n::localizeTable(QKI18n::format("Text"), params));
}

DisplayObjectPtr QKAchievementsDisplay::newNotificationForAchievement(const Value& achievement) {
    StyledBoxPtr box =
        QKStyle::newBox(Table::make({{"style", styleIn(options_->get("stylesheet"), "box", options_->get("boxStyle"))},
                                     {"width", options_->get("boxWidth")},
                                     {"height", options_->get("boxHeight")}}));
    // Labels and image go into an inner group, so the anchor and the notification offsets move the
    // content within the box, while displayAchievement places the box itself.
    GroupPtr content = display::newGroup();
    TablePtr info = tableIn(achievement["info"]);
    // An achievement without an info table still gives a box, only without labels or image.
    if (!info) info = Table::make();
    if (DisplayObjectPtr title = newLabel(info, "title")) content->insert(title);
    if (DisplayObjectPtr description = newLabel(info, "description")) content->insert(description);
    if (const Value image = info->get("image"); !image.isNil()) {
        // An image description that does not yield a display object is skipped, and the toast
        // appears without it.
        if (auto object = QKStyle::newImage(image).as<DisplayObject>()) {
            object->setPosition(numberOf(options_, "imageXOffset"), numberOf(options_, "imageYOffset"));
            content->insert(object);
        }
    }
    content->setAnchorChildren(true);
    content->setAnchorX(numberOf(options_, "anchorX", 0.5));
    content->setAnchorY(numberOf(options_, "anchorY", 0.5));
    content->setPosition(numberOf(options_, "notificationXOffset"), numberOf(options_, "notificationYOffset"));
    box->insert(content);
    return box;
}

Value QKAchievementsDisplay::getProperty(std::string_view name) const {
    // Names are resolved in three steps: the display's own state, then its operations, then
    // whatever Group knows. A name found earlier hides the same name in Group.
    if (name == "queue") {
        // The list is built for each request, so adding to it or removing from it does not alter
        // the real queue.
        TablePtr list = Table::make();
        for (const Value& a : queue_) list->append(a);
        return Value(list);
    }
    if (name == "notification") return notification_ ? Value(notification_) : Value();
    if (name == "achievementsManager") return manager_;
    if (name == "displayNotification") return Value(displayNotification_);
    if (name == "started") return Value(started_);
    using Operation = Values (*)(QKAchievementsDisplay&, const Values&);
    // Arguments are read from index 1 because index 0 is the object of a method call. The
    // operation acts on the display the function was fetched from, not on the object passed.
    static const std::pair<std::string_view, Operation> operations[] = {
        {"displayAchievements",
         [](QKAchievementsDisplay& d, const Values& a) -> Values {
             d.displayAchievements(tableIn(arg(a, 1)));
             return {};
         }},
        {"displayAchievement",
         [](QKAchievementsDisplay& d, const Values& a) -> Values {
             d.displayAchievement(arg(a, 1));
             return {};
         }},
        {"hideAchievement",
         [](QKAchievementsDisplay& d, const Values&) -> Values {
             d.hideAchievement();
             return {};
         }},
        {"newNotificationForAchievement",
         [](QKAchievementsDisplay& d, const Values& a) -> Values {
             // Builds the toast without showing or queuing it; placing it is left to the caller.
             return {Value(d.newNotificationForAchievement(arg(a, 1)))};
         }},
        {"setDisplayNotification",
         [](QKAchievementsDisplay& d, const Values& a) -> Values {
             d.setDisplayNotification(arg(a, 1).truthy());
             return {};
         }},
        {"enqueueAchievement",
         [](QKAchievementsDisplay& d, const Values& a) -> Values {
             d.enqueueAchievement(arg(a, 1));
             return {};
         }},
        {"dequeueAchievement",
         [](QKAchievementsDisplay& d, const Values&) -> Values { return {d.dequeueAchievement()}; }},
        {"checkAchievementsQueue",
         [](QKAchievementsDisplay& d, const Values&) -> Values {
             d.checkAchievementsQueue();
             return {};
         }},
        {"achievementsManagerListener",
         [](QKAchievementsDisplay& d, const Values& a) -> Values {
             d.achievementsManagerListener(arg(a, 1));
             return {};
         }},
        {"onStop",
         [](QKAchievementsDisplay& d, const Values&) -> Values {
             d.onStop();
             return {};
         }},
    };
    for (const auto& entry : operations) {
        if (name != entry.first) continue;
        // A copy: clang cannot capture a structured binding.
        const auto operation = entry.second;
        // A script may keep the function longer than the display. The weak reference does not
        // prolong the display's life, and a late call returns no values.
        std::weak_ptr<const Object> weak = shared_from_this();
        return Value(Function([weak, operation](const Values& a) -> Values {
            // getProperty is const while the operations change the display, hence the cast.
            auto self = std::dynamic_pointer_cast<QKAchievementsDisplay>(std::const_pointer_cast<Object>(weak.lock()));
            if (!self) return {};
            return operation(*self, a);
        }));
    }
    return Group::getProperty(name);
}

Value QKAchievementsDisplay::makeModule() {
    // Loading the module also publishes the animation type as a global, so scripts can name it
    // without going through the module table.
    QKGlobals::set(kAnimationTypeMoveName, kAnimationTypeMove);
    TablePtr m = Table::make();
    m->set("new", Function([](const Values& args) -> Values {
               // Called as a method (module first) or as a function.
               const bool method = arg(args, 0).isTable() && arg(args, 0).asTable()->get("new").isFunction();
               // The method form shifts the arguments by one: (module, options, manager) reads
               // indexes 1 and 2, (options, manager) reads 0 and 1. An options table that itself
               // holds a function under "new" would be taken for the module.
               const Value& options = arg(args, method ? 1 : 0);
               const Value& manager = arg(args, method ? 2 : 1);
               // Options that are not a table become null, which new_ treats as an empty set.
               return {Value(std::static_pointer_cast<Object>(new_(tableIn(options), manager)))};
           }));
    m->set(kAnimationTypeMoveName, kAnimationTypeMove);
    return Value(m);
}

void QKAchievementsDisplay::defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk
