#pragma once

#include <memory>
#include <string>

namespace qk {

// The current call stack as text, one frame a line, innermost first. `skip` drops that many frames
// above the caller.
std::string currentStackTrace(int skip = 0);

// A call stack captured now and turned into text only when asked (symbolising is the costly part).
class CapturedStack {
public:
    CapturedStack();
    std::string toString() const;

private:
    struct Frames;
    std::shared_ptr<const Frames> frames_;
};

}  // namespace qk
