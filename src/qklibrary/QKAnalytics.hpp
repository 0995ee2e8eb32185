#pragma once

// The one door through which every subsystem reports what the user does. Two streams:
// - named events (`logEvent`: a name and a table of parameters) go to the analytics modules
//   ("firebase", "facebook_appevents"), each an object {name, track}, in the order they were added,
//   or only to the module named by `backend` of the options;
// - hits (event, social, timing and view hits) for the hit tracker wait in a queue until it is
//   decided whether this device collects hits; the first decision replays the queue, later hits are
//   sent while collecting and dropped while not. Nothing in this game decides it, so its hits stay
//   queued for the run: the queue keeps at most `kHitQueueLimit` hits, dropping the oldest, so a long
//   run does not grow it without end.
// It also keeps the screen names (current, previous and a stack), counts analytics sessions in the
// data layer of the remote configuration ("cumulative_sessions", one per 30 minutes without events)
// and makes unique ids.
//
// The hit tracker is chosen when the module loads (first use in a run): in debug builds the printing
// tracker DummyQKGoogleAnalytics, otherwise QKGoogleAnalytics (the bridge tracker on the Microsoft
// store). Configuration: the game's module QKAnalyticsConfig {propertyId, flurry, url}, absent fields
// costing a printed warning. One facade per run (per engine); the game entry binds the module to the
// global QKAnalytics.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Value.hpp"

namespace qk {
class HitTracker;
}

namespace qk::QKAnalytics {

inline constexpr const char* kModuleName = "QKAnalytics";
inline constexpr const char* kConfigModule = "QKAnalyticsConfig";  // under libConfigPath
inline constexpr const char* kQuillSampleRateKey = "QKCurrentQuillSampleRate";
inline constexpr const char* kNativeSampleRateKey = "QKCurrentNativeSampleRate";
inline constexpr const char* kSessionsKey = "cumulative_sessions";
// More than this many milliseconds between two events starts a new session.
inline constexpr double kSessionGapMs = 1800000;
// Hits kept while collecting is undecided; past it the oldest hit is dropped for each new one.
inline constexpr std::size_t kHitQueueLimit = 500;

// Loads the facade for this run when it has not loaded (tracker, Flurry, the last-event time).
void load();

// --- Events ---

// Delivers (name, parameters) to `track` of every module, or of those whose `name` is `backend`.
// A failing `track` is not caught: it reaches the caller.
void logEvent(const std::string& name, const TablePtr& parameters = nullptr, const std::string& backend = {});
// Appends an analytics module: a table (or object) with `name` and `track`.
void addModule(const Value& module);
// The modules, in the order they were added.
std::vector<Value> modules();

// --- Hits ---

// Starts hit collecting (once: a second call raises "initCollectingHits should not be called twice").
void initCollectingHits();
// Decides whether this device collects hits (true whatever `collecting` says in debug builds). The
// first decision replays the queue in order.
void decideCollecting(bool collecting);
// Nothing until the first decision.
std::optional<bool> isCollecting();
// The answer of the remote analytics document: {nativeSampleRate, sampleRate, quillSampleRate}, each
// a percentage or a per-store table. Sets the native sample rate and decides with this device's draw
// for the collecting rate, drawn again only when that rate changes. A failed or empty download prints
// its failure; a body that is no JSON object is ignored.
void analyticsDocumentAnswered(bool isError, const std::string& body);
std::size_t queuedHitCount();

void sendEventHit(const Value& category, const Value& action, const Value& label = {}, const Value& value = {});
void sendSocialHit(const Value& network, const Value& action, const Value& target = {});
void sendTimingHit(const Value& category, const Value& interval, const Value& name = {}, const Value& label = {});
void sendViewHit();
// `sendMultipleHits` {category -> {action -> {label, value}}}, in table order.
void sendMultipleHits(const TablePtr& hits);
// `buildSegments` (step, max): step, 2 step, ... up to and including max. Raises qk::Error for a step
// that is not a positive finite number or for more than kMaxSegments bounds.
inline constexpr std::size_t kMaxSegments = 10000;
std::vector<double> buildSegments(double step, double maximum);
// The label of a value among segment bounds: "<b1", "b(i-1)~b(i)" or ">bn".
std::string segmentLabel(const std::vector<double>& bounds, double value);
void sendSegmentedValueHit(const Value& category, const Value& action, const std::vector<double>& bounds, double value);
// To the error sink.
void sendErrorHit(const std::string& message, const std::string& details = {});

// --- Screens ---

void setScreenName(const Value& name);
void pushScreenName(const Value& name);
void popScreenName(const Value& name);
// "GameLevel-Pack%d-Level%d", or "GameLevel-Level%d" without a pack.
void setGameLevel(const Value& pack, const Value& level);
void setGameLevel(const Value& level);
Value currentScreenName();
Value previousScreenName();
std::vector<Value> screenNameStack();

// --- Tracker settings ---

// Marks the native rate set in this run, passes it to the tracker and stores it.
void setSampleRate(const Value& percentage);
void setSessionTimeout(const Value& timeout);
void setAppOptOut(const Value& flag);
void setDryRun(const Value& flag);
Value isDryRunEnabled();
void setLocalDispatchPeriod(const Value& period);
void dispatchLocalHits();

// The hit tracker of this run.
std::shared_ptr<HitTracker> tracker();

// "%s-%.9f-%.0f": the device id ("<SIMULATOR>" in the simulator), the wall-clock time and a random
// number below 1e16.
std::string generateUniqueString();

// The module table; registered under libPath .. "QKAnalytics".
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKAnalytics
