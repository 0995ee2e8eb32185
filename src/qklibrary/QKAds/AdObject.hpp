#pragma once

// Ad objects and the network instance as the ad mediation's building blocks see it.
//
// An ad object is the plain table a network module hands over when it has prepared an ad. The
// mediation sets its `network` (the network instance that made it) and, when it is chosen for
// display, its `networkOrder`; a network module may set `screen`, the screen it prepared it for.

#include <memory>
#include <optional>
#include <string>

#include "platform/Value.hpp"

namespace qk {

// One instance of an ad network: its registry name and its per-type configuration. The network
// registry makes these; what the loader and the storage need of one is here.
class AdNetwork : public Object {
public:
    std::string typeName() const override { return "AdNetwork"; }
    virtual std::string name() const = 0;
    // The network's own try-next delay (ms) for an ad type, when its configuration gives one.
    virtual std::optional<double> tryNextTime(const std::string& networkType) const = 0;
    // "network " followed by the name, a colon and the identity.
    std::string describe() const;
};

using AdNetworkPtr = std::shared_ptr<AdNetwork>;

namespace AdObject {

// Sets `network` on the table and answers the same table. Raises "Must have network when creating
// an AdObject" without a network.
TablePtr convertTable(const TablePtr& table, const AdNetworkPtr& network);
// The text form of an ad object: "{ adObject: 0x...; network name:0x... }" ("network nil" when it
// names none).
std::string describe(const TablePtr& adObject);
// The network an ad object names, or null.
AdNetworkPtr networkOf(const TablePtr& adObject);

inline constexpr const char* kModuleName = "QKAds.AdObject";
// Registers the module {convertTable (table, network)} under libPath .. "QKAds.AdObject" unless the
// name has a definition; `convertTable` raises "bad argument #1 to 'convertTable' (table expected,
// got ...)" for anything but a table as its first argument.
void defineModule(const std::string& libPath);

}  // namespace AdObject
}  // namespace qk
