#pragma once

// The placeholder a content stack shows when a push names no usable module: a small labelled square
// in the middle of the screen that fades in and leaves at the first touch on it. It has no modal
// lock and no back-key handler of its own.

#include <memory>
#include <string>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk {

class QKContentStack;

class QKDefaultContent : public Group {
public:
    // `new` (contentStack): the content, built hidden; the stack given here is the one its touch
    // finishes it on.
    static std::shared_ptr<QKDefaultContent> new_(const std::shared_ptr<QKContentStack>& stack);
    static constexpr const char* kModuleName = "QKDefaultContent";

    // The module table {new}, as the content stack loads it by name.
    static Value module();
    // Registers it under libPath .. "QKDefaultContent" unless the name has a definition.
    static void defineModule(const std::string& libPath);

    std::string typeName() const override { return "QKDefaultContent"; }

    bool active() const { return active_; }
    void deactivate();
    // Fades out, then pops or stops itself on the stack.
    void finish(const std::shared_ptr<QKContentStack>& stack);

private:
    QKDefaultContent() = default;
    void onStart(const std::shared_ptr<QKContentStack>& stack);
    void fade(double alpha, std::function<void()> then);

    bool active_ = false;
    std::weak_ptr<QKContentStack> stack_;
    Function touchListener_;
};

}  // namespace qk
