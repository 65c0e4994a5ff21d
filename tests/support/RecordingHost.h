// A host that records every call the SDK makes into it, in order, for tests of any module;
// ScopedRecordingHost installs one for the length of a test.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/KEMBHost.h"

namespace testsupport {

class RecordingHost : public Kemb::KEMBHost {
 public:
  // One host call: the method name and its arguments in order (the launch count as text).
  struct Call {
    std::string method;
    std::vector<std::optional<std::string>> args;
  };
  // One reportEvent call.
  struct Event {
    std::string vendor;
    std::optional<std::string> name;
    std::string param;
  };

  void reportEvent(std::string_view vendor, const std::optional<std::string>& eventName,
                   std::string param) override;
  void shareString(const std::optional<std::string>& subject,
                   const std::optional<std::string>& body) override;
  void mailString(const std::optional<std::string>& address, const std::optional<std::string>& subject,
                  const std::optional<std::string>& body) override;
  void Quit(const std::optional<std::string>& gameObject) override;
  void setAppRunCount(int32_t appRunCount) override;
  void setGBConfig(const std::optional<std::string>& config) override;

  const std::vector<Call>& calls() const { return calls_; }
  // The calls of one method, in order.
  std::vector<Call> callsOf(const std::string& method) const;
  const std::vector<Event>& events() const { return events_; }
  // The names of the reported events in order (none as "<none>").
  std::vector<std::string> eventNames() const;
  // The parameter string of the last event named `name`, or none.
  std::optional<std::string> lastParam(const std::string& name) const;
  void clear();

 private:
  std::vector<Call> calls_;
  std::vector<Event> events_;
};

// Installs a fresh RecordingHost as the SDK's host; uninstalls it on destruction.
class ScopedRecordingHost {
 public:
  ScopedRecordingHost();
  ~ScopedRecordingHost();
  ScopedRecordingHost(const ScopedRecordingHost&) = delete;
  ScopedRecordingHost& operator=(const ScopedRecordingHost&) = delete;

  RecordingHost& operator*() const { return *host_; }
  RecordingHost* operator->() const { return host_.get(); }

 private:
  std::shared_ptr<RecordingHost> host_;
};

}  // namespace testsupport
