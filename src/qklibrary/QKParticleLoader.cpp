#include "qklibrary/QKParticleLoader.hpp"

#include <cmath>

#include "platform/Error.hpp"
#include "platform/Json.hpp"
#include "platform/display/DisplayObject.hpp"
#include "qklibrary/QKIO.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTable.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk {

namespace {

constexpr const char* kDurationTimer = "emitterDuration";
constexpr std::size_t kMaxFileBytes = 1 << 20;

Error loaderError(const std::string& filePath, const std::string& what) {
    return Error("QKParticleLoader : ERROR : " + filePath + " : " + what);
}

BaseDirectory baseDirectoryOf(const Value& v) {
    for (BaseDirectory b :
         {BaseDirectory::Resource, BaseDirectory::Documents, BaseDirectory::Temporary, BaseDirectory::Caches}) {
        if (v.isString() && v.asString() == baseDirectoryName(b)) return b;
    }
    throw Error("QKParticleLoader : ERROR : unknown baseDir " + v.toString());
}

void putColour(const TablePtr& params, const Value& given, const char* prefix, const std::string& filePath) {
    if (given.isNil()) return;
    if (!given.isTable()) throw loaderError(filePath, std::string(prefix) + " is not a list of numbers");
    static const char* const kComponents[] = {"Red", "Green", "Blue", "Alpha"};
    for (int i = 0; i < 4; ++i) {
        const Value c = given.asTable()->get(i + 1);
        if (c.isNil()) continue;
        if (!c.isNumber()) throw loaderError(filePath, std::string(prefix) + " has a component that is not a number");
        params->set(std::string(prefix) + kComponents[i], c);
    }
}

}  // namespace

// ---------------------------------------------------------------- the emitter

QKParticleLoader::Emitter::Emitter(ParticleEmitterParams params) : ParticleEmitter(std::move(params)) {
    const ParticleEmitterParams& p = this->params();
    if (p.duration >= 0) emissionMs_ = p.duration * 1000;
    fadeMs_ = std::max(0.0, (p.particleLifespan + p.particleLifespanVariance) * 1000);
}

TimerControls& QKParticleLoader::Emitter::timers() {
    if (!timers_) timers_ = QKTimer::addTimerControlsToTable(Value(self()));
    return *timers_;
}

void QKParticleLoader::Emitter::dispatchPhase(const char* phase) {
    if (isFinalized()) return;
    const DisplayObjectPtr keep = self();
    dispatchEvent(Table::make({{"name", "emitter"}, {"target", Value(keep)}, {"phase", phase}}));
}

// The fade timer is unnamed (it sits among the timers as the system keeps it); only the one armed last
// may end the emitter.
void QKParticleLoader::Emitter::armFade() {
    const std::uint64_t key = ++fadeTimerKey_;
    std::weak_ptr<Emitter> weak = std::static_pointer_cast<Emitter>(self());
    timers().startTimer(fadeMs_, Value(Function::fromVoid([weak, key](const Values&) {
                            auto e = weak.lock();
                            if (!e || e->isFinalized() || e->fadeTimerKey_ != key) return;
                            e->started_ = false;
                            e->dispatchPhase("ended");
                        })));
}

void QKParticleLoader::Emitter::start() {
    if (isPaused()) timers().resumeAllTimers();
    if (emissionMs_ && !started_) {
        ++fadeTimerKey_;
        std::weak_ptr<Emitter> weak = std::static_pointer_cast<Emitter>(self());
        timers().startTimer(Value(kDurationTimer), *emissionMs_, Value(Function::fromVoid([weak](const Values&) {
                                auto e = weak.lock();
                                if (!e || e->isFinalized()) return;
                                e->dispatchPhase("stopped");
                                e->armFade();
                            })));
    }
    started_ = true;
    ParticleEmitter::start();
}

void QKParticleLoader::Emitter::stop() {
    timers().stopAllTimers();
    if (started_) {
        started_ = false;
        dispatchPhase("stopped");
        armFade();
    }
    ParticleEmitter::stop();
}

void QKParticleLoader::Emitter::pause() {
    timers().pauseAllTimers();
    ParticleEmitter::pause();
}

void QKParticleLoader::Emitter::resume() {
    timers().resumeAllTimers();
    if (started_) {
        start();
    } else if (isPaused()) {
        // Not started (stopped, fading out): only the particles thaw, and the platform's start does
        // that without emitting again.
        ParticleEmitter::start();
    }
}

void QKParticleLoader::Emitter::addOnCompleteToEmmiter(const Function& callback, bool keepAlive) {
    // The listener removes itself by its identity, which it learns once it is made; it holds the
    // emitter weakly, so the emitter's own listener list keeps nothing alive.
    auto identity = std::make_shared<const void*>(nullptr);
    std::weak_ptr<Emitter> weak = std::static_pointer_cast<Emitter>(self());
    Function listener = Function::fromVoid([weak, identity, callback, keepAlive](const Values& args) {
        const Value& event = arg(args, 0);
        if (event["phase"] != Value("ended")) return;
        auto e = weak.lock();
        if (!e) return;
        for (const Function& f : e->eventListeners("emitter")) {
            if (f.identity() == *identity) e->removeEventListener("emitter", f);
        }
        if (callback) callback(Values{event});
        if (!keepAlive) e->removeSelf();
    });
    *identity = listener.identity();
    addEventListener("emitter", listener);
}

void QKParticleLoader::Emitter::addOnCompleteToEmmiter(const TablePtr& options) {
    const Value callback = options ? options->get("callback") : Value();
    const Value keepAlive = options ? options->get("keepAlive") : Value();
    addOnCompleteToEmmiter(callback.isFunction() ? callback.asFunction() : Function(), keepAlive.truthy());
}

// ---------------------------------------------------------------- reading

TablePtr QKParticleLoader::readParameters(std::string_view text, const std::string& filePath, const TablePtr& options) {
    if (text.size() > kMaxFileBytes) throw loaderError(filePath, "file larger than 1 MiB");
    std::string why;
    const std::optional<Value> decoded = json::decode(text, &why);
    if (!decoded) throw loaderError(filePath, "not JSON (" + why + ")");
    if (!decoded->isTable()) throw loaderError(filePath, "not a JSON object");
    TablePtr params = decoded->asTable();
    const Value configName = params->get("configName");
    if (!configName.isString()) throw loaderError(filePath, "`configName` missing or not a text");
    const Value duration = params->get("duration");
    if (!duration.isNumber()) throw loaderError(filePath, "`duration` missing or not a number");

    const Value assetsPath = options ? options->get("assetsPath") : Value("assets/Particles/");
    if (!assetsPath.isString()) throw loaderError(filePath, "`assetsPath` is not a text");
    params->set("configName", assetsPath.asString() + configName.asString());
    Value texture = options ? options->get("textureFileName") : Value();
    if (texture.isNil()) texture = params->get("textureFileName");
    if (!texture.isNil()) {
        if (!texture.isString()) throw loaderError(filePath, "`textureFileName` is not a text");
        params->set("textureFileName", assetsPath.asString() + texture.asString());
    }
    if (options) {
        putColour(params, options->get("startColor"), "startColor", filePath);
        putColour(params, options->get("finishColor"), "finishColor", filePath);
    }
    return params;
}

// ---------------------------------------------------------------- making emitters

QKParticleLoader::EmitterPtr QKParticleLoader::newEmitter(const TablePtr& options) {
    if (!options) throw Error("QKParticleLoader : ERROR : newEmitter needs options");
    static const TablePtr defaults = Table::make(
        {{"baseDir", std::string(baseDirectoryName(BaseDirectory::Resource))}, {"assetsPath", "assets/Particles/"}});
    QKTable::insertDefaultKeys(options, defaults);
    const Value filePath = options->get("filePath");
    if (!filePath.isString()) throw Error("QKParticleLoader : ERROR : newEmitter needs a `filePath`");
    const std::string path = filePath.asString();
    const BaseDirectory base = baseDirectoryOf(options->get("baseDir"));

    const std::optional<std::string> text = QKIO::readContentsOfFile(path, base);
    if (!text) throw loaderError(path, "cannot be read");
    const TablePtr params = readParameters(*text, path, options);
    ParticleEmitterParams typed;
    try {
        typed = ParticleEmitterParams::fromTable(params);
    } catch (const Error& e) {
        throw loaderError(path, e.what());
    }
    auto emitter = std::make_shared<Emitter>(std::move(typed));
    emitter->timers();
    if (!emitter->params().textureFileName.empty()) emitter->loadTexture(emitter->params().textureFileName, base);
    return emitter;
}

QKParticleLoader::EmitterPtr QKParticleLoader::newEmitter(const Value& parent, const TablePtr& descriptor) {
    if (!descriptor) throw Error("QKParticleLoader : ERROR : newEmitter needs an emitter descriptor");
    const Value filePath = descriptor->get("filePath");
    if (!filePath.isString()) throw Error("QKParticleLoader : ERROR : the emitter descriptor has no `filePath`");
    // The file's texture and config names are beside the file.
    const std::string& path = filePath.asString();
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    TablePtr options = Table::make({{"filePath", filePath}, {"assetsPath", folder}});
    EmitterPtr emitter = newEmitter(options);

    const Value atlas = descriptor->get("atlas");
    const Value frameNames = descriptor->get("frameNames");
    if (atlas.isTable() && !frameNames.isNil()) {
        auto [sheet, info] = QKUtil::newImageSheet(atlas["image"], atlas["info"]);
        std::vector<int> frames = QKUtil::frameIndexesFromImageSheetByName(info, frameNames);
        if (sheet && !frames.empty()) emitter->setTextureFrames(sheet, std::move(frames));
    }
    if (auto group = parent.as<Group>()) group->insert(emitter);
    return emitter;
}

void QKParticleLoader::defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        const auto table = [](const Value& v) { return v.isTable() ? v.asTable() : nullptr; };
        return Value(Table::make({{"newEmitter", Function::fromValue([table](const Values& a) {
                                       if (arg(a, 0).isTable() && arg(a, 1).isNil())
                                           return Value(newEmitter(arg(a, 0).asTable()));
                                       return Value(newEmitter(arg(a, 0), table(arg(a, 1))));
                                   })}}));
    });
}

}  // namespace qk
