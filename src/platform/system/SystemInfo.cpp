/*
 * Gathers facts about the machine, the locale and the display and answers them by string key. The
 * constructor reads the kernel, model and locale values once and settles the device id, so later
 * changes to the environment go unnoticed. Display size and density live in the options and can be
 * replaced through setDisplay, while texture memory is asked for on each call. The locale
 * variables are read through env, which a function in the options can take over.
 */
#include "platform/system/SystemInfo.hpp"

#include <malloc.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <system_error>

#include "platform/Log.hpp"
#include "platform/system/Sanitizer.hpp"
#include "platform/system/Descriptors.hpp"

namespace qk {

namespace {

// Not owned: null until setCurrent is called, and null again once the object it points to is
// destroyed.
SystemInfo* gCurrent = nullptr;

// A file that cannot be opened gives an empty string, just like an empty first line, so callers
// need only one test.
std::string readFirstLine(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    if (in) std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\n')) line.pop_back();
    return line;
}

bool isHexId(const std::string& s) {
    // Accepts exactly the form freshId makes: 40 digits, lower case only.
    if (s.size() != 40) return false;
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::string freshId() {
    static const char* digits = "0123456789abcdef";
    std::random_device device;
    std::string id;
    // Masking with 15 keeps four random bits per digit, so an id carries 160 bits.
    for (int i = 0; i < 40; ++i) id.push_back(digits[device() & 15]);
    return id;
}

// "en_US.UTF-8@euro" -> ("en", "US"); nothing usable -> nullopt.
std::optional<std::pair<std::string, std::string>> parseLocale(std::string text) {
    // The encoding and modifier are cut first, so that "C.UTF-8" is recognised as "C" by the next
    // test.
    if (auto dot = text.find_first_of(".@"); dot != std::string::npos) text.erase(dot);
    if (text.empty() || text == "C" || text == "POSIX") return std::nullopt;
    std::string language = text, country;
    // Without a separator the country stays empty: "fr" gives ("fr", ""), while "EN-us" gives
    // ("en", "US").
    if (auto sep = text.find_first_of("_-"); sep != std::string::npos) {
        language = text.substr(0, sep);
        country = text.substr(sep + 1);
    }
    if (language.empty()) return std::nullopt;
    for (auto& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (auto& c : country) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return std::make_pair(language, country);
}

}  // namespace

SystemInfo::SystemInfo(SystemInfoOptions options) : options_(std::move(options)) {
    utsname u{};
    if (uname(&u) == 0) {
        platformVersion_ = u.release;
        architecture_ = u.machine;
        hostName_ = u.nodename;
    }
    model_ = readFirstLine("/sys/class/dmi/id/product_name");
    // Some firmware reports this filler text instead of a product name. It is treated like a
    // missing or unreadable file.
    if (model_.empty() || model_ == "To be filled by O.E.M.") model_ = "PC";
    readLocale();
    makeDeviceId();
}

SystemInfo::~SystemInfo() {
    if (gCurrent == this) gCurrent = nullptr;
}

SystemInfo* SystemInfo::current() { return gCurrent; }
void SystemInfo::setCurrent(SystemInfo* info) { gCurrent = info; }

std::optional<std::string> SystemInfo::env(const std::string& name) const {
    // A supplied function replaces the process environment entirely: a name it does not know is
    // not looked up with getenv.
    if (options_.environment) return options_.environment(name);
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

void SystemInfo::readLocale() {
    std::optional<std::pair<std::string, std::string>> locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        auto v = env(name);
        if (v && !v->empty()) {
            // The first variable that is set decides, even when it names the C locale.
            locale = parseLocale(*v);
            break;
        }
    }
    // With LC_ALL=C and LANG=de_DE.UTF-8 the loop stops at LC_ALL without a locale, so the result
    // is en_US and not de_DE.
    if (!locale) locale = std::make_pair(std::string("en"), std::string("US"));
    localeLanguage_ = locale->first;
    localeCountry_ = locale->second;
    localeIdentifier_ = localeCountry_.empty() ? localeLanguage_ : localeLanguage_ + "_" + localeCountry_;

    // LANGUAGE lists the user's languages in order of preference ("fr_CA:fr:en").
    std::optional<std::pair<std::string, std::string>> ui;
    if (auto list = env("LANGUAGE"); list && !list->empty()) {
        std::size_t start = 0;
        // "C:fr_CA:en" yields nothing for "C", then takes "fr_CA" and stops, giving "fr-CA". After
        // a trailing colon start equals the size, where substr still returns an empty string
        // instead of throwing.
        while (start <= list->size() && !ui) {
            auto end = list->find(':', start);
            ui = parseLocale(list->substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    if (!ui) ui = locale;
    uiLanguage_ = ui->second.empty() ? ui->first : ui->first + "-" + ui->second;
}

void SystemInfo::makeDeviceId() {
    // With no folder to keep it in, the id is new for each object.
    if (options_.dataDir.empty()) {
        deviceId_ = freshId();
        return;
    }
    const auto file = options_.dataDir / "device-id";
    std::string stored = readFirstLine(file);
    // A missing, truncated or edited file fails this test, and a new id is then written over it.
    if (isHexId(stored)) {
        deviceId_ = stored;
        return;
    }
    deviceId_ = freshId();
    // The error code is not examined: a folder that could not be made shows up as a failed write
    // below.
    std::error_code ec;
    std::filesystem::create_directories(options_.dataDir, ec);
    // Through a temporary file of this process's own: two runs starting at once over a new folder
    // must not write into one shared temporary file, or one renames the other's half-written id.
    if (!writeFileAtomically(file, deviceId_ + "\n")) {
        logWarning("SystemInfo: could not store the device id in '" + file.string() + "'; it holds for this run only");
    }
}

#if defined(QK_ADDRESS_SANITIZER)
// The sanitizer runtime's own count of the bytes allocated and not freed.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

double SystemInfo::heapBytesInUse() {
#if defined(QK_ADDRESS_SANITIZER)
    // The sanitizer's allocator replaces malloc's, whose figures then stay at 0.
    return static_cast<double>(__sanitizer_get_current_allocated_bytes());
#else
    // Large blocks are mapped outside the arenas and counted only in hblkhd, so both figures are
    // needed. The fields of mallinfo2 are size_t, where those of mallinfo are int and wrap on
    // large heaps.
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd);
#endif
}

double SystemInfo::textureMemoryUsed() const { return options_.textureMemoryUsed ? options_.textureMemoryUsed() : 0.0; }

double SystemInfo::displayDpi() const { return options_.displayDpi > 0 ? options_.displayDpi : 96.0; }

void SystemInfo::setDisplay(int pixelWidth, int pixelHeight, double dpi) {
    options_.displayPixelWidth = pixelWidth;
    options_.displayPixelHeight = pixelHeight;
    // Stored as given; a value of 0 or less makes displayDpi answer 96 again.
    options_.displayDpi = dpi;
}

Value SystemInfo::getInfo(const std::string& key) const {
    if (key == "platform") return platform();
    if (key == "platformName") return platformName();
    if (key == "platformVersion") return platformVersion_;
    if (key == "model") return model_;
    if (key == "name") return hostName_;
    if (key == "architectureInfo") return architecture_;
    if (key == "environment") return environment();
    if (key == "deviceID") return deviceId_;
    if (key == "textureMemoryUsed") return textureMemoryUsed();
    if (key == "maxTextureSize") return maxTextureSize();
    // The names starting with "android" are aliases and give the same values as the plain ones.
    if (key == "displayWidthInInches" || key == "androidDisplayWidthInInches") return displayWidthInInches();
    if (key == "displayHeightInInches" || key == "androidDisplayHeightInInches") return displayHeightInInches();
    if (key == "displayApproximateDpi" || key == "androidDisplayApproximateDpi") return displayDpi();
    // An unknown key gives an empty value instead of an error. The comparison is case-sensitive.
    return Value();
}

Value SystemInfo::getPreference(const std::string& category, const std::string& name) const {
    // This can differ from the locale's language: LANG=en_US.UTF-8 with LANGUAGE=fr gives "fr"
    // here and "en" below.
    if (category == "ui" && name == "language") return uiLanguage_;
    if (category == "locale") {
        if (name == "identifier") return localeIdentifier_;
        if (name == "language") return localeLanguage_;
        if (name == "country") return localeCountry_;
    }
    return Value();
}

}  // namespace qk
