#pragma once

// Sharing a message, a link and an image. `share` ({requestParams}) does its work on the next timer
// tick: the request is copied, its message localised (format "QKShare" of the localisation, with
// `messageOptions` and their default `store_name`, the social client's store name), the defaults
// filled (`url` or `link`: `websiteURL` of the build settings; `appName`: the build's; `serviceName`
// ""; `hashtags` {}), the hashtags appended to the message (" #tag" each), then handed to the first
// branch that applies: iOS 7 and later, the platform's share sheet ("activity"); Android, its share
// popup ("social"); Windows Phone, WPShareWrapper; elsewhere the social client ("QKFB", its
// `postPhotoToUserAlbum` with an image, else `postToWall` with a caption, else only a printed line),
// whose answer shows the alert "Facebook Share".
//
// Raised in every build, on that tick: "[ERROR - QKShare] Configure 'message' or 'image' on
// 'QKShare params'." and "[ERROR - QKShare] Image table must have fields 'filename' and 'baseDir'.".

#include <string>

#include "platform/Value.hpp"

namespace qk::QKShare {

inline constexpr const char* kModuleName = "QKShare";
inline constexpr const char* kWebsiteSetting = "websiteURL";
inline constexpr const char* kSocialClientModule = "QKFB";  // under libPath

void share(const Value& request);
// The work of `share`, at once.
void shareNow(const Value& request);
// The resolved request: localised, defaults filled, hashtags appended.
TablePtr resolve(const Value& request);

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKShare
