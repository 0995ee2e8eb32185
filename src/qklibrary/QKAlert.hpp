#pragma once

// Native alerts under caps kept in the SQLite table `alerts` (title TEXT PRIMARY KEY, timesDisplayed
// INT, dontShowBefore INT, lastDisplayed INT) of the app's object database: how often in all
// (`timesToDisplay`, none or 0 and less: no cap; a stored -1 means never again), how often per run
// (`timesPerSession`, 1 when absent, 0 and less: no cap), and not before a stored time. An alert is
// shown only when it was added in this run; every value reaches SQL as a bound parameter. Times are
// wall-clock seconds, whole.
//
// The database is the connection published as the global `db`; when the app has published none,
// loading the module opens "data.db" of the documents directory (QKDB) and publishes it, so the
// connection lives as long as the run. Database failures are logged and show nothing.

#include <optional>
#include <string>
#include <vector>

#include "platform/Value.hpp"

namespace qk::QKAlert {

inline constexpr const char* kModuleName = "QKAlert";

// Creates the table when absent (opening "data.db" when no `db` is published). Every operation
// loads the module first.
void load();

// A row is inserted for a new title (timesDisplayed 0, dontShowBefore and lastDisplayed now); a
// stored title keeps its values. The alert is recorded for this run.
void addAlert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
              const Function& callback, std::optional<double> timesToDisplay = std::nullopt,
              std::optional<double> timesPerSession = std::nullopt);
// The same, not shown before `minutes` have passed and then at most once per `minutes` (and once per
// run).
void addTimeControledAlert(const std::string& title, const std::string& message,
                           const std::vector<std::string>& buttons, const Function& callback,
                           std::optional<double> timesToDisplay, double minutes);
// Shows the alert when every cap allows it; answers whether it showed.
bool displayAlert(const std::string& title);
std::optional<double> getLastTimeDisplayed(const std::string& title);
void dontShowAgain(const std::string& title);
void resetAlert(const std::string& title);

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKAlert
