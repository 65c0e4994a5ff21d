// KEMBReport: parameter strings and the hand-off of analytics events to the host.
#include "sdk/KEMBReport.h"

#include "sdk/KEMBUtil.h"

namespace Kemb {

namespace {
// Turns analytics events into one flat text and hands them to the host. The level, pay, buy, use
// and bonus reports each fill a parameter map under a fixed event name and pass it to reportEvent,
// which builds the text, logs it and calls the host class. reportEventWithRunCount takes the same
// path after adding the launch count to the map. The text starts with the fixed head below,
// followed by the pairs.
const std::string kParamHead = "reporter,unity";
}

// The handle is a function-local static, so it is made from javaClassName on the first report and
// shared by the later ones.
const KEMBHostBridge& KEMBReport::m_AJClass() {
  static const KEMBHostBridge handle(javaClassName);
  return handle;
}

// Joins the pairs as "|key,value" after the head, in the order the map yields them; a null map
// gives the head alone. A single pair game_coin with 5 gives "reporter,unity|game_coin,5".
std::string KEMBReport::buildParamString(const KEMBEventParam* eventParam) {
  size_t size = kParamHead.size();
  // Measures the text first so that it is built in one allocation. The 2 stands for the bar and
  // the comma: for game_coin with 5 the sum is 14 + 2 + 9 + 1 = 26 characters.
  if (eventParam)
    for (const auto& [key, value] : *eventParam)
      size += 2 + key.size() + (value ? value->size() : 0);
  std::string out;
  out.reserve(size);
  out.append(kParamHead);
  if (eventParam)
    for (const auto& [key, value] : *eventParam) {
      out.append(1, '|').append(key).append(1, ',');
      // A pair without a value keeps its key and comma, as in "game_level,", so the key still
      // reaches the host.
      if (value)
        out.append(*value);
    }
  return out;
}

void KEMBReport::reportEvent(const std::optional<std::string>& eventName, const KEMBEventParam* eventParam) {
  std::string param = buildParamString(eventParam);
  std::string_view name = KEMBUtil::orEmpty(eventName);
  std::string msg;
  msg.reserve(16 + name.size() + 7 + param.size());
  msg.append("reportEvent name ").append(name).append(" param ").append(param);
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, msg);
  // The parameter text is moved away here, so the log message has to be built before this call.
  // The host gets the optional name itself, while the log line shows an absent name as empty text.
  m_AJClass().reportEvent(VD_UMENG, eventName, std::move(param));
}

void KEMBReport::reportEventWithRunCount(const std::optional<std::string>& eventName,
                                         KEMBEventParam* eventParam) {
  KEMBEventParam own;
  // Without a caller's map the local one is used, so the event still carries the launch count. A
  // caller's map is changed in place and keeps RunCount afterwards; passing the same map again
  // therefore takes the replace branch below and logs its error line.
  KEMBEventParam* map = eventParam ? eventParam : &own;
  std::string runCount = std::to_string(KEMBUtil::AppRunCount());
  if (!map->add("RunCount", runCount)) {
    // Keys are unique: a caller's "RunCount" is replaced by the launch count, with an error line.
    KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_ERROR, TAG,
                      "reportEventWithRunCount param already holds RunCount, replaced for " +
                          std::string(KEMBUtil::orEmpty(eventName)));
    map->set("RunCount", runCount);
  }
  reportEvent(eventName, map);
}

// Writes its own debug line with the four values before reportEvent logs the joined text, so one
// call leaves two lines. Absent values show as empty in the first line and as bare keys in the
// second.
void KEMBReport::reportLevel(const std::optional<std::string>& level,
                             const std::optional<std::string>& status,
                             const std::optional<std::string>& duration,
                             const std::optional<std::string>& user_level) {
  std::string msg = "reportLevel level ";
  msg.append(KEMBUtil::orEmpty(level))
      .append(" status ")
      .append(KEMBUtil::orEmpty(status))
      .append(" duration ")
      .append(KEMBUtil::orEmpty(duration))
      .append(" user_level ")
      .append(KEMBUtil::orEmpty(user_level));
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, msg);
  KEMBEventParam param{{"game_level", level},
                       {"game_status", status},
                       {"game_duration", duration},
                       {"game_user_level", user_level}};
  reportEvent("um_plus_game_level", param);
}

void KEMBReport::reportPay(int32_t cash, int32_t source, int32_t coin, const std::optional<std::string>& item,
                           int32_t amount, const std::optional<std::string>& level,
                           const std::optional<std::string>& user_level) {
  // The numbers are turned into text here because the map holds optional text; they are therefore
  // present even when 0, while item and the two levels may be absent.
  KEMBEventParam param{{"game_cash", std::to_string(cash)},     {"game_source", std::to_string(source)},
                       {"game_coin", std::to_string(coin)},     {"game_item", item},
                       {"game_amount", std::to_string(amount)}, {"game_level", level},
                       {"game_user_level", user_level}};
  reportEvent("um_plus_game_pay", param);
}

void KEMBReport::reportBuy(const std::optional<std::string>& item, int32_t amount,
                           const std::optional<std::string>& coin, const std::optional<std::string>& level,
                           const std::optional<std::string>& user_level) {
  // Unlike in reportPay, coin arrives as optional text and is passed on unchanged, so it can be
  // absent.
  KEMBEventParam param{{"game_item", item},
                       {"game_amount", std::to_string(amount)},
                       {"game_coin", coin},
                       {"game_level", level},
                       {"game_user_level", user_level}};
  reportEvent("um_plus_game_buy", param);
}

void KEMBReport::reportUse(const std::optional<std::string>& item, int32_t amount,
                           const std::optional<std::string>& coin, const std::optional<std::string>& level,
                           const std::optional<std::string>& user_level) {
  // These are the same five keys as in reportBuy, so only the event name tells a use from a
  // purchase.
  KEMBEventParam param{{"game_item", item},
                       {"game_amount", std::to_string(amount)},
                       {"game_coin", coin},
                       {"game_level", level},
                       {"game_user_level", user_level}};
  reportEvent("um_plus_game_use", param);
}

void KEMBReport::reportBouns(int32_t source, int32_t coin, const std::optional<std::string>& level,
                             const std::optional<std::string>& user_level) {
  // The source goes under game_bonus_source here, not under the game_source key that reportPay
  // fills.
  KEMBEventParam param{{"game_bonus_source", std::to_string(source)},
                       {"game_coin", std::to_string(coin)},
                       {"game_level", level},
                       {"game_user_level", user_level}};
  reportEvent("um_plus_game_bonus", param);
}

}  // namespace Kemb
