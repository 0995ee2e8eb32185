/*
 * Turns the JSON text of a skeleton into a SkeletonData and throws an Error when the input is
 * malformed. readSkeletonData checks the text and its own settings, decodes the text and hands the
 * root to a Reader, which fills the data section by section. Object wraps one JSON object for
 * typed reads, while objectMembers and listValues unpack objects and lists; the path strings
 * passed along serve the messages. Later sections look up names from earlier ones, so the order of
 * the sections is fixed. Counters in the Reader bound attachments, key frames and deformation
 * values over the whole file.
 */
#include "qkskeleton/bonekit/SkeletonJson.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/Error.hpp"
#include "platform/Json.hpp"
#include "platform/OptionReader.hpp"
#include "qkskeleton/bonekit/utils.hpp"

namespace bonekit {

namespace {

using qk::Error;
using qk::Value;

using Members = std::vector<std::pair<std::string, Value>>;

// Where in the file a value stands, for messages: animations.walk.bones.hip.rotate[2].
std::string member(const std::string& where, const std::string& key) { return where.empty() ? key : where + "." + key; }
std::string element(const std::string& where, std::size_t index) { return where + "[" + std::to_string(index) + "]"; }

// Builds the text without throwing, because fileWording has to return its message to the option
// reader; refuse is the variant that throws. The root object has an empty place, and then the
// message goes without one.
std::string refusal(const std::string& where, const std::string& what) {
    return "Invalid skeleton file: " + (where.empty() ? what : where + ": " + what);
}

[[noreturn]] void refuse(const std::string& where, const std::string& what) { throw Error(refusal(where, what)); }

// Object member names as the file writes them (the JSON mapping turns whole-number names into
// number keys).
std::string keyText(const Value& key) {
    if (key.isString()) return key.asString();
    if (key.isNumber()) return qk::json::keyText(key.asNumber());
    return key.toString();
}

// True when the list part accounts for every entry of the table, so a single extra named key makes
// it an object.
bool isList(const qk::Table& table) { return table.size() == table.length(); }

// A JSON object, in file order. JSON [] and {} read alike, and so do a list and an object named
// "1", "2" ..., so a list stands for an object of such names.
Members objectMembers(const Value& value, const std::string& where) {
    if (!value.isTable()) refuse(where, "an object is expected");
    const qk::Table& table = *value.asTable();
    Members members;
    members.reserve(table.size());
    for (auto& [key, v] : table.entries()) members.emplace_back(keyText(key), v);
    return members;
}

// A JSON list, checked against a budget before anything is made from it.
qk::Values listValues(const Value& value, const std::string& where, std::size_t budget) {
    if (!value.isTable()) refuse(where, "a list is expected");
    const qk::Table& table = *value.asTable();
    if (!isList(table)) refuse(where, "a list is expected");
    if (table.length() > budget) refuse(where, "more than " + std::to_string(budget) + " entries");
    qk::Values values = table.listValues();
    // Nil elements are refused here, with their position from 0, so the callers that walk the
    // returned values need no nil test of their own.
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i].isNil()) refuse(element(where, i), "null is not allowed here");
    return values;
}

// The reader's texts: "Invalid skeleton file: bones[0].x: a number is expected, got string", "...:
// the number is not finite", "...: a whole number is expected, got 1.5" and, for a key that must be
// there, "Invalid skeleton file: bones[0]: \"length\" is required".
std::string fileWording(const qk::Misuse& m) {
    const std::string where(m.where);
    const std::string at = member(where, std::string(m.field));
    switch (m.fault) {
        // A missing key is reported at the object that lacks it, while the other faults are
        // reported at the path of the key itself.
        case qk::Misuse::Fault::Absent: return refusal(where, "\"" + std::string(m.field) + "\" is required");
        case qk::Misuse::Fault::NotFinite: return refusal(at, "the number is not finite");
        case qk::Misuse::Fault::NotWhole: return refusal(at, "a whole number is expected, got " + m.got.toString());
        case qk::Misuse::Fault::Type: break;
    }
    // Only texts and numbers are told apart here, since those are the typed reads that go through
    // the option reader. Object::boolean and Object::requiredText word their own refusals.
    const char* kind = m.expected == "a string" ? "a text" : "a number";
    return refusal(at, std::string(kind) + " is expected, got " + std::string(m.got.typeName()));
}

// Reads values in hand (list elements), each named by its whole path.
const qk::OptionReader& elements() {
    // The reader has an empty place and no object behind it. Callers pass the full path as the
    // field name, and member() returns a field unchanged when the place is empty, so the message
    // shows something like bones[0] without a stray dot before it.
    static const qk::OptionReader reader("", Value(), &fileWording);
    return reader;
}

// Hands its argument back so that the check can run inside a constructor's initialiser list,
// before the option reader is built on the value.
const Value& checkedObject(const Value& value, const std::string& where) {
    if (!value.isTable()) refuse(where, "an object is expected");
    return value;
}

// Typed reads of an object's keys: absent keys take the default; a key that is present must have
// the right form. Numbers are finite, whole numbers exactly so and within int.
class Object {
public:
    // Both arguments of read_ name the member where_ and not the parameter, which has been moved
    // from by then. This works because where_ is declared before read_ and is therefore
    // initialised first; keep the two declarations in that order.
    Object(const Value& value, std::string where)
        : where_(std::move(where)), read_(where_, checkedObject(value, where_), &fileWording) {}

    const std::string& where() const { return where_; }
    std::string at(const char* key) const { return member(where_, key); }
    bool has(const char* key) const { return read_.has(key); }
    Value get(const char* key) const { return read_.get(key); }

    double number(const char* key, double fallback) const { return read_.number(key, fallback); }
    double requiredNumber(const char* key) const { return read_.requiredNumber(key); }
    int whole(const char* key, int fallback) const { return read_.wholeNumber(key, fallback, qk::Whole::Exact); }
    // required() deals with a missing key first, so the whole-number read gets a value that is
    // there, and the key is passed again only to name it in a refusal.
    int requiredWhole(const char* key) const { return read_.wholeNumberOf(required(key), key, qk::Whole::Exact); }
    // Nil takes the fallback. Other kinds are refused instead of converted, so neither 0 nor the
    // text "true" passes for a boolean.
    bool boolean(const char* key, bool fallback) const {
        Value v = get(key);
        if (v.isNil()) return fallback;
        if (!v.isBool()) refuse(at(key), "true or false is expected, got " + std::string(v.typeName()));
        return v.asBool();
    }
    std::optional<std::string> text(const char* key) const { return read_.optionalString(key); }
    std::string requiredText(const char* key) const {
        Value v = required(key);
        if (!v.isString()) refuse(at(key), "a text is expected, got " + std::string(v.typeName()));
        return v.asString();
    }
    // Gives the value untyped; the caller still has to check its kind. Nil counts as missing.
    Value required(const char* key) const {
        Value v = get(key);
        if (v.isNil()) refuse(where_, "\"" + std::string(key) + "\" is required");
        return v;
    }

private:
    // Must stay ahead of read_, whose initialiser uses it.
    std::string where_;
    qk::OptionReader read_;
};

// Gives 0 to 15 for a digit in either case, and -1 for other characters, which readColor tests
// before it combines a pair.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// RRGGBBAA, each pair 0 to 255 over 255; absent is white and opaque.
void readColor(const Object& object, double rgba[4]) {
    std::optional<std::string> text = object.text("color");
    if (!text) {
        rgba[0] = rgba[1] = rgba[2] = rgba[3] = 1;
        return;
    }
    // The length is checked before the loop, which reads positions 0 to 7 without further tests. A
    // leading # or a six-digit colour without alpha is refused.
    if (text->size() != 8)
        refuse(object.at("color"), "eight hexadecimal digits RRGGBBAA are expected, got \"" + *text + "\"");
    for (int i = 0; i < 4; ++i) {
        const int high = hexDigit((*text)[static_cast<std::size_t>(2 * i)]);
        const int low = hexDigit((*text)[static_cast<std::size_t>(2 * i + 1)]);
        if (high < 0 || low < 0)
            refuse(object.at("color"), "eight hexadecimal digits RRGGBBAA are expected, got \"" + *text + "\"");
        // For "ff8000ff" the second pair gives 8 * 16 + 0 = 128, and 128 / 255.0 is about 0.502;
        // the whole colour is 1, 0.502, 0, 1. The divisor is a double because whole-number
        // division would leave only 0 or 1.
        rgba[i] = (high * 16 + low) / 255.0;
    }
}

// Reads one file into one SkeletonData. It keeps references to the loader and the data, so both
// must outlive it, and its counters start at zero, so each file needs a Reader of its own. A
// refusal is thrown from the middle of the work and leaves the data partly filled;
// readSkeletonData then lets go of it.
class Reader {
public:
    Reader(const SkeletonJson& owner, SkeletonData& data)
        : loader_(*owner.attachmentLoader), scale_(owner.scale), data_(data) {}

    void read(const Value& root) {
        Object top(root, "");
        Value header = top.get("skeleton");
        if (!header.isNil()) readHeader(Object(header, "skeleton"));
        // The order matters. IK constraints and slots look up bones, skins need the slot
        // positions, and animations refer to bones, slots, IK constraints, skins and events. A
        // section read too early would find its names missing and would refuse the file or lose
        // its target. Only the bones are compulsory.
        readBones(top);
        if (top.has("ik")) readIkConstraints(top.get("ik"));
        if (top.has("slots")) readSlots(top.get("slots"));
        if (top.has("skins")) readSkins(top.get("skins"));
        if (top.has("events")) readEvents(top.get("events"));
        if (top.has("animations")) readAnimations(top.get("animations"));
        data_.skeleton = header;
    }

private:
    // Header and setup pose.

    void readHeader(const Object& header) {
        data_.hash = header.text("hash");
        data_.version = header.text("version");
        data_.width = header.number("width", 0);
        data_.height = header.number("height", 0);
    }

    void readBones(const Object& top) {
        const qk::Values bones = listValues(top.required("bones"), "bones", SkeletonJson::kMaxBones);
        for (std::size_t i = 0; i < bones.size(); ++i) {
            Object bone(bones[i], element("bones", i));
            std::string name = bone.requiredText("name");
            const BoneData* parent = nullptr;
            if (std::optional<std::string> parentName = bone.text("parent")) {
                // The search covers just the bones stored so far, and the current one is added at
                // the end of the loop. A parent must therefore stand earlier in the list, and a
                // bone that names itself or a later bone is refused, which also rules out cycles.
                parent = data_.findBone(*parentName);
                if (!parent) throw Error("Parent bone not found: " + *parentName);
            }
            auto boneData = std::make_unique<BoneData>(std::move(name), parent);
            // The index equals the position in data_.bones, because every entry of the list is
            // either stored or ends the reading. The same holds for slots.
            boneData->index = static_cast<int>(i);
            // The scale applies to lengths and positions. Rotation and the scale factors have no
            // unit of length and are taken as written.
            boneData->length = bone.number("length", 0) * scale_;
            boneData->x = bone.number("x", 0) * scale_;
            boneData->y = bone.number("y", 0) * scale_;
            boneData->rotation = bone.number("rotation", 0);
            boneData->scaleX = bone.number("scaleX", 1);
            boneData->scaleY = bone.number("scaleY", 1);
            boneData->flipX = bone.boolean("flipX", false);
            boneData->flipY = bone.boolean("flipY", false);
            boneData->inheritScale = bone.boolean("inheritScale", true);
            boneData->inheritRotation = bone.boolean("inheritRotation", true);
            data_.bones.push_back(std::move(boneData));
        }
    }

    void readIkConstraints(const Value& list) {
        const qk::Values constraints = listValues(list, "ik", SkeletonJson::kMaxIkConstraints);
        for (std::size_t i = 0; i < constraints.size(); ++i) {
            Object ik(constraints[i], element("ik", i));
            auto constraint = std::make_unique<IkConstraintData>(ik.requiredText("name"));
            const qk::Values boneNames = listValues(ik.required("bones"), ik.at("bones"), SkeletonJson::kMaxBones);
            for (std::size_t b = 0; b < boneNames.size(); ++b) {
                // Checked by hand because asString below needs a text, and list elements do not
                // pass through Object's typed reads.
                if (!boneNames[b].isString()) refuse(element(ik.at("bones"), b), "a bone name is expected");
                const BoneData* bone = data_.findBone(boneNames[b].asString());
                if (!bone) throw Error("IK bone not found: " + boneNames[b].asString());
                constraint->bones.push_back(bone);
            }
            const std::string targetName = ik.requiredText("target");
            constraint->target = data_.findBone(targetName);
            if (!constraint->target) throw Error("Target bone not found: " + targetName);
            // The file's boolean becomes a sign: true or absent gives 1, false gives -1. The IK
            // timelines turn their own bendPositive into the same two values.
            constraint->bendDirection = ik.boolean("bendPositive", true) ? 1 : -1;
            constraint->mix = ik.number("mix", 1);
            data_.ikConstraints.push_back(std::move(constraint));
        }
    }

    void readSlots(const Value& list) {
        const qk::Values slots = listValues(list, "slots", SkeletonJson::kMaxSlots);
        for (std::size_t i = 0; i < slots.size(); ++i) {
            Object slot(slots[i], element("slots", i));
            std::string name = slot.requiredText("name");
            const std::string boneName = slot.requiredText("bone");
            const BoneData* bone = data_.findBone(boneName);
            if (!bone) throw Error("Slot bone not found: " + boneName);
            auto slotData = std::make_unique<SlotData>(name, bone);
            slotData->index = static_cast<int>(i);
            double rgba[4];
            readColor(slot, rgba);
            slotData->setColor(rgba[0], rgba[1], rgba[2], rgba[3]);
            // Stays without a value when the key is absent, which is distinct from an empty name.
            slotData->attachmentName = slot.text("attachment");
            // Without a "blend" key the slot keeps the blend mode that SlotData starts with.
            if (std::optional<std::string> blend = slot.text("blend")) slotData->blendMode = blendModeFromName(*blend);
            // A later slot of the same name overwrites the entry, so skins and animations that use
            // the name reach the last one. This is why name was copied into SlotData and not
            // moved.
            data_.slotNameIndices[name] = static_cast<int>(i);
            data_.slots.push_back(std::move(slotData));
        }
    }

    // Skins and attachments.

    void readSkins(const Value& value) {
        const Members skins = objectMembers(value, "skins");
        if (skins.size() > SkeletonJson::kMaxSkins)
            refuse("skins", "more than " + std::to_string(SkeletonJson::kMaxSkins) + " skins");
        // The nesting is skin, then slot, then attachment key, and the key under which an
        // attachment is stored may differ from its own name.
        for (const auto& [skinName, skinValue] : skins) {
            const std::string skinWhere = member("skins", skinName);
            auto skin = std::make_unique<Skin>(skinName);
            for (const auto& [slotName, slotValue] : objectMembers(skinValue, skinWhere)) {
                const std::string slotWhere = member(skinWhere, slotName);
                // A slot that no slot bears gets no entries: nothing could ever show them.
                const int slotIndex = data_.findSlotIndex(slotName);
                for (const auto& [key, attachmentValue] : objectMembers(slotValue, slotWhere)) {
                    // Counted over all skins of the file and before the attachment is made.
                    // Entries that end up unused, because the slot is unknown or the loader
                    // returns null, count as well.
                    if (++attachmentCount_ > SkeletonJson::kMaxAttachments)
                        refuse(slotWhere,
                               "more than " + std::to_string(SkeletonJson::kMaxAttachments) + " attachments");
                    // The attachment is read even when slotIndex is -1, so a malformed entry
                    // refuses the file although its result would be dropped.
                    std::unique_ptr<Attachment> attachment =
                        readAttachment(key, Object(attachmentValue, member(slotWhere, key)));
                    // A null from the loader means that the attachment is left out; the skin then
                    // simply has no entry for the key.
                    if (attachment && slotIndex >= 0) skin->addAttachment(slotIndex, key, std::move(attachment));
                }
            }
            // The default skin goes to its own member and not into the list, so code that needs a
            // skin by name has to treat "default" apart, as readDeformations does.
            if (skinName == "default") data_.defaultSkin = std::move(skin);
            else data_.skins.push_back(std::move(skin));
        }
    }

    // Multiplies each number by factor after the option reader has checked it. Callers pass scale_
    // for coordinates, and 1 for texture coordinates, curve points and the mixed list of weighted
    // vertices.
    std::vector<double> numbers(const Value& value, const std::string& where, double factor) {
        const qk::Values values = listValues(value, where, SkeletonJson::kMaxVertexValues);
        std::vector<double> out;
        out.reserve(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            // The path string is a temporary that lives until the end of the full expression, so
            // the pointer from c_str() holds for the duration of the call but must not be stored.
            out.push_back(elements().numberOf(values[i], element(where, i).c_str()) * factor);
        }
        return out;
    }

    std::vector<int> wholeNumbers(const Value& value, const std::string& where) {
        const qk::Values values = listValues(value, where, SkeletonJson::kMaxVertexValues);
        std::vector<int> out;
        out.reserve(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            out.push_back(elements().wholeNumberOf(values[i], element(where, i).c_str(), qk::Whole::Exact));
        }
        return out;
    }

