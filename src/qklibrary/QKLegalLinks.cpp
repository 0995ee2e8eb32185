/*
 * Builds underlined text links to two legal pages and opens such a page in a web view. The public
 * makers complete the caller's parameter table, then hand label, address and analytics event to
 * one shared link builder, whose touch listener calls openPage. The combined version builds both
 * single links from one style table and places them around a joining word. Label and address are
 * fixed when a link is made, so a later change of locale does not reach it.
 */
#include "qklibrary/QKLegalLinks.hpp"

#include "platform/Engine.hpp"
#include "platform/Log.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/net/Url.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKAudio.hpp"
#include "qklibrary/QKBuildSettingsInfo.hpp"
#include "qklibrary/QKContents/QKContentWebview/QKContentWebview.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKI18n.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStyle.hpp"

namespace qk::QKLegalLinks {
namespace {

constexpr double kDefaultStrokeWidth = 1.5;

TablePtr colour(double r, double g, double b, double a) { return Table::list({r, g, b, a}); }

// A nil or a value of another type is replaced by an empty table, stored before it is returned, so
// later writes to it land in the caller's tree.
TablePtr tableIn(const TablePtr& t, const char* key) {
    Value v = t->get(key);
    if (!v.isTable()) {
        v = Value(Table::make());
        t->set(key, v);
    }
    return v.asTable();
}

// Fills the defaults in place, nested style tables included.
TablePtr filled(const TablePtr& given) {
    const TablePtr params = given ? given : Table::make();
    const TablePtr link = tableIn(tableIn(tableIn(params, "stylesheet"), "text"), "ExternalLink");
    if (link->get("font").isNil()) link->set("font", "native.systemFont");
    if (link->get("size").isNil()) link->set("size", 12);
    if (link->get("color").isNil()) link->set("color", colour(0, 0, 0, 1));
    if (params->get("breakLine").isNil()) params->set("breakLine", false);
    if (params->get("alignPolicy").isNil()) params->set("alignPolicy", "left");
    return params;
}

TablePtr linkStyle(const TablePtr& params) { return params->get("stylesheet")["text"]["ExternalLink"].asTable(); }

std::string localised(const char* key) { return QKI18n::translate(Value(key)).stringOr(key); }

std::string setting(const char* key, const char* fallback) {
    if (const TablePtr config = QKGlobals::configQK()) {
        // A value of another type or an empty string counts as not set, so the fallback applies.
        if (const Value v = config->get(key); v.isString() && !v.asString().empty()) return v.asString();
    }
    return fallback;
}

std::string address(const std::string& base) {
    const auto build = QKBuildSettingsInfo::get();
    const std::string bundle = build ? build->bundleId : std::string();
    // Escaping keeps characters in the values from being read as part of the query: a bundle id
    // a&b goes in as a%26b. Without build information the app parameter stays in place with an
    // empty value.
    return base + "/?app=" + percentEncode(bundle) + "&locale=" + percentEncode(QKI18n::getLocale());
}

void signal(const char* phase) {
    QKNotification::shared()->notify(Value(Table::list({"QKLegalLinks", "webview", phase})));
}

GroupPtr newLink(const TablePtr& params, const std::string& label, const std::string& url, const char* event) {
    auto group = std::make_shared<Group>();
    const TablePtr style = linkStyle(params);
    const DisplayObjectPtr text = QKStyle::newText(Table::make({{"style", style}, {"label", label}}));
    if (!text) return group;
    group->insert(text);
    const double width = text->contentWidth();
    const double height = text->contentHeight();
    // The touch area is 5 taller than the text, so a text 15 high answers within 20. It is not
    // drawn, and setHitTestable keeps it reachable by touches all the same.
    auto hit = std::make_shared<Rect>(width, height + 5);
    hit->setPosition(0, 0);
    hit->setVisible(false);
    hit->setHitTestable(true);
    const Value sound = params->get("buttonSound");
    // The strings are copied in because the listener outlives this call; event is kept as a bare
    // pointer, which holds since the callers pass string literals.
    hit->addEventListener("touch", Function([sound, label, url, event](const Values& a) -> Values {
                              if (arg(a, 0)["phase"] == Value("ended")) {
                                  if (!sound.isNil()) static_cast<void>(QKAudio::playSound(sound));
                                  QKAnalytics::logEvent(event);
                                  openPage(label, url);
                              }
                              return {true};
                          }));
    group->insert(hit);
    const Value offset = style->get("lineYOffset");
    // Without an offset the line runs at half the text height: a text 80 wide and 16 high gets a
    // line from -40 to 40 at y 8.
    const double y = offset.isNumber() ? text->y() + offset.asNumber() : height / 2;
    auto line = std::make_shared<Line>(std::vector<Point>{{-width / 2, y}, {width / 2, y}});
    line->setStrokeWidth(style->get("lineStrokeWidth").numberOr(kDefaultStrokeWidth));
    if (const auto c = QKStyle::colorFrom(style->get("color"))) line->setStrokeColor(*c);
    group->insert(line);
    return group;
}

}  // namespace

std::string getTermsOfServiceUrl() { return address(setting("termsOfServiceUrl", kDefaultTermsOfServiceBase)); }
std::string getPrivacyPolicyUrl() { return address(setting("privacyPolicyUrl", kDefaultPrivacyPolicyBase)); }

GroupPtr newTermsOfService(const TablePtr& given) {
    return newLink(filled(given), localised("QKLegalLinks Terms of Service"), getTermsOfServiceUrl(), "qk_opened_tos");
}

GroupPtr newPrivacyPolicy(const TablePtr& given) {
    return newLink(filled(given), localised("QKLegalLinks Privacy Policy"), getPrivacyPolicyUrl(), "qk_opened_pp");
}

GroupPtr newPrivacyPolicyAndTermsOfService(const TablePtr& given) {
    const TablePtr params = filled(given);
    // Both links share the filled style table, so they look alike; breakLine and alignPolicy
    // matter to the layout below and are not passed on.
    auto linkParams = [&] {
        return Table::make({{"stylesheet", params->get("stylesheet")}, {"buttonSound", params->get("buttonSound")}});
    };
    auto group = std::make_shared<Group>();
    group->setAnchorChildren(true);
    const DisplayObjectPtr joining = QKStyle::newText(
        Table::make({{"style", linkStyle(params)}, {"label", " " + localised("QKLegalLinks and") + " "}}));
    const GroupPtr privacy = newPrivacyPolicy(linkParams());
    const GroupPtr terms = newTermsOfService(linkParams());
    const double joinWidth = joining ? joining->contentWidth() : 0;
    const double joinHeight = joining ? joining->contentHeight() : 0;
    if (joining) {
        joining->setPosition(0, 0);
        group->insert(joining);
    }
    const double termsWidth = terms->contentWidth();
    const double privacyWidth = privacy->contentWidth();
    // Each link is placed by its centre. With widths 30 for the joining word, 80 for privacy and
    // 100 for terms, terms goes to 50 + 15 = 65 and spans 15 to 115, while privacy goes to -40 -
    // 15 = -55 and spans -95 to -15.
    terms->setPosition(termsWidth / 2 + joinWidth / 2, 0);
    if (!params->get("breakLine").truthy()) {
        privacy->setPosition(-privacyWidth / 2 - joinWidth / 2, 0);
    } else {
        // With the same widths, left gives -15 + 40 = 25, so privacy starts at -15 like the
        // joining word, and right gives 15 + 100 - 40 = 75, so it ends at 115 like terms. Another
        // policy leaves 0, the centre of the joining word.
        double x = 0;
        const Value align = params->get("alignPolicy");
        if (align == Value("left")) x = -joinWidth / 2 + privacyWidth / 2;
        if (align == Value("right")) x = joinWidth / 2 + termsWidth - privacyWidth / 2;
        privacy->setPosition(x, -joinHeight);
    }
    group->insert(privacy);
    group->insert(terms);
    return group;
}

void openPage(const std::string& title, const std::string& url) {
    auto sheet = Table::make(
        {{"text",
          Table::make({{"Title",
                        Table::make({{"font", "native.systemFont"}, {"size", 20}, {"color", colour(1, 1, 1, 1)}})}})}});
    auto params = Table::make({{"title", title}, {"stylesheet", sheet}, {"link", url}});
    // The close signal goes out before the content leaves the display, so its listeners run while
    // the content is still in place.
    params->set("onClose", Function::fromVoid([](const Values& a) {
                    signal("close");
                    if (const auto content = arg(a, 0).as<DisplayObject>()) content->removeSelf();
                }));
    const auto content = QKContentWebview::new_(nullptr, params);
    if (Engine::exists()) Engine::current().stage().insert(content);
    if (const auto object = QKGameObject::of(Value(content))) object->start();
    signal("open");
}

Value makeModule() {
    // Anything but a table becomes null, for which filled makes a fresh table.
    auto params = [](const Values& a) { return arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr; };
    return Value(Table::make(
        {{"getTermsOfServiceUrl", Function::fromValue([](const Values&) { return Value(getTermsOfServiceUrl()); })},
         {"getPrivacyPolicyUrl", Function::fromValue([](const Values&) { return Value(getPrivacyPolicyUrl()); })},
         {"newTermsOfService",
          Function::fromValue([params](const Values& a) { return Value(newTermsOfService(params(a))); })},
         {"newPrivacyPolicy",
          Function::fromValue([params](const Values& a) { return Value(newPrivacyPolicy(params(a))); })},
         {"newPrivacyPolicyAndTermsOfService", Function::fromValue([params](const Values& a) {
              return Value(newPrivacyPolicyAndTermsOfService(params(a)));
          })}}));
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKLegalLinks
