/*
 * Builds animated skeleton objects from an options table and JSON data, drives their animation
 * states frame by frame, and turns attachment names into images, emitters, buttons and other
 * display objects. `new_` finds or reads the data, creates one state per configured entry and, on
 * request, adds game object hooks whose start and stop attach and detach the frame listener. From
 * then on `drive` is the one path for time: it wakes a resting listener, measures the delta, calls
 * the frame callback, updates and applies the states, recomputes the world transform when needed
 * and lets the listener rest when idle. Attachment and event names share one parser, `parseName`,
 * so an emitter built for a name is the one that an event of that name starts or stops. The
 * options table is kept, not copied, and is read again while the skeleton lives.
 */
#include "qkskeleton/QKSkeleton.hpp"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/ImageObject.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk {

namespace {

// The two caches of skeleton data of one run, keyed by the JSON path alone.
struct DataCaches {
    explicit DataCaches(Loop&) {}
    // Entries here do not own the data: it goes with the last skeleton that uses it, and the next
    // `new_` of that path reads the file again.
    std::unordered_map<std::string, std::weak_ptr<const bonekit::SkeletonData>> weak;
    // Filled by `preloadJson` alone; these entries keep their data for as long as the caches
    // themselves live.
    std::unordered_map<std::string, std::shared_ptr<const bonekit::SkeletonData>> strong;
};

// The caches belong to the current loop, so skeleton data is not carried from one run into the
// next.
DataCaches& caches() { return *kernel::perLoop<DataCaches>(kernel::loop()); }

// Nil means the resource directory; a string must equal one of the four directory names exactly,
// and whatever else is given raises an error.
BaseDirectory directoryOf(const Value& v) {
    if (v.isNil()) return BaseDirectory::Resource;
    for (BaseDirectory b :
         {BaseDirectory::Resource, BaseDirectory::Documents, BaseDirectory::Temporary, BaseDirectory::Caches}) {
        if (v.isString() && v.asString() == baseDirectoryName(b)) return b;
    }
    throw Error("QKSkeleton : ERROR : unknown jsonDirectory " + v.toString());
}

// The scale is applied while reading, so cached data is already scaled and skeletons that share it
// must not scale it again.
std::shared_ptr<const bonekit::SkeletonData> readData(const std::string& path, const Value& directory) {
    bonekit::SkeletonJson reader;
    reader.scale = QKSkeleton::kScale;
    return reader.readSkeletonDataFile(path, directoryOf(directory));
}

// Never fails on a missing value: nil becomes the word "nil", which then shows up in the built
// names, paths and error messages.
std::string text(const Value& v) { return v.isNil() ? "nil" : v.isString() ? v.asString() : v.toString(); }

// A neighbour module by dotted name, or nil when it is not there.
Value neighbour(const std::string& name) { return QKRequire::optionalRequire(name); }

// Only the first result counts, and a function that returns nothing answers nil. A missing
// function raises an error here, before any call is tried.
Value callField(const Value& module, const char* field, const Values& args) {
    const Value fn = module[field];
    if (!fn.isFunction()) throw Error(std::string("QKSkeleton : ERROR : the module has no function ") + field);
    const Values out = fn.asFunction()(args);
    return out.empty() ? Value() : out[0];
}

Value styleModule() { return neighbour(QKGlobals::libPath() + "QKStyle"); }

// For callers that cannot do without the style module: unlike `styleModule`, which answers nil,
// this raises an error that names the constructor that needed it.
Value styleCall(const char* constructor, const Value& options) {
    const Value style = styleModule();
    if (!style.isTable()) {
        throw Error(std::string("QKSkeleton : ERROR : ") + constructor + " needs the module " + QKGlobals::libPath() +
                    "QKStyle, which is not available");
    }
    return callField(style, constructor, {options});
}

// `stringValue` is set only when the event carries one, so a callback can tell an absent string
// (nil) from an empty one.
Value eventValue(const bonekit::Event& e) {
    TablePtr t = Table::make({{"name", e.data->name}, {"intValue", e.intValue}, {"floatValue", e.floatValue}});
    if (e.stringValue) t->set("stringValue", *e.stringValue);
    return Value(t);
}

Value entryValue(const bonekit::TrackEntryPtr& entry) {
    return entry ? Value(std::make_shared<TrackEntryObject>(entry)) : Value();
}

}  // namespace

// A parsed name in one of two forms. With `customType` set, `parseName` fills `customName` and
// leaves the rest empty; otherwise the image fields hold and `customType` is empty. Test
// `customType` before using the others.
struct QKSkeleton::DataPathNames {
    std::string customType, customName;  // a custom entry when customType is set
    std::string imageName, sheetName;
    Value imageSheet, sheetInfo;
};

// ---------------------------------------------------------------- module

Value QKSkeleton::namesFromDataPath(std::string_view name) {
    // The split is at the first slash, so "hero/arm/left" gives the head "hero" and the rest
    // "arm/left". A name without a slash answers nil, which `parseName` turns into no names at
    // all.
    const std::size_t slash = name.find('/');
    if (slash == std::string_view::npos) return {};
    const std::string head(name.substr(0, slash));
    const std::string rest(name.substr(slash + 1));
    // A leading underscore marks a custom entry: "_em/smoke" gives the type "_em" and the name
    // "smoke". The underscore stays in the type, and `buildCustom` and `customEvent` compare
    // against it.
    if (!head.empty() && head[0] == '_') {
        return Value(Table::make({{"customAttachmentType", head}, {"customAttachmentName", rest}}));
    }
    std::string sheet = head;
    // Only the first letter changes: "hero/arm" gives the image "arm" of the sheet "Hero-sheet".
    // The casts to unsigned char are required, since the character functions are undefined for
    // negative values.
    if (!sheet.empty() && std::islower(static_cast<unsigned char>(sheet[0]))) {
        sheet[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sheet[0])));
    }
    return Value(Table::make({{"imageName", rest}, {"sheetName", sheet + "-sheet"}}));
}

void QKSkeleton::preloadJson(const std::string& path, const Value& directory) {
    DataCaches& c = caches();
    // A path that is already preloaded is left alone, whatever directory is given this time.
    if (c.strong.count(path)) return;
    c.strong[path] = readData(path, directory);
}

QKSkeleton::QKSkeleton(std::shared_ptr<const bonekit::SkeletonData> data) : bonedraw::Skeleton(std::move(data)) {}

QKSkeleton::~QKSkeleton() {
    // The runtime is asked for only while an engine exists, because a skeleton may be destroyed
    // after it.
    if (listening_ && Engine::exists()) kernel::runtime().removeEventListener("enterFrame", enterFrameListener_);
}

// Needs a shared pointer that owns the skeleton, so it cannot be used in the constructor or the
// destructor.
Value QKSkeleton::selfValue() { return Value(std::static_pointer_cast<QKSkeleton>(shared_from_this())); }

// Builds in a fixed order: data, object, image hooks, mixes, states, game object. `createState`
// needs `stateData` and a shared owner, and the game object hooks need the finished skeleton. The
// options `json` and `animationStates` are required.
QKSkeletonPtr QKSkeleton::new_(const TablePtr& options) {
    if (!options) throw Error("QKSkeleton : ERROR : new needs options");
    const Value json = options->get("json");
    if (!json.isString()) throw Error("QKSkeleton : ERROR : new needs the option `json`");
    const std::string path = json.asString();

    // 1. The data: the weak cache, the strong cache, else the file.
    DataCaches& c = caches();
    // For an unknown path the index operator adds an empty weak entry, whose lock gives null, so
    // unknown and expired paths take the same way on.
    std::shared_ptr<const bonekit::SkeletonData> data = c.weak[path].lock();
    if (!data) {
        auto strong = c.strong.find(path);
        if (strong != c.strong.end()) data = strong->second;
    }
    if (!data) {
        data = readData(path, options->get("jsonDirectory"));
        // Recorded weakly only: a second skeleton of this path shares the data while the first one
        // lives, and `jsonDirectory` matters just for the read that fills the entry.
        c.weak[path] = data;
    }

    // 2. and 3.
    auto self = std::make_shared<QKSkeleton>(data);
    // The caller's own table is kept, so later writes to it are seen by image creation, event
    // handling and the frame callback lookup.
    self->config = options;
    // The functions below are stored in the skeleton itself. A strong pointer in them would form a
    // cycle and the skeleton would never be freed.
    std::weak_ptr<QKSkeleton> weak = self;
    self->createImage = [weak](bonedraw::Skeleton&, const bonekit::RegionAttachment& a) -> DisplayObjectPtr {
        auto s = weak.lock();
        return s ? s->makeImage(a) : nullptr;
    };
    self->destroyImage = [weak](bonedraw::Skeleton&, const DisplayObjectPtr& object, const bonekit::Attachment* a) {
        if (auto s = weak.lock()) s->unmakeImage(object, a);
    };

    // 4. Mixes.
    self->stateData = std::make_shared<bonekit::AnimationStateData>(data);
    const Value mixes = options->get("mixes");
    if (mixes.isTable()) {
        // The layout is mixes[from][to] = number: {walk = {run = 0.2}} sets 0.2 for going from
        // "walk" to "run". A `from` entry that is not a table is skipped, but a value that is not
        // a number raises an error.
        for (const auto& [from, targets] : mixes.asTable()->entries()) {
            if (!targets.isTable()) continue;
            for (const auto& [to, seconds] : targets.asTable()->entries()) {
                if (!seconds.isNumber())
                    throw Error("QKSkeleton : ERROR : mix " + text(from) + " -> " + text(to) + " is not a number");
                self->stateData->setMix(text(from), text(to), seconds.asNumber());
            }
        }
    }

    // 5. States from a deep copy of their configuration: those of zIndex in its order, then the others
    // in front of them.
    const Value givenStates = options->get("animationStates");
    if (!givenStates.isTable()) throw Error("QKSkeleton : ERROR : new needs the option `animationStates`");
    const TablePtr stateConfigs = givenStates.asTable()->deepcopy();
    const Value zIndex = stateConfigs->get("zIndex");
    std::vector<std::string> ordered;
    if (zIndex.isTable()) {
        for (const Value& name : zIndex.asTable()->listValues()) {
            // A name in `zIndex` without a configuration table is skipped, and a repeated name
            // counts once, so no state is created twice.
            if (!name.isString() || !stateConfigs->get(name).isTable()) continue;
            if (std::find(ordered.begin(), ordered.end(), name.asString()) != ordered.end()) continue;
            ordered.push_back(name.asString());
            self->createState(name.asString(), stateConfigs->get(name).asTable());
            self->index.push_back(name.asString());
        }
    }
    for (const auto& [key, stateConfig] : stateConfigs->entries()) {
        if (key == Value("zIndex")) continue;
        if (key == Value("index")) throw Error("QKSkeleton : ERROR : no state may be named \"index\"");
        if (!key.isString() || !stateConfig.isTable()) continue;
        if (std::find(ordered.begin(), ordered.end(), key.asString()) != ordered.end()) continue;
        self->createState(key.asString(), stateConfig.asTable());
        // Put in front, while `drive` walks `index` from the back. With zIndex {"body", "face"}
        // and a further state "fx", `index` is fx, body, face, and the states are applied as face,
        // body, fx.
        self->index.insert(self->index.begin(), key.asString());
    }

    // 6. The game object.
    const Value go = options->get("gameObject");
    // Without a `gameObject` table no hooks are set up, and the owner has to call
    // `addSkeletonEnterFrameListener` itself to get frames.
    if (go.isTable()) {
        const Value given = go["callbacks"];
        TablePtr hooks = Table::make();
        // Joins the built-in behaviour of a hook and the callback configured under the same name
        // into one function.
        const auto hook = [&](const char* name, std::function<void(QKSkeleton&, const Values&)> byDefault) {
            const Value configured = given.isTable() ? given[name] : Value();
            // The first argument is dropped for the default only, as it already gets the skeleton;
            // the configured callback receives the full list. The default runs first, so a
            // configured `onStart` finds the driver attached.
            hooks->set(name, Function([weak, byDefault, configured](const Values& args) {
                           if (auto s = weak.lock())
                               byDefault(*s, Values(args.begin() + (args.empty() ? 0 : 1), args.end()));
                           if (configured.isFunction()) configured.asFunction()(args);
                           return Values{};
                       }));
        };
        hook("onStart", [](QKSkeleton& s, const Values& params) { s.defaultStart(params); });
        hook("onStop", [](QKSkeleton& s, const Values&) { s.defaultStop(); });
        hook("onPause", [](QKSkeleton& s, const Values&) { s.pauseAllAnimations(); });
        hook("onResume", [](QKSkeleton& s, const Values&) { s.resumeAllAnimations(); });
        QKGameObject::addFeaturesTo(self->selfValue(), Value(hooks), go["notifications"]);
        // When the group is finalized the game object is stopped as well, so a removed skeleton
        // does not go on being driven by its listener.
        self->group->addEventListener("finalize", Function::fromVoid([weak](const Values&) {
                                          if (auto s = weak.lock()) {
                                              if (auto g = s->gameObject()) g->stop();
                                          }
                                      }));
    }
    return self;
}