    // Makes one attachment, or returns null when the loader declines it. Missing names fall back
    // in a chain: the name to the key, and the path to the name. A key "head" with the name "face"
    // and no path gives the name "face" and the path "face", while readSkins still stores it under
    // "head".
    std::unique_ptr<Attachment> readAttachment(const std::string& key, const Object& object) {
        const std::string name = object.text("name").value_or(key);
        const std::string typeWord = object.text("type").value_or("region");
        const std::optional<AttachmentType> type = attachmentTypeFromName(typeWord);
        // The type is settled before the loader is asked for anything, so an unknown word never
        // reaches it.
        if (!type) throw Error("Unknown attachment type: " + typeWord + " (" + name + ")");
        const std::string path = object.text("path").value_or(name);
        switch (*type) {
            case AttachmentType::Region: {
                std::unique_ptr<RegionAttachment> region = loader_.newRegionAttachment(name, path);
                // When the loader returns null, the remaining keys of the entry are not read, so a
                // missing width, for example, goes unreported in that case. The other types behave
                // the same way.
                if (!region) return nullptr;
                region->x = object.number("x", 0) * scale_;
                region->y = object.number("y", 0) * scale_;
                region->scaleX = object.number("scaleX", 1);
                region->scaleY = object.number("scaleY", 1);
                region->rotation = object.number("rotation", 0);
                // Unlike the placement values above, the size has no sensible default, so both
                // keys must be there.
                region->width = object.requiredNumber("width") * scale_;
                region->height = object.requiredNumber("height") * scale_;
                double rgba[4];
                readColor(object, rgba);
                region->r = rgba[0];
                region->g = rgba[1];
                region->b = rgba[2];
                region->a = rgba[3];
                // Called after position, scale, rotation and size are set, so that what it works
                // out rests on their final values. A field changed later needs another call.
                region->updateOffset();
                return region;
            }
            case AttachmentType::Mesh: {
                std::unique_ptr<MeshAttachment> mesh = loader_.newMeshAttachment(name, path);
                if (!mesh) return nullptr;
                mesh->path = path;
                mesh->vertices = numbers(object.required("vertices"), object.at("vertices"), scale_);
                // The list holds x and y in turn, so an odd length means half a vertex. The check
                // also makes the division by 2 on the next line exact.
                if (mesh->vertices.size() % 2 != 0) refuse(object.at("vertices"), "x, y pairs are expected");
                readMeshGeometry(*mesh, object, mesh->vertices.size() / 2);
                return mesh;
            }
            case AttachmentType::SkinnedMesh: {
                std::unique_ptr<SkinnedMeshAttachment> mesh = loader_.newSkinnedMeshAttachment(name, path);
                if (!mesh) return nullptr;
                mesh->path = path;
                // Must come before readMeshGeometry, because vertexCount() has to reflect the
                // vertices read here when it is passed as the limit for triangles and texture
                // coordinates.
                readWeightedVertices(*mesh, object);
                readMeshGeometry(*mesh, object, mesh->vertexCount());
                return mesh;
            }
            case AttachmentType::BoundingBox: {
                std::unique_ptr<BoundingBoxAttachment> box = loader_.newBoundingBoxAttachment(name);
                if (!box) return nullptr;
                std::vector<double> vertices = numbers(object.required("vertices"), object.at("vertices"), scale_);
                if (vertices.size() % 2 != 0) refuse(object.at("vertices"), "x, y pairs are expected");
                box->vertices.insert(box->vertices.end(), vertices.begin(), vertices.end());
                return box;
            }
        }
        // Every case above returns; this line covers the path that leaves the switch.
        return nullptr;
    }

    // What plain and skinned meshes share; vertexCount is the mesh's number of vertices, which the
    // texture coordinates and triangle corners must fit.
    void readMeshGeometry(MeshGeometry& mesh, const Object& object, std::size_t vertexCount) {
        mesh.triangles = wholeNumbers(object.required("triangles"), object.at("triangles"));
        // Texture coordinates are fractions of an image and not lengths, hence the factor 1 in
        // place of scale_.
        mesh.regionUVs = numbers(object.required("uvs"), object.at("uvs"), 1);
        if (mesh.regionUVs.size() != vertexCount * 2)
            refuse(object.at("uvs"),
                   "one u, v pair per vertex is expected (" + std::to_string(vertexCount) + " vertices)");
        // The sign is tested before the cast, because a negative corner turned into size_t would
        // become a huge number. With 4 vertices, corners 0 to 3 pass and 4 is refused.
        for (std::size_t i = 0; i < mesh.triangles.size(); ++i)
            if (mesh.triangles[i] < 0 || static_cast<std::size_t>(mesh.triangles[i]) >= vertexCount)
                refuse(element(object.at("triangles"), i),
                       "vertex " + std::to_string(mesh.triangles[i]) + " does not exist");
        double rgba[4];
        readColor(object, rgba);
        mesh.r = rgba[0];
        mesh.g = rgba[1];
        mesh.b = rgba[2];
        mesh.a = rgba[3];
        const int hull = object.whole("hull", 0);
        if (hull < 0 || static_cast<std::size_t>(hull) > vertexCount)
            refuse(object.at("hull"), "the hull has more vertices than the mesh or fewer than none");
        // The file counts hull vertices, while hullLength counts x and y values: a hull of 4 gives
        // 8. A hull of 0, also the default, is allowed.
        mesh.hullLength = hull * 2;
        if (object.has("edges")) mesh.edges = wholeNumbers(object.get("edges"), object.at("edges"));
        mesh.width = object.number("width", 0) * scale_;
        mesh.height = object.number("height", 0) * scale_;
        // Comes after regionUVs has been filled and checked against the vertex count.
        mesh.updateUVs();
    }

    // For each vertex: n, then n groups of (bone position from 0, x, y, weight).
    void readWeightedVertices(SkinnedMeshAttachment& mesh, const Object& object) {
        const std::string where = object.at("vertices");
        // Read with factor 1 because counts, bone positions, coordinates and weights share the
        // list; only x and y are scaled, further down.
        const std::vector<double> values = numbers(object.required("vertices"), where, 1);
        const std::size_t boneCount = data_.bones.size();
        std::size_t i = 0;
        while (i < values.size()) {
            const std::string at = element(where, i);
            const double n = values[i++];
            // i is already past n, so values.size() - i is what remains. Each bone takes four
            // values, so n = 2 with 7 values left is refused, since 8 > 7. This check is what
            // keeps the reads up to values[i + 3] inside the list. The comparison is made in
            // double, before n is turned into an int.
            if (std::trunc(n) != n || n < 0 || n * 4 > static_cast<double>(values.size() - i))
                refuse(at, "a bone count that the list holds is expected, got " + Value(n).toString());
            const int boneTotal = qk::clampToInt(n);
            mesh.bones.push_back(boneTotal);
            for (int b = 0; b < boneTotal; ++b) {
                const double bone = values[i];
                // Compared as a double with the number of bones already read, so a fraction or a
                // position past the last bone is refused before the conversion to int.
                if (std::trunc(bone) != bone || bone < 0 || bone >= static_cast<double>(boneCount))
                    refuse(element(where, i), "bone " + Value(bone).toString() + " does not exist");
                mesh.bones.push_back(qk::clampToInt(bone));
                mesh.weights.push_back(values[i + 1] * scale_);
                mesh.weights.push_back(values[i + 2] * scale_);
                mesh.weights.push_back(values[i + 3]);
                i += 4;
            }
        }
    }

    void readEvents(const Value& value) {
        const Members events = objectMembers(value, "events");
        if (events.size() > SkeletonJson::kMaxEvents)
            refuse("events", "more than " + std::to_string(SkeletonJson::kMaxEvents) + " events");
        // These are the defaults of each event; a key frame in an animation may override them one
        // by one. The member's name in the file is the name of the event.
        for (const auto& [name, eventValue] : events) {
            Object object(eventValue, member("events", name));
            auto event = std::make_unique<EventData>(name);
            event->intValue = object.whole("int", 0);
            event->floatValue = object.number("float", 0);
            event->stringValue = object.text("string");
            data_.events.push_back(std::move(event));
        }
    }

    // Animations.

    void readAnimations(const Value& value) {
        const Members animations = objectMembers(value, "animations");
        if (animations.size() > SkeletonJson::kMaxAnimations)
            refuse("animations", "more than " + std::to_string(SkeletonJson::kMaxAnimations) + " animations");
        for (const auto& [name, animationValue] : animations)
            readAnimation(name, Object(animationValue, member("animations", name)));
    }

    // The frame list of one timeline, counted against the file's budget of key frames; a timeline
    // without frames has no duration and is refused.
    qk::Values frameList(const Value& value, const std::string& where) {
        // The first check bounds this one list before its values are copied out, and the running
        // total then bounds the sum over all timelines. Callers take the frames from here before
        // they create a timeline, so nothing is sized from an unchecked count.
        qk::Values frames = listValues(value, where, SkeletonJson::kMaxFrames);
        if (frames.empty()) refuse(where, "a timeline needs at least one key frame");
        frameCount_ += frames.size();
        if (frameCount_ > SkeletonJson::kMaxFrames)
            refuse(where, "more than " + std::to_string(SkeletonJson::kMaxFrames) + " key frames in the file");
        return frames;
    }

    // Sets how the frame at position key leads on to the next one. No "curve" means linear, the
    // word "stepped" holds the value, and a list of four numbers sets a curve. Another word is
    // refused, "linear" included.
    void readCurve(CurveTimeline& timeline, int key, const Object& frame) {
        Value curve = frame.get("curve");
        if (curve.isNil()) {
            timeline.setLinear(key);
        } else if (curve.isString() && curve.asString() == "stepped") {
            timeline.setStepped(key);
        } else if (curve.isTable()) {
            const std::vector<double> points = numbers(curve, frame.at("curve"), 1);
            // Checked here because the call below reads points[0] to points[3] directly.
            if (points.size() != 4) refuse(frame.at("curve"), "\"stepped\" or four numbers are expected");
            timeline.setCurve(key, points[0], points[1], points[2], points[3]);
        } else {
            refuse(frame.at("curve"), "\"stepped\" or four numbers are expected");
        }
    }

