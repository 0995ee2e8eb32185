/*
 * Moves between named scenes, with at most one overlay above the current one, and sends each scene
 * its life-cycle events. Goto, show and hide requests go through `run`, which lets one change
 * happen at a time and queues those made by event handlers or during an effect. A change delivers
 * its leaving and entering events, hands the views to `runEffect`, and finishes in a callback,
 * either at once or from the frame hook's `step`. Scenes are resolved once and stay in `loaded`
 * until removed; their views can be purged and made again.
 */
#include "platform/scene/SceneManager.hpp"

#include <algorithm>
#include <deque>
#include <optional>

#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "platform/UnhandledError.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Loop.hpp"

namespace qk {

namespace {

SceneManager* gCurrent = nullptr;

const char* const kEffects[] = {"fade",       "crossFade", "fromRight",  "fromLeft", "fromTop",
                                "fromBottom", "slideLeft", "slideRight", "slideUp",  "slideDown"};

SceneOptions atOnce() {
    SceneOptions o;
    o.time = 0;
    return o;
}

bool knownEffect(const std::string& effect) {
    return std::find(std::begin(kEffects), std::end(kEffects), effect) != std::end(kEffects);
}

TablePtr makeEvent(const char* name, std::initializer_list<std::pair<Value, Value>> fields = {}) {
    auto e = Table::make(fields);
    e->set("name", name);
    return e;
}

// A screen-wide invisible layer that takes every touch and tap.
std::shared_ptr<Rect> touchLayer(const Screen& screen) {
    const double w = screen.actualContentWidth(), h = screen.actualContentHeight();
    auto layer = std::make_shared<Rect>(w, h);
    layer->setPosition(screen.screenOriginX() + w / 2, screen.screenOriginY() + h / 2);
    layer->setVisible(false);
    // An invisible object would otherwise be passed over by hit testing; the listeners then answer
    // true to keep the touch from what lies below.
    layer->setHitTestable(true);
    Function take = Function::fromValue([](const Values&) { return Value(true); });
    layer->addEventListener("touch", take);
    layer->addEventListener("tap", take);
    return layer;
}

}  // namespace

const TablePtr& Scene::userData() {
    if (!userData_) userData_ = Table::make();
    return userData_;
}

void Scene::deliver(const TablePtr& event) {
    const std::string name = event->get("name").asString();
    // The handler runs guarded, so an error in it neither stops the listeners reached by
    // `dispatchEvent` nor breaks the change in progress.
    runGuarded([&] {
        if (name == "createScene") createScene(event);
        else if (name == "willEnterScene") willEnterScene(event);
        else if (name == "enterScene") enterScene(event);
        else if (name == "exitScene") exitScene(event);
        else if (name == "didExitScene") didExitScene(event);
        else if (name == "destroyScene") destroyScene(event);
        else if (name == "overlayBegan") overlayBegan(event);
        else if (name == "overlayEnded") overlayEnded(event);
    });
    dispatchEvent(event);
}

SceneOptions SceneOptions::fromValue(const Value& options) {
    SceneOptions o;
    const OptionReader read("scene options", options);
    if (auto e = read.stringOr("effect")) o.effect = *e;
    o.time = read.numberOr("time", o.time);
    o.params = read.get("params");
    o.isModal = read.flag("isModal", false);
    return o;
}

// Held by a shared_ptr so that `weak_from_this` works and a running callback can keep it alive
// while the manager goes.
struct SceneManager::Impl : std::enable_shared_from_this<SceneManager::Impl> {
    enum class Kind { Goto, Show, Hide };
    struct Effect {
        Kind kind;
        std::string name;
        double start = 0;
        double time = 0;
        std::shared_ptr<Group> out;
        std::shared_ptr<Group> in;
        std::function<void()> done;
    };

    Loop& loop;
    Stage& stage;
    std::shared_ptr<Group> root;
    std::map<std::string, Maker> makers;
    Loader loader;
    std::map<std::string, ScenePtr> loaded;
    // Changes only in `finishGoto`, so during an effect it is still the scene that is leaving.
    ScenePtr current;
    std::string currentName;
    std::string previousName;
    ScenePtr overlay;
    std::string overlayName;
    std::shared_ptr<Rect> modalLayer;
    std::shared_ptr<Rect> blocker;
    bool purgeOnChange = false;
    std::optional<Effect> effect;
    // True while an operation or an effect's `done` runs; together with `effect` it decides
    // whether `run` queues.
    bool busy = false;
    std::deque<std::function<void()>> queue;
    Loop::FrameHookId hook = 0;

    Impl(Loop& l, Stage& s) : loop(l), stage(s) {}

    // Finds the loaded scene, or makes it with its registered maker, or, only if the name has no
    // maker, with the loader. Failures are logged and not cached, so the next request tries again.
    // A maker registered for a name already in `loaded` has no effect until that scene is removed.
    ScenePtr resolve(const std::string& name) {
        if (auto it = loaded.find(name); it != loaded.end()) return it->second;
        ScenePtr scene;
        bool threw = false;
        if (auto m = makers.find(name); m != makers.end()) {
            // Copied, since the maker may register another under the same name while it runs.
            Maker maker = m->second;
            threw = !runGuarded([&] { scene = maker(); });
        } else if (loader) {
            Loader l = loader;
            threw = !runGuarded([&] { scene = l(name); });
        }
        if (!scene) {
            logError("SceneManager: scene '" + name + "' " + (threw ? "failed to load" : "not found"));
            return nullptr;
        }
        scene->name_ = name;
        loaded[name] = scene;
        return scene;
    }

    void createView(const ScenePtr& scene, const Value& params) {
        scene->view_ = std::make_shared<Group>();
        scene->view_->setVisible(false);
        // Scenes lie under an overlay and its modal layer.
        const int below = modalLayer                    ? root->indexOf(modalLayer.get())
                          : (overlay && overlay->view_) ? root->indexOf(overlay->view_.get())
                                                        : 0;
        // Inserting at the layer's own index pushes the layer and the overlay up by one; 0 means
        // there is nothing to stay beneath.
        if (below > 0) root->insert(below, scene->view_);
        else root->insert(scene->view_);
        scene->deliver(makeEvent("createScene", {{"params", params}}));
    }

    // Drops the view but keeps the scene in `loaded`; a scene without a view gets no
    // `destroyScene`. The handler runs while the view still exists, and the view is tested again
    // because the handler may have led to its removal.
    void purge(const ScenePtr& scene) {
        if (!scene || !scene->view_) return;
        scene->deliver(makeEvent("destroyScene"));
        if (scene->view_) scene->view_->removeSelf();
        scene->view_.reset();
    }

    // Runs `op` now, or after the change that is running.
    void run(std::function<void()> op) {
        // Two reasons to wait: an event handler is asking in the middle of a change, or the last
        // change is still animating. Running at once would swap `current` or `overlay` under the
        // code that is using them.
        if (busy || effect) {
            queue.push_back(std::move(op));
            return;
        }
        busy = true;
        op();
        busy = false;
        drain();
    }

    void drain() {
        // Stops as soon as an operation starts an effect; `step` calls `drain` again when that
        // effect ends.
        while (!busy && !effect && !queue.empty()) {
            auto op = std::move(queue.front());
            queue.pop_front();
            busy = true;
            op();
            busy = false;
        }
    }

