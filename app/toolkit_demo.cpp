// A window that shows pieces of the presentation toolkit the game itself never shows: a string in the
// library's bitmap title font, a level bar filling and levelling up over and over, a text field and a
// secure field to type into. For looking at them as a player would (and for screenshots). `--show`
// brings up one of the library's screens instead: "privacy" (the privacy-policy page in the web-view
// content, as its link opens it), "more-games" (the more-games page) or "year-picker" (the birth-year
// question on a content stack). The web view is the platform's stand-in naming the address.
//
//   toolkit_demo [--width N] [--height N] [--show privacy|more-games|year-picker]

#include <charconv>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/Value.hpp"
#include "platform/display/Images.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKBitmapText.hpp"
#include "qklibrary/QKContentStack.hpp"
#include "qklibrary/QKContents/QKContentYearPicker/QKContentYearPicker.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKLegalLinks.hpp"
#include "qklibrary/QKLevelBar.hpp"
#include "qklibrary/QKModules.hpp"
#include "qklibrary/QKMoreGames.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKTextField.hpp"
#include "qklibrary/QKTimer.hpp"

namespace {

using namespace qk;

constexpr const char* kBarImage = "assets/General/mask_life_bar.png";

Value barImage() { return Value(Table::make({{"name", kBarImage}, {"width", 208}, {"height", 32}})); }

TextObjectPtr caption(const GroupPtr& parent, const std::string& text, double x, double y) {
    TextOptions o;
    o.text = text;
    o.x = x;
    o.y = y;
    o.fontSize = 14;
    auto label = display::newText(display::ParentRef(parent), o);
    label->setFillColor(Color{0.8, 0.85, 0.95, 1});
    return label;
}

// The level bar's steps, queued at once and run one after the other; again when they have run.
void playLevelBar(const std::weak_ptr<LevelBar>& weak, int level) {
    const auto bar = weak.lock();
    if (!bar) return;
    bar->setLevelString(level);
    LevelBarPercentOptions empty;
    empty.notAnimated = true;
    bar->setPercentComplete(empty);
    bar->setPercentComplete(45);
    bar->setPercentComplete(80);
    bar->levelUp(level + 1, Function::fromVoid([weak, level](const Values&) {
                     // Shown full and then empty at the new level for a moment, then the next round.
                     QKTimer::current()->performWithDelay(
                         1500,
                         Value(Function::fromVoid([weak, level](const Values&) { playLevelBar(weak, level + 1); })));
                 }));
}

int sizeArgument(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value <= 0) {
        throw Error("a window size must be a positive whole number, got " + std::string(text));
    }
    return value;
}

// The address the demo's more-games page shows; the game's own comes from its QKMoreGamesConfig.
constexpr const char* kMoreGamesUrl = "https://games.qorvik.example/more-games/?app=freecell";

