// KEMBPacingPlan: the pacing rules walked forward on paper.
#include "sdk/KEMBPacingPlan.h"

namespace Kemb {

// Walks the level-end pacing forward without touching stored state. Three local values carry over
// from one level end to the next: the countdown, the seconds since the last show and whether a
// cooling check has happened. A level end meets the lowest level, countdown, cooling and loaded
// tests in that order, and the first that fails decides the outcome.
const char* KEMBPacingPlan::name(Outcome o) {
  switch (o) {
    case Outcome::Shown:
      return "shown";
    case Outcome::BelowLowestLevel:
      return "below the lowest level";
    case Outcome::CountingDown:
      return "counting down";
    case Outcome::Cooling:
      return "cooling";
    case Outcome::NotLoaded:
      return "not loaded";
  }
  return "?";
}

std::vector<KEMBPacingPlan::Step> KEMBPacingPlan::plan(const Parameters& p, const Start& start, int levels,
                                                       const std::function<bool(int)>& loaded) {
  std::vector<Step> out;
  std::optional<int32_t> stored = start.countdown;
  // Cooling: the table entry appears at the first due check; a show stamps the time.
  bool checked = start.secondsSinceShow.has_value();
  std::optional<double> sinceShow = start.secondsSinceShow;
  for (int i = 0; i < levels; ++i) {
    Step s;
    s.level = start.firstLevel + i;
    s.countdownBefore = stored;
    // The first level end takes the starting time as given; later ones add time even when the
    // level is too low or still counting down.
    if (i > 0 && sinceShow)
      *sinceShow += start.secondsPerLevel;
    if (s.level < p.lowestLevel) {
      s.outcome = Outcome::BelowLowestLevel;
      s.why =
          "level " + std::to_string(s.level) + " is below the lowest level " + std::to_string(p.lowestLevel);
    } else {
      // An absent countdown gives -2, so the placement is due at once. With an interval of 3, a
      // show stores 3, the next two level ends leave 2 and 1, and the third reaches 0 and is due.
      const int32_t count = stored.value_or(-1) - 1;
      if (count > 0) {
        stored = count;
        s.outcome = Outcome::CountingDown;
        s.why = "the countdown falls to " + std::to_string(count);
      } else {
        bool cooled = true;
        if (p.coolingSeconds > 0) {
          if (!checked) {
            checked = true;  // the first check since launch passes
          } else if (sinceShow) {
            // Whole seconds, strictly more than the cooling time.
            cooled = static_cast<int64_t>(*sinceShow) > p.coolingSeconds;
          }
        }
        if (!cooled) {
          stored = 1;
          s.outcome = Outcome::Cooling;
          s.why = "due, but only " + std::to_string(static_cast<int64_t>(*sinceShow)) +
                  " s since the last show (" + std::to_string(p.coolingSeconds) +
                  " s cooling): due again at the next level end";
        } else if (loaded && !loaded(i)) {
          // This count is zero or below, so the next one is too.
          stored = count;
          s.outcome = Outcome::NotLoaded;
          s.why = "due, but no ad is loaded: a load starts and the placement stays due";
        } else {
          stored = p.levelInterval;
          s.outcome = Outcome::Shown;
          s.why = "due" + std::string(p.coolingSeconds > 0 ? " and cooled" : "") + ": the interstitial shows";
          if (p.coolingSeconds > 0)
            sinceShow = 0.0;
        }
      }
    }
    s.countdownAfter = stored;
    out.push_back(s);
  }
  return out;
}

}  // namespace Kemb