    // Gathers all timelines of one animation locally and stores the animation in a single step at
    // the end, so a refusal on the way leaves no half-made animation in the data.
    void readAnimation(const std::string& name, const Object& animation) {
        std::vector<std::unique_ptr<Timeline>> timelines;
        double duration = 0;
        // Takes over a finished timeline and raises the animation's duration to the longest seen.
        // Call it only after all frames are set, since getDuration is asked at that moment, and
        // before the pointer is moved away. Timelines of 0.5 and 1.25 give a duration of 1.25.
        auto add = [&](std::unique_ptr<Timeline> timeline) {
            duration = std::max(duration, timeline->getDuration());
            timelines.push_back(std::move(timeline));
        };

        if (animation.has("slots")) {
            const std::string slotsWhere = animation.at("slots");
            for (const auto& [slotName, slotValue] : objectMembers(animation.get("slots"), slotsWhere)) {
                const std::string slotWhere = member(slotsWhere, slotName);
                // A slot that no slot bears leaves the timeline without a target; it never applies.
                const int slotIndex = data_.findSlotIndex(slotName);
                for (const auto& [key, framesValue] : objectMembers(slotValue, slotWhere)) {
                    const std::string where = member(slotWhere, key);
                    if (key == "color") {
                        const qk::Values frames = frameList(framesValue, where);
                        auto timeline = std::make_unique<ColorTimeline>(static_cast<int>(frames.size()));
                        timeline->slotIndex = slotIndex;
                        for (std::size_t i = 0; i < frames.size(); ++i) {
                            Object frame(frames[i], element(where, i));
                            double rgba[4];
                            // A frame without "color" is read as opaque white, as for slots and
                            // attachments, and does not carry over the colour of the frame before.
                            readColor(frame, rgba);
                            timeline->setFrame(static_cast<int>(i), frame.requiredNumber("time"), rgba[0], rgba[1],
                                               rgba[2], rgba[3]);
                            readCurve(*timeline, static_cast<int>(i), frame);
                        }
                        add(std::move(timeline));
                    } else if (key == "attachment") {
                        const qk::Values frames = frameList(framesValue, where);
                        auto timeline = std::make_unique<AttachmentTimeline>(static_cast<int>(frames.size()));
                        // Unlike the colour timeline, this one is tied to its slot by name and not
                        // by position.
                        timeline->slotName = slotName;
                        for (std::size_t i = 0; i < frames.size(); ++i) {
                            Object frame(frames[i], element(where, i));
                            // The name may be absent and is passed on as an empty optional. These
                            // frames have no curve, as there is nothing to blend between two
                            // names.
                            timeline->setFrame(static_cast<int>(i), frame.requiredNumber("time"), frame.text("name"));
                        }
                        add(std::move(timeline));
                    } else {
                        // An unknown kind of timeline refuses the file, even under a slot name
                        // that is itself tolerated when unknown.
                        throw Error("Invalid frame type for a slot: " + key + " (" + slotName + ")");
                    }
                }
            }
        }

        if (animation.has("bones")) {
            const std::string bonesWhere = animation.at("bones");
            for (const auto& [boneName, boneValue] : objectMembers(animation.get("bones"), bonesWhere)) {
                const std::string boneWhere = member(bonesWhere, boneName);
                const int boneIndex = data_.findBoneIndex(boneName);
                // Stricter than for slots: a bone that does not exist refuses the file.
                if (boneIndex < 0) throw Error("Bone not found: " + boneName);
                for (const auto& [key, framesValue] : objectMembers(boneValue, boneWhere)) {
                    const std::string where = member(boneWhere, key);
                    if (key == "rotate") {
                        const qk::Values frames = frameList(framesValue, where);
                        auto timeline = std::make_unique<RotateTimeline>(static_cast<int>(frames.size()));
                        timeline->boneIndex = boneIndex;
                        for (std::size_t i = 0; i < frames.size(); ++i) {
                            Object frame(frames[i], element(where, i));
                            // The angle is required, whereas translate and scale frames may omit x
                            // or y.
                            timeline->setFrame(static_cast<int>(i), frame.requiredNumber("time"),
                                               frame.requiredNumber("angle"));
                            readCurve(*timeline, static_cast<int>(i), frame);
                        }
                        add(std::move(timeline));
                    } else if (key == "translate" || key == "scale") {
                        const bool translate = key == "translate";
                        const qk::Values frames = frameList(framesValue, where);
                        // ScaleTimeline is held through a TranslateTimeline pointer, so the loop
                        // below fills either kind with the same calls. The object created here
                        // decides how the values are used later.
                        std::unique_ptr<TranslateTimeline> timeline;
                        if (translate) timeline = std::make_unique<TranslateTimeline>(static_cast<int>(frames.size()));
                        else timeline = std::make_unique<ScaleTimeline>(static_cast<int>(frames.size()));
                        timeline->boneIndex = boneIndex;
                        // A translation is a distance and follows the file's scale; a scale frame
                        // holds plain factors and must not. With scale_ at 0.5, a translate x of
                        // 10 becomes 5, but a scale x of 2 stays 2.
                        const double factor = translate ? scale_ : 1;
                        for (std::size_t i = 0; i < frames.size(); ++i) {
                            Object frame(frames[i], element(where, i));
                            timeline->setFrame(static_cast<int>(i), frame.requiredNumber("time"),
                                               frame.number("x", 0) * factor, frame.number("y", 0) * factor);
                            readCurve(*timeline, static_cast<int>(i), frame);
                        }
                        add(std::move(timeline));
                    } else if (key == "flipX" || key == "flipY") {
                        const bool flipX = key == "flipX";
                        const qk::Values frames = frameList(framesValue, where);
                        // The same arrangement as for translate and scale: one pointer type for
                        // both kinds, and one loop to fill them.
                        std::unique_ptr<FlipXTimeline> timeline;
                        if (flipX) timeline = std::make_unique<FlipXTimeline>(static_cast<int>(frames.size()));
                        else timeline = std::make_unique<FlipYTimeline>(static_cast<int>(frames.size()));
                        timeline->boneIndex = boneIndex;
                        for (std::size_t i = 0; i < frames.size(); ++i) {
                            Object frame(frames[i], element(where, i));
                            // The value sits under "x" in a flipX timeline and under "y" in a
                            // flipY one, and a missing key means not flipped. Flips switch at
                            // once, so no curve is read.
                            timeline->setFrame(static_cast<int>(i), frame.requiredNumber("time"),
                                               frame.boolean(flipX ? "x" : "y", false));
                        }
                        add(std::move(timeline));
                    } else {
                        throw Error("Invalid timeline type for a bone: " + key + " (" + boneName + ")");
                    }
                }
            }
        }

        if (animation.has("ik")) {
            const std::string ikWhere = animation.at("ik");
            for (const auto& [constraintName, framesValue] : objectMembers(animation.get("ik"), ikWhere)) {
                const std::string where = member(ikWhere, constraintName);
                const qk::Values frames = frameList(framesValue, where);
                auto timeline = std::make_unique<IkConstraintTimeline>(static_cast<int>(frames.size()));
                timeline->ikConstraintIndex = data_.findIkConstraintIndex(constraintName);
                for (std::size_t i = 0; i < frames.size(); ++i) {
                    Object frame(frames[i], element(where, i));
                    // A frame that omits "mix" or "bendPositive" takes the same defaults as the
                    // constraint itself does in readIkConstraints, and not the constraint's own
                    // setup values.
                    timeline->setFrame(static_cast<int>(i), frame.requiredNumber("time"), frame.number("mix", 1),
                                       frame.boolean("bendPositive", true) ? 1 : -1);
                    readCurve(*timeline, static_cast<int>(i), frame);
                }
                add(std::move(timeline));
            }
        }

        // Relies on the skins being read already, because each deformation is checked against the
        // mesh it belongs to.
        if (animation.has("ffd")) readDeformations(animation, add);

        // The key is accepted in two spellings, and "drawOrder" wins when both are there. The path
        // changes along with it, so that messages name the spelling the file uses.
        Value drawOrder = animation.get("drawOrder");
        std::string drawOrderWhere = animation.at("drawOrder");
        if (drawOrder.isNil()) {
            drawOrder = animation.get("draworder");
            drawOrderWhere = animation.at("draworder");
        }
        if (!drawOrder.isNil()) {
            const qk::Values frames = frameList(drawOrder, drawOrderWhere);
            auto timeline = std::make_unique<DrawOrderTimeline>(static_cast<int>(frames.size()));
            for (std::size_t i = 0; i < frames.size(); ++i) {
                Object frame(frames[i], element(drawOrderWhere, i));
                const double time = frame.requiredNumber("time");
                timeline->setFrame(static_cast<int>(i), time, readDrawOrder(frame));
            }
            add(std::move(timeline));
        }

        if (animation.has("events")) {
            const std::string where = animation.at("events");
            const qk::Values frames = frameList(animation.get("events"), where);
            auto timeline = std::make_unique<EventTimeline>(static_cast<int>(frames.size()));
            for (std::size_t i = 0; i < frames.size(); ++i) {
                Object frame(frames[i], element(where, i));
                const double time = frame.requiredNumber("time");
                const std::string eventName = frame.requiredText("name");
                const EventData* eventData = data_.findEvent(eventName);
                if (!eventData) throw Error("Event not found: " + eventName);
                // Starts from a fresh event for this definition, then lets the frame override its
                // values. The number keys fall back to the definition's values, so an event
                // defined with int 3 fires with 3 unless the frame gives its own.
                Event event(*eventData);
                event.intValue = frame.whole("int", eventData->intValue);
                event.floatValue = frame.number("float", eventData->floatValue);
                // Replaced only when the frame has a text; otherwise the event keeps the string it
                // was built with.
                if (std::optional<std::string> text = frame.text("string")) event.stringValue = std::move(text);
                timeline->setFrame(static_cast<int>(i), time, std::move(event));
            }
            add(std::move(timeline));
        }

        data_.animations.push_back(std::make_unique<Animation>(name, std::move(timelines), duration));
    }

