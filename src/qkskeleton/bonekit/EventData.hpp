#pragma once

#include <optional>
#include <string>

namespace bonekit {

// An event a skeleton file defines, with its default values.
struct EventData {
    explicit EventData(std::string name) : name(std::move(name)) {}

    std::string name;
    int intValue = 0;
    double floatValue = 0;
    std::optional<std::string> stringValue;
};

}  // namespace bonekit
