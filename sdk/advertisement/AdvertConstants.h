// AdvertConstants: the ad mediation's constants (ad types, ad sources, permission names, start-up
// placement names, configuration keys) in a header of their own, so controllers and tools use them
// without the ad manager. AdvertManager offers them under its own name too.
#pragma once

#include <cstdint>
#include <string>

namespace Kemb {

struct AdvertConstants {
  static constexpr const char* LOCALPATHNAME = "Kemb/";
  static constexpr const char* PERMISSION_INTERNET = "android.permission.INTERNET";
  static constexpr const char* PERMISSION_READ_PHONE_STATE = "android.permission.READ_PHONE_STATE";
  static constexpr const char* PERMISSION_READ_EXTERNAL_STORAGE = "android.permission.READ_EXTERNAL_STORAGE";
  static constexpr const char* PERMISSION_WRITE_EXTERNAL_STORAGE =
      "android.permission.WRITE_EXTERNAL_STORAGE";
  static constexpr int32_t ADTYPE_SPLASH = 1;
  static constexpr int32_t ADTYPE_BANNER = 2;
  static constexpr int32_t ADTYPE_INTERSTITIAL = 3;
  static constexpr int32_t ADTYPE_REWARDVIDEO = 5;
  static constexpr int32_t ADTYPE_FULLVIDEO = 6;
  static constexpr const char* ADSOURCE_VIVO = "vivo";
  static constexpr const char* ADSOURCE_GDT = "GDT";
  static constexpr const char* ADSOURCE_TT = "TT";
  static constexpr const char* ADSOURCE_ADMOB = "Admob";
  static constexpr const char* ADSOURCE_UNITY = "Unity";
  static constexpr const char* ADSOURCE_TOPON = "TopOn";
  static constexpr const char* ADAPPID = "appid";
  static constexpr const char* ADPOSITION_DEFSPLASH = "splash_position";
  static constexpr int32_t ADLAUNCHTIME_DEFSPLASH = 1;
  static constexpr const char* ADPOSITION_DEFSETUPBANNER = "setupbanner_position";
  static constexpr int32_t ADLAUNCHTIME_DEFSETUPBANNER = 1;
  static constexpr const char* ADPOSITION_DEFSETUPRETINTERSTITIAL = "setupinterstitial_position";
  static constexpr int32_t ADLAUNCHTIME_DEFSETUPRETINTERSTITIAL = 1;
  static constexpr const char* CFG_TAG_VENDORLIST = "vendorList";
  static constexpr const char* CFG_TAG_APPID = "appid";
  static constexpr const char* CFG_TAG_NAME = "name";
  static constexpr const char* CFG_TAG_TYPE = "type";
  static constexpr const char* CFG_TAG_NOTINIT = "notinit";
  static constexpr const char* CFG_TAG_PLACEMENTLIST = "placeList";
  static constexpr const char* CFG_TAG_PLACEMENTPLAYMODEL = "playModel";
  static constexpr const char* CFG_TAG_PLACEMENTLAUNCHTIME = "launchTime";
  static constexpr const char* CFG_TAG_PLACEMENTIFSHOW = "show";
  static constexpr const char* CFG_TAG_ADLIST = "adList";
  static constexpr const char* CFG_TAG_ADSOURCE = "source";

  // The name of an ad type: "Splash", "Banner", "Interstitial", "RewardVideo", "FullVideo";
  // "UnknowType" for 4 and any other value.
  static std::string adTypeName(int32_t adtype) {
    switch (adtype) {
      case ADTYPE_SPLASH:
        return "Splash";
      case ADTYPE_BANNER:
        return "Banner";
      case ADTYPE_INTERSTITIAL:
        return "Interstitial";
      case ADTYPE_REWARDVIDEO:
        return "RewardVideo";
      case ADTYPE_FULLVIDEO:
        return "FullVideo";
      default:
        return "UnknowType";
    }
  }
};

}  // namespace Kemb