    // A template because add is a lambda, whose type cannot be named. It works through references
    // to the caller's timelines and duration, so timelines added here count toward the same
    // animation.
    template <class Add>
    void readDeformations(const Object& animation, Add& add) {
        const std::string ffdWhere = animation.at("ffd");
        for (const auto& [skinName, skinValue] : objectMembers(animation.get("ffd"), ffdWhere)) {
            const std::string skinWhere = member(ffdWhere, skinName);
            // The default skin is held apart from the named ones, so it is looked up by its name here.
            const Skin* skin = skinName == "default" ? data_.defaultSkin.get() : data_.findSkin(skinName);
            if (!skin) throw Error("FFD skin not found: " + skinName);
            for (const auto& [slotName, slotValue] : objectMembers(skinValue, skinWhere)) {
                const std::string slotWhere = member(skinWhere, slotName);
                const int slotIndex = data_.findSlotIndex(slotName);
                for (const auto& [key, framesValue] : objectMembers(slotValue, slotWhere)) {
                    const std::string where = member(slotWhere, key);
                    // An unknown slot is treated like a missing attachment and refuses the file,
                    // which differs from slot timelines. The deformation cannot be read without
                    // its mesh, because the mesh gives the number of values.
                    const Attachment* attachment = slotIndex < 0 ? nullptr : skin->getAttachment(slotIndex, key);
                    if (!attachment) throw Error("FFD attachment not found: " + key);
                    // A plain mesh and a skinned one need different handling below: frames of a
                    // plain mesh hold final positions, those of a skinned mesh hold offsets.
                    const auto* mesh = dynamic_cast<const MeshAttachment*>(attachment);
                    const auto* skinned = dynamic_cast<const SkinnedMeshAttachment*>(attachment);
                    if (!mesh && !skinned) throw Error("FFD attachment is not a mesh: " + key);
                    const std::size_t count = mesh ? mesh->vertices.size() : skinned->deformLength();

                    const qk::Values frames = frameList(framesValue, where);
                    // Each frame is stored at full length however few values the file lists, so
                    // the budget counts frames times count. Ten frames on a plain mesh of 100
                    // vertices cost 10 * 200 = 2000 values. The test comes before those vectors
                    // are made.
                    deformValues_ += frames.size() * count;
                    if (deformValues_ > SkeletonJson::kMaxDeformValues)
                        refuse(where, "more than " + std::to_string(SkeletonJson::kMaxDeformValues) +
                                          " deformation values in the file");
                    auto timeline = std::make_unique<FfdTimeline>(static_cast<int>(frames.size()));
                    timeline->slotIndex = slotIndex;
                    timeline->attachment = attachment;
                    for (std::size_t i = 0; i < frames.size(); ++i) {
                        Object frame(frames[i], element(where, i));
                        const double time = frame.requiredNumber("time");
                        std::vector<double> vertices;
                        // A frame without vertices means no deformation: the setup positions for a
                        // plain mesh, zeros for a skinned one.
                        if (!frame.has("vertices")) {
                            vertices = mesh ? mesh->vertices : std::vector<double>(count, 0);
                        } else {
                            // Scaled like the mesh's own vertices, to which they are added below.
                            const std::vector<double> values =
                                numbers(frame.get("vertices"), frame.at("vertices"), scale_);
                            const int offset = frame.whole("offset", 0);
                            // The offset counts single values, not vertices. It is compared with
                            // count first, so the subtraction that follows cannot wrap below zero.
                            // With a count of 8 and an offset of 6, two values fit and three are
                            // refused.
                            if (offset < 0 || static_cast<std::size_t>(offset) > count ||
                                values.size() > count - static_cast<std::size_t>(offset))
                                refuse(frame.where(),
                                       "the vertices run outside the " + std::to_string(count) + " values of " + key);
                            // Values the frame does not list stay at zero offset. With a count of
                            // 8, an offset of 2 and the values 1 and -1, the vector is 0, 0, 1,
                            // -1, 0, 0, 0, 0; for a plain mesh the setup positions are then added
                            // to it.
                            vertices.assign(count, 0);
                            std::copy(values.begin(), values.end(), vertices.begin() + offset);
                            if (mesh)
                                for (std::size_t v = 0; v < count; ++v) vertices[v] += mesh->vertices[v];
                        }
                        timeline->setFrame(static_cast<int>(i), time, std::move(vertices));
                        readCurve(*timeline, static_cast<int>(i), frame);
                    }
                    add(std::move(timeline));
                }
            }
        }
    }

