#pragma once

// Questions about the listeners the platform's event dispatcher keeps on a display object, per
// event name in two kinds: listener functions and listener tables. Loading the module (libPath ..
// "QKObjectListeners") makes its three functions globals; nothing in the app loads it.

#include <string>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk::QKObjectListeners {

inline constexpr const char* kModuleName = "QKObjectListeners";

// Whether the event has a listener function or a listener table on the object.
bool hasListenerForEvent(const DisplayObject& object, const std::string& eventName);
// A function is sought among the functions, a table among the tables; anything else is not there.
bool isListenerOnObject(const DisplayObject& object, const std::string& eventName, const Value& listener);
// A new list: the event's listener functions, then its listener tables.
TablePtr getListenersForEvent(const DisplayObject& object, const std::string& eventName);

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKObjectListeners
