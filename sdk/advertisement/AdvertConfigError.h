// AdvertConfigError: a malformed ad configuration document. Raised at the first fault while a
// document is applied; `path` names the member at fault ("placeList[2].launchTime").
#pragma once

#include <stdexcept>
#include <string>

namespace Kemb {

class AdvertConfigError : public std::runtime_error {
 public:
  AdvertConfigError(std::string path, const std::string& message)
      : std::runtime_error(path.empty() ? message : path + ": " + message), path_(std::move(path)) {}
  // JSON path of the member at fault; empty for the document itself.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace Kemb
