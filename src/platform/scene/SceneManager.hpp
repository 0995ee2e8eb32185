#pragma once

// The scene manager: screens of the app as scenes, one current scene at a time and at most one
// modal overlay over it, with the events of the system's scene library.
//
// Events (each a table {name, ...} handed to the scene's handler of that name, then to its
// listeners of that name; a handler that throws is reported and the change goes on):
//   "createScene"    {params}              the scene's view was made (it has none until then)
//   "willEnterScene" {params}              before the scene comes on screen
//   "enterScene"     {params}              once it is on screen
//   "exitScene"      {}                    before it leaves the screen
//   "didExitScene"   {}                    once it has left
//   "destroyScene"   {}                    before its view is removed (a purge)
//   "overlayBegan"   {sceneName, params}   to the current scene, when an overlay shows over it
//   "overlayEnded"   {sceneName}           to the current scene, when that overlay has gone
//
// Going to a scene: (an overlay is hidden first, at once) the current scene exits; the new one is
// created if it has no view, will enter, the effect runs, the old scene did exit (its view is kept,
// hidden), the new one enters; then, with purging on scene change, every other scene is purged.
// Showing an overlay: a shown overlay is hidden first, at once (it takes its place); the overlay's
// view is always made afresh (create), it will enter, the current scene hears overlay began, the
// effect runs, the overlay enters. Hiding it: the overlay exits, the effect runs, it did exit, the
// current scene hears overlay ended, the overlay is purged (destroy). A modal overlay lies over a
// screen-wide layer that takes every touch.
//
// Effects: "fade" (out, then in, half the time each), "crossFade", "fromRight", "fromLeft",
// "fromTop", "fromBottom" (the new view slides in over the old), "slideLeft", "slideRight",
// "slideUp", "slideDown" (both move). No effect, or a time of 0, changes at once. While an effect
// runs touches are held off; a change asked for meanwhile (also from inside a scene's handler) runs
// when the current one has finished.
//
// Scenes are found by dotted module name: registered makers first, then the loader the library
// installs (its module registry). A name nothing answers is an error in the log, and nothing changes.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/EventDispatcher.hpp"
#include "platform/Value.hpp"

namespace qk {

class Loop;
class Stage;
class Group;
class DisplayObject;
class SceneManager;

class Scene : public Object, public EventDispatcher {
public:
    std::string typeName() const override { return "Scene"; }

    // Null until the scene is created, and again after a purge.
    const std::shared_ptr<Group>& view() const { return view_; }
    const std::string& sceneName() const { return name_; }

    // Fields the program keeps on the scene (its view's fields are the view's own).
    const TablePtr& userData();

protected:
    // The handlers; each gets the event table. By default they do nothing.
    virtual void createScene(const TablePtr& event) {}
    virtual void willEnterScene(const TablePtr& event) {}
    virtual void enterScene(const TablePtr& event) {}
    virtual void exitScene(const TablePtr& event) {}
    virtual void didExitScene(const TablePtr& event) {}
    virtual void destroyScene(const TablePtr& event) {}
    virtual void overlayBegan(const TablePtr& event) {}
    virtual void overlayEnded(const TablePtr& event) {}

private:
    friend class SceneManager;
    void deliver(const TablePtr& event);

    std::string name_;
    std::shared_ptr<Group> view_;
    TablePtr userData_;
};
using ScenePtr = std::shared_ptr<Scene>;

struct SceneOptions {
    std::string effect;
    double time = 500;
    Value params;
    bool isModal = false;

    // {effect, time, params, isModal}; nil gives the defaults. Raises qk::Error for anything else.
    static SceneOptions fromValue(const Value& options);
};

class SceneManager {
public:
    using Maker = std::function<ScenePtr()>;
    using Loader = std::function<ScenePtr(const std::string& name)>;

    // The loop and the stage must outlive the manager. Its views live in a group of their own on
    // the stage (`stageGroup`).
    SceneManager(Loop& loop, Stage& stage);
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // The manager the program's code reaches (set by whoever makes the engine).
    static SceneManager* current();
    static void setCurrent(SceneManager* manager);

    void registerScene(const std::string& name, Maker maker);
    // Asked for names no maker was registered under; may answer null.
    void setLoader(Loader loader);

    // Answer false, with an error in the log, for a scene nothing can make. A change asked for
    // while another runs is queued and answers true.
    [[nodiscard]] bool gotoScene(const std::string& name, const SceneOptions& options = {});
    [[nodiscard]] bool showOverlay(const std::string& name, const SceneOptions& options = {});
    // Effect and time only; without an overlay it does nothing.
    void hideOverlay(const SceneOptions& options = {});

    // Makes the scene (and, unless `withoutView`, its view, hidden, with "createScene") without
    // going to it. Null when nothing can make it.
    ScenePtr loadScene(const std::string& name, bool withoutView = false, const Value& params = Value());
    // Purging removes a scene's view (after "destroyScene"); removing also forgets the scene, so
    // the next use makes it again. The current scene and a shown overlay are not purged (a
    // warning says so).
    void purgeScene(const std::string& name);
    void removeScene(const std::string& name);
    void purgeAll();
    void removeAll();
    void setPurgeOnSceneChange(bool purge);
    bool purgeOnSceneChange() const;

    // A loaded scene, or null.
    ScenePtr scene(const std::string& name) const;
    ScenePtr currentScene() const;
    ScenePtr overlay() const;
    std::string currentSceneName() const;
    std::string previousSceneName() const;
    std::string overlaySceneName() const;
    // Whether an effect is running.
    bool isChanging() const;
    const std::shared_ptr<Group>& stageGroup() const;

    // The dynamic forms: a name and an options table.
    bool gotoScene(const Value& name, const Value& options);
    bool showOverlay(const Value& name, const Value& options);
    void hideOverlay(const Value& effect, const Value& time);

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace qk
