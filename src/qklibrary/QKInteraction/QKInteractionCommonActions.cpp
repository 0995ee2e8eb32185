/*
 * Supplies ready-made functions that rule configurations use for their criteria and for
 * afterAction. Updates write a value into the usage record under the signal's name, conditions
 * compare that value with the criterion's target, and resets clear it. The version functions share
 * versionKey and versionText, so what an update stores under the running build is found again by
 * the conditions. The tables are built once and handed out to every caller.
 */
#include "qklibrary/QKInteraction/QKInteractionCommonActions.hpp"

#include <cmath>
#include <optional>

#include "platform/Engine.hpp"
#include "platform/system/WallClock.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/QKBuildSettingsInfo.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKInteractionCommonActions {

namespace {

double now() { return Engine::current().wallClock().now(); }

// The usage record of the usage data handed to a criterion.
TablePtr record(const Value& usageData) {
    Value data = usageData["data"];
    if (!data.isTable()) throw Error("QKInteractionCommonActions: the usage data has no record");
    return data.asTable();
}

// Accepts version codes in both forms, 12 and "12"; anything else gives nothing.
std::optional<double> asNumber(const Value& v) {
    if (v.isNumber()) return v.asNumber();
    if (v.isString()) return numberFromText(v.asString());
    return std::nullopt;
}

std::optional<double> buildVersionCode() {
    auto settings = QKBuildSettingsInfo::get();
    return settings ? settings->versionCodeNumber() : std::nullopt;
}

// Lets callers treat a missing record, a value of another type and an empty table alike, as nil.
Value nonEmptyTable(const Value& v) { return v.isTable() && !v.asTable()->empty() ? v : Value(); }

// The entry of a version-code table under the current version, whichever form it was stored in.
Value currentVersionEntry(const TablePtr& versions) {
    // The number form is tried first, then the text, so an entry kept under "12" is still found
    // when versionKey gives 12.
    Value entry = versions->get(versionKey());
    if (entry.isNil()) entry = versions->get(Value(versionText()));
    return entry;
}

Function fn(std::function<Values(const Values&)> body) { return Function(std::move(body)); }

TablePtr makeActions() {
    auto update = Table::make();
    // Updates are called with (usage data, signal name, payload ...). A missing or non-numeric
    // count starts from 0, so the first signal records 1.
    update->set("incremental", Value(fn([](const Values& a) -> Values {
                    TablePtr r = record(arg(a, 0));
                    r->set(arg(a, 1), Value(r->get(arg(a, 1)).numberOr(0) + 1));
                    return {};
                })));
    update->set("flag", Value(fn([](const Values& a) -> Values {
                    // Only an explicit false clears the flag; a signal posted without a payload
                    // records true.
                    record(arg(a, 0))->set(arg(a, 1), Value(arg(a, 2) != Value(false)));
                    return {};
                })));
    update->set("flagVersion", Value(fn([](const Values& a) -> Values {
                    TablePtr r = record(arg(a, 0));
                    Value versions = r->get(arg(a, 1));
                    // A value of another type under this name is replaced by a new table.
                    // Otherwise the flags of earlier versions are kept and only the current
                    // version's entry changes.
                    if (!versions.isTable()) {
                        versions = Value(Table::make());
                        r->set(arg(a, 1), versions);
                    }
                    versions.asTable()->set(versionKey(), Value(arg(a, 2) != Value(false)));
                    return {};
                })));
    update->set("value", Value(fn([](const Values& a) -> Values {
                    record(arg(a, 0))->set(arg(a, 1), arg(a, 2));
                    return {};
                })));
    update->set("timestamp", Value(fn([](const Values& a) -> Values {
                    record(arg(a, 0))->set(arg(a, 1), Value(now()));
                    return {};
                })));

    auto condition = Table::make();
    // Conditions are called with (usage data, signal name, target). A signal not yet recorded
    // counts as 0, so a target of 0 holds before the first one.
    condition->set("equals", Value(fn([](const Values& a) -> Values {
                       Value v = record(arg(a, 0))->get(arg(a, 1));
                       if (v.isNil()) v = Value(0);
                       return {Value(v == arg(a, 2))};
                   })));
    condition->set("greater", Value(fn([](const Values& a) -> Values {
                       Value v = record(arg(a, 0))->get(arg(a, 1));
                       const Value& target = arg(a, 2);
                       if (v.isNil()) v = Value(0);
                       // The target itself is enough: a count of 3 meets a target of 3. A recorded
                       // value or target that is not a number does not hold.
                       return {Value(v.isNumber() && target.isNumber() && v.asNumber() >= target.asNumber())};
                   })));
    condition->set("flag", Value(fn([](const Values& a) -> Values {
                       const bool set = record(arg(a, 0))->get(arg(a, 1)).truthy();
                       // The record is reduced to true or false first, so a signal that never came
                       // meets a target of false.
                       return {Value(Value(set) == arg(a, 2))};
                   })));
    // Needs both the flag of the highest recorded version to be true and the current version's
    // flag to equal the target. With {10 = true}, build 12 and target false it holds: set on the
    // last recorded version, not on this one. With {10 = true, 12 = false} it fails for either
    // target.
    condition->set("flagVersion", Value(fn([](const Values& a) -> Values {
                       Value versions = nonEmptyTable(record(arg(a, 0))->get(arg(a, 1)));
                       if (versions.isNil()) return {Value(false)};
                       std::optional<double> highest;
                       Value highestEntry;
                       for (const auto& [key, flag] : versions.asTable()->entries()) {
                           // Keys are compared as numbers, so "9" ranks below "10"; keys that are
                           // no number are passed over.
                           auto code = asNumber(key);
                           if (code && (!highest || *code > *highest)) {
                               highest = code;
                               highestEntry = flag;
                           }
                       }
                       Value current = currentVersionEntry(versions.asTable());
                       if (current.isNil()) current = Value(false);
                       return {Value(highestEntry == Value(true) && current == arg(a, 2))};
                   })));
    // Looks at the running version alone; no table or no entry for it counts as false, and so
    // meets a target of false.
    condition->set("flagOnCurrentVersion", Value(fn([](const Values& a) -> Values {
                       Value versions = nonEmptyTable(record(arg(a, 0))->get(arg(a, 1)));
                       Value current = versions.isNil() ? Value() : currentVersionEntry(versions.asTable());
                       if (current.isNil()) current = Value(false);
                       return {Value(current == arg(a, 2))};
                   })));
    condition->set("multiple", Value(fn([](const Values& a) -> Values {
                       Value v = record(arg(a, 0))->get(arg(a, 1));
                       const Value& target = arg(a, 2);
                       // Zero is ruled out on both sides: a count of 0 would pass as a multiple of
                       // every target, and fmod by 0 gives no number. With target 3, counts 3 and
                       // 6 hold and 7 does not.
                       if (!v.isNumber() || v.asNumber() == 0 || !target.isNumber() || target.asNumber() == 0)
                           return {Value(false)};
                       return {Value(std::fmod(v.asNumber(), target.asNumber()) == 0)};
                   })));
    condition->set("timeDiffInDays", Value(fn([](const Values& a) -> Values {
                       Value t = record(arg(a, 0))->get(arg(a, 1));
                       // Never recorded means no waiting time applies, so the condition holds.
                       if (t.isNil()) return {Value(true)};
                       // 86400 seconds make a day, and part days count: 172800 seconds meet a
                       // target of 2, 172799 do not. A missing target counts as 0.
                       return {Value(t.isNumber() && (now() - t.asNumber()) / 86400 >= arg(a, 2).numberOr(0))};
                   })));
    // The same test as timeDiffInDays without the division, the target being in seconds.
    condition->set("timeDiffInSeconds", Value(fn([](const Values& a) -> Values {
                       Value t = record(arg(a, 0))->get(arg(a, 1));
                       if (t.isNil()) return {Value(true)};
                       return {Value(t.isNumber() && now() - t.asNumber() >= arg(a, 2).numberOr(0))};
                   })));
    // Reads the fixed field "version", not the signal's name, since afterAction's updateVersion
    // writes there. A recorded "12" under build 15 holds; under build 12 it does not.
    condition->set("versionUpdate", Value(fn([](const Values& a) -> Values {
                       Value recorded = record(arg(a, 0))->get("version");
                       // Before a version is recorded, the target serves as the version to compare
                       // with.
                       if (recorded.isNil()) recorded = arg(a, 2);
                       auto from = asNumber(recorded);
                       auto build = buildVersionCode();
                       return {Value(from && build && *from < *build)};
                   })));

    auto reset = Table::make();
    // Stores nil, which the conditions read as not recorded: counts start again from 0 and flags
    // are false. It keeps no state, so one function serves both entries.
    Function removeRecorded = fn([](const Values& a) -> Values {
        record(arg(a, 0))->set(arg(a, 1), Value());
        return {};
    });
    reset->set("incremental", Value(removeRecorded));
    reset->set("flag", Value(removeRecorded));

    auto afterAction = Table::make();
    // Called with the interaction, not with its usage data as the updates are, hence the step
    // through "usageData". Once it has run, versionUpdate fails until a higher build runs.
    afterAction->set("updateVersion", Value(fn([](const Values& a) -> Values {
                         record(arg(a, 0)["usageData"])->set("version", Value(versionText()));
                         return {};
                     })));

    return Table::make({{"update", Value(update)},
                        {"condition", Value(condition)},
                        {"reset", Value(reset)},
                        {"afterAction", Value(afterAction)}});
}

}  // namespace

// Built at the first call and shared from then on: a change a caller makes to these tables is seen
// by all others.
const TablePtr& actions() {
    static const TablePtr table = makeActions();
    return table;
}

// The version code as text, whichever type the settings hold; empty without build settings.
std::string versionText() {
    auto settings = QKBuildSettingsInfo::get();
    if (!settings) return {};
    const Value& code = settings->versionCode;
    return code.isString() ? code.asString() : code.toString();
}

// Gives the key under which flagVersion stores its flags, so a change here would separate them
// from those already recorded.
Value versionKey() {
    auto code = buildVersionCode();
    // Only whole numbers below 2^53, which a double holds exactly, are used as number keys. A code
    // such as 1.5, or one that is no number, falls back to its text.
    if (code && std::floor(*code) == *code && std::fabs(*code) < 9007199254740992.0) return Value(*code);
    return Value(versionText());
}

Value makeModule() { return Value(actions()); }

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKInteractionCommonActions
