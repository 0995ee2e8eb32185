#pragma once

// System information, as the system's code asks for it by key (`getInfo`) and by preference
// (`getPreference`), answered for the desktop this runs on:
// - platform "linux" (platformName "Linux"), the kernel release as platform version, the machine's
//   product name as model ("PC" when the firmware does not say), the architecture;
// - environment "device", or "simulator" when started as the desktop simulator;
// - display size in inches and density from the window's display;
// - a device id made once per user (40 hexadecimal digits, kept in the data directory) and stable
//   from then on;
// - the texture memory the renderer reports;
// - locale and user-interface language from the environment (LC_ALL, LC_MESSAGES, LANG, LANGUAGE).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/Value.hpp"

namespace qk {

struct SystemInfoOptions {
    bool simulator = false;
    // Where the device id is kept; empty keeps it for this run only.
    std::filesystem::path dataDir;
    // The display the window is on: its size in pixels and its density. A density of 0 counts as 96.
    int displayPixelWidth = 320;
    int displayPixelHeight = 480;
    double displayDpi = 0;
    int maxTextureSize = 8192;
    // The renderer's texture memory in bytes; none answers 0.
    std::function<double()> textureMemoryUsed;
    // The environment; none reads the process environment. Tests give their own.
    std::function<std::optional<std::string>(const std::string&)> environment;
};

class SystemInfo {
public:
    explicit SystemInfo(SystemInfoOptions options = {});
    ~SystemInfo();

    // The service the program's code reaches (set by whoever makes the engine).
    static SystemInfo* current();
    static void setCurrent(SystemInfo* info);

    std::string platform() const { return "linux"; }
    std::string platformName() const { return "Linux"; }
    const std::string& platformVersion() const { return platformVersion_; }
    const std::string& model() const { return model_; }
    // The machine's name.
    const std::string& name() const { return hostName_; }
    const std::string& architecture() const { return architecture_; }
    std::string environment() const { return options_.simulator ? "simulator" : "device"; }
    bool isSimulator() const { return options_.simulator; }
    const std::string& deviceId() const { return deviceId_; }
    double textureMemoryUsed() const;
    // Bytes of the process heap in use (allocated and not freed), which stands for the memory of the
    // program's objects; there is no collector to run, so a full collection changes nothing.
    static double heapBytesInUse();
    int maxTextureSize() const { return options_.maxTextureSize; }
    double displayDpi() const;
    double displayWidthInInches() const { return options_.displayPixelWidth / displayDpi(); }
    double displayHeightInInches() const { return options_.displayPixelHeight / displayDpi(); }
    // The window moved to another display or the display changed.
    void setDisplay(int pixelWidth, int pixelHeight, double dpi);

    // "en_US" (language and territory), "en", "US". The C and POSIX locales count as en_US.
    const std::string& localeIdentifier() const { return localeIdentifier_; }
    const std::string& localeLanguage() const { return localeLanguage_; }
    const std::string& localeCountry() const { return localeCountry_; }
    // The preferred language of the user interface: "en-US", or "fr" when only a language is given.
    const std::string& uiLanguage() const { return uiLanguage_; }

    // By key: "platform", "platformName", "platformVersion", "model", "name", "architectureInfo",
    // "environment", "deviceID", "textureMemoryUsed", "maxTextureSize", "displayWidthInInches",
    // "displayHeightInInches", "displayApproximateDpi" (also under the "androidDisplay..." names);
    // "androidApiLevel" and unknown keys answer nil.
    Value getInfo(const std::string& key) const;
    // ("ui", "language"), ("locale", "identifier" | "language" | "country"); nil otherwise.
    Value getPreference(const std::string& category, const std::string& name) const;

private:
    void readLocale();
    void makeDeviceId();
    std::optional<std::string> env(const std::string& name) const;

    SystemInfoOptions options_;
    std::string platformVersion_;
    std::string model_;
    std::string hostName_;
    std::string architecture_;
    std::string deviceId_;
    std::string localeIdentifier_;
    std::string localeLanguage_;
    std::string localeCountry_;
    std::string uiLanguage_;
};

}  // namespace qk
