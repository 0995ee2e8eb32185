/*
 * Exposes a hit tracker to scripts as a table of plain functions. Each function picks its
 * arguments by position, forwards them unchecked to the tracker, and answers nothing, except the
 * dry-run question, which passes on the tracker's answer. There is no self argument, so index 0 is
 * the first real one.
 */
#include "qklibrary/QKHitTracker.hpp"

namespace qk {

TablePtr hitTrackerTable(const std::shared_ptr<HitTracker>& tracker) {
    auto t = Table::make();
    // Stores one operation under its name. The stored function holds its own copy of the shared
    // pointer, so the tracker lives as long as the table or any function taken from it. `op`
    // itself captures by reference and must not outlive this call.
    auto op = [&](const char* name, std::function<Values(HitTracker&, const Values&)> body) {
        t->set(name, Value(Function([tracker, body](const Values& a) { return body(*tracker, a); })));
    };
    op("newTracker", [](HitTracker& h, const Values& a) {
        h.newTracker(arg(a, 0));
        return Values{};
    });
    op("setScreenName", [](HitTracker& h, const Values& a) {
        h.setScreenName(arg(a, 0));
        return Values{};
    });
    op("sendViewHit", [](HitTracker& h, const Values&) {
        h.sendViewHit();
        return Values{};
    });
    op("sendEventHit", [](HitTracker& h, const Values& a) {
        h.sendEventHit(arg(a, 0), arg(a, 1), arg(a, 2), arg(a, 3));
        return Values{};
    });
    op("sendSocialHit", [](HitTracker& h, const Values& a) {
        h.sendSocialHit(arg(a, 0), arg(a, 1), arg(a, 2));
        return Values{};
    });
    op("sendTimingHit", [](HitTracker& h, const Values& a) {
        h.sendTimingHit(arg(a, 0), arg(a, 1), arg(a, 2), arg(a, 3));
        return Values{};
    });
    op("sendErrorHit", [](HitTracker& h, const Values& a) {
        h.sendErrorHit(arg(a, 0));
        return Values{};
    });
    op("dispatchLocalHits", [](HitTracker& h, const Values&) {
        h.dispatchLocalHits();
        return Values{};
    });
    // The only operation with a result; the tracker's value is passed on as it is.
    op("isDryRunEnabled", [](HitTracker& h, const Values&) { return Values{h.isDryRunEnabled()}; });
    op("setDryRun", [](HitTracker& h, const Values& a) {
        h.setDryRun(arg(a, 0));
        return Values{};
    });
    op("setAppOptOut", [](HitTracker& h, const Values& a) {
        h.setAppOptOut(arg(a, 0));
        return Values{};
    });
    op("setLocalDispatchPeriod", [](HitTracker& h, const Values& a) {
        h.setLocalDispatchPeriod(arg(a, 0));
        return Values{};
    });
    op("setSampleRate", [](HitTracker& h, const Values& a) {
        h.setSampleRate(arg(a, 0));
        return Values{};
    });
    op("setSessionTimeout", [](HitTracker& h, const Values& a) {
        h.setSessionTimeout(arg(a, 0));
        return Values{};
    });
    return t;
}

}  // namespace qk
