"""Data files: string tables, default remote-configuration files, build settings, emitter parameters."""

import os
import shutil

from .canvas import Canvas, bleed, font_path, reduce, save_png
from .sheets import write_json
from .ui import PARTICLE_COLORS, particle

APP_STRINGS = {
    "moves_text": "No more moves left.",
    "moves_cancel": "Undo",
    "moves_ok": "Give Up",
}

LIBRARY_STRINGS = {
    "QK Generic Confirm": "OK",
    "QK Generic Request Error Description": "Something went wrong. Please try again later.",
    "QK Internet Error Title": "No Connection",
    "QK Internet Error Description": "Please check your internet connection and try again.",
    "QKBackKeyListenerExitTitle": "Leave the Game?",
    "QKBackKeyListenerExitDescription": "Do you really want to quit?",
    "QKBackKeyListenerConfirmExit": "Quit",
    "QKBackKeyListenerCancelExit": "Stay",
    "QKCloudSave Title": "Cloud Save",
    "QKCloudSave Restore Failure": "Your saved game could not be loaded from the cloud.",
    "QKCloudSave Incompatible Save": "This saved game comes from a newer version of the game. Please update the game to restore it.",
    "QKCloudSave Restart Request Description": "A saved game was found in the cloud. Do you want to restore it? The game will restart.",
    "QKCloudSave Restart Request Confirm": "Restore",
    "QKCloudSave Restart Request Reject": "Not Now",
    "QKCloudSave iCloud UnavailableReasons": "Sign in to iCloud in your device's settings to keep your progress in the cloud.",
    "QKCloudSave GooglePlayGameServicesSavedGames UnavailableReasons": "Sign in to Google Play Games to keep your progress in the cloud.",
    "QKContentParentalGate Title": "Ask a grown-up",
    "QKContentYearPicker Title": "Welcome!",
    "QKContentYearPicker Subtitle": "What year were you born?",
    "QKContentYearPicker Confirm": "Confirm",
    "QKFB Store Default": "the App Store and Google Play",
    "QKFB Store Amazon": "the Amazon Appstore",
    "QKFB Store Microsoft": "the Windows Phone Store",
    "QKFB Device Default": "iPhone, iPad and Android",
    "QKFB Device Amazon": "Kindle Fire",
    "QKFB Device Microsoft": "Windows Phone",
    "QKFeedback Default Title": "Do you enjoy this game?",
    "QKFeedback Star1 Label": "Not for me",
    "QKFeedback Star2 Label": "Could be better",
    "QKFeedback Star3 Label": "It's okay",
    "QKFeedback Star4 Label": "I like it",
    "QKFeedback Star5 Label": "I love it!",
    "QKFeedback Vote": "Vote",
    "QKFeedback Later": "Later",
    "QKFeedback Default Thanks Dialogue Title": "Thank You!",
    "QKFeedback Default Thanks Dialogue Message": "Thanks for your vote! We read every opinion and use it to make %{appName} better.",
    "QKFeedback Default Thanks Dialogue Confirm": "OK",
    "QKLegalLinks Privacy Policy": "Privacy Policy",
    "QKLegalLinks Terms of Service": "Terms of Service",
    "QKLegalLinks and": "and",
    "QKMoreGames Title": "More Games",
}

# Default remote configuration. Each top-level name's value fixes the type of the remote value;
# tables read without a default ("QKFeedbackConfig", "QKContentRatingConfig",
# "QKContentScreeningConfig") and names whose default may be absent
# ("QKCloudMessagingProductionEndpoint") are left out on purpose. The ads document addresses are
# settings of the build; empty texts mean "none configured".
GTM_DATA = {"MinimumVersionCode": 0, "VersionBlockerPopupDoesntClose": False}
ADS_URL = {"adsURL": {"ios": "", "android": "", "amazon": ""}}
GTM_MORE_GAMES = {}

BUILD_SETTINGS = {
    "appName": "Corvenna",
    "buildName": "FreeCell Linux",
    "bundleId": "com.corvenna.freecell",
    "version": "1.0",
    "versionCode": 1,
    "firebaseProjectId": "corvenna-freecell",
    "parseEnvironment": "production",
    "usesFeatures": [],
    # The cloud-messaging service where push tokens are registered: the default endpoint and the one
    # a simulator run uses on the developer's machine.
    "cloudMessagingEndpoint": "messaging.corvenna.com",
    "cloudMessagingDevelopmentEndpoint": "localhost:8080",
    # App links between the maker's apps: the authority word and the signing salt (31 upper-case
    # letters and digits) that every app exchanging links shares.
    "appLinkAuthority": "vantorapps",
    "appLinkSalt": "MF3T6WEORUNLQPMTJJ3EU1WMB2Z8WR8",
    # The social network's web tweet page, opened where no tweet composer exists.
    "tweetPageURL": "https://twitter.com",
    # The maker's web site, which the debug ad networks' fake ads open when touched.
    "makerWebsite": "https://www.corvenna.com",
    # The native-ad network's request address; empty: the build names none, and no request reaches a
    # network (the desktop has no native-ad client anyway).
    "pubNativeEndpoint": "",
    # The publisher id (10 decimal digits) that identifies the maker to the Smaato ad network.
    "smaatoPublisherId": 1100012345,
}


