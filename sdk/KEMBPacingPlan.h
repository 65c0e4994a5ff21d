// KEMBPacingPlan: a dry run of the level-end pacing. From the three pacing parameters of a
// placement (lowest level, level interval, cooling time), the stored countdown and the time of the
// last show, it says for each of the next level ends whether the paced show would take place and,
// when not, why (below the lowest level, counting down, still cooling, no ad loaded). It follows
// the rules KEMBManager::showOrLoadAdvertmentByParam applies, without touching anything.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Kemb {

class KEMBPacingPlan {
 public:
  struct Parameters {
    int32_t lowestLevel = 0;
    int32_t levelInterval = 0;
    int32_t coolingSeconds = 0;
  };
  enum class Outcome { Shown, BelowLowestLevel, CountingDown, Cooling, NotLoaded };
  struct Step {
    int32_t level = 0;
    std::optional<int32_t> countdownBefore;  // none: not stored yet
    Outcome outcome = Outcome::Shown;
    std::optional<int32_t> countdownAfter;
    std::string why;  // one line for people
  };
  struct Start {
    int32_t firstLevel = 0;                  // the level index of the first level end
    std::optional<int32_t> countdown;        // the stored countdown, none when absent
    std::optional<double> secondsSinceShow;  // none: no show since launch (the first check passes)
    double secondsPerLevel = 60;             // time from one level end to the next
  };

  // The next `levels` level ends. `loaded(i)` says whether an ad is ready at the i-th (all are
  // when it is empty).
  static std::vector<Step> plan(const Parameters& p, const Start& start, int levels,
                                const std::function<bool(int)>& loaded = {});
  static const char* name(Outcome o);
};

}  // namespace Kemb
