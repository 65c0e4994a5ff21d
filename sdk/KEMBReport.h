// KEMBReport: the SDK's single path for analytics events. An event is a name and an ordered
// parameter map, flattened into one parameter string ("reporter,unity|key,value|...") and handed
// with the vendor "umeng" to the host; typed reports for level, pay, buy, use and bonus events.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sdk/KEMBEventParam.h"
#include "sdk/KEMBHostBridge.h"

namespace Kemb {

class KEMBReport {
 public:
  KEMBReport() = delete;

  static constexpr const char* TAG = "KEMBUnityReport";
  static constexpr const char* VD_UMENG = "umeng";
  static constexpr const char* EVENTNAME_STARTBUTTONDOWN = "StartButtonDown";
  static constexpr const char* EVENTNAME_LEVELBUTTONDOWN = "LevelButtonDown";
  static constexpr const char* EVENTNAME_ADEVENT = "ADEVENT";
  static constexpr const char* EVENTNAME_ADSHOW = "ADSHOW";
  static constexpr const char* LEVEL_STATUS_ENTER = "0";
  static constexpr const char* LEVEL_STATUS_WIN = "1";
  static constexpr const char* LEVEL_STATUS_LOST = "-1";
  static constexpr int32_t VIRCOIN_CHANNEL_REWARDVIDEO = 2;

  // Name of the host class the reports go to.
  static constexpr const char* javaClassName = "com.dorvask.pemtol.DVSInterfManager";

  // The wire form: "reporter,unity" then "|" + key + "," + value per pair in order (none: empty),
  // nothing escaped.
  static std::string buildParamString(const KEMBEventParam* eventParam);

  // Logs the event and hands ("umeng", name, parameter string) to the host. No map: none.
  static void reportEvent(const std::optional<std::string>& eventName,
                          const KEMBEventParam* eventParam = nullptr);
  static void reportEvent(const std::optional<std::string>& eventName, const KEMBEventParam& eventParam) {
    reportEvent(eventName, &eventParam);
  }
  // Appends "RunCount" = launch count to the map (a new one when none is given) and reports it.
  static void reportEventWithRunCount(const std::optional<std::string>& eventName,
                                      KEMBEventParam* eventParam = nullptr);

  // "um_plus_game_level": game_level, game_status, game_duration, game_user_level.
  static void reportLevel(const std::optional<std::string>& level, const std::optional<std::string>& status,
                          const std::optional<std::string>& duration,
                          const std::optional<std::string>& user_level);
  // "um_plus_game_pay": game_cash, game_source, game_coin, game_item, game_amount, game_level,
  // game_user_level.
  static void reportPay(int32_t cash, int32_t source, int32_t coin, const std::optional<std::string>& item,
                        int32_t amount, const std::optional<std::string>& level,
                        const std::optional<std::string>& user_level);
  // "um_plus_game_buy": game_item, game_amount, game_coin, game_level, game_user_level.
  static void reportBuy(const std::optional<std::string>& item, int32_t amount,
                        const std::optional<std::string>& coin, const std::optional<std::string>& level,
                        const std::optional<std::string>& user_level);
  // "um_plus_game_use": the same pairs as reportBuy.
  static void reportUse(const std::optional<std::string>& item, int32_t amount,
                        const std::optional<std::string>& coin, const std::optional<std::string>& level,
                        const std::optional<std::string>& user_level);
  // "um_plus_game_bonus": game_bonus_source, game_coin, game_level, game_user_level.
  static void reportBouns(int32_t source, int32_t coin, const std::optional<std::string>& level,
                          const std::optional<std::string>& user_level);

  // The handle to the host class, made on first use and kept for the process.
  static const KEMBHostBridge& m_AJClass();
};

}  // namespace Kemb
