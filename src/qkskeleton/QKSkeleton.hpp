#pragma once

// QKSkeleton (module "qkskeleton.QKSkeleton"): the library's animated display object over the
// skeleton runtime. One `new_` gives a skeleton drawn by bonedraw, whose `group` is its visible part,
// with
// - skeleton data read once per file (at scale 0.25) and shared: a weak cache while any instance holds
//   it, and `preloadJson` for the whole run (both per run, keyed by the JSON path alone);
// - named animation states (an AnimationState each) over one mix table, applied in the reverse
//   order of `index`, so the state named first has the last word;
// - images for region attachments by attachment name: "sheet/frame" is the frame of the sheet
//   "Sheet-sheet" (image `baseImageSheetFolder` + "Sheet-sheet.png", descriptor
//   `baseSheetInfoPath` + "Sheet-sheet"); "_kind/name" is a custom attachment built from
//   `customAttachmentConfigs`: "_txt", "_em", "_bt", "_img", "_box", "_group";
// - custom events "_em/name" (startEmitter, stopEmitter) and "_snd/name" (startSound, stopSound,
//   startOnceSound) acted on before the state's own `onEvent`;
// - with `gameObject`, the game-object lifecycle: start sets the setup pose and installs the frame
//   driver, pause and resume take the driver off and on (the paused time left out), stop ends the
//   tracks, the emitters and the once-started sounds; removing the group stops it.
//
// The driver, on each frame: delta = (now - last frame) x timeScale, `enterFrameCallback`, then every
// state updates and applies from the last name of `index` to the first, and the skeleton is redrawn
// while any track plays, on one frame more after the last ends, and later only when the skin changes.
// A frame of the driver that would change nothing but its last time (no track in any state, the
// frame after the end has been drawn, the skin seen, no frame callback and the options not written to
// since it was looked up) is not run: the driver's listener rests in its place among the frame
// listeners and comes back, where it stood, on the first frame in which one of those changes (or at
// once, when an animation is set), with the last time it would have had.
//
// Neighbours reached by name through the module loader, so that they may come later and tests may
// stand in for them:
// - "qklibrary.QKStyle" with `newImage`, `newText` and `newBox` (options) -> display object, for
//   custom texts, images and boxes and, when present, for sheet images (otherwise sheet images are
//   made from the platform's image sheets directly);
// - "qklibrary.QKAudio" with `playSound` and `stopSound` (sound info), for "_snd" events and the
//   stop hook (absent: sounds are skipped);
// - the button kinds "qklibrary.QKWidget.Core.ButtonOld", "...ButtonSkeleton", "...ButtonBasic",
//   "...ButtonMultiState" with `new` (entry) -> display object, for "_bt" attachments (absent: the
//   attachment raises an error naming the module).
// Listener arguments are Values: the skeleton, a track entry (an object of type "TrackEntry"), the
// track index, the completion count, and events as tables {name, intValue, floatValue, stringValue}.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Value.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKParticleLoader.hpp"
#include "qkskeleton/bonedraw/bonekit.hpp"

namespace qk {

class QKSkeleton;
using QKSkeletonPtr = std::shared_ptr<QKSkeleton>;

// A track entry handed to the program's listeners.
class TrackEntryObject : public Object {
public:
    explicit TrackEntryObject(bonekit::TrackEntryPtr entry) : entry(std::move(entry)) {}
    std::string typeName() const override { return "TrackEntry"; }
    bonekit::TrackEntryPtr entry;
};

class QKSkeleton : public Object, public FeatureHost, public bonedraw::Skeleton {
public:
    static constexpr double kScale = 0.25;

    // --- The module ---

    // Options (kept as `config`, not copied; `animationStates` is copied deeply): json,
    // jsonDirectory, animationStates, mixes, namesFromDataPath, createImage, baseImageSheetFolder,
    // baseSheetInfoPath, fromDLC, customAttachmentConfigs, gameObject, enterFrameCallback.
    static QKSkeletonPtr new_(const TablePtr& options);
    // Reads the file into the run's strong cache unless it holds the path already.
    static void preloadJson(const std::string& path, const Value& directory = {});
    // nil for a name without "/"; {customAttachmentType, customAttachmentName} for "_kind/name";
    // {imageName, sheetName} for "sheet/image" ("cards/x" gives sheet "Cards-sheet").
    static Value namesFromDataPath(std::string_view name);

