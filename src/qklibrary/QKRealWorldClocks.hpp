#pragma once

// Persistent countdown clocks on the wall clock (seconds with fractions): records {startTime,
// endTime, pauseTime} by id in an observable data object (QKAsyncData) saved under `filename`, each
// written record signalled under its id, and every clock signalled again every `tickDelay` ms so that
// views can redraw remaining times. `noSave` keeps a change in memory only. A game object: started,
// it restores its clocks and starts the update task ("kUpdate"), which holds it; stopped, it saves
// and clears them. Operations on an id without a record do nothing.

#include <memory>
#include <string>
#include <tuple>

#include "platform/Value.hpp"
#include "qklibrary/QKAsyncData.hpp"

namespace qk {

class QKRealWorldClocks : public Object {
public:
    static constexpr const char* kModuleName = "QKRealWorldClocks";
    static constexpr const char* kDefaultFilename = "qkrealworldclocks.json";
    static constexpr const char* kTimerKey = "kUpdate";
    static constexpr double kDefaultTickDelay = 1000;

    // Options {filename, tickDelay, gameObjectNotifications} and those of the data object.
    static std::shared_ptr<QKRealWorldClocks> new_(const TablePtr& options = nullptr);
    std::string typeName() const override { return "QKRealWorldClocks"; }

    void setAbsoluteClock(const Value& id, double startTime, double endTime, std::optional<double> pauseTime,
                          bool noSave = false);
    void setClock(const Value& id, double durationMs, bool noSave = false);
    void clearClock(const Value& id);
    void clearAllClocks();
    // The record, or null.
    TablePtr getClock(const Value& id) const;
    void pauseClock(const Value& id, std::optional<double> at = std::nullopt, bool noSave = false);
    void resumeClock(const Value& id, std::optional<double> at = std::nullopt, bool noSave = false);
    void scaleClockRelativeTo(const Value& id, double factor, double pivot, bool noSave = false);
    void scaleClock(const Value& id, double factor, bool noSave = false);
    void translateClock(const Value& id, double seconds, bool noSave = false);
    void saveClock(const Value& id);
    void startUpdateTask(double delayMs);
    void update();

    // (fraction, now, start, end): a paused clock stays frozen at its pause, its end infinite; a
    // clock whose start, end and now are equal is done (1).
    static std::tuple<double, double, double, double> getValuesOf(const TablePtr& record);
    static double clampElapsedFraction(double x);

    const QKAsyncDataPtr& asyncData() const { return data_; }
    const TablePtr& config() const { return config_; }

    void start();
    void stop();

    static Value makeModule();
    static void defineModule(const std::string& libPath);

private:
    QKRealWorldClocks() = default;
    void write(const Value& id, const TablePtr& record, bool noSave);

    TablePtr config_;
    QKAsyncDataPtr data_;
};

}  // namespace qk