    // The slot drawn at each place, from the offsets of the slots that move. Entries are taken in
    // setup order whatever order the file lists them in; a slot named twice, or moved outside the draw
    // order or onto a place another moved slot takes, refuses the file.
    std::optional<std::vector<int>> readDrawOrder(const Object& frame) {
        // No "offsets" gives an empty optional and not a list in setup order, so the timeline can
        // tell the two apart.
        if (!frame.has("offsets")) return std::nullopt;
        const std::size_t slotCount = data_.slots.size();
        const qk::Values offsets = listValues(frame.get("offsets"), frame.at("offsets"), SkeletonJson::kMaxSlots);
        // The target is wider than int, so that the sum of a slot position and an offset, both
        // ints, cannot overflow before it is checked. The name is kept for the messages.
        struct Move {
            int slot;
            long long target;
            std::string name;
        };
        std::vector<Move> moves;
        moves.reserve(offsets.size());
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            Object entry(offsets[i], element(frame.at("offsets"), i));
            const std::string slotName = entry.requiredText("slot");
            const int slotIndex = data_.findSlotIndex(slotName);
            if (slotIndex < 0) throw Error("Slot not found: " + slotName);
            const long long offset = entry.requiredWhole("offset");
            moves.push_back(Move{slotIndex, slotIndex + offset, slotName});
        }
        // The walk below moves through the slots in ascending order with a single counter and
        // relies on this. Sorting also places two entries for one slot side by side, where the
        // comparison with the previous entry finds them.
        std::stable_sort(moves.begin(), moves.end(), [](const Move& a, const Move& b) { return a.slot < b.slot; });

        // -1 marks a place that no moved slot has taken yet.
        std::vector<int> drawOrder(slotCount, -1);
        std::vector<int> unchanged;
        unchanged.reserve(slotCount);
        // The first slot, in setup order, that has not yet gone to either drawOrder or unchanged.
        int next = 0;
        for (std::size_t m = 0; m < moves.size(); ++m) {
            const Move& move = moves[m];
            // Has to come before the loop that advances next. After the first entry for a slot,
            // next is already past it, so for a repeat the loop's condition would never be met.
            if (m > 0 && moves[m - 1].slot == move.slot)
                throw Error("Draw-order offsets name a slot twice: " + move.name);
            // The target is checked before it serves as an index. With 4 slots, slot 3 with an
            // offset of 1 aims at place 4 and is refused.
            if (move.target < 0 || move.target >= static_cast<long long>(slotCount))
                throw Error("Draw-order offset moves a slot outside the draw order: " + move.name);
            if (drawOrder[static_cast<std::size_t>(move.target)] != -1)
                throw Error("Draw-order offset moves a slot onto a place already taken: " + move.name);
            while (next != move.slot) unchanged.push_back(next++);
            // Here next equals move.slot, so this stores the moved slot at its target and steps
            // past it.
            drawOrder[static_cast<std::size_t>(move.target)] = next++;
        }
        while (static_cast<std::size_t>(next) < slotCount) unchanged.push_back(next++);
        // Fills the free places from the back with the highest remaining slots, which keeps the
        // unmoved ones in setup order. With 4 slots and slot 0 moved by 2, drawOrder starts as -1,
        // -1, 0, -1 and unchanged as 1, 2, 3; the result is 1, 2, 0, 3. Each move takes one place
        // and one slot, so unchanged runs out exactly when the places do.
        for (std::size_t place = slotCount; place-- > 0;) {
            if (drawOrder[place] != -1) continue;
            drawOrder[place] = unchanged.back();
            unchanged.pop_back();
        }
        return drawOrder;
    }

    AttachmentLoader& loader_;
    const double scale_;
    SkeletonData& data_;
    // Totals for the whole file, never reset between sections, so many small lists cannot add up
    // to more than one large list may hold.
    std::size_t attachmentCount_ = 0;
    std::size_t frameCount_ = 0;
    std::size_t deformValues_ = 0;
};

}  // namespace

// Inside the parentheses the name means the parameter, not the member being initialised. A null
// argument is replaced by a plain AttachmentLoader.
SkeletonJson::SkeletonJson(std::shared_ptr<AttachmentLoader> attachmentLoader)
    : attachmentLoader(attachmentLoader ? std::move(attachmentLoader) : std::make_shared<AttachmentLoader>()) {}

std::shared_ptr<SkeletonData> SkeletonJson::readSkeletonDataFile(std::string_view path,
                                                                 qk::BaseDirectory directory) const {
    std::optional<std::string> text = utils::readFile(path, directory);
    // An empty result from readFile becomes an Error, so callers never receive a null pointer from
    // here. The text then takes the same path, with the same checks, as text passed in directly.
    if (!text) throw Error("Skeleton file not found: " + std::string(path));
    return readSkeletonData(*text);
}

std::shared_ptr<SkeletonData> SkeletonJson::readSkeletonData(std::string_view text) const {
    // Checked before decoding, so the size of the text bounds the work that the decoder is given.
    if (text.size() > kMaxTextBytes)
        throw Error("Invalid skeleton file: more than " + std::to_string(kMaxTextBytes) + " bytes");
    // The number reads check the values in the file, not their products with the scale. An
    // infinite scale times a coordinate of 0 would give NaN and slip past them. Zero and negative
    // scales are accepted.
    if (!std::isfinite(scale)) throw Error("SkeletonJson: the scale is not a finite number");
    // The Reader turns this pointer into a reference at once, so a null must be caught before
    // that.
    if (!attachmentLoader) throw Error("SkeletonJson: attachmentLoader cannot be nil");
    std::optional<Value> root = qk::json::decode(text);
    if (!root) throw Error("Invalid JSON: " + std::string(text));
    // The data is handed out only after read returns. If read throws, this pointer is the sole
    // owner and releases what was built so far.
    auto data = std::make_shared<SkeletonData>();
    Reader(*this, *data).read(*root);
    return data;
}

}  // namespace bonekit
