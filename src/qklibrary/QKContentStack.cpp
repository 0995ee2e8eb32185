/*
 * Keeps display objects in a child group and runs their building, starting, stopping and removal.
 * Pushes converge on pushContentAtIndex, which loads a module, calls its new and records the path
 * and the owning stack. Pops converge on popContentAtIndex, which stops a content before removing
 * it and then goes on through contents marked for auto-pop. Stopping runs content code that may
 * call back into the stack, so the pop looks at the group afresh afterwards. Callers that know
 * only operation names come in through getProperty and call, which forward to the same methods.
 */
#include "qklibrary/QKContentStack.hpp"

#include <fmt/format.h>

#include <set>
#include <string>

#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTable.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk {
namespace {

constexpr const char* kSingletonModule = QKContentStackModule::kSingletonModuleName;
constexpr const char* kStackModule = QKContentStackModule::kModuleName;
constexpr const char* kDefaultContentModule = "QKDefaultContent";
constexpr const char* kLoadingContentModule = "QKContents.QKContentLoading.QKContentLoading";

// Plain concatenation: the library path has to carry its own trailing separator.
std::string lib(const char* name) { return QKGlobals::libPath() + name; }

// The stack a content stands on, as a component of the content.
struct ContentLink {
    // An expired link and one reset by a pop both lock to null, so currentContentStack answers the
    // same for a popped content and for one whose stack is gone.
    std::weak_ptr<QKContentStack> stack;
};

Values withFirst(const Value& first, const Values& rest) {
    Values all{first};
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

// A module by path; nothing when the loader has none of that name.
Value loadModule(const std::string& path) {
    // Only the not-found case becomes nil, which lets pushContentAtIndex fall back to the default
    // content. Other exceptions raised while a module loads go on to the caller.
    try {
        return QKRequire::globalRequire(path);
    } catch (const QKRequire::ModuleNotFound&) {
        return Value();
    }
}

// "QKContentStack: an index must be a finite number".
std::string indexWording(const Misuse& m) {
    return std::string(m.where) + ": " + std::string(m.field) + " must be a finite number";
}

// An index argument: nothing when it is not a number; a finite number within a billion, of which a
// fraction is dropped; anything else is refused.
std::optional<int> indexArg(const Value& v) {
    // A non-number is not an error but counts as an absent index, so a push with a string in this
    // place lands on top. A number such as 2.7 becomes 2.
    if (!v.isNumber()) return std::nullopt;
    return OptionReader("QKContentStack", Value(), &indexWording)
        .wholeNumberOf(v, "an index", Whole::Truncate, 1000000000);
}

}  // namespace

std::shared_ptr<QKContentStack> QKContentStack::new_(const TablePtr& given) {
    std::shared_ptr<QKContentStack> s(new QKContentStack());
    s->config_ = given ? given : Table::make();

    const auto m = QKGlobals::screenMetrics();
    const double width = s->config_->get("width").numberOr(m.screenWidth + 16);
    const double height = s->config_->get("height").numberOr(m.screenHeight + 16);
    auto extent = std::make_shared<Rect>(width, height);
    // The rectangle only gives the group its extent. It sits beside the contents' group, not in
    // it, so getAmountContents does not count it.
    extent->setVisible(false);
    // Placed by its top-left corner at (screenLeft - 8, screenTop - 8) unless anchors are given.
    const Value anchorX = s->config_->get("anchorX");
    const Value anchorY = s->config_->get("anchorY");
    if (anchorX.isNumber()) {
        extent->setAnchorX(anchorX.asNumber());
    } else {
        // Half the width is added because x places the centre: with screenLeft 0 and a screen 320
        // wide, width is 336 and x is -8 + 168 = 160, which covers -8 to 328.
        extent->setX(m.screenLeft - 8 + width / 2);
    }
    if (anchorY.isNumber()) {
        extent->setAnchorY(anchorY.asNumber());
    } else {
        extent->setY(m.screenTop - 8 + height / 2);
    }
    s->insert(extent);
    s->stack_ = std::make_shared<Group>();
    s->insert(s->stack_);

    // The stack's own hooks wrap the caller's, written into the caller's callbacks table.
    const Value gameObjectConfig = s->config_->get("gameObjectConfig");
    TablePtr callbacks =
        gameObjectConfig["callbacks"].isTable() ? gameObjectConfig["callbacks"].asTable() : Table::make();
    // Both caller hooks are read before the table is overwritten. Looked up later by name, they
    // would be the wrappers themselves, and each wrapper would call itself without end.
    const Value userStart = callbacks->get("onStart");
    const Value userStop = callbacks->get("onStop");
    callbacks->set("onStart", Function([userStart](const Values& a) -> Values {
                       // The marks are cleared before the caller's start hook runs, so marks which
                       // that hook sets survive.
                       if (const auto stack = arg(a, 0).as<QKContentStack>())
                           stack->willAutoPop_ = Table::makeWeak(Table::Weakness::Keys);
                       if (userStart.isFunction()) return userStart.asFunction()(a);
                       return {};
                   }));
    callbacks->set("onStop", Function([userStop](const Values& a) -> Values {
                       // The caller's stop hook runs first, while the contents are still on the
                       // stack, and the contents are popped after it.
                       if (userStop.isFunction()) userStop.asFunction()(a);
                       if (const auto stack = arg(a, 0).as<QKContentStack>()) {
                           // The first argument is the stack itself and is dropped, since
                           // stopContent puts the stack in front again. The range is valid because
                           // a stack was just found in a[0], so the list is not empty.
                           stack->popAllContents(Values(a.begin() + 1, a.end()));
                       }
                       return {};
                   }));
    // gameObject() and the start of the singleton rely on the feature attached here.
    QKGameObject::addFeaturesTo(Value(s), Value(callbacks), gameObjectConfig["notifications"]);

    // With no current stage the stack is still returned, only without being inserted anywhere.
    if (Stage* stage = Stage::current()) {
        stage->insert(s);
    }
    return s;
}

std::shared_ptr<QKContentStack> QKContentStack::selfPtr() const {
    // shared_from_this yields a pointer to the const base type here, hence the two casts. It needs
    // an object already owned by a shared_ptr, which the private constructor and new_ ensure.
    return std::static_pointer_cast<QKContentStack>(std::const_pointer_cast<Object>(shared_from_this()));
}

GameObjectPtr QKContentStack::gameObject() const { return QKGameObject::of(Value(selfPtr())); }

int QKContentStack::resolve(std::optional<int> index) const {
    const int i = index.value_or(0);
    // Nothing is clamped. With 3 contents, absent and 0 give 4, -1 gives 3, -3 gives 1, and 2
    // stays 2, but 7 also stays 7.
    return i < 1 ? i + getAmountContents() + 1 : i;
}

std::optional<int> QKContentStack::getIndexOfContent(const DisplayObjectPtr& content) const {
    for (int i = getAmountContents(); i >= 1; --i) {
        if (stack_->child(i) == content) return i;
    }
    return std::nullopt;
}

Value QKContentStack::getPathOfContent(const DisplayObjectPtr& content) const {
    // Nil for a content built straight from a module table, as no path is recorded then. A pop
    // does not erase the entry, so the path can still be asked for while the content lives.
    return pathByContent_->get(Value(content));
}

std::shared_ptr<QKContentStack> QKContentStack::currentContentStack(const DisplayObjectPtr& content) {
    const auto link = content ? findFeature<ContentLink>(Value(content)) : nullptr;
    return link ? link->stack.lock() : nullptr;
}

void QKContentStack::setCurrentStack(const DisplayObjectPtr& content, const std::shared_ptr<QKContentStack>& stack) {
    auto link = findFeature<ContentLink>(Value(content));
    // A content carries a single link, which is reused on later calls; a null stack empties it
    // rather than detaching it.
    if (!link) {
        link = std::make_shared<ContentLink>();
        attachFeature(Value(content), link);
    }
    link->stack = stack;
}

DisplayObjectPtr QKContentStack::pushContentAtIndex(std::optional<int> index, const Value& module, const Values& args) {
    const int position = resolve(index);
    Value path;
    Value loaded = module;
    if (module.isString()) {
        path = module;
        loaded = loadModule(module.asString());
    }
    // An unknown path, or an argument that is neither string nor table, ends up here. The path is
    // replaced too, so getPathOfContent reports the default content's path and not the one asked
    // for.
    if (!loaded.isTable()) {
        path = Value(lib(kDefaultContentModule));
        loaded = loadModule(path.asString());
    }
    const Value make = loaded["new"];
    if (!make.isFunction()) {
        throw Error("QKContentStack: the content module " + path.toString() + " has no new");
    }
    const auto content = arg(make.asFunction()(withFirst(Value(selfPtr()), args)), 0).as<DisplayObject>();
    // Like the check for new above, this throws before the insert, so a module that builds nothing
    // usable puts nothing into the group.
    if (!content) {
        throw Error("QKContentStack: the content module " + path.toString() + " answered no display object");
    }
    stack_->insert(position, content);
    // The test is on the argument, not on what was loaded: a module given by path loads as a table
    // as well, but its path is known and worth recording.
    if (!module.isTable()) {
        pathByContent_->set(Value(content), path);
    }
    setCurrentStack(content, selfPtr());
    return content;
}

DisplayObjectPtr QKContentStack::pushContent(const Value& module, const Values& args) {
    return pushContentAtIndex(0, module, args);
}

void QKContentStack::startContent(const DisplayObjectPtr& content, const Values& args) {
    const Values all = withFirst(Value(selfPtr()), args);
    // Game objects are started through their feature; other contents through a gameObject_start
    // property, called as a method. With args {5} the first receives (stack, 5) and the second
    // (content, stack, 5). A content with neither is left as it is, without an error.
    if (const auto gameObject = QKGameObject::of(Value(content))) {
        gameObject->start(all);
    } else if (const Value start = content->getProperty("gameObject_start"); start.isFunction()) {
        start.asFunction()(withFirst(Value(content), all));
    }
}

DisplayObjectPtr QKContentStack::pushContentAndStart(const Value& module, const Values& args) {
    const auto content = pushContent(module, args);
    // The same arguments reach the content twice, first in its module's new and then in its start.
    startContent(content, args);
    return content;
}

DisplayObjectPtr QKContentStack::pushUnderContent(const DisplayObjectPtr& content, const Value& module,
                                                  const Values& args) {
    const auto index = getIndexOfContent(content);
    // The new content takes the index of the given one, which moves up: under a content at 2 of 3,
    // the new one becomes 2 and the old one 3. When the content is not found, no module is loaded
    // or built.
    return index ? pushContentAtIndex(*index, module, args) : nullptr;
}

DisplayObjectPtr QKContentStack::pushUnderContentAndStart(const DisplayObjectPtr& content, const Value& module,
                                                          const Values& args) {
    const auto pushed = pushUnderContent(content, module, args);
    if (pushed) startContent(pushed, args);
    return pushed;
}

void QKContentStack::pushContentAndStartWithConfigurableLoading(const TablePtr& loadingParams, const Value& module,
                                                                const Values& args) {
    const TablePtr params = loadingParams ? loadingParams : Table::make();
    const Value callback = params->get("callback");
    // The continuation may run long after this call, so it holds the stack weakly and does not
    // prolong its life.
    std::weak_ptr<QKContentStack> weak = selfPtr();
    const Function proceed = Function::fromVoid([weak, callback, module, args](const Values&) {
        // The caller's callback comes before the push and does not depend on the stack: it runs
        // even when the stack is gone and nothing can be pushed any more.
        if (callback.isFunction()) callback.asFunction().call();
        if (const auto stack = weak.lock()) stack->pushContentAndStart(module, args);
    });
    // The simulator gets no loading content, but the continuation still goes through a timer, with
    // delay 0, instead of being called directly.
    if (QKGlobals::platform().simulator) {
        QKTimer::load(kernel::loop())->performWithDelay(0, Value(proceed));
        return;
    }
    // The continuation is written into a copy so that the caller's table keeps its own callback.
    // If the table were changed and then passed again, the second continuation would call the
    // first and push the earlier module once more.
    const TablePtr copy = QKTable::copy(params);
    copy->set("callback", proceed);
    // Nothing on this path calls the continuation. It runs when the callback in this table is
    // called, and the table goes to the loading content both at building and at starting.
    const auto loading = pushContent(Value(lib(kLoadingContentModule)), {Value(copy)});
    startContent(loading, {Value(copy)});
}

void QKContentStack::pushContentAndStartWithLoading(const Value& module, const Values& args) {
    pushContentAndStartWithConfigurableLoading(nullptr, module, args);
}

DisplayObjectPtr QKContentStack::peekContent(std::optional<int> index) const {
    if (isEmpty()) return nullptr;
    // The top is chosen here for absent and 0 because resolve would turn them into the free place
    // above it, where there is nothing to look at.
    const int i = index.value_or(0) == 0 ? getAmountContents() : resolve(index);
    return stack_->child(i);
}

DisplayObjectPtr QKContentStack::stopContent(const DisplayObjectPtr& content, const Values& args) {
    // Null passes straight through, as it does in setWillPopContent, so popOrStopContent can hand
    // on a missing content without a check.
    if (!content) return content;
    const Values all = withFirst(Value(selfPtr()), args);
    if (const auto gameObject = QKGameObject::of(Value(content))) {
        // The arguments take the same shape as in startContent. The content stays in the group
        // after its stop; taking it out is left to popContentAtIndex.
        gameObject->stop(all);
    } else if (const Value stop = content->getProperty("gameObject_stop"); stop.isFunction()) {
        stop.asFunction()(withFirst(Value(content), all));
    }
    return content;
}

DisplayObjectPtr QKContentStack::popContentAtIndex(std::optional<int> index, const Values& args) {
    // Tested before the index is resolved, so popping an empty stack only warns, while a missing
    // content on a filled stack throws.
    if (isEmpty()) {
        logWarning("WARNING : QKContentStack : attempting to popContent on an empty contentStack .");
        return nullptr;
    }
    const int position = resolve(index);
    const DisplayObjectPtr content = peekContent(position);
    if (!content) {
        throw Error(
            fmt::format("WARNING : QKContentStack : popContentAtIndex : there is no content at index {} .", position));
    }
    // Keeps the stack alive through hooks that may drop the last reference to it.
    const auto self = selfPtr();
    stopContent(content, args);
    // Stopping may have run the content's own finish, which pops it already.
    if (stack_->indexOf(content.get()) > 0) {
        // Removal goes by object and not by the position found earlier, since the stop may have
        // pushed or popped other contents and shifted this one.
        stack_->remove(content);
    }
    // Looked up again after the removal; null when that was the last content.
    const DisplayObjectPtr top = peekContent();
    if (top && willAutoPop(top)) {
        // Each nested pop checks the next top in turn. With A, B and C from the bottom and only B
        // marked, popping C also pops B and then halts at A. A mark on A alone would not be
        // reached, because B would be the top.
        popContent(args);
    }
    // The link is cleared after the stop, so stop hooks can still find the stack through the
    // content. It is cleared only while it names this stack, so a content that hooks have put on
    // another one keeps its newer link.
    if (currentContentStack(content) == self) {
        setCurrentStack(content, nullptr);
    }
    return content;
}

// Passes -1 because 0 would resolve to the free place above the top, where popContentAtIndex finds
// no content and throws.
DisplayObjectPtr QKContentStack::popContent(const Values& args) { return popContentAtIndex(-1, args); }

// Pops from the top down and tests for emptiness each time, since one popContent can take several
// marked contents with it and stop hooks can push new ones.
void QKContentStack::popAllContents(const Values& args) {
    while (!isEmpty()) popContent(args);
    // Drops marks left on contents that are no longer on the stack, so none carries over.
    willAutoPop_ = Table::makeWeak(Table::Weakness::Keys);
}

void QKContentStack::setWillPopContent(const DisplayObjectPtr& content) {
    // Marking pops nothing by itself. The mark counts once a later pop leaves this content on top,
    // and membership of the stack is not checked here.
    if (content) willAutoPop_->set(Value(content), true);
}

bool QKContentStack::willAutoPop(const DisplayObjectPtr& content) const {
    return content && willAutoPop_->get(Value(content)).truthy();
}

DisplayObjectPtr QKContentStack::popOrStopContent(const DisplayObjectPtr& content, const Values& args) {
    if (content && content == peekContent()) {
        return popContent(args);
    }
    // The mark goes in before the stop, because stop hooks may pop what lies above this content,
    // and that pop must already see the mark to take this one along.
    setWillPopContent(content);
    return stopContent(content, args);
}

// --- The dynamic face ---

namespace {

// Has to agree with the branches in call. A name listed only here becomes a function that does
// nothing and answers no values; one handled only in call is never reached, since getProperty
// passes it to Group. The std::less<> comparator allows the search by string_view without building
// a string.
const std::set<std::string, std::less<>>& operationNames() {
    static const std::set<std::string, std::less<>> names{"getAmountContents",
                                                          "isEmpty",
                                                          "getIndexOfContent",
                                                          "getPathOfContent",
                                                          "pushContentAtIndex",
                                                          "pushContent",
                                                          "pushContentAndStart",
                                                          "pushUnderContent",
                                                          "pushUnderContentAndStart",
                                                          "pushContentAndStartWithConfigurableLoading",
                                                          "pushContentAndStartWithLoading",
                                                          "peekContent",
                                                          "stopContent",
                                                          "popContentAtIndex",
                                                          "popContent",
                                                          "popAllContents",
                                                          "setWillPopContent",
                                                          "popOrStopContent",
                                                          "gameObject_start",
                                                          "gameObject_stop",
                                                          "gameObject_pause",
                                                          "gameObject_resume"};
    return names;
}

Values call(QKContentStack& s, const std::string& op, const Values& a) {
    auto content = [&](std::size_t i) { return arg(a, i).as<DisplayObject>(); };
    // Guards against too few arguments, since an iterator moved past the end would be undefined
    // behaviour.
    auto rest = [&](std::size_t from) {
        return from < a.size() ? Values(a.begin() + static_cast<std::ptrdiff_t>(from), a.end()) : Values{};
    };
    // A missing object is answered as one nil, not as an empty list, so the caller still receives
    // a result.
    auto answer = [](const DisplayObjectPtr& o) { return o ? Values{Value(o)} : Values{Value()}; };
    if (op == "getAmountContents") return {s.getAmountContents()};
    if (op == "isEmpty") return {s.isEmpty()};
    if (op == "getIndexOfContent") {
        const auto i = s.getIndexOfContent(content(0));
        return {i ? Value(*i) : Value()};
    }
    if (op == "getPathOfContent") return {s.getPathOfContent(content(0))};
    // For stack:pushContentAtIndex(-1, "m", 5) the stack is already removed, so the index is -1,
    // the module "m" and the remaining arguments {5}.
    if (op == "pushContentAtIndex") return answer(s.pushContentAtIndex(indexArg(arg(a, 0)), arg(a, 1), rest(2)));
    if (op == "pushContent") return answer(s.pushContent(arg(a, 0), rest(1)));
    if (op == "pushContentAndStart") return answer(s.pushContentAndStart(arg(a, 0), rest(1)));
    if (op == "pushUnderContent") return answer(s.pushUnderContent(content(0), arg(a, 1), rest(2)));
    if (op == "pushUnderContentAndStart") return answer(s.pushUnderContentAndStart(content(0), arg(a, 1), rest(2)));
    if (op == "pushContentAndStartWithConfigurableLoading") {
        // Anything but a table counts as no loading parameters.
        s.pushContentAndStartWithConfigurableLoading(arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr, arg(a, 1),
                                                     rest(2));
        return {};
    }
    if (op == "pushContentAndStartWithLoading") {
        s.pushContentAndStartWithLoading(arg(a, 0), rest(1));
        return {};
    }
    if (op == "peekContent") return answer(s.peekContent(indexArg(arg(a, 0))));
    if (op == "stopContent") return answer(s.stopContent(content(0), rest(1)));
    if (op == "popContentAtIndex") return answer(s.popContentAtIndex(indexArg(arg(a, 0)), rest(1)));
    if (op == "popContent") return answer(s.popContent(a));
    if (op == "popAllContents") {
        s.popAllContents(a);
        return {};
    }
    if (op == "setWillPopContent") {
        s.setWillPopContent(content(0));
        return {};
    }
    if (op == "popOrStopContent") return answer(s.popOrStopContent(content(0), rest(1)));
    // The names left over act on the game object that new_ attached, and they answer no values.
    const auto gameObject = s.gameObject();
    if (op == "gameObject_start") gameObject->start(a);
    if (op == "gameObject_stop") gameObject->stop(a);
    if (op == "gameObject_pause") gameObject->pause(a);
    if (op == "gameObject_resume") gameObject->resume(a);
    return {};
}

}  // namespace

Value QKContentStack::getProperty(std::string_view name) const {
    if (operationNames().find(name) == operationNames().end()) {
        return Group::getProperty(name);
    }
    // The function can be stored and called at any later time. A strong reference would keep the
    // stack alive for as long as someone holds the function.
    std::weak_ptr<QKContentStack> weak = selfPtr();
    return Value(Function([weak, op = std::string(name)](const Values& a) -> Values {
        const auto stack = weak.lock();
        if (!stack) throw Error("QKContentStack: " + op + " called on a stack that is gone");
        // Called as stack:op(...): the stack itself comes first.
        return call(*stack, op, a.empty() ? a : Values(a.begin() + 1, a.end()));
    }));
}

namespace ContentStackSingleton {

QKContentStackPtr get() { return QKRequire::globalRequire(lib(kSingletonModule)).as<QKContentStack>(); }

}  // namespace ContentStackSingleton

namespace QKContentStackModule {

Value callOperation(const Value& stack, const char* name, Values args, const std::string& who) {
    const Value method = fieldOf(stack, name);
    if (!method.isFunction()) throw Error(who + ": the content stack has no method '" + name + "'");
    // The list was taken by value, so putting the stack in front leaves the caller's own list
    // alone.
    args.insert(args.begin(), stack);
    return arg(method.asFunction()(args), 0);
}

Value newStartedStack(const std::string& who) {
    const std::string path = lib(kStackModule);
    // Goes through the loader instead of calling new_ directly, so a definition registered
    // beforehand under this path is the one used.
    const Value make = fieldOf(QKRequire::globalRequire(path), "new");
    if (!make.isFunction()) throw Error(who + ": the content stack module '" + path + "' is missing");
    const Value stack = arg(make.asFunction()({}), 0);
    if (const auto gameObject = QKGameObject::of(stack)) {
        gameObject->start();
    } else {
        // A stack without a game object feature, such as a plain table, is started through its own
        // method, and callOperation throws when it lacks one.
        callOperation(stack, "gameObject_start", {}, who);
    }
    return stack;
}

void defineModule(const std::string& libPath) {
    // Names a test or the program has defined already keep their definition.
    const auto defineOnce = &QKRequire::defineUnlessDefined;
    defineOnce(libPath + kStackModule, [](const std::string&) -> Value {
        return Value(Table::make({{"new", Function::fromValue([](const Values& a) {
                                       return Value(
                                           QKContentStack::new_(arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr));
                                   })}}));
    });
    defineOnce(libPath + kSingletonModule, [](const std::string&) -> Value {
        const auto stack = QKContentStack::new_();
        // Started before it is handed to the loader, so whoever requires the module receives a
        // running stack.
        stack->gameObject()->start();
        return Value(stack);
    });
}

}  // namespace QKContentStackModule
}  // namespace qk