    // Draws the effect at progress `p`, from 0 to 1, as offsets from the resting place (0, 0).
    // With w 320 and p 0.25, `slideLeft` puts the old view at x -80 and the new one at 240, while
    // `fromRight` moves only the new one, over the old. `Show` has no `out` and `Hide` no `in`,
    // which the helpers skip.
    void applyEffect(const Effect& e, double p) {
        const Screen& screen = stage.screen();
        const double w = screen.actualContentWidth(), h = screen.actualContentHeight();
        const std::string& n = e.name;
        const bool show = e.kind == Kind::Show, hide = e.kind == Kind::Hide;
        auto alpha = [](const std::shared_ptr<Group>& g, double a) {
            if (g) g->setAlpha(a);
        };
        auto place = [](const std::shared_ptr<Group>& g, double x, double y) {
            if (g) g->setPosition(x, y);
        };
        // With a single overlay view there is no second half to wait for, so `fade` acts as
        // `crossFade`.
        if (n == "crossFade" || (n == "fade" && (show || hide))) {
            alpha(e.out, 1 - p);
            alpha(e.in, p);
        } else if (n == "fade") {
            // One after the other: at p 0.25 the old view has alpha 0.5 and the new one 0; at p
            // 0.75 the old has 0 and the new 0.5.
            alpha(e.out, p < 0.5 ? 1 - 2 * p : 0);
            alpha(e.in, p < 0.5 ? 0 : 2 * p - 1);
        } else if (hide) {
            // The overlay leaves the way it would have come in (or moves on, for the slides).
            if (n == "fromRight" || n == "slideRight") place(e.out, w * p, 0);
            else if (n == "fromLeft" || n == "slideLeft") place(e.out, -w * p, 0);
            else if (n == "fromTop" || n == "slideUp") place(e.out, 0, -h * p);
            else if (n == "fromBottom" || n == "slideDown") place(e.out, 0, h * p);
        } else {
            const double q = 1 - p;
            if (n == "fromRight") place(e.in, w * q, 0);
            else if (n == "fromLeft") place(e.in, -w * q, 0);
            else if (n == "fromTop") place(e.in, 0, -h * q);
            else if (n == "fromBottom") place(e.in, 0, h * q);
            else if (n == "slideLeft") place(e.out, -w * p, 0), place(e.in, w * q, 0);
            else if (n == "slideRight") place(e.out, w * p, 0), place(e.in, -w * q, 0);
            else if (n == "slideUp") place(e.out, 0, -h * p), place(e.in, 0, h * q);
            else if (n == "slideDown") place(e.out, 0, h * p), place(e.in, 0, -h * q);
        }
    }

    // Undoes what the effect left, since a kept view can be shown again later: `slideLeft` ends
    // with the old view at x -w.
    static void settle(const std::shared_ptr<Group>& g) {
        if (!g) return;
        g->setAlpha(1);
        g->setPosition(0, 0);
    }

    // Runs the effect and then `done` (at once when there is no effect to run).
    void runEffect(Kind kind, const SceneOptions& options, std::shared_ptr<Group> out, std::shared_ptr<Group> in,
                   std::function<void()> done) {
        const std::string& name = options.effect;
        if (!name.empty() && !knownEffect(name)) {
            logWarning("SceneManager: unknown effect '" + name + "'; the change happens at once");
        }
        // `!(time > 0)` also catches negative and NaN times, so `step` never divides by zero.
        if (name.empty() || !knownEffect(name) || !(options.time > 0)) {
            done();
            return;
        }
        effect = Effect{kind, name, loop.now(), options.time, std::move(out), std::move(in), std::move(done)};
        // Puts the views at their starting places now; otherwise the new one would stand at its
        // resting place until the first frame.
        applyEffect(*effect, 0);
        // Inserted last so that it covers the views and takes touches until the effect ends.
        blocker = touchLayer(stage.screen());
        root->insert(blocker);
    }