    // The module's own name: the skeleton runtime is not under the library's path. The library's
    // "QKSkeleton" under libPath forwards to it.
    static constexpr const char* kModuleName = "qkskeleton.QKSkeleton";
    // Registers the module {new (options), preloadJson (path, directory), namesFromDataPath (name)}
    // unless the name has a definition. `new` and `preloadJson` raise "bad argument #1 to '<name>'
    // (table expected, got ...)" / "(string expected, ...)" for a first argument of another type.
    static void defineModule();

    QKSkeleton(std::shared_ptr<const bonekit::SkeletonData> data);
    ~QKSkeleton() override;
    std::string typeName() const override { return "QKSkeleton"; }

    // --- Methods ---
    bonekit::TrackEntryPtr addAnimationByName(const std::string& name, bool loop = false, int track = 0);
    bonekit::TrackEntryPtr setAnimationByName(const std::string& name, bool loop = false, int track = 0);
    void fastFowardAnimation(const std::string& name, double seconds);
    void stopAllAnimations();
    void pauseAllAnimations();
    void resumeAllAnimations();
    void changeSkin(const std::string& skinName);
    bonekit::TrackEntryPtr getCurrentAnimationData(const std::string& stateName, int track = 0) const;
    DisplayObjectPtr getObjectFromSlot(std::string_view slotName) const;
    bool hasAnimationPlaying() const;
    const bonekit::Animation* hasAnimation(const std::string& name) const;

    // The game object of the instance, or null without `gameObject`.
    GameObjectPtr gameObject() const;
    // Installs the frame driver (the start hook does); `driven` while it is installed, from start to
    // stop (a pause only takes its listener off the frame events).
    void addSkeletonEnterFrameListener();
    bool driven() const { return static_cast<bool>(enterFrameListener_); }

    TablePtr config;
    double timeScale = 1;
    std::shared_ptr<bonekit::AnimationStateData> stateData;
    std::map<std::string, std::shared_ptr<bonekit::AnimationState>> states;
    std::vector<std::string> index;
    std::map<std::string, std::string> stateForAnimation;
    std::map<std::string, std::vector<QKParticleLoader::EmitterPtr>> skeleton_emitters;
    // Custom sound name -> the sound info started with "startOnceSound" (weak values).
    TablePtr startedOnceSounds = Table::makeWeak(Table::Weakness::Values);
    bool justPaused = false;

private:
    struct DataPathNames;
    std::optional<DataPathNames> parseName(std::string_view name) const;
    DisplayObjectPtr makeImage(const bonekit::RegionAttachment& attachment);
    void unmakeImage(const DisplayObjectPtr& object, const bonekit::Attachment* attachment);
    DisplayObjectPtr buildCustom(const std::string& type, const std::string& name);
    DisplayObjectPtr buildEmitter(const std::string& name, const Value& entry);
    DisplayObjectPtr buildButton(const std::string& name, const Value& entry);
    // The custom-event rule: true or false when a custom entry handled it, nothing otherwise.
    std::optional<bool> customEvent(const bonekit::Event& event);
    void createState(const std::string& name, const TablePtr& stateConfig);
    void drive(double nowMs, const Value& event);
    // The time of an enterFrame event (its `time`, else the clock's now).
    static double frameTime(const Value& event);
    // `enterFrameCallback` of the options when they also hold `gameObject`; null otherwise.
    const Function* frameCallback();
    void removeDriver();
    void listen(bool on);
    // Whether a frame of the driver would change more than its last time.
    bool hasFrameWork() const;
    // Rests the driver's listener when its frames have nothing to do; wakes it.
    void restIfIdle();
    void wake();
    void defaultStart(const Values& args);
    void defaultStop();
    Value selfValue();

    Function enterFrameListener_;
    bool listening_ = false;
    bool resting_ = false;
    std::optional<double> lastTime_;
    bool afterEnd_ = false;
    const bonekit::Skin* seenSkin_ = nullptr;
    std::map<const QKParticleLoader::Emitter*, Function> emitterListeners_;
    // What frameCallback() read from `config` and at which revision of which table.
    std::weak_ptr<const Table> seenConfig_;
    std::uint64_t seenConfigRevision_ = 0;
    bool callbackSeen_ = false;
    Function frameCallback_;
};

}  // namespace qk
