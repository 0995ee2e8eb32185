#pragma once

#include <string>
#include <string_view>

namespace qk {

// Whole reads and writes on an open file descriptor, retried across interruptions. Each answers 0,
// or the errno of the failure, so callers can report the system's own reason.
int writeAllToDescriptor(int fd, std::string_view bytes);
int readAllFromDescriptor(int fd, std::string& out);

}  // namespace qk
