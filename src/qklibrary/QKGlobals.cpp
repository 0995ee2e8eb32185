/*
 * Keeps the library's global values in one table per loop and gives typed access to them. Named
 * getters and setters are thin layers over that table, so a value written by name through set is
 * seen by the typed getter as well. Platform flags and screen metrics are filled on first use by
 * calling the module that provides them and then reading the table again. The debug flag is the
 * exception: it lives in the kernel, and setConfigQK copies it there.
 */
#include "qklibrary/QKGlobals.hpp"

#include "platform/OptionReader.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKDevices.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKScreenDimensions.hpp"

namespace qk::QKGlobals {

namespace {

struct GlobalsState {
    explicit GlobalsState(Loop&) {}
    ~GlobalsState() {
        if (debugFollowed) kernel::setDebug(debugBefore);
    }
    TablePtr table = Table::make();
    // The kernel's debug flag before `configQK` set it, put back when the run ends.
    bool debugFollowed = false;
    // Holds a real value only once debugFollowed is true; until then the destructor does not use
    // it.
    bool debugBefore = true;
};

// The state belongs to the current loop, so a reference obtained through it, such as the one
// table() returns, must not be kept beyond that loop's state.
GlobalsState& state() { return *kernel::perLoop<GlobalsState>(kernel::loop()); }

// A missing value and one of another type both give null, so callers need a single test.
TablePtr tableField(std::string_view name) {
    Value v = get(name);
    return v.isTable() ? v.asTable() : nullptr;
}

// The config is read anew on each call, so a replaced configQK takes effect at once.
std::string configText(const char* field, std::string fallback) {
    return OptionReader("configQK", Value(configQK())).stringOr(field).value_or(std::move(fallback));
}

}  // namespace

const TablePtr& table() { return state().table; }

Value get(std::string_view name) { return table()->get(Value(name)); }

void set(std::string_view name, Value value) { table()->set(Value(name), std::move(value)); }

TablePtr configQK() { return tableField("configQK"); }

// Only this setter passes the debug flag on to the kernel; writing configQK through set changes
// the table alone. A null config turns debug off.
void setConfigQK(const TablePtr& config) {
    GlobalsState& s = state();
    // The earlier flag is saved on the first call only. If it was true and two configs in turn
    // switch it off, a second save would record false and the run would end with the wrong flag
    // restored.
    if (!s.debugFollowed) {
        s.debugBefore = kernel::isDebug();
        s.debugFollowed = true;
    }
    s.table->set("configQK", Value(config));
    kernel::setDebug(config && config->get("debug").truthy());
}

TablePtr QKStore() { return tableField("QKStore"); }
void setQKStore(const TablePtr& store) { set("QKStore", Value(store)); }
TablePtr QKRequireConfig() { return tableField("QKRequireConfig"); }
void setQKRequireConfig(const TablePtr& aliases) { set("QKRequireConfig", Value(aliases)); }

bool debug() { return kernel::isDebug(); }

// Read from the config each time, whereas debug() answers the kernel's flag and does not notice a
// later edit of the config table.
bool debugTools() {
    const TablePtr config = configQK();
    return config && config->get("debugTools").truthy();
}

std::string libPath() { return configText("libPath", "qklibrary."); }
std::string libConfigPath() { return configText("libConfigPath", "QKConfig."); }
std::string libAssetsFolder() { return configText("libAssetsFolder", "qklibrary/QKAssets/"); }

std::string libFolder() {
    if (auto given = OptionReader("configQK", Value(configQK())).stringOr("libFolder")) return *given;
    // Without a libFolder the folder follows from the module path: "qklibrary." becomes
    // "qklibrary/", the final dot supplying the closing slash.
    std::string folder = libPath();
    for (char& c : folder)
        if (c == '.') c = '/';
    return folder;
}

TablePtr PlatformFlags::toTable() const {
    auto t = Table::make();
    t->set("name", name);
    // Only the one system flag that holds is set; the others stay absent, as the system's code
    // tests them for presence.
    const std::pair<const char*, bool> systems[] = {{"android", android}, {"ios", ios}, {"tvOS", tvOS},
                                                    {"win", win},         {"mac", mac}, {"winphone", winphone}};
    for (const auto& [key, on] : systems)
        if (on) t->set(key, true);
    // From here on a false flag is stored as false, so these keys are present either way.
    t->set("iPad", iPad);
    t->set("kindle", kindle);
    t->set("tablet", tablet);
    t->set("simulator", simulator);
    t->set("shouldEnableHighP", shouldEnableHighP);
    t->set("majorVersion", majorVersion);
    return t;
}

PlatformFlags platform() {
    TablePtr t = tableField("platform");
    if (!t) {
        // The load is expected to leave its result under "platform", hence the second lookup. If
        // there is still no table, the default flags are returned.
        QKDevices::load();
        t = tableField("platform");
    }
    PlatformFlags flags;
    if (!t) return flags;
    flags.name = t->get("name").stringOr("");
    // An absent key reads as false, which matches toTable leaving out the systems that do not
    // hold.
    flags.android = t->get("android").truthy();
    flags.ios = t->get("ios").truthy();
    flags.tvOS = t->get("tvOS").truthy();
    flags.win = t->get("win").truthy();
    flags.mac = t->get("mac").truthy();
    flags.winphone = t->get("winphone").truthy();
    flags.iPad = t->get("iPad").truthy();
    flags.kindle = t->get("kindle").truthy();
    flags.tablet = t->get("tablet").truthy();
    flags.simulator = t->get("simulator").truthy();
    flags.shouldEnableHighP = t->get("shouldEnableHighP").truthy();
    flags.majorVersion = OptionReader("platform", Value(t)).integerOr("majorVersion", 0);
    return flags;
}

TablePtr platformTable() {
    if (!tableField("platform")) QKDevices::load();
    return tableField("platform");
}

void setPlatform(const PlatformFlags& flags) { set("platform", Value(flags.toTable())); }

ScreenMetrics screenMetrics() {
    const TablePtr& t = table();
    // centerX stands for the whole set: once it is present nothing is loaded, and any other
    // missing metric reads as 0. Code that sets metrics by hand should therefore set them all, as
    // setScreenMetrics does.
    if (t->get("centerX").isNil()) QKScreenDimensions::load();
    const OptionReader read("QKGlobals", Value(t));
    ScreenMetrics m;
    m.centerX = read.numberOr("centerX", 0);
    m.centerY = read.numberOr("centerY", 0);
    m.screenX = read.numberOr("screenX", 0);
    m.screenY = read.numberOr("screenY", 0);
    m.screenWidth = read.numberOr("screenWidth", 0);
    m.screenHeight = read.numberOr("screenHeight", 0);
    m.screenLeft = read.numberOr("screenLeft", 0);
    m.screenTop = read.numberOr("screenTop", 0);
    m.screenRight = read.numberOr("screenRight", 0);
    m.screenBottom = read.numberOr("screenBottom", 0);
    m.screenFixedXZero = read.numberOr("screenFixedXZero", 0);
    m.screenFixedYZero = read.numberOr("screenFixedYZero", 0);
    return m;
}

void setScreenMetrics(const ScreenMetrics& m) {
    const TablePtr& t = table();
    t->set("centerX", m.centerX);
    t->set("centerY", m.centerY);
    t->set("screenX", m.screenX);
    t->set("screenY", m.screenY);
    t->set("screenWidth", m.screenWidth);
    t->set("screenHeight", m.screenHeight);
    t->set("screenLeft", m.screenLeft);
    t->set("screenTop", m.screenTop);
    t->set("screenRight", m.screenRight);
    t->set("screenBottom", m.screenBottom);
    t->set("screenFixedXZero", m.screenFixedXZero);
    t->set("screenFixedYZero", m.screenFixedYZero);
}

// The name is stored as its own value, so looking up the global yields the signal's name, and
// defining it twice changes nothing.
Value defineSignal(std::string_view name) {
    Value v(name);
    table()->set(v, v);
    return v;
}

TablePtr QK() {
    TablePtr qk = tableField("QK");
    if (!qk) {
        qk = Table::make();
        set("QK", Value(qk));
    }
    return qk;
}

// The table is created inside QK() on first use and the stored one is returned, so what a caller
// adds to it is there on the next call.
TablePtr QKOld() {
    TablePtr qk = QK();
    Value old = qk->get("old");
    if (old.isTable()) return old.asTable();
    auto t = Table::make();
    qk->set("old", Value(t));
    return t;
}

}  // namespace qk::QKGlobals
