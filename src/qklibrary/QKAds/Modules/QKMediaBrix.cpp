/*
 * Connects the ad system to the MediaBrix plug-in, for interstitials and rewarded videos alike.
 * Requests go out through callPlugin and results come back through one listener, event, which
 * matches them to entries in records_. The code reads a phase and a placement from an event but no
 * screen, so the screen of the current load and show is kept in loadScreen_ and showScreen_.
 * Rewarded videos use the interstitial path under kRewardedScreen, with an extra callback and
 * reward flag on the record. Apart from init and simulateAutoCache, operations depend on
 * initialized_, which the plug-in's "init" event sets.
 */
#include "qklibrary/QKAds/Modules/QKMediaBrix.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Log.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKNatives/PluginAdapter.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk::QKMediaBrix {

namespace {

using namespace QKNatives;

void warn(const std::string& text) { logInfo("WARNING : QKAds : QKMediaBrix : " + text); }
void trace(const std::string& text) { logInfo("Log : QKMediaBrix : " + text); }

std::string textOf(const std::optional<std::string>& s) { return s ? *s : "nil"; }

// One prepare request, from the request until its ad fails, is shown and closed, or is invalidated.
struct LoadRecord {
    // Answered with the ad on "loaded", or with false and no ad on "failed".
    NetworkModule::OnPrepared callback;
    std::string screen;
    std::string placement;
    // Null until the "loaded" event. findRecord uses this to tell a waiting request from a
    // finished one.
    TablePtr adObject;
    // Set when a rewarded show begins. Its presence marks this record as the one on screen for
    // shownRecord.
    NetworkModule::OnClosed rewardCallback;
    // Turned on by the "reward" event and passed to rewardCallback as the watched flag on
    // "closed".
    bool giveReward = false;

    Value dump() const {
        return Value(Table::make({{"screen", screen},
                                  {"placement", placement},
                                  {"adObject", adObject ? Value(adObject) : Value()},
                                  {"giveReward", giveReward}}));
    }
};
using RecordPtr = std::shared_ptr<LoadRecord>;

class Network : public PluginAdapter {
public:
    Network()
        : PluginAdapter(Traits{
              .pluginName = kPluginName, .types = {kInterstitial, kIncentivized}, .autoCache = true, .silent = true}) {}
    std::string typeName() const override { return "QKMediaBrix"; }

    // Returning true means that the request was sent, not that the network is ready. Until the
    // "init" event arrives, initialized_ stays false and preparations are answered with false.
    bool init(const Value& networkParams, const NetworkCallbacks& callbacks) override {
        trace("init");
        if (initialized_) return true;
        const std::vector<std::string> placements = platformPlacements();
        const Value screens = networkParams["screens"];
        // The placements.empty() test also protects placements[1] below, since the list is empty
        // on platforms other than iOS and Android.
        if (!networkParams.isTable() || networkParams["appId"].isNil() || !screens.isTable() ||
            QKGlobals::platform().simulator || placements.empty() || !hasPlugin())
            return false;
        // The network's own copy of its screens, with the rewarded screen added.
        const TablePtr ownScreens = screens.asTable()->shallowcopy();
        // A shallow copy is enough because just one top-level key is set, and the caller's table
        // does not gain the rewarded screen.
        ownScreens->set(kRewardedScreen, Value(Table::make({{"placement", placements[1]}})));
        screens_ = ownScreens;
        keepCallbacks(callbacks);

        // The listener holds the network strongly, so the network lives for as long as the
        // listener does.
        auto keep = std::static_pointer_cast<Network>(self());
        const auto listener = Function::fromVoid([keep](const Values& a) { keep->event(arg(a, 0)); });
        callPlugin("init", {listener, Value(Table::make({{"appId", networkParams["appId"]}}))});
        return true;
    }

    void simulateAutoCache(const std::string& type) override {
        trace("simulateAutoCache " + type);
        // The type is recorded because the "displayed" event looks it up to decide whether to load
        // the next rewarded video.
        autoCacheTypes_.insert(type);
        if (type == kIncentivized) prepareIncentivizedInterstitial([](bool, const TablePtr&) {});
    }

