/*
 * Ties a plain ad table to the network that serves it by storing the network under the table's
 * "network" key, where `networkOf` reads it back.
 */
#include "qklibrary/QKAds/AdObject.hpp"

#include <fmt/format.h>

#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {

// The address tells apart two network objects that share a name.
std::string AdNetwork::describe() const { return fmt::format("network {}:{}", name(), static_cast<const void*>(this)); }

namespace AdObject {

// Changes the given table and returns that same one, not a copy. Both checks precede the write,
// and the network is checked first, so with both missing the network error is raised.
TablePtr convertTable(const TablePtr& table, const AdNetworkPtr& network) {
    if (!network) {
        throw Error("Must have network when creating an AdObject");
    }
    if (!table) {
        throw Error("AdObject.convertTable: an ad object must be a table");
    }
    table->set("network", Value(network));
    return table;
}

AdNetworkPtr networkOf(const TablePtr& adObject) {
    return adObject ? adObject->get("network").as<AdNetwork>() : nullptr;
}

// Accepts a null table too: `networkOf` then gives null and the text ends in "network nil".
std::string describe(const TablePtr& adObject) {
    const auto network = networkOf(adObject);
    return fmt::format("{{ adObject: {}; {} }}", static_cast<const void*>(adObject.get()),
                       network ? network->describe() : "network nil");
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        return Value(Table::make({{"convertTable", Function::fromValue([](const Values& a) {
                                       // Argument 0 here is reported as position 1. The network is
                                       // left to `convertTable`, which raises when it gets none.
                                       if (!arg(a, 0).isTable())
                                           throw badArgumentType(1, "convertTable", "table", arg(a, 0));
                                       return Value(convertTable(arg(a, 0).asTable(), arg(a, 1).as<AdNetwork>()));
                                   })}}));
    });
}

}  // namespace AdObject
}  // namespace qk
