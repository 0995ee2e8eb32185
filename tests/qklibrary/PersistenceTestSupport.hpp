#pragma once

// A fresh data folder and an engine over it for the persistence tests, with the log captured so that
// a case can tell which reports reached the error sink. `restart` ends the run and starts another on
// the same folder, as the app does between two launches.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/Engine.hpp"
#include "platform/Json.hpp"
#include "platform/Log.hpp"
#include "platform/system/Database.hpp"
#include "platform/system/Files.hpp"
#include "support/TempDir.hpp"

namespace qk::testing_support {

// What a folder's storage holds for a logical table, read straight from the disk: the row of
// "tables.db" (device) or the JSON file (simulator). Null when there is none or it does not decode.
inline TablePtr storedOnDisk(const std::filesystem::path& folder, const std::string& name, bool simulator) {
    std::string text;
    if (simulator) {
        std::ifstream in(folder / name, std::ios::binary);
        if (!in) return nullptr;
        text.assign(std::istreambuf_iterator<char>(in), {});
    } else {
        if (!std::filesystem::exists(folder / "tables.db")) return nullptr;
        Database db;
        if (!db.open((folder / "tables.db").string())) return nullptr;
        DbRows rows = db.query("select content from tabletodb where file = ?", {Value(name)});
        if (!rows || rows.rows.empty()) return nullptr;
        text = rows.rows.front()->get("content").stringOr("");
    }
    std::optional<Value> decoded = json::decode(text);
    return decoded && decoded->isTable() ? decoded->asTable() : nullptr;
}

class PersistenceEnv {
public:
    explicit PersistenceEnv(const std::string& name, bool simulator = false)
        : root_(qk::test::processTempDir("qk-persist-" + name)) {
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "data");
        start(simulator);
    }
    ~PersistenceEnv() {
        engine_.reset();
        std::filesystem::remove_all(root_);
    }

    void start(bool simulator) {
        engine_.reset();
        EngineOptions options;
        options.dataDir = (root_ / "data").string();
        options.simulator = simulator;
        engine_ = std::make_unique<Engine>(options);
    }
    void restart() { start(engine_->options().simulator); }
    void stop() { engine_.reset(); }
    bool simulator() const { return engine_->options().simulator; }
    TablePtr onDisk(const std::string& name) const { return storedOnDisk(documents(), name, simulator()); }

    Engine& engine() { return *engine_; }
    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path documents() const { return engine_->files().directory(BaseDirectory::Documents); }
    std::filesystem::path pathOf(const std::string& name, BaseDirectory base = BaseDirectory::Documents) const {
        return engine_->files().directory(base) / name;
    }
    void put(const std::string& name, const std::string& bytes, BaseDirectory base = BaseDirectory::Documents) const {
        std::ofstream(pathOf(name, base), std::ios::binary) << bytes;
    }
    std::string contentOf(const std::string& name, BaseDirectory base = BaseDirectory::Documents) const {
        std::ifstream in(pathOf(name, base), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Reports and other error lines since the last `clearLog`.
    bool reported(std::string_view fragment) const {
        for (const auto& line : log_.lines())
            if (line.level == LogLevel::Error && line.text.find(fragment) != std::string::npos) return true;
        return false;
    }
    int errorCount() const {
        int n = 0;
        for (const auto& line : log_.lines()) n += line.level == LogLevel::Error;
        return n;
    }
    std::string errors() const {
        std::string all;
        for (const auto& line : log_.lines())
            if (line.level == LogLevel::Error) all += line.text.substr(0, line.text.find('\n')) + "\n";
        return all;
    }
    bool printed(std::string_view fragment) const { return log_.contains(fragment); }
    void clearLog() { log_.clear(); }

private:
    std::filesystem::path root_;
    ScopedLogCapture log_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace qk::testing_support
