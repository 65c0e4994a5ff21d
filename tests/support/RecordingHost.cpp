// The recording host of the tests.
#include "tests/support/RecordingHost.h"

#include "sdk/KEMBHostBridge.h"

namespace testsupport {

// Appends each host call to one ordered list with its arguments as optional strings, so a none
// argument stays distinct from an empty one. Reported events also go into a second list, which the
// lookups by event name read. The scoped type installs a recorder when built and sets the host to
// null when destroyed.
void RecordingHost::reportEvent(std::string_view vendor, const std::optional<std::string>& eventName,
                                std::string param) {
  calls_.push_back({"reportEvent", {std::string(vendor), eventName, param}});
  // `param` is moved only after the line above has copied it; in the other order calls_ could
  // record an emptied string.
  events_.push_back({std::string(vendor), eventName, std::move(param)});
}

void RecordingHost::shareString(const std::optional<std::string>& subject,
                                const std::optional<std::string>& body) {
  calls_.push_back({"shareString", {subject, body}});
}

void RecordingHost::mailString(const std::optional<std::string>& address,
                               const std::optional<std::string>& subject,
                               const std::optional<std::string>& body) {
  calls_.push_back({"mailString", {address, subject, body}});
}

void RecordingHost::Quit(const std::optional<std::string>& gameObject) {
  calls_.push_back({"Quit", {gameObject}});
}

void RecordingHost::setAppRunCount(int32_t appRunCount) {
  calls_.push_back({"setAppRunCount", {std::to_string(appRunCount)}});
}

void RecordingHost::setGBConfig(const std::optional<std::string>& config) {
  calls_.push_back({"setGBConfig", {config}});
}

std::vector<RecordingHost::Call> RecordingHost::callsOf(const std::string& method) const {
  std::vector<Call> out;
  for (const Call& c : calls_)
    if (c.method == method)
      out.push_back(c);
  return out;
}

std::vector<std::string> RecordingHost::eventNames() const {
  std::vector<std::string> out;
  for (const Event& e : events_)
    out.push_back(e.name.value_or("<none>"));
  return out;
}

// Searches from the newest event back, so a repeated name gives its latest parameter. An event
// without a name never equals `name`.
std::optional<std::string> RecordingHost::lastParam(const std::string& name) const {
  for (auto it = events_.rbegin(); it != events_.rend(); ++it)
    if (it->name == name)
      return it->param;
  return std::nullopt;
}

void RecordingHost::clear() {
  calls_.clear();
  events_.clear();
}

ScopedRecordingHost::ScopedRecordingHost() : host_(std::make_shared<RecordingHost>()) {
  Kemb::KEMBHostBridge::setHost(host_);
}

// Leaves no host installed, even if there was one before this scope.
ScopedRecordingHost::~ScopedRecordingHost() {
  Kemb::KEMBHostBridge::setHost(nullptr);
}

}  // namespace testsupport