    void step() {
        if (!effect) return;
        // `time` is in the unit of `loop.now()`: start 1000 and time 500 give 0.5 at 1250, and at
        // 1600 the result is clamped to 1.
        const double p = std::clamp((loop.now() - effect->start) / effect->time, 0.0, 1.0);
        applyEffect(*effect, p);
        if (p < 1) return;
        // The effect is moved out and cleared first, so handlers run by `done` see `isChanging`
        // false; `busy` still makes their requests wait until `drain`.
        Effect e = std::move(*effect);
        effect.reset();
        if (blocker) blocker->removeSelf();
        blocker.reset();
        settle(e.out);
        settle(e.in);
        busy = true;
        e.done();
        busy = false;
        drain();
    }

    void hideOverlayNow(const SceneOptions& options) {
        if (!overlay) return;
        ScenePtr ov = overlay;
        const std::string name = overlayName;
        ov->deliver(makeEvent("exitScene"));
        std::weak_ptr<Scene> weakOv = ov;
        runEffect(Kind::Hide, options, ov->view_, nullptr, [self = weak_from_this(), weakOv, name] {
            auto impl = self.lock();
            if (!impl) return;
            impl->finishHide(weakOv.lock(), name);
        });
    }

    // Order matters: the overlay is forgotten before `overlayEnded`, so the current scene's
    // handler already finds none, and the view is purged last, so `didExitScene` can still use it.
    void finishHide(const ScenePtr& o, const std::string& name) {
        {
            if (o && o->view_) o->view_->setVisible(false);
            if (o) o->deliver(makeEvent("didExitScene"));
            if (overlay == o) {
                overlay.reset();
                overlayName.clear();
            }
            if (modalLayer) modalLayer->removeSelf();
            modalLayer.reset();
            if (current) current->deliver(makeEvent("overlayEnded", {{"sceneName", name}}));
            // Each showing makes the overlay's view afresh.
            purge(o);
        }
    }

    bool showOverlay(const std::string& name, const SceneOptions& options) {
        ScenePtr ov = resolve(name);
        if (!ov) return false;
        if (ov == current) {
            logWarning("SceneManager: '" + name + "' is the current scene and cannot be its own overlay");
            return false;
        }
        // `atOnce` names no effect, so the old overlay is fully gone when this returns.
        if (overlay) hideOverlayNow(atOnce());
        // A view left from an earlier `loadScene` or from use as a main scene is dropped, so
        // `createScene` gets this showing's params.
        purge(ov);
        if (options.isModal) {
            modalLayer = touchLayer(stage.screen());
            root->insert(modalLayer);
        }
        createView(ov, options.params);
        if (ov->view_) {
            // With a modal layer `createView` put the view beneath it, so it has to be raised.
            ov->view_->toFront();
            ov->view_->setVisible(true);
        }
        overlay = ov;
        overlayName = name;
        ov->deliver(makeEvent("willEnterScene", {{"params", options.params}}));
        if (current) current->deliver(makeEvent("overlayBegan", {{"sceneName", name}, {"params", options.params}}));
        std::weak_ptr<Scene> weakOv = ov;
        const Value params = options.params;
        runEffect(Kind::Show, options, nullptr, ov->view_, [weakOv, params] {
            if (auto o = weakOv.lock()) o->deliver(makeEvent("enterScene", {{"params", params}}));
        });
        return true;
    }

    // Refusals come first, before any event or change. Then the order is: the overlay ends, old
    // `exitScene`, `createScene` if the new scene has no view, `willEnterScene`, the effect, old
    // `didExitScene`, `enterScene`. A scene whose view was kept gets no `createScene`, so new
    // params reach it through the enter events.
    bool gotoScene(const std::string& name, const SceneOptions& options) {
        ScenePtr next = resolve(name);
        if (!next) return false;
        if (next == current) {
            logWarning("SceneManager: '" + name + "' is the current scene already");
            return false;
        }
        if (overlay) hideOverlayNow(atOnce());
        ScenePtr old = current;
        if (old) old->deliver(makeEvent("exitScene"));
        if (next == overlay) {
            // Cannot happen after the hide above, but a scene must never be both.
            overlay.reset();
        }
        if (!next->view_) createView(next, options.params);
        if (next->view_) {
            next->view_->setVisible(true);
            next->view_->toFront();
        }
        next->deliver(makeEvent("willEnterScene", {{"params", options.params}}));
        std::weak_ptr<Scene> weakOld = old, weakNext = next;
        const Value params = options.params;
        runEffect(Kind::Goto, options, old ? old->view_ : nullptr, next->view_,
                  [self = weak_from_this(), weakOld, weakNext, name, params] {
                      if (auto impl = self.lock()) impl->finishGoto(weakOld.lock(), weakNext.lock(), name, params);
                  });
        return true;
    }

    void finishGoto(const ScenePtr& o, const ScenePtr& n, const std::string& name, const Value& params) {
        {
            if (o && o->view_) o->view_->setVisible(false);
            if (o) o->deliver(makeEvent("didExitScene"));
            // Going from "menu" to "play" leaves previous "menu" and current "play", set before
            // `enterScene` so that its handler reads the new names.
            previousName = currentName;
            current = n;
            currentName = name;
            if (n) n->deliver(makeEvent("enterScene", {{"params", params}}));
            if (purgeOnChange) {
                // Collected first, because `destroyScene` handlers may load or remove scenes and
                // change the map.
                std::vector<ScenePtr> others;
                for (auto& [k, s] : loaded) {
                    if (s != current && s != overlay) others.push_back(s);
                }
                for (auto& s : others) purge(s);
            }
        }
    }
};

SceneManager::SceneManager(Loop& loop, Stage& stage) : impl_(std::make_shared<Impl>(loop, stage)) {
    impl_->root = std::make_shared<Group>();
    stage.insert(impl_->root);
    std::weak_ptr<Impl> weak = impl_;
    // Frames matter only while an effect runs.
    impl_->hook = loop.addFrameHook(
        [weak] {
            if (auto impl = weak.lock()) impl->step();
        },
        [weak] {
            auto impl = weak.lock();
            return impl && impl->effect.has_value();
        });
}

// Tears down without `exitScene` or `destroyScene` events. The loop must still exist here, and the
// queue and effect are emptied so that a `step` still holding the Impl finds no further change to
// start.
SceneManager::~SceneManager() {
    impl_->loop.removeFrameHook(impl_->hook);
    impl_->queue.clear();
    impl_->effect.reset();
    if (impl_->root) impl_->root->removeSelf();
    for (auto& [name, scene] : impl_->loaded) scene->view_.reset();
    if (gCurrent == this) gCurrent = nullptr;
}

SceneManager* SceneManager::current() { return gCurrent; }
void SceneManager::setCurrent(SceneManager* manager) { gCurrent = manager; }

void SceneManager::registerScene(const std::string& name, Maker maker) {
    if (name.empty() || !maker) throw Error("registerScene expects a name and a maker");
    impl_->makers[name] = std::move(maker);
}

void SceneManager::setLoader(Loader loader) { impl_->loader = std::move(loader); }

bool SceneManager::gotoScene(const std::string& name, const SceneOptions& options) {
    Impl& s = *impl_;
    if (s.busy || s.effect) {
        // Queued calls copy the name and options because they run after this returns; true means
        // accepted, and a name that cannot be resolved is only logged later.
        s.run([weak = std::weak_ptr<Impl>(impl_), name, options] {
            if (auto i = weak.lock()) i->gotoScene(name, options);
        });
        return true;
    }
    bool ok = false;
    s.run([&] { ok = s.gotoScene(name, options); });
    return ok;
}

bool SceneManager::showOverlay(const std::string& name, const SceneOptions& options) {
    Impl& s = *impl_;
    if (s.busy || s.effect) {
        s.run([weak = std::weak_ptr<Impl>(impl_), name, options] {
            if (auto i = weak.lock()) i->showOverlay(name, options);
        });
        return true;
    }
    bool ok = false;
    s.run([&] { ok = s.showOverlay(name, options); });
    return ok;
}

void SceneManager::hideOverlay(const SceneOptions& options) {
    Impl& s = *impl_;
    std::weak_ptr<Impl> weak = impl_;
    s.run([weak, options] {
        if (auto i = weak.lock()) i->hideOverlayNow(options);
    });
}

// Does not wait in the queue: the scene is resolved and its hidden view made at once, even during
// a change. An existing view is left alone, and `params` then goes unused.
ScenePtr SceneManager::loadScene(const std::string& name, bool withoutView, const Value& params) {
    Impl& s = *impl_;
    ScenePtr scene = s.resolve(name);
    if (scene && !withoutView && !scene->view_) s.createView(scene, params);
    return scene;
}

void SceneManager::purgeScene(const std::string& name) {
    Impl& s = *impl_;
    auto it = s.loaded.find(name);
    if (it == s.loaded.end()) return;
    if (it->second == s.current || it->second == s.overlay) {
        logWarning("SceneManager: cannot purge '" + name + "' while it is shown");
        return;
    }
    s.purge(it->second);
}

void SceneManager::removeScene(const std::string& name) {
    Impl& s = *impl_;
    auto it = s.loaded.find(name);
    if (it == s.loaded.end()) return;
    if (it->second == s.current || it->second == s.overlay) {
        logWarning("SceneManager: cannot remove '" + name + "' while it is shown");
        return;
    }
    ScenePtr scene = it->second;
    s.purge(scene);
    // Erased by name, not through `it`, since the `destroyScene` handler may have removed the
    // entry already.
    s.loaded.erase(name);
}

void SceneManager::purgeAll() {
    Impl& s = *impl_;
    std::vector<ScenePtr> all;
    for (auto& [k, scene] : s.loaded) {
        if (scene != s.current && scene != s.overlay) all.push_back(scene);
    }
    for (auto& scene : all) s.purge(scene);
}

void SceneManager::removeAll() {
    Impl& s = *impl_;
    // Names are gathered first because `removeScene` erases from the map being walked.
    std::vector<std::string> names;
    for (auto& [k, scene] : s.loaded) {
        if (scene != s.current && scene != s.overlay) names.push_back(k);
    }
    for (auto& n : names) removeScene(n);
}

void SceneManager::setPurgeOnSceneChange(bool purge) { impl_->purgeOnChange = purge; }
bool SceneManager::purgeOnSceneChange() const { return impl_->purgeOnChange; }

ScenePtr SceneManager::scene(const std::string& name) const {
    auto it = impl_->loaded.find(name);
    return it == impl_->loaded.end() ? nullptr : it->second;
}
ScenePtr SceneManager::currentScene() const { return impl_->current; }
ScenePtr SceneManager::overlay() const { return impl_->overlay; }
std::string SceneManager::currentSceneName() const { return impl_->currentName; }
std::string SceneManager::previousSceneName() const { return impl_->previousName; }
std::string SceneManager::overlaySceneName() const { return impl_->overlayName; }
// False during a change without an effect, even inside its handlers.
bool SceneManager::isChanging() const { return impl_->effect.has_value(); }
const std::shared_ptr<Group>& SceneManager::stageGroup() const { return impl_->root; }

bool SceneManager::gotoScene(const Value& name, const Value& options) {
    if (!name.isString()) throw badArgumentType(1, "gotoScene", "string", name);
    return gotoScene(name.asString(), SceneOptions::fromValue(options));
}

bool SceneManager::showOverlay(const Value& name, const Value& options) {
    if (!name.isString()) throw badArgumentType(1, "showOverlay", "string", name);
    return showOverlay(name.asString(), SceneOptions::fromValue(options));
}

void SceneManager::hideOverlay(const Value& effect, const Value& time) {
    SceneOptions o;
    if (effect.isString()) o.effect = effect.asString();
    o.time = time.numberOr(o.time);
    hideOverlay(o);
}

}  // namespace qk
