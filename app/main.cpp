// The program's entry: reads the command line, makes the engine with its window, binds the ad
// plug-in, makes the game's modules known and runs the library's start-up, then the loop.

#include <charconv>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Engine.hpp"
#include "platform/native/LocalNotifications.hpp"
#include "platform/Error.hpp"
#include "game/GameMain.hpp"
#include "game/GameModules.hpp"
#include "platform/Value.hpp"
#include "platform/backend/Backend.hpp"
#include "platform/plugins/Plugins.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKMain.hpp"

namespace {

// Goes to standard output for `--help` and to standard error after a bad command line. The default
// window size in this text is written out by hand, so it has to change together with the numbers
// set in `parse`.
constexpr std::string_view kUsage =
    "usage: freecell [options] [URL]\n"
    "  --simulator        run as the desktop simulator (JSON-file table store, simulated back ends)\n"
    "  --data-dir DIR     keep documents, caches and temporary files under DIR\n"
    "                     (default: $QK_DATA_DIR, else the user's data directory)\n"
    "  --accelerated      let SDL use an accelerated renderer (it draws in software by default)\n"
    "  --debug-tools      show the developer overlay and take its debug keys (v, n, m, p)\n"
    "  --width N          window width in pixels (default 480)\n"
    "  --height N         window height in pixels (default 720)\n"
    "  --notification     open the app through the newest notification that fell due while it was\n"
    "                     closed (as a tap on it would); the others show as banners\n"
    "  --help             show this text\n"
    "  URL                open the app with this URL (an \"applicationOpen\" event)\n";

// Filled by `parse` and read by `main`. An empty `url` stands for no URL given, and `main` then
// leaves the key out of the launch table.
struct CommandLine {
    qk::EngineOptions engine;
    std::string url;
    bool fromNotification = false;
    bool help = false;
};

// The whole text must be the number: "480px" stops the conversion at the "p", so `end` falls short
// and the result is empty. "-5" converts but fails the range test, and a number too large for an
// int comes back as an error in `ec`.
std::optional<int> parseSize(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > 16384) return std::nullopt;
    return value;
}

// Raises qk::Error with a message for the user on a bad command line.
CommandLine parse(const std::vector<std::string_view>& args) {
    CommandLine out;
    // Defaults go in before the loop so that options overwrite them; when a size is given twice,
    // the later one wins.
    out.engine.backend = qk::BackendKind::Sdl;
    out.engine.windowWidth = 480;
    out.engine.windowHeight = 720;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::optional<std::string_view> inlineValue;
        // Only arguments starting with "--" are split, so a URL with "=" in its query stays whole.
        // The cut is at the first "=": "--data-dir=/a=b" gives the option "--data-dir" and the
        // value "/a=b".
        if (arg.starts_with("--")) {
            if (const auto eq = arg.find('='); eq != std::string_view::npos) {
                inlineValue = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            }
        }
        // Without an inline value this takes the next argument and moves `i` past it, so the loop
        // does not read it again as an option or URL. Call it at most once per option, since a
        // second call would consume another argument. The next argument is taken even if it looks
        // like an option.
        auto value = [&]() -> std::string_view {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= args.size()) throw qk::Error("option " + std::string(arg) + " needs a value");
            return args[++i];
        };
        auto noValue = [&] {
            if (inlineValue) throw qk::Error("option " + std::string(arg) + " takes no value");
        };
        if (arg == "--help" || arg == "-h") {
            noValue();
            out.help = true;
        } else if (arg == "--simulator") {
            noValue();
            out.engine.simulator = true;
        } else if (arg == "--notification") {
            noValue();
            out.fromNotification = true;
        } else if (arg == "--debug-tools") {
            if (inlineValue) throw qk::Error("option --debug-tools takes no value");
            out.engine.debugTools = true;
        } else if (arg == "--accelerated") {
            noValue();
            out.engine.accelerated = true;
        } else if (arg == "--data-dir") {
            const std::string_view dir = value();
            // Reached with an empty value by "--data-dir=", since an inline value counts as given
            // even when nothing follows the "=".
            if (dir.empty()) throw qk::Error("option --data-dir needs a folder");
            out.engine.dataDir = std::string(dir);
        } else if (arg == "--width" || arg == "--height") {
            // Kept in a variable because the error message below quotes the text as well.
            const std::string_view text = value();
            const auto size = parseSize(text);
            if (!size)
                throw qk::Error("option " + std::string(arg) +
                                " needs a whole number of pixels from 1 to 16384, got \"" + std::string(text) + "\"");
            (arg == "--width" ? out.engine.windowWidth : out.engine.windowHeight) = *size;
        } else if (arg.starts_with("-") && arg != "-") {
            // A lone "-" does not come here; it is taken as the URL.
            throw qk::Error("unknown option " + std::string(arg));
        } else {
            if (!out.url.empty()) throw qk::Error("only one URL can be given");
            out.url = std::string(arg);
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine commandLine;
    try {
        // Skips the program's name. The views point into `argv`, and `parse` copies what it keeps
        // into strings.
        commandLine = parse(std::vector<std::string_view>(argv + 1, argv + argc));
    } catch (const qk::Error& e) {
        std::cerr << "freecell: " << e.what() << "\n" << kUsage;
        // Status 2 marks a bad command line; a failed start-up or a later `qk::Error` gives 1.
        return 2;
    }
    // Tested only after the whole line has parsed, so "--help" beside an unknown option still ends
    // as an error. No engine exists yet, so no window opens.
    if (commandLine.help) {
        std::cout << kUsage;
        return 0;
    }
    try {
        qk::Engine engine(commandLine.engine);
        engine.backend().setLaunchUrl(commandLine.url);
        // The ad plug-in by its plug-in name (the desktop's stand-in), before anything asks for it.
        qk::QKGlobals::set(qk::game::GameMain::kAdPluginGlobal, engine.plugins().require("plugin.appodeal"));
        qk::game::defineModules();
        // The launch table, as a phone hands it to an app opened through a URL.
        auto launchArguments = qk::Table::make();
        if (!commandLine.url.empty()) launchArguments->set("url", commandLine.url);
        // ... and through a notification that was tapped while the app was closed.
        if (commandLine.fromNotification) {
            // With no notification to take, the key stays unset and the launch goes on as an
            // ordinary one.
            if (auto event = engine.localNotifications().takeLaunchNotification())
                launchArguments->set("notification", *event);
        }
        if (!qk::QKMain::main(launchArguments)) {
            std::cerr << "freecell: the start-up failed (the log says why)\n";
            return 1;
        }
        // The loop's result becomes the exit status; the engine is destroyed on leaving this
        // block.
        return engine.run();
    } catch (const qk::Error& e) {
        std::cerr << "freecell: " << e.what() << "\n";
        return 1;
    }
}
