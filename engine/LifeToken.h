// Life tokens: an object that others may point at past a call holds a LifeToken; whoever keeps
// such a pointer keeps a Watched<T> (the pointer with a watch on the token) and reads it through
// get(), which answers nullptr once the object is gone. A copy of the holder gets a token of its
// own, so watchers of the original never see the copy. Main thread only.
#pragma once

#include <memory>

namespace engine {

class LifeToken {
 public:
  // Reads as expired once the token's holder is destroyed.
  class Watch {
   public:
    Watch() = default;
    bool alive() const { return !token_.expired(); }

   private:
    friend class LifeToken;
    explicit Watch(std::weak_ptr<const int> t) : token_(std::move(t)) {}
    std::weak_ptr<const int> token_;
  };

  LifeToken() = default;
  LifeToken(const LifeToken&) : LifeToken() {}
  LifeToken& operator=(const LifeToken&) { return *this; }
  ~LifeToken() = default;

  Watch watch() const { return Watch(token_); }

 private:
  std::shared_ptr<const int> token_ = std::make_shared<const int>(0);
};

// A pointer to an object that holds a LifeToken, read as nullptr once that object is destroyed.
template <class T>
class Watched {
 public:
  Watched() = default;
  Watched(std::nullptr_t) {}
  Watched(T* ptr, LifeToken::Watch watch) : ptr_(ptr), watch_(std::move(watch)) {}

  T* get() const { return ptr_ && watch_.alive() ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() { *this = Watched(); }

 private:
  T* ptr_ = nullptr;
  LifeToken::Watch watch_;
};

}  // namespace engine
