#pragma once

// The content stack: a display group holding modal screens ("contents") one above the other, the
// top one being the one the user deals with. It builds each content from a content module, inserts
// it at a position, starts it, stops it and removes it, and lets a content that finishes while
// another lies above it leave as soon as it becomes the top again (the auto-pop marks).
//
// A content module is a table (or a module path the module loader answers with one) whose `new`
// (stack, arguments ...) answers a display object. When the content is a game object the stack
// starts it with (stack, arguments ...) and stops it with (stack, arguments ...) when it pops it.
// Contents are not game-object children of the stack: pausing the stack does not reach them;
// stopping it pops them all.
//
// Index rule: an index that is absent or below 1 counts from the top and resolves to
// index + count + 1 (absent and 0: the free place above the top; -1: the top); 1 and up count from
// the bottom, unchanged. `peekContent` alone reads absent and 0 as the top.
//
// The stack always has its mark set: a stack that was never started, or was stopped, marks and
// cascades like a started one (starting and stopping empty it).
//
// The stack's operations are also its dynamic fields (`pushContent`, `popContentAtIndex`, ...),
// called with the stack first, for callers that reach it by name.

#include <memory>
#include <optional>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/Shapes.hpp"
#include "qklibrary/QKGameObject.hpp"

namespace qk {

class QKContentStack : public Group {
public:
    // A stack, not started, on the current stage above what was there. `config`: `width`, `height`,
    // `anchorX`, `anchorY` of its extent (by default the screen plus 8 units on every side) and
    // `gameObjectConfig` {callbacks, notifications}; its callbacks table gets the wrapped hooks.
    static std::shared_ptr<QKContentStack> new_(const TablePtr& config = nullptr);

    std::string typeName() const override { return "QKContentStack"; }

    const TablePtr& config() const { return config_; }
    // The child group that holds the contents, bottom first.
    const GroupPtr& stack() const { return stack_; }
    GameObjectPtr gameObject() const;

    int getAmountContents() const { return stack_->numChildren(); }
    bool isEmpty() const { return getAmountContents() < 1; }
    // Searched from the top down.
    std::optional<int> getIndexOfContent(const DisplayObjectPtr& content) const;
    // The module path the content was built from, or nil.
    Value getPathOfContent(const DisplayObjectPtr& content) const;

    DisplayObjectPtr pushContentAtIndex(std::optional<int> index, const Value& module, const Values& args = {});
    DisplayObjectPtr pushContent(const Value& module, const Values& args = {});
    DisplayObjectPtr pushContentAndStart(const Value& module, const Values& args = {});
    // Directly under `content`; nothing when it is not on this stack.
    DisplayObjectPtr pushUnderContent(const DisplayObjectPtr& content, const Value& module, const Values& args = {});
    DisplayObjectPtr pushUnderContentAndStart(const DisplayObjectPtr& content, const Value& module,
                                              const Values& args = {});
    // Shows the loading content first (on devices), then pushes and starts the module.
    void pushContentAndStartWithConfigurableLoading(const TablePtr& loadingParams, const Value& module,
                                                    const Values& args = {});
    void pushContentAndStartWithLoading(const Value& module, const Values& args = {});

    DisplayObjectPtr peekContent(std::optional<int> index = std::nullopt) const;
    DisplayObjectPtr stopContent(const DisplayObjectPtr& content, const Values& args = {});
    // Raises "WARNING : QKContentStack : popContentAtIndex : there is no content at index %d ." where
    // no content is; warns and answers null on an empty stack.
    DisplayObjectPtr popContentAtIndex(std::optional<int> index, const Values& args = {});
    DisplayObjectPtr popContent(const Values& args = {});
    void popAllContents(const Values& args = {});
    void setWillPopContent(const DisplayObjectPtr& content);
    bool willAutoPop(const DisplayObjectPtr& content) const;
    // Pops the content when it is the top; otherwise marks and stops it.
    DisplayObjectPtr popOrStopContent(const DisplayObjectPtr& content, const Values& args = {});

    // The stack that holds a content (`currentContentStack`), or null. Held weakly: the stack owns
    // its contents, not the other way round.
    static std::shared_ptr<QKContentStack> currentContentStack(const DisplayObjectPtr& content);

    Value getProperty(std::string_view name) const override;

private:
    QKContentStack() = default;
    int resolve(std::optional<int> index) const;
    void setCurrentStack(const DisplayObjectPtr& content, const std::shared_ptr<QKContentStack>& stack);
    void startContent(const DisplayObjectPtr& content, const Values& args);
    std::shared_ptr<QKContentStack> selfPtr() const;

    TablePtr config_;
    GroupPtr stack_;
    TablePtr pathByContent_ = Table::makeWeak(Table::Weakness::Keys);
    TablePtr willAutoPop_ = Table::makeWeak(Table::Weakness::Keys);
};

using QKContentStackPtr = std::shared_ptr<QKContentStack>;

namespace ContentStackSingleton {
// The one started stack of the run (made when first asked, as loading its module does); null until
// the start-up's module list has made the module known.
QKContentStackPtr get();
}  // namespace ContentStackSingleton

namespace QKContentStackModule {
inline constexpr const char* kModuleName = "QKContentStack";
inline constexpr const char* kSingletonModuleName = "QKInternals.ContentStackSingleton";

// `stack:name(args ...)` on a stack reached by name (the library's own or a stand-in); answers the
// first result. Raises naming `who` when the stack lacks the operation.
Value callOperation(const Value& stack, const char* name, Values args, const std::string& who);
// A new stack from the module the loader answers for "QKContentStack", started. Raises naming `who`
// when the module is missing.
Value newStartedStack(const std::string& who);

// Registers "QKContentStack" (the module table {new}) and "QKInternals.ContentStackSingleton" (the
// run's started stack) under libPath with the module loader; names defined already keep their
// definition. The start-up's module list (QKModules.hpp) calls it.
void defineModule(const std::string& libPath);
}  // namespace QKContentStackModule

}  // namespace qk
