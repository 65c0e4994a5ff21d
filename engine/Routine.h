// Waiting routines as C++20 coroutines. A routine is a function returning Routine that uses
//   co_await WaitForSeconds{s};   // resume in the first frame at least s seconds of game time later
//   co_await NextFrame{};          // resume in the next frame's routine step
//   co_await EndOfFrame{};         // resume after this frame has been drawn
//   co_await WaitUntil{pred};      // resume in the first routine step in which pred() is true
//   co_await std::move(child);     // run another routine to its end first
//   co_yield value;                // publish `value` as the current value and wait one frame
// and is handed to Component::StartCoroutine (or World::StartCoroutine) which owns it.
#pragma once

#include <any>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

enum class WaitKind { None, Seconds, NextFrame, EndOfFrame, Until, Child };

struct RoutineState;

class Routine {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    double wakeTime = 0;  // for Seconds: game time at which to resume
    std::function<bool()> until;
    std::coroutine_handle<promise_type> child;  // for Child: the routine being awaited
    std::coroutine_handle<promise_type> parent;
    std::any current;
    uint64_t suspendFrame = 0;  // frame in which it last suspended
    uint64_t suspendTick = 0;   // routine step in which it last suspended
    bool done = false;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept {
      done = true;
      return {};
    }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
    template <class T>
    std::suspend_always yield_value(T&& value) {
      current = std::forward<T>(value);
      wait = WaitKind::NextFrame;
      return {};
    }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() { reset(); }

  bool valid() const { return static_cast<bool>(h_); }
  bool done() const { return !h_ || h_.promise().done; }
  // The value of the latest co_yield, empty before the first.
  const std::any& current() const;
  // Runs the routine by hand until its next wait (tests, or routines driven outside a world).
  // Answers false once it has ended.
  bool MoveNext();
  Handle release() { return std::exchange(h_, {}); }

  // Awaiting a routine runs it as a child: the parent resumes once the child has ended.
  bool await_ready() const noexcept { return done(); }
  void await_suspend(Handle parent) noexcept {
    parent.promise().wait = WaitKind::Child;
    parent.promise().child = h_;
    h_.promise().parent = parent;
  }
  void await_resume() const noexcept {}

 private:
  void reset() {
    if (h_)
      h_.destroy();
    h_ = {};
  }
  Handle h_;
};

struct WaitForSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = WaitKind::NextFrame; }
  void await_resume() const noexcept {}
};

struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = WaitKind::EndOfFrame; }
  void await_resume() const noexcept {}
};

struct WaitUntil {
  std::function<bool()> predicate;
  bool await_ready() const { return predicate(); }
  void await_suspend(Routine::Handle h) {
    h.promise().wait = WaitKind::Until;
    h.promise().until = std::move(predicate);
  }
  void await_resume() const noexcept {}
};

}  // namespace engine
