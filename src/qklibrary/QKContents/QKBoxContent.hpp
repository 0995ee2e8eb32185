#pragma once

// What the standard modal contents of a content stack share: a content is a group holding a
// full-screen background and a box group in the screen's centre; it waits hidden (transparent, the
// box scaled to 0.001) until its stack starts it, fades in while the box scales in, and leaves by
// fading out while the box scales away, then pops itself off its stack.
//
// The touch of the stack is locked (margin 8) while the box moves in or out. Each content keeps its
// own order of those steps where it differs: the helpers below are the two forms in use.

#include <functional>
#include <memory>
#include <string>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk {

class QKContentStack;

namespace QKBoxContent {

// A colour of a style sheet.
TablePtr colour(double r, double g, double b, double a);
// The place of that name in the sheet's "positions" (its missing coordinates, or all of them when
// the sheet has no such place, are the fallback's).
Point position(const TablePtr& sheet, const char* name, Point fallback = {0, 0});
// A display object from the style factory's constructor of that name ("<who>: the style factory
// has no <constructor>" when it has none).
DisplayObjectPtr styled(const std::string& who, const char* constructor, const TablePtr& options);

// A function that runs its body once, whichever of a tween's end or cancel comes first.
Function once(std::function<void()> body);

// Gives the content its stack hooks (the stack calls `onStart` with the content and the stack,
// `onStop` with the content) and locks the touch over it until it is started. The first form takes
// the hooks as they are called, the second the content's own member functions.
void addStackHooks(const GroupPtr& content, std::function<void(const Values&)> onStart,
                   std::function<void(const Values&)> onStop);
template <class T>
void addStackHooks(const std::shared_ptr<T>& content, void (T::*onStart)(const std::shared_ptr<QKContentStack>&),
                   void (T::*onStop)());

// Sets the content waiting to be shown: hidden, transparent, at the origin, its box hidden and
// scaled to 0.001.
void hideUntilShown(const GroupPtr& content, const GroupPtr& box);

// Shows the content: it fades in over 200 ms while its box scales to 1 in 300 ms after 200 ms
// (easing "outBack"). When the box is in (or its tween is cancelled) the stack's touch is unlocked
// and `afterIn` (may be empty) runs, once. The caller locks the stack's touch before.
void showBox(const GroupPtr& content, const GroupPtr& box, const std::weak_ptr<QKContentStack>& stack,
             std::function<void()> afterIn);

// Locks the stack's touch, then fades the content out over 200 ms after 150 ms while its box scales
// to 0.001 in 150 ms. Once faded (or cancelled), if the content still lives: it is hidden, the
// stack's touch unlocked, the content popped off the stack, then `afterPop` runs with the stack
// (null once the stack is gone).
void finishBox(const GroupPtr& content, const GroupPtr& box, const std::shared_ptr<QKContentStack>& stack,
               std::function<void(const std::shared_ptr<QKContentStack>&)> afterPop);
// `finishBox` with a callback (may be nil) called with no arguments after the pop.
void finishBox(const GroupPtr& content, const GroupPtr& box, const std::shared_ptr<QKContentStack>& stack,
               const Value& callback);

// The same leave with the scale started first and the stack's touch locked last (the new tweens
// replace the show's, whose end unlocks the stack). The callback (may be nil) runs once faded even
// when the content has gone by then.
void finishBoxLockingLast(const GroupPtr& content, const GroupPtr& box, const std::shared_ptr<QKContentStack>& stack,
                          const Value& callback);

// The button sound of a style sheet ("sound": its "soundsGroup" is loaded, its "sounds.kSFXButton"
// returned), or nil when the sheet has no sound.
Value loadButtonSound(const TablePtr& sheet);
// Plays that sound unless it is nil.
void playButtonSound(const Value& sound);

// Gives up the back-key lock the token holds, if it holds it.
void unlockBackKey(const Value& token);
// Takes the listener off the back-key stack and clears it, if it is set.
void removeBackKeyListener(Function& listener);

// The dynamic face of a content type: a table whose "new" (stack, params) builds one.
template <class T>
TablePtr moduleTable();

// Defines, once each, `<libPath><folder><name>` as the module, `...<name>Stylesheet` as the style
// sheet and `...<name>DefaultData` as the default data.
void defineModules(const std::string& libPath, const std::string& folder, const std::string& name,
                   std::function<Value()> module, std::function<TablePtr()> stylesheet,
                   std::function<TablePtr()> defaultData);

template <class T>
void addStackHooks(const std::shared_ptr<T>& content, void (T::*onStart)(const std::shared_ptr<QKContentStack>&),
                   void (T::*onStop)()) {
    addStackHooks(
        content,
        [onStart](const Values& a) {
            if (const auto self = arg(a, 0).as<T>()) ((*self).*onStart)(arg(a, 1).as<QKContentStack>());
        },
        [onStop](const Values& a) {
            if (const auto self = arg(a, 0).as<T>()) ((*self).*onStop)();
        });
}

template <class T>
TablePtr moduleTable() {
    return Table::make({{"new", Function::fromValue([](const Values& a) {
                             return Value(T::new_(arg(a, 0).as<QKContentStack>(),
                                                  arg(a, 1).isTable() ? arg(a, 1).asTable() : nullptr));
                         })}});
}

}  // namespace QKBoxContent
}  // namespace qk