// Wraps the configured callbacks so that they get the skeleton as their first argument, then maps
// the listed animations to this state. Must run on a skeleton held by a shared pointer, after
// `stateData` is set.
void QKSkeleton::createState(const std::string& name, const TablePtr& stateConfig) {
    auto state = std::make_shared<bonekit::AnimationState>(stateData);
    // The state is owned by the skeleton, so its callbacks hold the skeleton weakly and do nothing
    // once it is gone.
    std::weak_ptr<QKSkeleton> weak = std::static_pointer_cast<QKSkeleton>(shared_from_this());
    const Value onStart = stateConfig->get("onStart");
    const Value onEnd = stateConfig->get("onEnd");
    const Value onComplete = stateConfig->get("onComplete");
    const Value onEvent = stateConfig->get("onEvent");
    if (onStart.isFunction()) {
        state->onStart = [weak, fn = onStart.asFunction()](const bonekit::TrackEntryPtr& entry, int track) {
            if (auto s = weak.lock()) fn(Values{s->selfValue(), entryValue(entry), track});
        };
    }
    if (onEnd.isFunction()) {
        state->onEnd = [weak, fn = onEnd.asFunction()](const bonekit::TrackEntryPtr& entry, int track) {
            if (auto s = weak.lock()) fn(Values{s->selfValue(), entryValue(entry), track});
        };
    }
    if (onComplete.isFunction()) {
        state->onComplete = [weak, fn = onComplete.asFunction()](const bonekit::TrackEntryPtr& entry, int track,
                                                                 int count) {
            if (auto s = weak.lock()) fn(Values{s->selfValue(), entryValue(entry), track, count});
        };
    }
    // Set even when no `onEvent` is configured, because emitter and sound events must be handled
    // for every state.
    state->onEvent = [weak, onEvent](const bonekit::TrackEntryPtr& entry, int track, const bonekit::Event& event) {
        auto s = weak.lock();
        if (!s) return;
        // This tests whether the optional holds a value, not the value itself. An event that was
        // recognised but failed, answered as false, therefore stops here too and does not reach
        // the configured callback.
        if (s->customEvent(event)) return;
        if (onEvent.isFunction())
            onEvent.asFunction()(Values{s->selfValue(), entryValue(entry), track, eventValue(event)});
    };
    states[name] = state;
    const Value animations = stateConfig->get("animations");
    if (animations.isTable()) {
        for (const Value& a : animations.asTable()->listValues()) {
            // An animation listed by two states belongs to the one created last. An animation that
            // no state lists cannot be added or set by name, even if the data contains it.
            if (a.isString()) stateForAnimation[a.asString()] = name;
        }
    }
}

GameObjectPtr QKSkeleton::gameObject() const {
    return QKGameObject::of(Value(std::const_pointer_cast<Object>(shared_from_this())));
}

// ---------------------------------------------------------------- methods

bonekit::TrackEntryPtr QKSkeleton::addAnimationByName(const std::string& name, bool loop, int track) {
    // An unknown name is an error here and in `setAnimationByName`, whereas `fastFowardAnimation`
    // and `hasAnimation` quietly accept it.
    auto it = stateForAnimation.find(name);
    if (it == stateForAnimation.end()) throw Error("QKSkeleton : ERROR : Error adding Animation - animation not found");
    return states.at(it->second)->addAnimationByName(track, name, loop, 0);
}

bonekit::TrackEntryPtr QKSkeleton::setAnimationByName(const std::string& name, bool loop, int track) {
    auto it = stateForAnimation.find(name);
    if (it == stateForAnimation.end())
        throw Error("QKSkeleton : ERROR : Error setting Animation - animation not found");
    // Sets the animation in the state that owns the name; the tracks of other states are left as
    // they are.
    bonekit::TrackEntryPtr entry = states.at(it->second)->setAnimationByName(track, name, loop);
    if (driven()) {
        // Drives at once, so the new pose shows now and not at the next frame. The made-up event
        // has the name and time of a frame event, for a frame callback that reads them.
        drive(kernel::now(), Value(Table::make({{"name", "enterFrame"}, {"time", kernel::now()}})));
    } else {
        kernel::warn("WARNING : QKSkeleton : calling setAnimationByName before addSkeletonEnterFrameListener.");
    }
    return entry;
}

void QKSkeleton::fastFowardAnimation(const std::string& name, double seconds) {
    auto it = stateForAnimation.find(name);
    if (it == stateForAnimation.end()) return;
    // Advances the whole state, not just the named animation. The time is scaled: 2 seconds at a
    // `timeScale` of 0.5 move it by 1. The pose follows at the next `drive`, which applies the
    // state.
    states.at(it->second)->update(seconds * timeScale);
}

void QKSkeleton::stopAllAnimations() {
    for (auto& [name, state] : states) state->clearTracks();
}

// Detaches the listener but keeps the function, so `resumeAllAnimations` can attach it again.
// `justPaused` makes the next `drive` start from a delta of zero, so the time spent paused is not
// played.
void QKSkeleton::pauseAllAnimations() {
    listen(false);
    justPaused = true;
}

// Has no effect when no listener was ever installed or when `removeDriver` has dropped it.
void QKSkeleton::resumeAllAnimations() { listen(true); }

// The pose is reset after the skin is set, so that the slots are filled from the new skin. `drive`
// notices the change through `seenSkin_`, even with no animation playing.
void QKSkeleton::changeSkin(const std::string& skinName) {
    setSkin(skinName);
    setToSetupPose();
}

bonekit::TrackEntryPtr QKSkeleton::getCurrentAnimationData(const std::string& stateName, int track) const {
    auto it = states.find(stateName);
    return it == states.end() ? nullptr : it->second->getCurrent(track);
}

DisplayObjectPtr QKSkeleton::getObjectFromSlot(std::string_view slotName) const {
    auto it = slotsByName.find(std::string(slotName));
    return it == slotsByName.end() ? nullptr : imageOf(it->second);
}

bool QKSkeleton::hasAnimationPlaying() const {
    for (const auto& [name, state] : states) {
        for (const auto& [track, entry] : state->tracks) {
            // A track may be present with a null entry, so a map that is not empty does not yet
            // mean that something plays.
            if (entry) return true;
        }
    }
    return false;
}

// Asks only the state the name is mapped to; null also means that no state lists the name.
const bonekit::Animation* QKSkeleton::hasAnimation(const std::string& name) const {
    auto it = stateForAnimation.find(name);
    if (it == stateForAnimation.end()) return nullptr;
    return states.at(it->second)->hasAnimation(name);
}

// ---------------------------------------------------------------- the driver

void QKSkeleton::addSkeletonEnterFrameListener() {
    // The function is kept through a pause, so calling this on a paused skeleton does nothing;
    // `resumeAllAnimations` is what continues it.
    if (enterFrameListener_) return;
    std::weak_ptr<QKSkeleton> weak = std::static_pointer_cast<QKSkeleton>(shared_from_this());
    enterFrameListener_ = Function::fromVoid([weak](const Values& args) {
        if (auto s = weak.lock()) {
            // A lasting nil is needed because `event` is a reference, and both branches must yield
            // an object that outlives the expression.
            static const Value nil;
            const Value& event = args.empty() ? nil : args.front();
            s->drive(frameTime(event), event);
        }
    });
    // A fresh start: the first frame has no earlier time and so a delta of zero, and with
    // `afterEnd_` cleared it is sure to compute the world transform.
    lastTime_.reset();
    afterEnd_ = false;
    seenSkin_ = skin;
    listen(true);
}

// Attaching and detaching on request go through here. Asking for the state it is already in
// changes nothing, so the listener is not registered twice.
void QKSkeleton::listen(bool on) {
    if (!enterFrameListener_ || on == listening_ || !Engine::exists()) return;
    if (on) {
        kernel::runtime().addEventListener("enterFrame", enterFrameListener_);
    } else {
        kernel::runtime().removeEventListener("enterFrame", enterFrameListener_);
        // A removed listener cannot be resting; a stale flag would make the next `wake` restore a
        // time for it.
        resting_ = false;
    }
    listening_ = on;
}

// Tells whether the next frame could change anything: a pending restart after a pause, a last
// transform still due, a new skin, a track in some state, or a frame callback that exists or may
// have appeared. It is both the test before resting and the condition handed to the runtime.
bool QKSkeleton::hasFrameWork() const {
    if (justPaused || !afterEnd_ || skin != seenSkin_) return true;
    if (std::any_of(states.begin(), states.end(), [](const auto& state) { return !state.second->tracks.empty(); }))
        return true;
    // Without options there can be no frame callback, the one remaining reason for a frame.
    if (!config) return false;
    // The frame callback as last looked up, from options unchanged since: a table written to may have
    // gained one.
    return !callbackSeen_ || frameCallback_ || seenConfig_.owner_before(config) || config.owner_before(seenConfig_) ||
           seenConfigRevision_ != config->revision();
}

void QKSkeleton::restIfIdle() {
    if (!listening_ || resting_ || hasFrameWork() || !Engine::exists()) return;
    std::weak_ptr<QKSkeleton> weak = std::static_pointer_cast<QKSkeleton>(shared_from_this());
    // The listener stays registered while it rests, so `listening_` remains true. The condition
    // holds the skeleton weakly and answers false once it is gone.
    resting_ = kernel::runtime().restEventListener("enterFrame", enterFrameListener_, [weak] {
        const auto s = weak.lock();
        return s && s->hasFrameWork();
    });
}

// Called at the start of each `drive`, so a direct drive from `setAnimationByName` ends the rest
// just as a frame does.
void QKSkeleton::wake() {
    if (!resting_) return;
    resting_ = false;
    if (!Engine::exists()) return;
    // Running, the listener would have last been told the time of the frame before, or of the frame
    // in progress when its walk had passed it.
    const EventDispatcher::Woken woken = kernel::runtime().wakeEventListener("enterFrame", enterFrameListener_);
    // Sets the time back in as if no frame had been skipped, in seconds. After a rest from 10 s,
    // woken at 60.016 s with the last frame at 60000 ms, `lastTime_` becomes 60 and the delta is
    // 0.016, not 50.016.
    lastTime_ = (woken.missed ? frameTime(Value(woken.missed)) : kernel::loop().lastFrameEventTime()) / 1000;
}

// Unlike a pause this drops the function too, so the next `addSkeletonEnterFrameListener` starts
// with fresh timing.
void QKSkeleton::removeDriver() {
    listen(false);
    enterFrameListener_ = Function();
}

double QKSkeleton::frameTime(const Value& event) {
    // The loop hands one event table to all the frame's listeners: its time is looked up once per
    // frame, not once per skeleton. The weak reference pins the table's identity (its control
    // block cannot be reused while held), and a plain, strong table read at the same revision
    // answers the same.
    static std::weak_ptr<const Table> seenEvent;
    static std::uint64_t seenRevision = 0;
    static Value seenTime;
    if (event.isTable()) {
        const TablePtr& table = event.asTable();
        // A table with behaviour may answer differently without a new revision, and a weak one may
        // lose entries, so neither is cached.
        const bool cacheable = !table->behaviour() && table->weakness() == Table::Weakness::None;
        if (cacheable && !seenEvent.owner_before(table) && !table.owner_before(seenEvent) &&
            seenRevision == table->revision() && !seenEvent.expired()) {
            // What is cached is the looked-up value; if it is not a number, the clock is still
            // read anew for each caller.
            return seenTime.isNumber() ? seenTime.asNumber() : kernel::now();
        }
        static const Value kTime("time");
        Value time = table->get(kTime);
        if (cacheable) {
            seenEvent = table;
            seenRevision = table->revision();
            seenTime = time;
        }
        return time.isNumber() ? time.asNumber() : kernel::now();
    }
    return kernel::now();
}

// Answers the callback of the current options or null. The pointer is to a field that the next
// lookup may overwrite, so copy the function before calling it.
const Function* QKSkeleton::frameCallback() {
    if (!config) return nullptr;
    // Looked up again only when the options were written to (or are not a plain, strong table).
    const bool cacheable = !config->behaviour() && config->weakness() == Table::Weakness::None;
    if (!cacheable || !callbackSeen_ || seenConfig_.owner_before(config) || config.owner_before(seenConfig_) ||
        seenConfigRevision_ != config->revision()) {
        static const Value kCallback("enterFrameCallback");
        static const Value kGameObject("gameObject");
        const Value callback = config->get(kCallback);
        // The callback counts only when the options also have a `gameObject` table; otherwise an
        // empty function is stored, which reads as none.
        frameCallback_ =
            callback.isFunction() && config->get(kGameObject).isTable() ? callback.asFunction() : Function();
        seenConfig_ = config;
        seenConfigRevision_ = config->revision();
        // Stays false for a table that cannot be cached. It is then looked up at each frame, and
        // `hasFrameWork` stays true, so such a skeleton never rests.
        callbackSeen_ = cacheable;
    }
    return frameCallback_ ? &frameCallback_ : nullptr;
}

void QKSkeleton::drive(double nowMs, const Value& event) {
    // Must come before `lastTime_` is read, because waking may replace it.
    wake();
    const double now = nowMs / 1000;
    // On the first frame and after a pause the delta is zero; time counts from here.
    if (!lastTime_ || justPaused) {
        lastTime_ = now;
        justPaused = false;
    }
    // In seconds: at 1016 ms with `lastTime_` 1.0 and a `timeScale` of 2 the delta is 0.032.
    const double delta = (now - *lastTime_) * timeScale;
    // Stored before any callback runs, so a `drive` nested in one, as when an event callback sets
    // an animation, measures from this frame and does not add the same span again.
    lastTime_ = now;
    if (const Function* callback = frameCallback()) {
        const Function call = *callback;  // the callback may change the options
        call(Values{selfValue(), event});
    }
    // With no track in any state, updating and applying the states changes nothing: the walk by
    // name is skipped.
    const bool anyTrack =
        std::any_of(states.begin(), states.end(), [](const auto& state) { return !state.second->tracks.empty(); });
    if (anyTrack) {
        // From the back of `index` to the front, so the state at the front is applied last. A name
        // whose state has been taken out of `states` is passed over.
        for (auto it = index.rbegin(); it != index.rend(); ++it) {
            auto state = states.find(*it);
            if (state == states.end()) continue;
            state->second->update(delta);
            state->second->apply(*this);
        }
    }
    // Asked after the update, which may have ended the last entry.
    const bool playing = anyTrack && hasAnimationPlaying();
    if (playing) afterEnd_ = false;
    // When playing ends, `afterEnd_` is still false for that frame, so the final pose gets its
    // transform; the flag is then set below and later frames skip the work until something plays
    // or the skin changes.
    if (!afterEnd_ || skin != seenSkin_) {
        seenSkin_ = skin;
        updateWorldTransform();
    }
    if (!playing) afterEnd_ = true;
    restIfIdle();
}

// ---------------------------------------------------------------- lifecycle hooks

void QKSkeleton::defaultStart(const Values& args) {
    const Value first = arg(args, 0);
    // A first parameter with a truthy `doNotSetToSetupPose` keeps the present pose; without
    // parameters the pose is reset.
    if (!(first.isTable() && first["doNotSetToSetupPose"].truthy())) setToSetupPose();
    justPaused = false;
    addSkeletonEnterFrameListener();
}

void QKSkeleton::defaultStop() {
    // The driver goes first, so no frame comes in while emitters, sounds and tracks are being
    // stopped.
    removeDriver();
    for (auto& [name, emitters] : skeleton_emitters) {
        // Walks a copy, so the loop stays valid if the list changes while an emitter is stopped.
        for (const auto& e : std::vector<QKParticleLoader::EmitterPtr>(emitters)) e->stop();
    }
    const Value audio = neighbour(QKGlobals::libPath() + "QKAudio");
    if (audio.isTable()) {
        for (const auto& [name, info] : startedOnceSounds->entries()) callField(audio, "stopSound", {info});
    }
    justPaused = false;
    stopAllAnimations();
}

// ---------------------------------------------------------------- images

std::optional<QKSkeleton::DataPathNames> QKSkeleton::parseName(std::string_view name) const {
    const Value parser = config ? config->get("namesFromDataPath") : Value();
    Value parsed;
    if (parser.isFunction()) {
        const Values out = parser.asFunction()(Values{std::string(name)});
        parsed = out.empty() ? Value() : out[0];
    } else {
        parsed = namesFromDataPath(name);
    }
    if (!parsed.isTable()) return std::nullopt;
    DataPathNames n;
    if (parsed["customAttachmentType"].isString()) {
        n.customType = parsed["customAttachmentType"].asString();
        n.customName = text(parsed["customAttachmentName"]);
        return n;
    }
    n.imageName = text(parsed["imageName"]);
    n.sheetName = text(parsed["sheetName"]);
    n.imageSheet = parsed["imageSheet"];
    n.sheetInfo = parsed["sheetInfo"];
    return n;
}

// Tries the sources in order: the `createImage` of the options, a custom entry, then an image from
// a sheet. A `createImage` that returns nothing or nil hands the attachment on to the next, so it
// may handle just some names.
DisplayObjectPtr QKSkeleton::makeImage(const bonekit::RegionAttachment& attachment) {
    const Value custom = config ? config->get("createImage") : Value();
    if (custom.isFunction()) {
        TablePtr a = Table::make({{"name", attachment.name},
                                  {"x", attachment.x},
                                  {"y", attachment.y},
                                  {"rotation", attachment.rotation},
                                  {"scaleX", attachment.scaleX},
                                  {"scaleY", attachment.scaleY},
                                  {"width", attachment.width},
                                  {"height", attachment.height}});
        const Values out = custom.asFunction()(Values{Value(a), selfValue()});
        if (!out.empty() && !out[0].isNil()) return out[0].as<DisplayObject>();
    }
    const std::optional<DataPathNames> names = parseName(attachment.name);
    if (!names)
        throw Error("QKSkeleton : ERROR : Found atachment without '/' nor custom createImage " + attachment.name);
    if (!names->customType.empty()) {
        DisplayObjectPtr built = buildCustom(names->customType, names->customName);
        // Null can come from a group function without a result; it is refused here, so a custom
        // attachment has an object or raises an error.
        if (!built) throw Error("QKSkeleton : ERROR : Error creating CustomAttachment - cannot be nil");
        return built;
    }
    const std::string folder =
        text(config->get("baseImageSheetFolder").isNil() ? Value("") : config->get("baseImageSheetFolder"));
    const std::string infoBase =
        text(config->get("baseSheetInfoPath").isNil() ? Value("") : config->get("baseSheetInfoPath"));
    // With the folder "img/" and no info path, "hero/arm" gives the image "img/Hero-sheet.png" and
    // the description "Hero-sheet". A sheet or description supplied by the parser is used as it
    // is, without the prefixes.
    const Value imagePath = names->imageSheet.isNil() ? Value(folder + names->sheetName + ".png") : names->imageSheet;
    const Value infoPath = names->sheetInfo.isNil() ? Value(infoBase + names->sheetName) : names->sheetInfo;

    const Value style = styleModule();
    const Value fromDLC = config->get("fromDLC");
    // Nil and false mean not downloaded; any other value takes this branch and is passed on
    // unchanged.
    if (!fromDLC.isNil() && fromDLC != Value(false)) {
        // A downloaded atlas: the style factory's business, given the atlas image and its description.
        return styleCall("newImage", Value(Table::make({{"name", names->imageName},
                                                        {"atlas", Value(Table::make({{"image", imagePath},
                                                                                     {"info", text(infoPath) + ".json"},
                                                                                     {"fromDLC", fromDLC}}))}})))
            .as<DisplayObject>();
    }
    if (style.isTable()) {
        return callField(style, "newImage",
                         {Value(Table::make(
                             {{"name", names->imageName}, {"imageSheet", imagePath}, {"sheetInfo", infoPath}}))})
            .as<DisplayObject>();
    }
    // Without the style factory, straight from the platform's image sheets (cached by path).
    auto [sheet, info] = QKUtil::newImageSheet(imagePath, infoPath);
    // `frameIndex` maps image names to frame numbers. An unknown name gives no number and ends in
    // the error below.
    const Value frame = info ? Value(info)["frameIndex"][names->imageName] : Value();
    if (!sheet || !frame.isNumber()) throw Error("ERROR : QKStyle : newImage - cant find image " + names->imageName);
    return std::make_shared<ImageObject>(sheet, clampToInt(frame.asNumber()));
}

// Builds the object for a type with an underscore from `customAttachmentConfigs`, by kind and then
// by name: "_txt/score" reads the "score" entry under "text". A missing entry or an unknown type
// raises an error.
DisplayObjectPtr QKSkeleton::buildCustom(const std::string& type, const std::string& name) {
    const Value configs = config ? config->get("customAttachmentConfigs") : Value();
    const auto entryOf = [&](const char* kind) { return configs.isTable() ? configs[kind][name] : Value(); };
    const auto missing = [&](const char* what) {
        return Error(std::string("QKSkeleton : ERROR : Missing ") + what + " customAttachment \"" + name + "\" config");
    };
    if (type == "_txt") {
        const Value entry = entryOf("text");
        if (entry.isNil()) throw missing("Text");
        return styleCall("newText", entry).as<DisplayObject>();
    }
    if (type == "_em") {
        const Value entry = entryOf("emitter");
        if (entry.isNil()) throw missing("Emitter");
        return buildEmitter(name, entry);
    }
    if (type == "_bt") {
        const Value entry = entryOf("button");
        if (entry.isNil()) throw missing("Button");
        return buildButton(name, entry);
    }
    if (type == "_img") {
        const Value entry = entryOf("image");
        if (entry.isNil()) throw missing("Image");
        // An entry of false asks for no picture: an empty group stands in the slot, since null
        // would be refused by `makeImage`.
        if (entry == Value(false)) return std::make_shared<Group>();
        return styleCall("newImage", entry).as<DisplayObject>();
    }
    if (type == "_box") {
        const Value entry = entryOf("box");
        if (entry.isNil()) throw missing("Box");
        return styleCall("newBox", entry).as<DisplayObject>();
    }
    if (type == "_group") {
        const Value entry = entryOf("group");
        if (entry.isNil()) throw missing("Group");
        // The entry is itself the builder; it is called with the skeleton and its first result
        // becomes the attachment.
        if (!entry.isFunction())
            throw Error("QKSkeleton : ERROR : Group customAttachment \"" + name + "\" is not a function");
        const Values out = entry.asFunction()(Values{selfValue()});
        return out.empty() ? nullptr : out[0].as<DisplayObject>();
    }
    throw Error("QKSkeleton : ERROR : Unknown customAttachment type");
}

DisplayObjectPtr QKSkeleton::buildEmitter(const std::string& name, const Value& entry) {
    if (!entry.isTable()) throw Error("QKSkeleton : ERROR : Emitter customAttachment \"" + name + "\" is not a table");
    QKParticleLoader::EmitterPtr emitter = QKParticleLoader::newEmitter(Value(group), entry.asTable());
    // Stopped at once, so it waits for a "startEmitter" event.
    emitter->stop();
    // Several attachments may use one name; they are kept in one list, and an event for the name
    // acts on the whole list.
    skeleton_emitters[name].push_back(emitter);
    // The emitter holds this listener, so the listener must not hold the emitter strongly.
    std::weak_ptr<QKParticleLoader::Emitter> weak = emitter;
    Function listener = Function::fromVoid([weak](const Values& args) {
        if (arg(args, 0)["phase"] != Value("ended")) return;
        if (auto e = weak.lock()) e->stop();
    });
    emitter->addEventListener("emitter", listener);
    emitter->userData()->set("stopEmitterOnCompleteListener", Value(listener));
    // Keyed by address so that `unmakeImage` can find and remove this very function. The entry has
    // to be erased with the emitter, as a later object may get the same address.
    emitterListeners_[emitter.get()] = listener;
    return emitter;
}

DisplayObjectPtr QKSkeleton::buildButton(const std::string& name, const Value& entry) {
    static const std::map<std::string, std::string> kinds{{"oldButton", "ButtonOld"},
                                                          {"bonekitButton", "ButtonSkeleton"},
                                                          {"basicButton", "ButtonBasic"},
                                                          {"multiStateButton", "ButtonMultiState"}};
    // A missing `buttonType` becomes "nil" and ends in the unknown type error.
    const std::string type = text(entry["buttonType"]);
    auto kind = kinds.find(type);
    if (kind == kinds.end()) throw Error("QKSkeleton : ERROR : unknown custom button type \"" + type + "\".");
    const std::string moduleName = QKGlobals::libPath() + "QKWidget.Core." + kind->second;
    const Value module = neighbour(moduleName);
    if (!module.isTable()) {
        throw Error("QKSkeleton : ERROR : custom button \"" + name + "\" needs the module " + moduleName +
                    ", which is not available");
    }
    const Value button = callField(module, "new", {entry});
    // This kind is tied into the game object tree: it is started if it is a game object and then
    // inserted into this skeleton's own, which must therefore exist. The other kinds are just
    // display objects.
    if (type == "bonekitButton") {
        auto mine = gameObject();
        if (!mine)
            throw Error("QKSkeleton : ERROR : a bonekitButton attachment needs a skeleton that is a game object");
        if (auto child = QKGameObject::of(button)) child->start();
        mine->insert(button);
    }
    return button.as<DisplayObject>();
}

void QKSkeleton::unmakeImage(const DisplayObjectPtr& object, const bonekit::Attachment* attachment) {
    const Value value(object);
    // Any attachment that is a game object, such as a skeleton button, is taken out of its parent
    // and stopped, even when no attachment is given.
    if (auto go = QKGameObject::of(value)) {
        go->removeSelf();
        go->stop();
    }
    if (!attachment) return;
    // The name is parsed again because the object does not record its type, so the parser must
    // answer as it did when the emitter was built.
    const std::optional<DataPathNames> names = parseName(attachment->name);
    if (!names || names->customType != "_em") return;
    auto emitter = std::dynamic_pointer_cast<QKParticleLoader::Emitter>(object);
    if (!emitter) return;
    auto listener = emitterListeners_.find(emitter.get());
    if (listener != emitterListeners_.end()) {
        emitter->removeEventListener("emitter", listener->second);
        emitterListeners_.erase(listener);
    }
    auto& list = skeleton_emitters[names->customName];
    // Dropped from the list, so later events for this name no longer reach an emitter that has
    // left the skeleton.
    std::erase(list, emitter);
}

// ---------------------------------------------------------------- custom events

std::optional<bool> QKSkeleton::customEvent(const bonekit::Event& event) {
    const std::optional<DataPathNames> names = parseName(event.data->name);
    if (!names || names->customType.empty()) return std::nullopt;
    const std::string& name = names->customName;
    // An event without a string becomes "nil", which matches no action and ends in a warning.
    const std::string value = event.stringValue.value_or("nil");
    if (names->customType == "_em") {
        auto it = skeleton_emitters.find(name);
        if (it == skeleton_emitters.end() || it->second.empty()) {
            kernel::warn("QKSkeleton : WARNING : emitter " + name + " is not instanced. Failed on event string " +
                         value + ".");
            return false;
        }
        for (const auto& e : std::vector<QKParticleLoader::EmitterPtr>(it->second)) {
            if (value == "startEmitter") {
                e->start();
            } else if (value == "stopEmitter") {
                e->stop();
            } else {
                // An unknown action warns once per emitter of the name, and the event still counts
                // as taken.
                kernel::warn("QKSkeleton : WARNING : unknown action " + value + " for emitter " + name + ".");
            }
        }
        return true;
    }
    if (names->customType == "_snd") {
        const Value configs = config ? config->get("customAttachmentConfigs") : Value();
        const Value info = configs.isTable() ? configs["sound"][name] : Value();
        if (info.isNil()) {
            kernel::warn("QKSkeleton : WARNING : sound " + name + " is not configured. Failed on event string " +
                         value + ".");
            return false;
        }
        const Value audio = neighbour(QKGlobals::libPath() + "QKAudio");
        const auto call = [&](const char* fn) {
            // Without the audio module the call is silently left out, but the record of started
            // sounds below is kept all the same.
            if (audio.isTable()) callField(audio, fn, {info});
        };
        if (value == "startSound") {
            call("playSound");
        } else if (value == "stopSound") {
            call("stopSound");
            // Setting nil clears the record, so the next "startOnceSound" plays again.
            startedOnceSounds->set(name, Value());
        } else if (value == "startOnceSound") {
            // Plays only when no record exists: of the events startOnceSound, startOnceSound,
            // stopSound, startOnceSound, the first and the last play.
            if (startedOnceSounds->get(name).isNil()) call("playSound");
            startedOnceSounds->set(name, info);
        } else {
            kernel::warn("QKSkeleton : WARNING : unknown action " + value + " for sound " + name + ".");
            return false;
        }
        return true;
    }
    // A type with an underscore that is valid for attachments but not for events, such as "_txt",
    // raises an error. A type without one, which only a parser from the options can give, falls
    // through to `onEvent`.
    if (!names->customType.empty() && names->customType[0] == '_') {
        throw Error("QKSkeleton : ERROR : Unknown CustomEvent type " + names->customType);
    }
    return std::nullopt;
}

// Exposes the three module functions. `new` and `preloadJson` reject a first argument of the wrong
// type, while `namesFromDataPath` answers nil for it.
void QKSkeleton::defineModule() {
    QKRequire::defineUnlessDefined(kModuleName, [](const std::string&) {
        return Value(Table::make({
            {"new", Function::fromValue([](const Values& a) {
                 if (!arg(a, 0).isTable()) throw badArgumentType(1, "new", "table", arg(a, 0));
                 return Value(new_(arg(a, 0).asTable()));
             })},
            {"preloadJson", Function::fromVoid([](const Values& a) {
                 if (!arg(a, 0).isString()) throw badArgumentType(1, "preloadJson", "string", arg(a, 0));
                 preloadJson(arg(a, 0).asString(), arg(a, 1));
             })},
            {"namesFromDataPath", Function::fromValue([](const Values& a) {
                 return arg(a, 0).isString() ? namesFromDataPath(arg(a, 0).asString()) : Value();
             })},
        }));
    });
}

}  // namespace qk
