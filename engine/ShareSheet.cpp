// Default share sheet: the shared text goes to the log.
#include "engine/ShareSheet.h"

#include "engine/Log.h"

namespace engine {

void ShareSheet::share(const std::string& subject, const std::string& text) {
  ++count_;
  subject_ = subject;
  text_ = text;
  Log::get().info("Share: " + subject + " | " + text);
}

}  // namespace engine