def emitter_params(name):
    r, g, b = [int(PARTICLE_COLORS[name][i:i + 2], 16) / 255.0 for i in (1, 3, 5)]
    return {
        "configName": name,
        "textureFileName": name + ".png",
        "duration": 0.12,
        "maxParticles": 140,
        "emitterType": 0,
        "absolutePosition": False,
        "yCoordFlipped": -1,
        "angle": 90.0,
        "angleVariance": 180.0,
        "speed": 150.0,
        "speedVariance": 70.0,
        "gravityx": 0.0,
        "gravityy": -140.0,
        "radialAcceleration": -40.0,
        "radialAccelVariance": 10.0,
        "tangentialAcceleration": 0.0,
        "tangentialAccelVariance": 0.0,
        "sourcePositionx": 0.0,
        "sourcePositiony": 0.0,
        "sourcePositionVariancex": 4.0,
        "sourcePositionVariancey": 4.0,
        "particleLifespan": 1.1,
        "particleLifespanVariance": 0.4,
        "startParticleSize": 14.0,
        "startParticleSizeVariance": 6.0,
        "finishParticleSize": 2.0,
        "finishParticleSizeVariance": 1.0,
        "rotationStart": 0.0,
        "rotationStartVariance": 0.0,
        "rotationEnd": 0.0,
        "rotationEndVariance": 0.0,
        "rotatePerSecond": 0.0,
        "rotatePerSecondVariance": 0.0,
        "minRadius": 0.0,
        "minRadiusVariance": 0.0,
        "maxRadius": 0.0,
        "maxRadiusVariance": 0.0,
        "startColorRed": r, "startColorGreen": g, "startColorBlue": b, "startColorAlpha": 1.0,
        "startColorVarianceRed": 0.1, "startColorVarianceGreen": 0.1, "startColorVarianceBlue": 0.1, "startColorVarianceAlpha": 0.0,
        "finishColorRed": r, "finishColorGreen": g, "finishColorBlue": b, "finishColorAlpha": 0.0,
        "finishColorVarianceRed": 0.0, "finishColorVarianceGreen": 0.0, "finishColorVarianceBlue": 0.0, "finishColorVarianceAlpha": 0.0,
        "blendFuncSource": 770,
        "blendFuncDestination": 1,
    }


FONTS = ["texgyreadventor-regular.otf", "texgyreadventor-bold.otf", "texgyreheros-regular.otf", "texgyreheros-bold.otf"]
FONT_LICENCE = "/usr/share/texmf/doc/fonts/tex-gyre/GUST-FONT-LICENSE.txt"


def write_data(out_dir):
    write_json(APP_STRINGS, os.path.join(out_dir, "localization/en/Strings.json"), indent=2)
    write_json(LIBRARY_STRINGS, os.path.join(out_dir, "qklibrary/localization/en/Strings.json"), indent=2)
    write_json(GTM_DATA, os.path.join(out_dir, "DefaultTagsData/GTMData.json"), indent=2)
    write_json(ADS_URL, os.path.join(out_dir, "DefaultTagsData/AdsUrl.json"), indent=2)
    write_json(GTM_MORE_GAMES, os.path.join(out_dir, "DefaultTagsData/GTMMoreGames.json"), indent=2)
    write_json(BUILD_SETTINGS, os.path.join(out_dir, "QKBuildSettings.json"), indent=2)
    for name in PARTICLE_COLORS:
        write_json(emitter_params(name), os.path.join(out_dir, "assets/Particles/%s.json" % name), indent=2)
        c = Canvas(64 * 8, 64 * 8, 8)
        particle(PARTICLE_COLORS[name])(c)
        save_png(bleed(reduce(c.img, (64, 64))), os.path.join(out_dir, "assets/Particles/%s.png" % name))


def copy_fonts(out_dir):
    folder = os.path.join(out_dir, "fonts")
    os.makedirs(folder, exist_ok=True)
    for name in FONTS:
        shutil.copyfile(font_path_for(name), os.path.join(folder, name))
    shutil.copyfile(FONT_LICENCE, os.path.join(folder, "LICENSE-TeXGyre.txt"))


def font_path_for(file_name):
    for key, value in (("gothic", "texgyreadventor-regular.otf"), ("gothic-bold", "texgyreadventor-bold.otf"),
                       ("heros", "texgyreheros-regular.otf"), ("heros-bold", "texgyreheros-bold.otf")):
        if value == file_name:
            return font_path(key)
    raise KeyError(file_name)
