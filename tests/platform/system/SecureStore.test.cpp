/*
 * Checks where secrets go: into memory when no session bus is reachable, and otherwise to
 * whichever backend is installed for the static calls. The first test points the environment at an
 * empty directory, uses the store, then looks for leaks in that directory and in the log. The
 * second nests two backend guards and shows that the inner one hides the outer until its scope
 * ends.
 */
#include "platform/system/SecureStore.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/Log.hpp"
#include "support/TempDir.hpp"

namespace qk {
namespace {

// Sets an environment variable (or removes it) for the guard's life.
class ScopedEnv {
public:
    // Keeps the name pointer without copying the text, so the name must outlive the guard; the
    // tests pass string literals.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copies the old value at once, because changing the environment may invalidate the
        // pointer getenv returned.
        if (const char* old = std::getenv(name)) previous_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (previous_) ::setenv(name_, previous_->c_str(), 1);
        else ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    // Empty when the variable was not set, which differs from being set to an empty text: the
    // destructor then removes it.
    std::optional<std::string> previous_;
};

TEST(SecureStore, WithoutASessionBusTheSecretsStayInMemoryAndNothingIsWritten) {
    const auto runtime = test::processTempDir("qk-secure-store") / "runtime-without-bus";
    std::filesystem::remove_all(runtime);
    std::filesystem::create_directories(runtime);
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    ScopedEnv dir("XDG_RUNTIME_DIR", runtime.c_str());
    // Redirects the home directory too, so a file written beneath it would show up in the
    // emptiness check below.
    ScopedEnv home("HOME", runtime.c_str());

    ScopedLogCapture log;
    SecretServiceSecrets store;
    EXPECT_FALSE(store.hasService());
    EXPECT_EQ(store.name(), "memory (no Secret Service)");
    EXPECT_TRUE(log.contains("no Secret Service answers"));

    EXPECT_EQ(store.lookup("pair"), std::nullopt);
    EXPECT_TRUE(store.store("pair", R"({"token":"t","secret":"very-secret"})"));
    EXPECT_EQ(store.lookup("pair"), std::optional<std::string>(R"({"token":"t","secret":"very-secret"})"));
    EXPECT_TRUE(store.store("pair", "{}"));
    EXPECT_EQ(store.lookup("pair"), std::optional<std::string>("{}"));
    EXPECT_TRUE(store.remove("pair"));
    EXPECT_EQ(store.lookup("pair"), std::nullopt);
    // Removing an entry that does not exist counts as success.
    EXPECT_TRUE(store.remove("never stored"));

    // Nothing reached a file, and no line of the log names the secret.
    EXPECT_TRUE(std::filesystem::is_empty(runtime));
    for (const auto& line : log.lines()) EXPECT_EQ(line.text.find("very-secret"), std::string::npos) << line.text;
}

TEST(SecureStore, TheProgramReachesTheInstalledBackendUntilTheGuardGoes) {
    // Both backends are declared outside the guards' scopes, so they outlive them and can be
    // inspected afterwards.
    MemorySecrets outer;
    MemorySecrets inner;
    {
        SecureStore::ScopedBackend first(outer);
        EXPECT_TRUE(SecureStore::store("entry", "one"));
        {
            SecureStore::ScopedBackend second(inner);
            // A lookup that fails in the inner backend does not fall back to the outer one, which
            // holds "one" at this point.
            EXPECT_EQ(SecureStore::lookup("entry"), std::nullopt);
            EXPECT_TRUE(SecureStore::store("entry", "two"));
            EXPECT_EQ(SecureStore::backendName(), "memory");
        }
        EXPECT_EQ(SecureStore::lookup("entry"), std::optional<std::string>("one"));
        EXPECT_TRUE(SecureStore::remove("entry"));
        EXPECT_EQ(SecureStore::lookup("entry"), std::nullopt);
    }
    EXPECT_EQ(inner.lookup("entry"), std::optional<std::string>("two"));
    EXPECT_EQ(outer.lookup("entry"), std::nullopt);
}

}  // namespace
}  // namespace qk
