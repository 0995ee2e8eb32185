#pragma once

// The globals that loading the kernel's modules sets, in one table per run with typed accessors:
// - `configQK`, `QKStore` and `QKRequireConfig`, set by the root configuration module "QKConfig";
// - `platform`, set by QKDevices;
// - the screen metrics (`centerX`, `screenWidth`, ...), set by QKScreenDimensions and recomputed on
//   every resize;
// - signal constants, each a global whose value is its own name;
// - the modules the legacy start-up binds to globals, and anything else the program's own code
//   binds by name (`appodeal`).
// The start-up sets them in its load order (QKMain). The table lives as long as the engine's loop,
// so every run (and every test) starts without globals; the debug flag of the kernel follows
// `debug` of `configQK` and is put back when the run ends.
//
// The typed accessors read the table, so a value set by name is what they answer. Those of the
// platform flags and the screen metrics load their module on first use when the start-up has not.

#include <optional>
#include <string>
#include <string_view>

#include "platform/Value.hpp"

namespace qk::QKGlobals {

// The table itself (of the running engine).
const TablePtr& table();
Value get(std::string_view name);
void set(std::string_view name, Value value);

// --- The root configuration ---

// `configQK`: the library's configuration table; nil until the root configuration sets it.
TablePtr configQK();
// Sets `configQK` and makes the kernel's debug flag follow its `debug`.
void setConfigQK(const TablePtr& config);
TablePtr QKStore();
void setQKStore(const TablePtr& store);
TablePtr QKRequireConfig();
void setQKRequireConfig(const TablePtr& aliases);

// Fields of `configQK`, with the defaults of this build when unset.
bool debug();                   // the kernel's debug flag
bool debugTools();              // `debugTools`, false when unset
std::string libPath();          // "qklibrary."
std::string libConfigPath();    // "QKConfig."
std::string libAssetsFolder();  // "qklibrary/QKAssets/"
// `libFolder`, or `libPath` with its dots turned into slashes.
std::string libFolder();

// --- Platform flags (QKDevices) ---

struct PlatformFlags {
    std::string name;
    bool android = false;
    bool ios = false;
    bool tvOS = false;
    bool win = false;
    bool mac = false;
    bool winphone = false;
    bool iPad = false;
    bool kindle = false;
    bool tablet = false;
    bool simulator = false;
    bool shouldEnableHighP = false;
    int majorVersion = 0;

    // The `platform` table: the system flags only when set (the others stay absent), the rest always.
    TablePtr toTable() const;
};

// `platform` as set (loading QKDevices when nothing has set it yet).
PlatformFlags platform();
TablePtr platformTable();
void setPlatform(const PlatformFlags& flags);

// --- Screen metrics (QKScreenDimensions) ---

struct ScreenMetrics {
    double centerX = 0, centerY = 0;
    double screenX = 0, screenY = 0;
    double screenWidth = 0, screenHeight = 0;
    double screenLeft = 0, screenTop = 0, screenRight = 0, screenBottom = 0;
    double screenFixedXZero = 0, screenFixedYZero = 0;
};

// The metrics as set (loading QKScreenDimensions when nothing has set them yet).
ScreenMetrics screenMetrics();
void setScreenMetrics(const ScreenMetrics& metrics);
inline double centerX() { return screenMetrics().centerX; }
inline double centerY() { return screenMetrics().centerY; }
inline double screenWidth() { return screenMetrics().screenWidth; }
inline double screenHeight() { return screenMetrics().screenHeight; }
inline double screenLeft() { return screenMetrics().screenLeft; }
inline double screenRight() { return screenMetrics().screenRight; }
inline double screenTop() { return screenMetrics().screenTop; }
inline double screenBottom() { return screenMetrics().screenBottom; }

// --- Signal constants ---

// Makes `name` a global whose value is its own name and answers that value.
Value defineSignal(std::string_view name);

// --- The table of replaced platform functions ---

// `QK`, and its `old` table where modules keep the platform functions they replace.
TablePtr QK();
TablePtr QKOld();

}  // namespace qk::QKGlobals
