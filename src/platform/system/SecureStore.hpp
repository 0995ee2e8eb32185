#pragma once

// The platform's secure credential store: small secrets (a token pair, as a text) kept under an
// entry name, outside the app's data folder.
//
// On the desktop the store is the session's Secret Service (the keyring, through libsecret), where
// each entry is one item of the schema "com.corvenna.qk.SecureStore" with the attribute `entry`.
// Where no Secret Service answers (no session bus, no keyring daemon: a CI machine, a bare
// container) the entries are held in memory for the rest of the process and are gone when it ends:
// a secret is never written in the clear, so there is no file to fall back to. The store answers
// the same way in both cases; `backendName` says which one holds the entries.
//
// The process keeps one store for every run in it (the keyring outlives a run, and so does its
// stand-in: a restart of the app inside one process reads back what it wrote). Tests install their
// own backend (`ScopedBackend`, usually a `MemorySecrets` the test owns) so that no test reaches the
// machine's keyring and each begins empty.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ScopedSeam.hpp"

namespace qk {

class SecretBackend {
public:
    virtual ~SecretBackend() = default;
    virtual std::string name() const = 0;
    // Answers whether the secret was kept.
    virtual bool store(const std::string& entry, const std::string& secret) = 0;
    // Nothing when the entry holds nothing (or the backend cannot be read).
    virtual std::optional<std::string> lookup(const std::string& entry) = 0;
    // Answers whether the entry is gone (true also when there was none).
    virtual bool remove(const std::string& entry) = 0;
};

// Secrets in memory, for the life of the object.
class MemorySecrets final : public SecretBackend {
public:
    std::string name() const override { return "memory"; }
    bool store(const std::string& entry, const std::string& secret) override;
    std::optional<std::string> lookup(const std::string& entry) override;
    bool remove(const std::string& entry) override;

private:
    std::map<std::string, std::string> entries_;
};

// The session's Secret Service; once a call finds none answering, this backend keeps every entry
// in memory from then on (what it had stored in the service stays there).
class SecretServiceSecrets final : public SecretBackend {
public:
    SecretServiceSecrets();
    ~SecretServiceSecrets() override;
    std::string name() const override;
    bool store(const std::string& entry, const std::string& secret) override;
    std::optional<std::string> lookup(const std::string& entry) override;
    bool remove(const std::string& entry) override;

    // False once no Secret Service answered (the entries are then in memory).
    bool hasService() const { return !fellBack_; }

private:
    // Whether a session bus is there to ask at all; without one nothing is asked.
    static bool sessionBusNamed();
    void fallBack(const char* why);

    bool fellBack_ = false;
    MemorySecrets memory_;
};

namespace SecureStore {

// The store as the program reaches it: the installed backend, else the process's Secret Service
// backend.
bool store(const std::string& entry, const std::string& secret);
std::optional<std::string> lookup(const std::string& entry);
bool remove(const std::string& entry);
std::string backendName();

class ScopedBackend : public ScopedSeam<SecretBackend*> {
public:
    // `backend` must outlive the guard.
    explicit ScopedBackend(SecretBackend& backend);
};

}  // namespace SecureStore
}  // namespace qk
