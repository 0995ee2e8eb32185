// Fuzz driver of the skeleton reader: a fixed number of inputs made from the test fixtures and the
// game's card skeleton by a fixed-seed generator, each read and, when the reader takes it, posed and
// animated. Every input must either read or raise qk::Error; nothing else may happen.

#include <cmath>
#include <cstdint>
#include <random>

#include <gtest/gtest.h>

#include "BonekitTestSupport.hpp"
#include "platform/Json.hpp"

namespace bonekit {
namespace {

using testing_support::fixtureText;

// std::mt19937's sequence is fixed by the standard; the distributions are not, so picks are made
// from its raw output.
class Picker {
public:
    explicit Picker(std::uint32_t seed) : engine_(seed) {}
    std::size_t below(std::size_t n) { return n == 0 ? 0 : engine_() % n; }
    bool chance(int inEvery) { return below(static_cast<std::size_t>(inEvery)) == 0; }

private:
    std::mt19937 engine_;
};

qk::Value randomValue(Picker& pick) {
    static const std::vector<qk::Value> scalars = {
        qk::Value(),   -1,       0,         1,          2,      3,     0.5,    -0.25,  1e308,     -1e308, 4e9,
        999999,        1000,     "ghost",   "root",     "body", "arm", "cape", "hand", "stepped", "mesh", "skinnedmesh",
        "boundingbox", "region", "default", "ffffffff", "zz",   true,  false};
    switch (pick.below(4)) {
        case 0: return qk::Table::make();
        case 1: {
            auto list = qk::Table::make();
            const std::size_t n = pick.below(9);
            for (std::size_t i = 0; i < n; ++i) list->append(static_cast<double>(pick.below(7)) - 1);
            return list;
        }
        default: return scalars[pick.below(scalars.size())];
    }
}

// Every table of a value, so one can be picked and changed in place.
void collectTables(const qk::Value& value, std::vector<qk::TablePtr>& out) {
    if (!value.isTable()) return;
    out.push_back(value.asTable());
    for (auto& [key, child] : value.asTable()->entries()) collectTables(child, out);
}

std::string mutateStructure(const std::string& text, Picker& pick) {
    qk::Value root = qk::json::decode(text).value();
    root = qk::Value(root.asTable()->deepcopy());
    const std::size_t edits = 1 + pick.below(2);
    for (std::size_t e = 0; e < edits; ++e) {
        std::vector<qk::TablePtr> tables;
        collectTables(root, tables);
        qk::TablePtr table = tables[pick.below(tables.size())];
        auto entries = table->entries();
        if (entries.empty() || pick.chance(5)) {
            table->set(table->length() + 1, randomValue(pick));
            continue;
        }
        const auto& [key, current] = entries[pick.below(entries.size())];
        if (current.isTable() && pick.chance(3)) {
            // Swap in a copy of another part of the file: plausible shapes in the wrong places.
            table->set(key, qk::Value(tables[pick.below(tables.size())]->deepcopy()));
        } else if (current.isNumber() && pick.chance(2)) {
            // Same kind, other value: what reads best and reaches the runtime most often.
            static const double numbers[] = {-1, 0, 0.5, 2, 7, -90, 1e-300, 1e300, 123456789};
            table->set(key, numbers[pick.below(std::size(numbers))]);
        } else {
            table->set(key, randomValue(pick));
        }
    }
    std::string out;
    if (!qk::json::tryEncode(root, out)) return text;
    return out;
}

std::string mutateBytes(std::string text, Picker& pick) {
    static const std::vector<std::string> tokens = {"{",  "}", "[",     "]",    ",", ":",
                                                    "\"", "-", "1e999", "null", "0", "\\u0000"};
    const std::size_t edits = 1 + pick.below(4);
    for (std::size_t e = 0; e < edits && !text.empty(); ++e) {
        const std::size_t at = pick.below(text.size());
        switch (pick.below(4)) {
            case 0: text[at] = static_cast<char>(pick.below(256)); break;
            case 1: text.erase(at, 1 + pick.below(8)); break;
            case 2: text.insert(at, tokens[pick.below(tokens.size())]); break;
            default: text.resize(at); break;
        }
    }
    return text;
}

// What a display backend does with data it was given: pose, animate, collect bounds and geometry.
void exercise(const std::shared_ptr<const SkeletonData>& data) {
    Skeleton skeleton(data);
    for (const auto& skin : data->skins) skeleton.setSkin(skin->name);
    skeleton.setToSetupPose();
    auto mixes = std::make_shared<AnimationStateData>(data);
    AnimationState state(mixes);
    std::vector<double> vertices;
    SkeletonBounds bounds;
    for (const auto& animation : data->animations) {
        state.setAnimation(0, animation.get(), true);
        for (double step : {0.0, 0.3, 0.7, 1.1}) {
            state.update(step);
            state.apply(skeleton);
            skeleton.updateWorldTransform();
            for (Slot* slot : skeleton.drawOrder) {
                const Attachment* attachment = slot->attachment;
                if (!attachment) continue;
                if (const auto* mesh = dynamic_cast<const MeshAttachment*>(attachment)) {
                    vertices.resize(mesh->worldVerticesLength());
                    mesh->computeWorldVertices(0, 0, *slot, vertices);
                } else if (const auto* skinned = dynamic_cast<const SkinnedMeshAttachment*>(attachment)) {
                    vertices.resize(skinned->worldVerticesLength());
                    skinned->computeWorldVertices(0, 0, *slot, vertices);
                } else if (const auto* region = dynamic_cast<const RegionAttachment*>(attachment)) {
                    vertices.resize(8);
                    region->computeWorldVertices(0, 0, *slot->bone, vertices);
                }
            }
            bounds.update(skeleton, true);
            bounds.containsPoint(0, 0);
        }
    }
}

TEST(SkeletonJsonFuzzTest, GeneratedInputsReadOrRaiseAndWhatReadsCanBePosed) {
    auto files = std::make_shared<qk::Files>();
    const std::vector<std::string> seeds = {
        fixtureText("full.json"),
        qk::QKIO::readContentsOfFile(*files, "assets/ScreenGame/card.json", qk::BaseDirectory::Resource)
            .value_or("{}")};
    Picker pick(20261229);
    int read = 0, refused = 0;
    for (int i = 0; i < 800; ++i) {
        const std::string& seed = seeds[static_cast<std::size_t>(i) % seeds.size()];
        const std::string input = pick.chance(3) ? mutateBytes(seed, pick) : mutateStructure(seed, pick);
        std::shared_ptr<SkeletonData> data;
        try {
            SkeletonJson reader;
            reader.scale = pick.chance(2) ? 1 : 0.25;
            data = reader.readSkeletonData(input);
        } catch (const qk::Error&) {
            ++refused;
            continue;
        }
        ++read;
        try {
            exercise(data);
        } catch (const qk::Error& e) {
            // A skin the file names may not exist in a mutated file; anything else is a fault.
            EXPECT_NE(e.message().find("not found"), std::string::npos) << "input " << i << ": " << e.message();
        }
    }
    // Both roads are taken often enough for the run to mean something.
    EXPECT_GT(read, 100) << refused;
    EXPECT_GT(refused, 100) << read;
}

}  // namespace
}  // namespace bonekit
