// The save archive's costs: a 5 MB archive of 20 files (the size of a large game's documents)
// encoded from memory, decoded back, and made from the files on disk as a commit makes it. The
// archive's header is read alone (the files' bytes are cut, never parsed), so decoding should cost
// about one copy of the bytes.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/Engine.hpp"
#include "platform/system/Files.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSaveArchive.hpp"

namespace {

using namespace qk;

constexpr int kFiles = 20;
constexpr std::size_t kFileBytes = 5u * 1024u * 1024u / kFiles;

// Twenty files of binary-looking bytes, 5 MB in all.
QKSaveArchive::Files twentyFiles() {
    QKSaveArchive::Files files;
    std::uint32_t x = 2463534242u;
    for (int f = 0; f < kFiles; ++f) {
        std::string bytes(kFileBytes, '\0');
        for (char& c : bytes) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = static_cast<char>(x & 0xff);
        }
        files.emplace_back("saves/slot" + std::to_string(f) + ".bin", std::move(bytes));
    }
    return files;
}

// An engine over a fresh folder with the game's archive configuration naming the twenty files.
struct Fixture {
    explicit Fixture(const std::string& name) {
        const auto dir = std::filesystem::temp_directory_path() / ("qk-bench-savearchive-" + name);
        std::filesystem::remove_all(dir);
        EngineOptions o;
        o.dataDir = dir.string();
        engine = std::make_unique<Engine>(o);
        TablePtr names = Table::make();
        for (const auto& [file, bytes] : files) names->append(Value(file));
        config = std::make_unique<QKRequire::ScopedModule>(
            QKGlobals::libConfigPath() + QKSaveArchive::kConfigModule,
            Value(Table::make({{"extraFiles", Function::fromValue([names](const Values&) { return Value(names); })}})));
    }
    QKSaveArchive::Files files = twentyFiles();
    std::unique_ptr<Engine> engine;
    std::unique_ptr<QKRequire::ScopedModule> config;
};

void BM_EncodeArchive(benchmark::State& state) {
    Fixture fixture("encode");
    for (auto _ : state) benchmark::DoNotOptimize(QKSaveArchive::createEncodedArchiveWithFiles(fixture.files, 1));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFiles * std::int64_t(kFileBytes));
}
BENCHMARK(BM_EncodeArchive)->Unit(benchmark::kMillisecond);

void BM_DecodeArchive(benchmark::State& state) {
    Fixture fixture("decode");
    const std::string archive = QKSaveArchive::createEncodedArchiveWithFiles(fixture.files, 1);
    for (auto _ : state) benchmark::DoNotOptimize(QKSaveArchive::decodeArchive(archive));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * std::int64_t(archive.size()));
}
BENCHMARK(BM_DecodeArchive)->Unit(benchmark::kMillisecond);

void BM_ArchiveFromDisk(benchmark::State& state) {
    Fixture fixture("disk");
    const auto documents = fixture.engine->files().directory(BaseDirectory::Documents);
    std::filesystem::create_directories(documents / "saves");
    for (const auto& [name, bytes] : fixture.files)
        if (!fixture.engine->files().write(name, BaseDirectory::Documents, bytes)) state.SkipWithError("cannot write");
    for (auto _ : state) benchmark::DoNotOptimize(QKSaveArchive::createEncodedArchiveFromDisk());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFiles * std::int64_t(kFileBytes));
}
BENCHMARK(BM_ArchiveFromDisk)->Unit(benchmark::kMillisecond);

}  // namespace