    void prepareInterstitial(const std::string& screen, const OnPrepared& onPrepared) override {
        trace("prepareInterstitial " + screen);
        if (!initialized_) {
            notInitialized("prepareInterstitial");
            answer(onPrepared, false, nullptr);
            return;
        }
        const auto placement = placementFor("prepareInterstitial", screen);
        if (!placement) return;
        auto record = std::make_shared<LoadRecord>();
        record->callback = onPrepared;
        record->screen = screen;
        record->placement = *placement;
        // The record and the load screen are stored before the plug-in is called, so an event
        // raised during that call already finds both.
        records_.push_back(record);
        moveLoadScreenToLocalStorage(screen);
        callPlugin("load", {*placement});
    }

    void displayInterstitial(const TablePtr& adObject, const std::string& screen) override {
        trace("displayInterstitial " + screen);
        if (!initialized_) {
            notInitialized("displayInterstitial");
            return;
        }
        const auto placement = placementFor("displayInterstitial", screen);
        if (!placement) return;
        // A null ad gives "nil", which is never one of the platform's placements, so the
        // comparison below rejects it. So does a mismatch: a screen set to "Android_Rally" does
        // not show an ad made for "Android_Rescue".
        const std::string objectPlacement = adObject ? adObject->get("placement").stringOr("nil") : "nil";
        if (*placement != objectPlacement) {
            warn("displayInterstitial : screen " + screen + " matches placement " + *placement + ", not " +
                 objectPlacement + ".");
            return;
        }
        // The plug-in is asked again at show time, since holding an ad object does not prove that
        // the ad is still loaded. If it is gone, the placement's records are dropped.
        if (askPlugin("isLoaded", {*placement})) {
            // Stored before the show call, because "reward" and "closed" need the screen to find
            // their record.
            moveShowScreenToLocalStorage(screen);
            callPlugin("show", {*placement});
        } else {
            warn("displayInterstitial : placement " + *placement + " has no loaded ads!");
            invalidatePlacement(*placement);
        }
    }

    TablePtr getPreparedInterstitial(const std::string& screen) override {
        trace("getPreparedInterstitial " + screen);
        if (!initialized_) return nullptr;
        const auto placement = placementFor("getPreparedInterstitial", screen);
        if (!placement) return nullptr;
        if (!askPlugin("isLoaded", {*placement})) {
            invalidatePlacement(*placement);
            return nullptr;
        }
        // This takes the first record for the screen, loaded or not, so the result is null while
        // that request is still waiting. The "nil" phase serves just the log text.
        const RecordPtr record = findRecord(*placement, screen, "getPreparedInterstitial", "nil");
        return record ? record->adObject : nullptr;
    }

    bool validateCache(const TablePtr& adObject) override {
        trace("validateCache");
        if (!initialized_ || !adObject) return false;
        const std::string placement = adObject->get("placement").stringOr("");
        if (askPlugin("isLoaded", {placement})) return true;
        // The first matching record is dropped ahead of invalidatePlacement, so its ad is not
        // reported to the invalidate callback. The caller learns of the loss from the false
        // result.
        dropRecord(placement, adObject->get("screen").stringOr(""));
        invalidatePlacement(placement);
        return false;
    }

    void prepareIncentivizedInterstitial(const OnPrepared& onPrepared) override {
        trace("prepareIncentivizedInterstitial");
        auto keep = std::static_pointer_cast<Network>(self());
        // Wraps the answer so that rewardedAvailable_ hears of a loaded ad before the requester
        // does. The wrapper is stored in a record and holds the network, which makes a cycle that
        // lasts until the record is dropped.
        prepareInterstitial(kRewardedScreen, [keep, onPrepared](bool ok, const TablePtr& adObject) {
            if (ok && keep->rewardedAvailable_) keep->rewardedAvailable_(adObject);
            if (onPrepared) onPrepared(ok, adObject);
        });
    }

    void showIncentivizedInterstitial(const TablePtr& adObject, const OnClosed& onClosed) override {
        trace("showIncentivizedInterstitial");
        if (!adObject) return;
        const RecordPtr record = recordOf(adObject, "showIncentivizedInterstitial");
        if (!record) return;
        // Set before the ad is displayed, because the "reward" and "closed" events find the record
        // through this callback.
        record->rewardCallback = onClosed;
        // The ad is reported as no longer available when its show begins, while its record stays
        // in records_ for the events to come.
        if (rewardedInvalidate_) safely([&] { rewardedInvalidate_(adObject); });
        displayInterstitial(adObject, kRewardedScreen);
    }

    void endOfRun() override {
        PluginAdapter::endOfRun();
        // Clearing the records also releases their callbacks, and those of rewarded requests hold
        // this network.
        records_.clear();
        interstitialClose_ = nullptr;
        interstitialInvalidate_ = nullptr;
        rewardedAvailable_ = nullptr;
        rewardedInvalidate_ = nullptr;
    }

private:
    // The order matters: init takes the second entry as the rewarded placement.
    static std::vector<std::string> platformPlacements() {
        const auto& platform = QKGlobals::platform();
        if (platform.ios) return {"IOS_Rally", "IOS_Rescue"};
        if (platform.android) return {"Android_Rally", "Android_Rescue"};
        return {};
    }
    static bool isRewardedPlacement(const std::string& placement) {
        // The match is on part of the name, so one test covers "IOS_Rescue" and "Android_Rescue".
        return placement.find("Rescue") != std::string::npos;
    }
    static bool isInterstitialPlacement(const std::string& placement) {
        return placement.find("Rally") != std::string::npos;
    }

    // The type's callbacks, where none is held yet for it.
    void keepCallbacks(const NetworkCallbacks& c) {
        if (c.type == kInterstitial) {
            if (!interstitialClose_) interstitialClose_ = c.close;
            if (!interstitialInvalidate_) interstitialInvalidate_ = c.invalidate;
        } else if (c.type == kIncentivized) {
            if (!rewardedAvailable_) rewardedAvailable_ = c.available;
            if (!rewardedInvalidate_) rewardedInvalidate_ = c.invalidate;
        }
    }

    static void notInitialized(const std::string& operation) { warn(operation + " : mediaBrix is not initialized."); }

    // The placement configured for the screen, when it is one of the platform's.
    std::optional<std::string> placementFor(const std::string& operation, const std::string& screen) const {
        // Before init has accepted its parameters screens_ is null, and the screen is then
        // reported as not configured.
        const Value entry = screens_ ? screens_->get(screen) : Value();
        if (!entry.isTable()) {
            warn(operation + " : screen " + screen + " is not configured.");
            return std::nullopt;
        }
        const Value placement = entry["placement"];
        const std::vector<std::string> placements = platformPlacements();
        // The type is tested first because asString is used on the value right after. A
        // misconfigured entry logs the choices, for example "IOS_Rally, IOS_Rescue".
        if (!placement.isString() ||
            std::find(placements.begin(), placements.end(), placement.asString()) == placements.end()) {
            std::string expected;
            for (const auto& p : placements) expected += (expected.empty() ? "" : ", ") + p;
            warn(operation + " : screen " + screen + " is misconfigured.\nPlacement is " +
                 (placement.isString() ? placement.asString() : placement.toString()) + ", expected one of (" +
                 expected + ").");
            return std::nullopt;
        }
        return placement.asString();
    }

    Value dumpRecords() const {
        const TablePtr list = Table::make();
        for (const auto& record : records_) list->append(record->dump());
        return Value(list);
    }

