#pragma once

// The web popup as the desktop stands in for it: a panel at the given place and size that names the
// address it would load (the desktop has no embedded browser). Before each address, the first one
// and every one the page goes to after it (`navigate`, a link followed), the listener is asked with
//     {name = "urlRequest", url}
// and a first result of false stops the load and closes the popup; any other answer (none
// included) lets it load. One popup shows at a time: showing another replaces it. The program
// cancels it with `cancel`.
//
// The address is relative to `baseDir` when one is given (a file of that directory); the panel
// names the directory's name and the file.

#include <memory>
#include <optional>
#include <string>

#include "platform/Value.hpp"

namespace qk {

class Stage;
class Group;

struct WebPopupOptions {
    double x = 0;
    double y = 0;
    double width = 320;
    double height = 480;
    // The name of the base directory ("DocumentsDirectory", ...), empty for a web address.
    std::string baseDir;
    // Asked before each address; none lets every address load.
    Function urlRequest;
    bool hasBackground = true;
};

class WebPopup {
public:
    // The stage must outlive it; the panel is drawn in `layer` (the stage when null).
    WebPopup(Stage& stage, Group* layer);
    ~WebPopup();
    WebPopup(const WebPopup&) = delete;
    WebPopup& operator=(const WebPopup&) = delete;

    // Answers whether the popup shows (false when the listener refused the address).
    bool show(const std::string& url, WebPopupOptions options);
    // The system's `showWebPopup` (x, y, width, height, url, options) with its shorter forms (url,
    // options) and (url): options {baseUrl, urlRequest, hasBackground}. Raises qk::Error for a url
    // that is no text, numbers that are not finite, a listener that is no function.
    bool show(const Values& arguments);
    // The page follows a link: the listener is asked about `url`. Answers whether it loads.
    bool navigate(const std::string& url);
    // Closes the popup; false when none shows.
    bool cancel();

    bool isVisible() const;
    // The address it shows.
    std::optional<std::string> address() const;
    const std::shared_ptr<Group>& view() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qk
