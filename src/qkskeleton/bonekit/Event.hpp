#pragma once

#include <optional>
#include <string>

#include "qkskeleton/bonekit/EventData.hpp"

namespace bonekit {

// One keyed firing of an event, with the values of its key frame (or its data's). Owned by the
// event timeline that keys it; listeners get it by reference for the time of the call.
struct Event {
    explicit Event(const EventData& data)
        : data(&data), intValue(data.intValue), floatValue(data.floatValue), stringValue(data.stringValue) {}

    const EventData* data;
    int intValue;
    double floatValue;
    std::optional<std::string> stringValue;
};

}  // namespace bonekit