// Brings up one library screen over the backdrop; false for a name it does not know.
bool showScreen(const std::string& which, const GroupPtr& root) {
    QKModules::defineModules(QKGlobals::libPath());
    if (which == "privacy") {
        QKLegalLinks::openPage("Privacy Policy", QKLegalLinks::getPrivacyPolicyUrl());
        return true;
    }
    if (which == "more-games") {
        QKMoreGames::open(std::string(kMoreGamesUrl));
        return true;
    }
    if (which == "year-picker") {
        auto stack = QKContentStack::new_();
        root->insert(stack);
        stack->gameObject()->start();
        stack->pushContentAndStart(Value(QKGlobals::libPath() + QKContentYearPicker::kModulePath), {});
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        EngineOptions options;
        options.backend = BackendKind::Sdl;
        options.windowWidth = 480;
        options.windowHeight = 720;
        const std::vector<std::string_view> args(argv + 1, argv + argc);
        std::string screen;
        for (std::size_t i = 0; i < args.size(); ++i) {
            if ((args[i] == "--width" || args[i] == "--height") && i + 1 < args.size()) {
                (args[i] == "--width" ? options.windowWidth : options.windowHeight) = sizeArgument(args[++i]);
            } else if (args[i] == "--show" && i + 1 < args.size()) {
                screen = std::string(args[++i]);
            } else {
                throw Error("unknown argument " + std::string(args[i]));
            }
        }
        Engine engine(options);
        QKTimer::load(engine.loop());
        QKGlobals::ScreenMetrics m;
        m.screenWidth = 320, m.screenHeight = 480, m.centerX = 160, m.centerY = 240;
        m.screenLeft = 0, m.screenTop = 0, m.screenRight = 320, m.screenBottom = 480;
        QKGlobals::setScreenMetrics(m);

        auto root = std::make_shared<Group>();
        engine.stage().insert(root);
        auto backdrop = std::make_shared<Rect>(320, 480);
        backdrop->setPosition(160, 240);
        backdrop->setFillColor(Color{0.09, 0.16, 0.24, 1});
        root->insert(backdrop);

        // The bitmap title font, loaded from its folder once and then found by its name.
        if (!QKBitmapText::loadFont("QKkomikatitle", "qklibrary/QKAssets/Fonts/")) {
            std::cerr << "toolkit_demo: the bitmap title font did not load (the log says why)\n";
        }
        auto title = QKBitmapText::newText(Table::make({{"font", "QKkomikatitle"},
                                                        {"text", "FreeCell Solitaire"},
                                                        {"x", 160},
                                                        {"y", 50},
                                                        {"fontSize", 26},
                                                        {"parent", Value(root)}}));
        auto colours =
            Table::make({{1, Value(Table::list({1, 0.8, 0.2, 1}))}, {9, Value(Table::list({1, 0.8, 0.2, 1}))}});
        QKBitmapText::newText(Table::make({{"font", "QKkomikatitle"},
                                           {"text", "Bitmap text wraps at its width, line after line"},
                                           {"x", 160},
                                           {"y", 110},
                                           {"width", 260},
                                           {"fontSize", 18},
                                           {"align", "center"},
                                           {"colorForCharacter", Value(colours)},
                                           {"parent", Value(root)}}));

        // A level bar: the bar image tinted dark as its track, tinted green as its fill.
        auto style =
            Table::make({{"text", Value(Table::make({{"size", 14}, {"color", Value(Table::list({1, 1, 1}))}}))},
                         {"background", barImage()},
                         {"fill", barImage()},
                         {"mask", kBarImage}});
        auto bar = QKStyle::newLevelBar(
            Table::make({{"style", Value(style)}, {"x", 160}, {"y", 190}, {"minX", -208}, {"maxX", 0}}));
        root->insert(bar);
        bar->child(2)->setFillColor(Color{0.2, 0.25, 0.3, 1});
        bar->fill()->setFillColor(Color{0.3, 0.85, 0.4, 1});
        playLevelBar(bar, 1);

        // A text field and a secure field, started so that their whole touch area takes taps.
        caption(root, "Name", 160, 255);
        QKTextFieldOptions name;
        name.x = 160;
        name.y = 285;
        name.width = 220;
        name.size = 18;
        name.text = "Player";
        name.color = Color{1, 1, 1, 1};
        name.backgroundColor = Color{1, 1, 1, 0.15};
        name.group = root;
        auto nameField = QKTextField::new_(name);
        QKGameObject::of(Value(std::static_pointer_cast<Group>(nameField)))->start();

        caption(root, "Password", 160, 335);
        QKTextFieldOptions secret = name;
        secret.y = 365;
        secret.text = "";
        secret.isPasswordField = true;
        secret.group = root;
        auto secretField = QKTextField::new_(secret);
        QKGameObject::of(Value(std::static_pointer_cast<Group>(secretField)))->start();

        caption(root, "Tap a field and type; Return ends the edit", 160, 430);
        if (!screen.empty() && !showScreen(screen, root)) throw Error("unknown screen " + screen);
        return engine.run();
    } catch (const Error& e) {
        std::cerr << "toolkit_demo: " << e.what() << "\n";
        return 1;
    }
}
