#pragma once

// Opens the store page of an app for the current store (the store selector's choice): the
// platform's store popup on the stores that have one ("apple", "google", "amazon"), and where that
// popup cannot be shown, the store's web page of the package outside the app (only the Amazon store
// has one). On "microsoft", or with no store chosen, nothing opens.

#include <functional>
#include <string>

#include "platform/Value.hpp"

namespace qk::QKStoreRedirector {

inline constexpr const char* kModuleName = "QKStoreRedirector";
// The Amazon app store's web page of a package: "http://" host path "?p=" package.
inline constexpr const char* kAmazonWebHost = "www.amazon.com";
inline constexpr const char* kAmazonWebPath = "/gp/mas/dl/android";

// The app whose page opens. Numbers are taken as their text; absent fields are empty.
struct StoreRecord {
    std::string appleID;
    std::string nookAppEAN;
    std::string bundleID;  // the Android package name

    static StoreRecord fromValue(const Value& record);
};

// Opens the page and answers whether something opened: the store popup showed, or the web page was
// handed to the opener.
bool redirect(const StoreRecord& store);

// The address of the store's web page of a package; empty for a store that has none or an empty
// package. The package name is escaped as a query value, so the address never leaves that page.
std::string webFallbackURL(const std::string& store, const std::string& package);

// The platform's popups and opener of outside addresses, which every store page and rate check goes
// through: the engine's own unless a run replaces them (a device whose popup fails, a test that must
// not start the desktop's opener). An empty member keeps the engine's; the replacement ends with
// the run.
struct NativeStorePages {
    std::function<bool(const std::string& popup)> canShowPopup;
    std::function<bool(const std::string& popup, const Value& options)> showPopup;
    std::function<bool(const std::string& url)> openURL;
};
void setNativeStorePages(NativeStorePages pages);
bool canShowPopup(const std::string& popup);
bool showPopup(const std::string& popup, const Value& options);
bool openURL(const std::string& url);

// The module table {redirect}; registered under libPath .. "QKStoreRedirector".
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKStoreRedirector
