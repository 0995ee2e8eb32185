#pragma once

// How the bridges talk to the Windows Phone host: a call is an event {name, fields ...} on the global
// dispatcher, whose answer is what the host's listener returns for it (nothing when the host does not
// listen); a host callback is an event the host dispatches under an agreed name, which the bridge
// listens to for the rest of the run.

#include <initializer_list>
#include <string>
#include <utility>

#include "platform/Value.hpp"

namespace qk::WPHost {

// Dispatches {name, fields ...} and answers the host's answer.
Value call(const std::string& name, std::initializer_list<std::pair<Value, Value>> fields = {});
Value call(const std::string& name, const TablePtr& fields);
// Listens to the host's event `name` for the run: `listener` gets the event table.
void listen(const std::string& name, const Function& listener);
// The build's app name, sent with some calls.
std::string appName();

}  // namespace qk::WPHost