    // The first record of the placement and screen. A load's outcome goes to the first one still
    // waiting for its ad (`waiting`): rewarded videos share one screen, and an answer matched to an
    // already loaded record would overwrite its ad and leave the new request unanswered.
    RecordPtr findRecord(const std::string& placement, const std::string& screen, const std::string& context,
                         const std::string& phase, bool waiting = false) const {
        // Records are kept in request order, so the oldest match wins. With one loaded and one
        // waiting rewarded record, a waiting search returns the second and a plain search the
        // first.
        for (const auto& record : records_) {
            if (record->placement == placement && record->screen == screen && !(waiting && record->adObject))
                return record;
        }
        logInfo("WARNING : QKMediaBrix : " + context + " type " + placement + " phase " + phase +
                " : could not find a loadInfo with placement " + placement + " and screen " + screen + "!");
        QKUtil::printTable(dumpRecords());
        return nullptr;
    }

    void dropRecord(const std::string& placement, const std::string& screen) {
        // Removes the first match at most; other records with the same placement and screen stay.
        const auto found = std::find_if(records_.begin(), records_.end(), [&](const RecordPtr& r) {
            return r->placement == placement && r->screen == screen;
        });
        if (found != records_.end()) records_.erase(found);
    }
    // Removes by identity, which matters when several rewarded records share a placement and
    // screen.
    void dropRecord(const RecordPtr& record) { std::erase(records_, record); }
    // The record of the ad on screen: the one a rewarded show gave its `onClosed`, else the first of
    // the placement and screen.
    RecordPtr shownRecord(const std::string& placement, const std::string& screen, const std::string& phase) const {
        // While one rewarded video plays, the next may already be loading under the same placement
        // and screen. The callback tells them apart. An interstitial has none, so it falls through
        // to the plain search.
        for (const auto& record : records_) {
            if (record->placement == placement && record->screen == screen && record->rewardCallback) return record;
        }
        return findRecord(placement, screen, "listener", phase);
    }
    // The record holding the ad object; else the first of its placement and screen.
    RecordPtr recordOf(const TablePtr& adObject, const std::string& context) const {
        // Identity comes first because two rewarded ads carry equal placement and screen values.
        for (const auto& record : records_) {
            if (record->adObject == adObject) return record;
        }
        return findRecord(adObject->get("placement").stringOr("nil"), adObject->get("screen").stringOr("nil"), context,
                          "nil");
    }

    // Every record of the placement leaves; the loaded ones are reported to their type's `invalidate`.
    void invalidatePlacement(const std::string& placement) {
        trace("invalidatePlacement " + placement);
        // The records leave the list before any callback runs, since a callback may prepare a new
        // ad and so add to records_ during the walk.
        std::vector<RecordPtr> gone;
        std::erase_if(records_, [&](const RecordPtr& r) {
            if (r->placement != placement) return false;
            gone.push_back(r);
            return true;
        });
        const auto& invalidate = isRewardedPlacement(placement) ? rewardedInvalidate_ : interstitialInvalidate_;
        // A placement of neither kind has no callback to tell, though its records are already
        // removed by now.
        if (!isRewardedPlacement(placement) && !isInterstitialPlacement(placement)) return;
        for (const auto& record : gone) {
            if (record->adObject && invalidate) safely([&] { invalidate(record->adObject); });
        }
    }

    void moveLoadScreenToLocalStorage(const std::string& screen) {
        // There is one slot for loads, so a load begun before the previous outcome replaces the
        // stored screen and logs a warning.
        if (loadScreen_)
            warn("moveLoadScreenToLocalStorage : overwriting currentLoadScreen " + *loadScreen_ + " with " + screen +
                 "!");
        loadScreen_ = screen;
    }
    std::optional<std::string> moveLoadScreenFromLocalStorage() {
        if (!loadScreen_) warn("moveLoadScreenFromLocalStorage : currentLoadScreen is missing!");
        // Taking the value empties the slot, so one outcome uses it up. An empty slot gives
        // nullopt after the warning.
        return std::exchange(loadScreen_, std::nullopt);
    }
    // Works like the load slot but is separate from it, because the next rewarded video can load
    // while the current one is on screen.
    void moveShowScreenToLocalStorage(const std::string& screen) {
        if (showScreen_)
            warn("moveShowScreenToLocalStorage : overwriting currentShowScreen " + *showScreen_ + " with " + screen +
                 "!");
        showScreen_ = screen;
    }
    std::optional<std::string> moveShowScreenFromLocalStorage() {
        if (!showScreen_) warn("moveShowScreenFromLocalStorage : currentShowScreen is missing!");
        return std::exchange(showScreen_, std::nullopt);
    }

    // The plug-in's one listener.
    void event(const Value& e) {
        logInfo("MediaBrix event: ");
        QKUtil::printTable(e);
        const std::string phase = e["phase"].stringOr("");
        // A missing placement becomes "nil", which matches no record because records hold just the
        // platform's placements.
        const std::string placement = e["placementId"].stringOr("nil");
        // Until the "init" phase arrives, other events are logged and then ignored. The "init"
        // event itself does no more than set the flag.
        if (!initialized_) {
            if (phase == "init") initialized_ = true;
            return;
        }
        if (phase == "loaded") {
            const auto screen = moveLoadScreenFromLocalStorage();
            if (!screen) return;
            const RecordPtr record = findRecord(placement, *screen, "listener", phase, true);
            if (!record) return;
            // The ad table carries the screen and placement that later calls read back. The record
            // stays in the list after the answer, to be found again at show and close.
            record->adObject = Table::make({{"screen", *screen}, {"placement", placement}});
            answer(record->callback, true, record->adObject);
        } else if (phase == "displayed") {
            // The next rewarded video is requested while an ad is on screen, not after it closes.
            // That is how two rewarded records can exist at once.
            if (autoCacheTypes_.count(kIncentivized)) prepareIncentivizedInterstitial([](bool, const TablePtr&) {});
        } else if (phase == "closed") {
            if (const auto screen = moveShowScreenFromLocalStorage()) {
                const RecordPtr record = shownRecord(placement, *screen, phase);
                if (record) {
                    // Dropped before onClosed runs and before the placement is invalidated, so a
                    // callback no longer finds this record and its ad is not reported as invalid
                    // here.
                    dropRecord(record);
                    if (record->rewardCallback) {
                        const bool watched = record->giveReward;
                        const auto onClosed = record->rewardCallback;
                        safely([&] { onClosed(watched); });
                    }
                }
                invalidatePlacement(placement);
            }
            // Outside the block above, so the interstitial type hears of the close even when no
            // show screen was stored.
            if (isInterstitialPlacement(placement) && interstitialClose_) safely(interstitialClose_);
        } else if (phase == "failed") {
            const auto screen = moveLoadScreenFromLocalStorage();
            if (!screen) return;
            const RecordPtr record = findRecord(placement, *screen, "listener", phase, true);
            if (!record) return;
            // The failed record leaves before the answer, so a retry from the callback adds a
            // fresh record and cannot be confused with this one.
            dropRecord(record);
            answer(record->callback, false, nullptr);
        } else if (phase == "reward") {
            const auto screen = moveShowScreenFromLocalStorage();
            if (!screen) return;
            // Reading the slot emptied it, so the screen is put back for the "closed" event, which
            // needs it to find the same record and pass on giveReward.
            showScreen_ = screen;
            if (const RecordPtr record = shownRecord(placement, *screen, phase)) record->giveReward = true;
        }
    }

    bool initialized_ = false;
    TablePtr screens_;
    // In request order, which the searches rely on when they return the first match.
    std::vector<RecordPtr> records_;
    std::optional<std::string> loadScreen_;
    std::optional<std::string> showScreen_;
    // These four stay empty until the matching type supplies them through init, and endOfRun
    // empties them again, so they are tested before use.
    std::function<void()> interstitialClose_;
    std::function<void(const TablePtr&)> interstitialInvalidate_;
    std::function<void(const TablePtr&)> rewardedAvailable_;
    std::function<void(const TablePtr&)> rewardedInvalidate_;
};

}  // namespace

// The loader returns the network itself, so both ad types served here share its records and its
// plug-in listener.
void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName,
                                   [](const std::string&) { return Value(PluginAdapter::make<Network>()); });
}

}  // namespace qk::QKMediaBrix
