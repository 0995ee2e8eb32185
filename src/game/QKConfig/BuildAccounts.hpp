#pragma once

// The accounts and addresses of outside services that the game's configuration names. They belong to
// each store build and are filled in when a build is made for a store; this desktop build talks to no
// such service, so they stay empty. Every configuration module takes them from here and nowhere else.

namespace qk::game::BuildAccounts {

// `appstoreID` and `androidBundle` of `configQK`: the app's ids in the Apple store and on Android,
// for store pages.
inline constexpr const char* kAppstoreId = "";
inline constexpr const char* kAndroidBundle = "";

// `appId` of QKFBConfig: the app's id at the social network (a string of digits).
inline constexpr const char* kSocialAppId = "";
// `link` of the share texts: the maker's short link to the app.
inline constexpr const char* kShareLink = "";

// The Google Tag Manager container ids of the Apple, Google and Amazon store builds.
inline constexpr const char* kTagManagerAppleId = "";
inline constexpr const char* kTagManagerGoogleId = "";
inline constexpr const char* kTagManagerAmazonId = "";

// `url` of QKMoreGamesConfig: the maker's more-games page, with the query key `from` naming this app.
inline constexpr const char* kMoreGamesUrl = "";

// The application key of the ad-mediation plug-in (48 hexadecimal digits), given to its `init`.
inline constexpr const char* kAppodealAppKey = "";

}  // namespace qk::game::BuildAccounts
