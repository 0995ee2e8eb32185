/*
 * Decides whether a native alert may show by combining a stored row, which outlives the run, with
 * an in-memory record, which does not. Adding an alert writes both, and displaying one needs both:
 * the limits are checked, the counters are stored, and then the alert goes to the platform.
 * Suppressing or resetting an alert rewrites its stored count. The database connection and the
 * records share one state per event loop, built on first use.
 */
#include "qklibrary/QKAlert.hpp"

#include <cmath>
#include <map>

#include "platform/Engine.hpp"
#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "platform/native/Native.hpp"
#include "platform/system/WallClock.hpp"
#include "qklibrary/QKDB.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsDB.hpp"

namespace qk::QKAlert {

namespace {

// The part of an alert that is not stored: its content, its callback and its limits. It must be
// added again in each run before the alert can show.
struct Record {
    std::string message;
    std::vector<std::string> buttons;
    Function callback;
    double timesToDisplay = -1;
    double timesPerSession = 1;
    // Adding the same title again replaces the record and so restarts this count.
    int displayedThisSession = 0;
    bool timeControled = false;
    // In minutes, while the stored times are in seconds.
    double timeInterval = 0;
};

// The constructor runs on the first call of state(), so any operation can be the first one. A
// connection already published as `db` is reused, and the table is created in it too.
struct AlertState {
    explicit AlertState(Loop&) {
        db = QKGlobals::get("db").as<DatabaseObject>();
        if (!db) {
            db = std::make_shared<DatabaseObject>();
            if (const DbResult opened = db->database.open(QKDB::path()); !opened) {
                logWarning("QKAlert: cannot open " + QKDB::path() + ": " + opened.message);
            }
            // Published even when opening failed, so later code finds the same object and its
            // statements report their own failures.
            QKGlobals::set("db", Value(std::static_pointer_cast<Object>(db)));
        }
        if (const DbResult made = db->database.execute(
                "CREATE TABLE IF NOT EXISTS alerts (title TEXT PRIMARY KEY, timesDisplayed INT, dontShowBefore INT, "
                "lastDisplayed INT)");
            !made) {
            logWarning("QKAlert: cannot create the table alerts: " + made.message);
        }
    }
    std::shared_ptr<DatabaseObject> db;
    std::map<std::string, Record> records;
};

std::shared_ptr<AlertState> state() { return kernel::perLoop<AlertState>(kernel::loop()); }

// Rounded down to whole seconds to suit the INT columns.
double now() { return std::floor(Engine::current().wallClock().now()); }

Database& database() { return state()->db->database; }

// A failed query and an unknown title both give nothing, so displayAlert refuses in either case.
std::optional<TablePtr> row(const std::string& title) {
    DbRows rows = database().query("SELECT timesDisplayed, dontShowBefore, lastDisplayed FROM alerts WHERE title = ?",
                                   {Value(title)});
    if (!rows || rows.rows.empty()) return std::nullopt;
    return rows.rows.front();
}

// The title is the primary key, so OR IGNORE leaves the counts of earlier runs untouched. For a
// new row lastDisplayed is the time of insertion, so it has a value before the first display.
void insertRow(const std::string& title, double dontShowBefore) {
    const DbResult r = database().execute(
        "INSERT OR IGNORE INTO alerts (title, timesDisplayed, dontShowBefore, lastDisplayed) VALUES (?, 0, ?, ?)",
        {Value(title), Value(dontShowBefore), Value(now())});
    if (!r) logWarning("QKAlert: cannot store the alert " + title + ": " + r.message);
}

// Stamps lastDisplayed on each call, so dontShowAgain and resetAlert move that time as well. A
// title without a row is left without one, since this is a plain UPDATE.
void setTimesDisplayed(const std::string& title, double times) {
    const DbResult r = database().execute("UPDATE alerts SET timesDisplayed = ?, lastDisplayed = ? WHERE title = ?",
                                          {Value(times), Value(now()), Value(title)});
    if (!r) logWarning("QKAlert: cannot update the alert " + title + ": " + r.message);
}

std::vector<std::string> buttonsOf(const Value& list) {
    std::vector<std::string> out;
    if (list.isTable())
        for (const Value& b : list.asTable()->listValues()) out.push_back(b.isString() ? b.asString() : b.toString());
    return out;
}

}  // namespace

void load() { state(); }

// Calling this again for a stored title changes the content and limits for this run but not the
// stored count or times.
void addAlert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
              const Function& callback, std::optional<double> timesToDisplay, std::optional<double> timesPerSession) {
    insertRow(title, now());
    Record record;
    record.message = message;
    record.buttons = buttons;
    record.callback = callback;
    record.timesToDisplay = timesToDisplay.value_or(-1);
    record.timesPerSession = timesPerSession.value_or(1);
    state()->records[title] = std::move(record);
}

void addTimeControledAlert(const std::string& title, const std::string& message,
                           const std::vector<std::string>& buttons, const Function& callback,
                           std::optional<double> timesToDisplay, double minutes) {
    // Added at 1000 with 30 minutes, a new title waits until 1000 + 1800 = 2800. A stored title
    // keeps the time it already has.
    insertRow(title, now() + minutes * 60);
    Record record;
    record.message = message;
    record.buttons = buttons;
    record.callback = callback;
    record.timesToDisplay = timesToDisplay.value_or(-1);
    record.timesPerSession = 1;
    record.timeControled = true;
    record.timeInterval = minutes;
    state()->records[title] = std::move(record);
}

// The checks come first and change nothing, so a refused call leaves all counters as they were.
bool displayAlert(const std::string& title) {
    auto s = state();
    auto found = s->records.find(title);
    if (found == s->records.end()) return false;
    // The reference points into the map, which `s` keeps alive for the rest of the function.
    Record& record = found->second;
    const auto stored = row(title);
    if (!stored) return false;
    const double t = now();
    // A row without a number here counts as 0 and does not hold the alert back.
    if (t < (*stored)->get("dontShowBefore").numberOr(0)) return false;
    // With a limit of 2, the calls at counts 0 and 1 pass and the one at 2 is refused.
    if (record.timesPerSession > 0 && record.displayedThisSession >= record.timesPerSession) return false;
    const double n = (*stored)->get("timesDisplayed").numberOr(0);
    // A negative count is the mark written by dontShowAgain; it must be tested apart from the
    // limit below, which -1 would pass.
    if (n < 0) return false;
    // With a limit of 3, stored counts 0, 1 and 2 pass and 3 is refused, in whichever run it was
    // reached.
    if (record.timesToDisplay > 0 && record.timesToDisplay <= n) return false;

    if (record.timeControled) {
        // The next wait runs from this display, not from when the last one ended: shown at 5000
        // with 30 minutes, it is held back until 6800. This `stored` is the result of the update
        // and hides the row read above.
        if (const DbResult stored = database().execute("UPDATE alerts SET dontShowBefore = ? WHERE title = ?",
                                                       {Value(t + record.timeInterval * 60), Value(title)});
            !stored) {
            logWarning("QKAlert: cannot store when " + title + " may show again: " + stored.message);
        }
    }
    // Both counts are raised before the alert is handed over, so they are current by the time its
    // callback can run.
    ++record.displayedThisSession;
    setTimesDisplayed(title, n + 1);
    auto buttons = Table::make();
    for (const auto& b : record.buttons) buttons->append(Value(b));
    if (Native* native = Native::current()) {
        native->alerts().showAlert(Value(title), Value(record.message), Value(buttons),
                                   record.callback ? Value(record.callback) : Value());
    }
    return true;
}

// Nothing means that the title has no readable row or no number in it.
std::optional<double> getLastTimeDisplayed(const std::string& title) {
    const auto stored = row(title);
    if (!stored) return std::nullopt;
    return numberIn((*stored)->get("lastDisplayed"));
}

// Needs a stored row, so the alert must have been added in this run or an earlier one.
void dontShowAgain(const std::string& title) { setTimesDisplayed(title, -1); }

// Lifts dontShowAgain and restarts the total limit; the stored earliest time and the count of this
// run still apply.
void resetAlert(const std::string& title) { setTimesDisplayed(title, 0); }

// The state is built here, so the database is opened and the table made when the module is
// created, not at the first alert.
Value makeModule() {
    load();
    auto module = Table::make();
    auto title = [](const Values& a) { return arg(a, 0).isString() ? arg(a, 0).asString() : arg(a, 0).toString(); };
    // A missing message becomes an empty text, whereas a title is converted as it is, even when
    // nil.
    auto text = [](const Value& v) { return v.isString() ? v.asString() : (v.isNil() ? std::string() : v.toString()); };
    module->set("addAlert", Function::fromVoid([title, text](const Values& a) {
                    addAlert(title(a), text(arg(a, 1)), buttonsOf(arg(a, 2)),
                             arg(a, 3).isFunction() ? arg(a, 3).asFunction() : Function(), numberIn(arg(a, 4)),
                             numberIn(arg(a, 5)));
                }));
    module->set("addTimeControledAlert", Function::fromVoid([title, text](const Values& a) {
                    // Checked before the typed function is called, so a bad interval leaves
                    // neither a row nor a record.
                    if (!arg(a, 5).isNumber())
                        throw Error("QKAlert: addTimeControledAlert - the time interval must be a number of minutes");
                    addTimeControledAlert(title(a), text(arg(a, 1)), buttonsOf(arg(a, 2)),
                                          arg(a, 3).isFunction() ? arg(a, 3).asFunction() : Function(),
                                          numberIn(arg(a, 4)), arg(a, 5).asNumber());
                }));
    module->set("displayAlert",
                Function::fromValue([title](const Values& a) { return Value(displayAlert(title(a))); }));
    module->set("getLastTimeDisplayed", Function([title](const Values& a) -> Values {
                    const auto t = getLastTimeDisplayed(title(a));
                    // An unknown title returns no values at all, not an explicit nil.
                    return t ? Values{Value(*t)} : Values{};
                }));
    module->set("dontShowAgain", Function::fromVoid([title](const Values& a) { dontShowAgain(title(a)); }));
    module->set("resetAlert", Function::fromVoid([title](const Values& a) { resetAlert(title(a)); }));
    return Value(module);
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKAlert
