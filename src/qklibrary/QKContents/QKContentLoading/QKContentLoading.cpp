/*
 * Builds a loading content that covers the screen and runs its life on a content stack. `new_`
 * reads the params, hooks start and stop, adds the background and, unless told to wait, the extra
 * content and the loading object. Starting sets `active_` and, when there is a loading time, a
 * timer that leads to `finish` and then to the callback; `finish` has the stack pop or stop the
 * content. `launchImages` lists candidate pictures for the device, and `launchImage` takes the
 * first that loads. `getProperty` offers the operations as callable fields.
 */
#include "qklibrary/QKContents/QKContentLoading/QKContentLoading.hpp"

#include <set>

#include "platform/Coroutine.hpp"
#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/display/Images.hpp"
#include "platform/display/Screen.hpp"
#include "qklibrary/QKContentStack.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTimer.hpp"
#include "qklibrary/QKTouchLocker.hpp"

namespace qk {
namespace {

// Calls a caller's builder without arguments and takes its first result. A value that is no
// function gives null, which callers treat as nothing to show.
DisplayObjectPtr build(const Value& builder) {
    if (!builder.isFunction()) return nullptr;
    return arg(builder.asFunction().call(), 0).as<DisplayObject>();
}

}  // namespace

// The stack argument is not kept: the stack to pop from arrives with the start hook. Null params
// count as an empty table, so the defaults apply.
std::shared_ptr<QKContentLoading> QKContentLoading::new_(const std::shared_ptr<QKContentStack>&,
                                                         const TablePtr& given) {
    const TablePtr params = given ? given : Table::make();
    std::shared_ptr<QKContentLoading> content(new QKContentLoading());
    const auto m = QKGlobals::screenMetrics();

    // A number is taken as it is, so 2000 waits 2000 ms and 0 still starts a timer. Only `false`
    // leaves the time unset, which means no timer; nil, `true` or a string gives 5000.
    const Value time = params->get("loadingTime");
    if (time.isNumber()) {
        content->loadingTime_ = time.asNumber();
    } else if (!(time.isBool() && !time.asBool())) {
        content->loadingTime_ = 5000;
    }
    content->callback_ = params->get("callback");

    auto hooks = Table::make();
    hooks->set("onStart", Function::fromVoid([](const Values& a) {
                   const auto self = arg(a, 0).as<QKContentLoading>();
                   if (!self) return;
                   self->active_ = true;
                   if (!self->loadingTime_) return;
                   // The timer's function holds the content and the stack weakly, so a pending
                   // timer keeps neither alive.
                   std::weak_ptr<QKContentLoading> weak = self;
                   std::weak_ptr<QKContentStack> stack = arg(a, 1).as<QKContentStack>();
                   // A timer of the content's own, so stopping or popping the content cancels it.
                   QKTimer::addTimerControlsToTable(Value(self))
                       ->startTimer(*self->loadingTime_, Value(Function::fromVoid([weak, stack](const Values&) {
                           const auto content = weak.lock();
                           if (!content) return;
                           // The content leaves the stack before the callback runs, so the
                           // callback can act on the stack without it. The local pointer keeps the
                           // content alive until the callback has returned.
                           content->finish(stack.lock());
                           if (content->callback_.isFunction()) content->callback_.asFunction().call();
                       })));
               }));
    hooks->set("onStop", Function::fromVoid([](const Values& a) {
                   if (const auto self = arg(a, 0).as<QKContentLoading>()) self->deactivate();
               }));
    // This has to come before the first `adopt`, which looks up the content's own game object when
    // a child is one too.
    QKGameObject::addFeaturesTo(Value(content), Value(hooks));

    QKTouchLocker::lockGlobalTouch(content, 8);
    if (!params->get("disableBackground").truthy()) {
        const Value custom = params->get("customBackgroundBuilder");
        // A custom builder replaces the launch image altogether: if it returns no display object
        // there is no background, and the launch image is not tried instead.
        const DisplayObjectPtr background = custom.isFunction() ? build(custom) : launchImage();
        if (background) {
            background->setPosition(m.centerX, m.centerY);
            content->adopt(background);
        }
    }
    // The builders and the position are stored first because `loadExtraContent` reads them from
    // the fields, either just below or later when the caller asks for it.
    content->extraContentBuilder_ = params->get("extraContentBuilder");
    content->loadingObjectBuilder_ = params->get("loadingBuilder");
    content->loadingX_ = params->get("loadingX").numberOr(m.centerX);
    content->loadingY_ = params->get("loadingY").numberOr(m.centerY + 100);
    if (!params->get("dontLoadExtraContent").truthy()) {
        content->loadExtraContent(false);
    }
    content->setPosition(0, 0);
    return content;
}

Value QKContentLoading::module() {
    return Value(Table::make({{"new", Function::fromValue([](const Values& a) {
                                   return Value(new_(arg(a, 0).as<QKContentStack>(),
                                                     arg(a, 1).isTable() ? arg(a, 1).asTable() : nullptr));
                               })}}));
}

TablePtr QKContentLoading::stylesheet() {
    return Table::make({{"imageSheet", QKGlobals::libFolder() + "QKAssets/QKContentLoading/QKContentLoading-sheet.png"},
                        {"sheetInfo", QKGlobals::libPath() + "QKAssets.QKContentLoading.QKContentLoading-sheet"}});
}

void QKContentLoading::defineModules(const std::string& libPath) {
    const std::string folder = libPath + "QKContents.QKContentLoading.";
    const std::string sheetModule = folder + "QKContentLoadingStylesheet";
    QKRequire::defineUnlessDefined(folder + "QKContentLoading", [sheetModule](const std::string&) {
        // The style sheet is loaded with the content, though the content draws nothing from it.
        QKRequire::require(sheetModule);
        return module();
    });
    QKRequire::defineUnlessDefined(sheetModule, [](const std::string&) { return Value(stylesheet()); });
}

// Inserted on top, and started and stopped with the content when it is a game object.
void QKContentLoading::adopt(const DisplayObjectPtr& object) {
    insert(object);
    if (QKGameObject::isGameObject(Value(object))) {
        QKGameObject::of(Value(shared_from_this()))->insert(Value(object));
    }
}

// The flag is set before anything is built, so a second call returns at once, even one made while
// the first is waiting at the yield. Each builder is dropped after use, which frees what it
// captured.
void QKContentLoading::loadExtraContent(bool yield) {
    if (extraLoaded_) return;
    extraLoaded_ = true;
    if (const auto extra = build(extraContentBuilder_)) adopt(extra);
    extraContentBuilder_ = Value();
    if (yield) Coroutine::yield();
    // Without a builder an empty group stands in; a builder that returns no display object leaves
    // the content without a loading object.
    auto loading = loadingObjectBuilder_.isFunction() ? build(loadingObjectBuilder_) : std::make_shared<Group>();
    loadingObjectBuilder_ = Value();
    if (loading) {
        loading->setPosition(loadingX_, loadingY_);
        adopt(loading);
    }
}

// With a null stack, as when the stack died before the timer fired, only `active_` is cleared and
// the content stays where it is.
void QKContentLoading::finish(const std::shared_ptr<QKContentStack>& stack) {
    deactivate();
    if (stack) stack->popOrStopContent(std::static_pointer_cast<DisplayObject>(shared_from_this()));
}

// Lists candidates in order of preference. The phone pictures have portrait sizes, so in landscape
// they are turned by -90 degrees: 320 x 480 then covers 480 x 320. A content scale of 0.5 or less
// counts as dense and leads to the @2x files on the iOS branches.
std::vector<QKContentLoading::LaunchImage> QKContentLoading::launchImages() {
    const auto m = QKGlobals::screenMetrics();
    const auto p = QKGlobals::platform();
    const bool landscape = m.screenWidth > m.screenHeight;
    const double length = landscape ? m.screenWidth : m.screenHeight;
    const double turn = landscape ? -90 : 0;
    const bool dense = Engine::current().screen().contentScaleX() <= 0.5;
    const std::vector<LaunchImage> phone480 = {{"Default.png", 320, 480, turn},
                                               {"Default@2x~iphone.png", 320, 480, turn},
                                               {"Default~iphone.png", 320, 480, turn}};
    if (p.android || p.winphone) {
        // A longer side of 569 tries the 568 picture first and then the three 480 ones; a longer
        // side of exactly 480 goes straight to those three.
        if (length > 480) {
            std::vector<LaunchImage> images{{"Default-568h@2x.png", 320, 568, turn}};
            images.insert(images.end(), phone480.begin(), phone480.end());
            return images;
        }
        return phone480;
    }
    if (p.ios && !p.iPad) {
        if (length == 568) return {{"Default-568h@2x.png", 320, 568, turn}, {"Default@2x~iphone.png", 320, 480, turn}};
        if (dense) return {{"Default@2x~iphone.png", 320, 480, turn}};
        return {{"Default~iphone.png", 320, 480, turn}};
    }
    // Reached by the iPad and by a platform with none of the flags tested above. Its landscape
    // files are wide already, 480 x 360, so they need no turn.
    if (!landscape) {
        if (dense) {
            return {{"Default-Portrait@2x~ipad.png", 360, 480, 0},
                    {"Default@2x~ipad.png", 360, 480, 0},
                    {"Default@2x~iphone.png", 360, 480, 0}};
        }
        return {{"Default-Portrait~ipad.png", 360, 480, 0},
                {"Default~ipad.png", 360, 480, 0},
                {"Default~iphone.png", 360, 480, 0}};
    }
    if (dense) return {{"Default-Landscape@2x~ipad.png", 480, 360, 0}};
    return {{"Default-Landscape~ipad.png", 480, 360, 0}};
}

// A candidate that fails to load is passed over; null means that none loaded, and `new_` then goes
// without a background. The chosen file name is left on the image as `launchImage`.
DisplayObjectPtr QKContentLoading::launchImage() {
    for (const LaunchImage& candidate : launchImages()) {
        if (auto image = display::newImageRect(nullptr, candidate.file, candidate.width, candidate.height)) {
            image->setRotation(candidate.rotation);
            image->setProperty("launchImage", candidate.file);
            return image;
        }
    }
    return nullptr;
}

// Names outside the set go to `Group`. For the others each read makes a new function bound to this
// content.
Value QKContentLoading::getProperty(std::string_view name) const {
    static const std::set<std::string, std::less<>> operations{
        "loadExtraContent", "finish",           "deactivate",       "gameObject_start",
        "gameObject_stop",  "gameObject_pause", "gameObject_resume"};
    if (operations.find(name) == operations.end()) {
        return Group::getProperty(name);
    }
    // The weak pointer lets a caller store the function without keeping the content alive; a call
    // after the content is gone throws.
    std::weak_ptr<QKContentLoading> weak =
        std::static_pointer_cast<QKContentLoading>(std::const_pointer_cast<Object>(shared_from_this()));
    return Value(Function([weak, op = std::string(name)](const Values& a) -> Values {
        const auto self = weak.lock();
        if (!self) throw Error("QKContentLoading: " + op + " called on a content that is gone");
        // The first argument is the content itself, by the calling convention, and is dropped. The
        // operation acts on the content the field was read from, whatever was passed there.
        const Values rest = a.empty() ? a : Values(a.begin() + 1, a.end());
        if (op == "loadExtraContent") self->loadExtraContent(arg(rest, 0).truthy());
        else if (op == "finish") self->finish(arg(rest, 0).as<QKContentStack>());
        else if (op == "deactivate") self->deactivate();
        else {
            const auto gameObject = QKGameObject::of(Value(self));
            if (op == "gameObject_start") gameObject->start(rest);
            else if (op == "gameObject_stop") gameObject->stop(rest);
            else if (op == "gameObject_pause") gameObject->pause(rest);
            else gameObject->resume(rest);
        }
        return {};
    }));
}

}  // namespace qk
