// A multicast event of a simulated ad object: handlers receive the sender and the event argument,
// in the order they were attached.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine::adclients {

template <class Args>
class AdEvent {
 public:
  using Handler = std::function<void(const void* sender, const Args& args)>;
  // Attaches a handler.
  AdEvent& operator+=(Handler h) {
    handlers_.push_back(std::move(h));
    return *this;
  }
  // Calls every handler.
  void raise(const void* sender, const Args& args) const {
    auto copy = handlers_;  // a handler may attach further handlers
    for (auto& h : copy)
      h(sender, args);
  }
  size_t size() const { return handlers_.size(); }

 private:
  std::vector<Handler> handlers_;
};

// The argument of events that carry nothing; its text form is "EventArgs".
struct AdEventArgs {
  std::string toString() const { return "EventArgs"; }
};

// The argument of a failure event.
struct AdErrorEventArgs {
  std::string Message;
  std::string Code;  // the network's error code, empty where none was given
  std::string toString() const { return "AdErrorEventArgs: " + Message; }
};

}  // namespace engine::adclients
