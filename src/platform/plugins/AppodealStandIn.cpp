#include "platform/plugins/AppodealStandIn.hpp"

#include "platform/Log.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/plugins/FacebookStandIn.hpp"
#include "platform/plugins/LegacyFacebookStandIn.hpp"
#include "platform/plugins/Plugins.hpp"
#include "platform/system/Loop.hpp"

namespace qk {

namespace {

constexpr double kBannerWidth = 320;
constexpr double kBannerHeight = 50;

struct StandIn {
    DesktopPluginOptions options;
    Function listener;
    // Does not keep the banner alive: after `showBanner` returns, only the display tree it was
    // inserted into can, so `lock` must be tested before each use.
    std::weak_ptr<Group> banner;

    Stage* stage() const { return options.stage ? options.stage : Stage::current(); }

    void showBanner(const Value& showOptions) {
        const std::string align = showOptions["yAlign"].stringOr("bottom");
        if (!options.simulator) {
            logInfo("Appodeal stand-in: a banner would show at the " + align + "; no ads on the desktop");
            return;
        }
        Stage* s = stage();
        if (!s) {
            logWarning("Appodeal stand-in: no stage to draw the banner on");
            return;
        }
        // Showing twice replaces the banner rather than stacking a second one.
        if (auto old = banner.lock()) old->removeSelf();
        const Screen& screen = s->screen();
        auto g = std::make_shared<Group>();
        auto back = std::make_shared<Rect>(kBannerWidth, kBannerHeight);
        back->setFillColor(0.2, 0.2, 0.22, 0.9);
        back->setStrokeColor(0.9, 0.75, 0.1, 1);
        back->setStrokeWidth(1);
        g->insert(back);
        TextOptions t;
        t.text = "Appodeal banner (desktop stand-in)";
        t.fontSize = 12;
        auto label = std::make_shared<TextObject>(t);
        label->setFillColor(1, 1, 1, 1);
        g->insert(label);
        const double top = screen.screenOriginY(), height = screen.actualContentHeight();
        // The group is placed by its centre, hence the half height: with top 0 and height 480 the
        // banner sits at y 25 or y 455. Any text other than "top", not just "bottom", lands at the
        // bottom edge.
        const double y = align == "top" ? top + kBannerHeight / 2 : top + height - kBannerHeight / 2;
        g->setPosition(screen.contentCenterX(), y);
        s->insert(g);
        banner = g;
    }
};

// A non-string argument becomes empty text, which `show` warns about and `hide` ignores.
std::string argText(const Values& args, std::size_t i) {
    const Value& v = arg(args, i);
    return v.isString() ? v.asString() : std::string();
}

}  // namespace

Value makeAppodealStandIn(const DesktopPluginOptions& options) {
    auto state = std::make_shared<StandIn>();
    state->options = options;
    auto plugin = Table::make();

    plugin->set("init", Function::fromVoid([state](const Values& args) {
                    const Value& listener = arg(args, 0);
                    const Value& params = arg(args, 1);
                    state->listener = listener.isFunction() ? listener.asFunction() : Function();
                    if (!params["appKey"].isString()) logWarning("Appodeal stand-in: init without an appKey");
                    logInfo("Appodeal stand-in: initialised; no ads on the desktop");
                    if (!state->listener) return;
                    auto event = Table::make({{"name", "appodeal"}, {"phase", "init"}, {"isError", false}});
                    std::weak_ptr<StandIn> weak = state;
                    Function deliver = Function::fromVoid([weak, event](const Values&) {
                        // The listener is read at delivery, so if `init` runs twice before the
                        // frame, both answers go to the second listener.
                        if (auto s = weak.lock(); s && s->listener) s->listener.call(event);
                    });
                    if (state->options.loop) state->options.loop->performWithDelayBase(0, deliver);
                    else deliver.call();
                }));

    plugin->set("show", Function::fromVoid([state](const Values& args) {
                    const std::string type = argText(args, 0);
                    if (type == "banner") {
                        state->showBanner(arg(args, 1));
                    } else if (!type.empty()) {
                        logInfo("Appodeal stand-in: the " + type + " would show; no ads on the desktop");
                    } else {
                        logWarning("Appodeal stand-in: show without an ad type");
                    }
                }));

    plugin->set("hide", Function::fromVoid([state](const Values& args) {
                    if (argText(args, 0) != "banner") return;
                    if (auto b = state->banner.lock()) b->removeSelf();
                    state->banner.reset();
                }));
    return plugin;
}

void registerDesktopPlugins(Plugins& plugins, const DesktopPluginOptions& options) {
    // The options are copied into each maker, but `stage` and `loop` stay raw pointers and must
    // outlive the plug-ins made from them.
    plugins.addMaker("plugin.appodeal", [options] { return makeAppodealStandIn(options); });
    if (!options.simulator)
        plugins.addMaker("plugin.facebook.v4", [options] { return makeFacebookStandIn(options.loop); });
    plugins.addMaker(kLegacyFacebookLibrary, [options] { return makeLegacyFacebookStandIn(options.loop); });
}

}  // namespace qk
