/*
 * Keeps small secrets under entry names, in the desktop keyring through libsecret or in a map.
 * SecretServiceSecrets sends calls to the keyring until one fails, then switches for good to its
 * memory member and repeats the failed call there. The functions of the SecureStore namespace take
 * one mutex and forward to the installed backend, or else to a process-wide service backend, so
 * calls made through them run one at a time.
 */
#include "platform/system/SecureStore.hpp"

#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/Log.hpp"

namespace qk {

// --- Memory ---

bool MemorySecrets::store(const std::string& entry, const std::string& secret) {
    entries_[entry] = secret;
    return true;
}

std::optional<std::string> MemorySecrets::lookup(const std::string& entry) {
    auto it = entries_.find(entry);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

bool MemorySecrets::remove(const std::string& entry) {
    entries_.erase(entry);
    return true;
}

// --- Secret Service ---

namespace {

const SecretSchema* schema() {
    // The attribute with the null name ends the list. Store, lookup and remove must all pass this
    // schema and the same "entry" attribute to reach the same item.
    static const SecretSchema kSchema = {
        "com.corvenna.qk.SecureStore",
        SECRET_SCHEMA_NONE,
        {{"entry", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &kSchema;
}

// Takes the error and answers whether there was one.
bool failed(GError*& error) {
    if (!error) return false;
    g_error_free(error);
    error = nullptr;
    return true;
}

}  // namespace

SecretServiceSecrets::SecretServiceSecrets() {
    if (!sessionBusNamed()) fallBack("no session bus");
}

SecretServiceSecrets::~SecretServiceSecrets() = default;

std::string SecretServiceSecrets::name() const { return fellBack_ ? "memory (no Secret Service)" : "Secret Service"; }

bool SecretServiceSecrets::sessionBusNamed() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // A bus address in the environment is enough; otherwise a "bus" entry in the runtime directory
    // counts. The error_code overload keeps exists from throwing and answers false on an error.
    if (address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ignored);
}

void SecretServiceSecrets::fallBack(const char* why) {
    // The switch is one-way, so the message is logged once per backend.
    if (fellBack_) return;
    fellBack_ = true;
    // The reason names no entry and no secret.
    logInfo(std::string("Secure store: no Secret Service answers (") + why +
            "); secrets are kept in memory until the program ends");
}

bool SecretServiceSecrets::store(const std::string& entry, const std::string& secret) {
    if (!fellBack_) {
        GError* error = nullptr;
        const std::string label = "Corvenna: " + entry;
        // The attribute names and values end at the last null pointer. The call blocks until the
        // service answers, and SecureStore::store holds its mutex meanwhile.
        const gboolean ok =
            secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr,
                                       &error, "entry", entry.c_str(), nullptr);
        // failed comes first so that an error is freed whatever ok says. A false result without an
        // error also leads to the fallback.
        if (!failed(error) && ok) return true;
        fallBack("storing failed");
    }
    return memory_.store(entry, secret);
}

std::optional<std::string> SecretServiceSecrets::lookup(const std::string& entry) {
    if (!fellBack_) {
        GError* error = nullptr;
        gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "entry", entry.c_str(), nullptr);
        if (!failed(error)) {
            // No error and no string means that the keyring has no such entry, which is no reason
            // to leave the service.
            if (!found) return std::nullopt;
            // The secret is copied out before libsecret's buffer is released with its own free
            // function.
            std::string out(found);
            secret_password_free(found);
            return out;
        }
        if (found) secret_password_free(found);
        fallBack("reading failed");
    }
    return memory_.lookup(entry);
}

bool SecretServiceSecrets::remove(const std::string& entry) {
    if (!fellBack_) {
        GError* error = nullptr;
        // The result is ignored because it is also false when nothing matched, and an entry that
        // was not there counts as removed.
        secret_password_clear_sync(schema(), nullptr, &error, "entry", entry.c_str(), nullptr);
        if (!failed(error)) return true;
        fallBack("removing failed");
    }
    return memory_.remove(entry);
}

// --- The store the program reaches ---

namespace SecureStore {

namespace {

SecretBackend*& installed() {
    static SecretBackend* slot = nullptr;
    return slot;
}

// The process's store: the keyring outlives a run, and so does the memory that stands in for it.
SecretBackend& current() {
    if (SecretBackend* backend = installed()) return *backend;
    // Built on the first call that finds no installed backend, so a test that installs one
    // beforehand does not trigger the session bus check.
    static SecretServiceSecrets service;
    return service;
}

std::mutex& guard() {
    static std::mutex m;
    return m;
}

}  // namespace

bool store(const std::string& entry, const std::string& secret) {
    std::lock_guard<std::mutex> lock(guard());
    return current().store(entry, secret);
}

std::optional<std::string> lookup(const std::string& entry) {
    std::lock_guard<std::mutex> lock(guard());
    return current().lookup(entry);
}

bool remove(const std::string& entry) {
    std::lock_guard<std::mutex> lock(guard());
    return current().remove(entry);
}

std::string backendName() {
    std::lock_guard<std::mutex> lock(guard());
    return current().name();
}

ScopedBackend::ScopedBackend(SecretBackend& backend) : ScopedSeam(installed(), &backend) {}

}  // namespace SecureStore
}  // namespace qk
