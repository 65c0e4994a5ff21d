// A private Xvfb server for a window test: started on a free display number and made the
// process's DISPLAY; stopped (and DISPLAY restored) on destruction. ok() is false without Xvfb.
#pragma once

#include <sys/types.h>
#include <string>

namespace testsupport {

class VirtualDisplay {
 public:
  // `screenSize` is Xvfb's "WxHxDEPTH" of its one screen.
  static constexpr const char* kScreen = "800x1400x24";  // width x height x depth
  explicit VirtualDisplay(const std::string& screenSize = kScreen);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  bool ok() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string oldDisplay_;
};

}  // namespace testsupport
