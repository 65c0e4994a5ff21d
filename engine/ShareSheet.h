// The platform share sheet: a subject and a text handed to the system. The default shares into
// the log; the desktop frontend also puts the text on the clipboard.
#pragma once

#include <functional>
#include <string>

namespace engine {

class ShareSheet {
 public:
  virtual ~ShareSheet() = default;
  virtual void share(const std::string& subject, const std::string& text);
  int shareCount() const { return count_; }
  const std::string& lastSubject() const { return subject_; }
  const std::string& lastText() const { return text_; }

 protected:
  int count_ = 0;
  std::string subject_, text_;
};

}  // namespace engine
