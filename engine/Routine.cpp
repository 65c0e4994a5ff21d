// Routine helpers that need the world's clock, and manual stepping.
#include "engine/Routine.h"

#include "engine/World.h"

namespace engine {

// Records timed waits and steps routines by hand. A wait is only noted in the promise; MoveNext
// goes down to the innermost child and resumes it without testing the wake time, so a
// WaitForSeconds ends at the next call.
void WaitForSeconds::await_suspend(Routine::Handle h) const noexcept {
  World* w = World::current();
  h.promise().wait = WaitKind::Seconds;
  h.promise().wakeTime = (w ? w->time().time : 0.0) + static_cast<double>(seconds);
}

const std::any& Routine::current() const {
  static const std::any empty;
  return h_ ? h_.promise().current : empty;
}

bool Routine::MoveNext() {
  if (done())
    return false;
  Handle h = h_;
  while (h.promise().wait == WaitKind::Child && h.promise().child)
    h = h.promise().child;
  for (;;) {
    h.resume();
    auto& p = h.promise();
    if (p.done) {
      if (!p.parent)
        return false;
      Handle parent = p.parent;
      // The ended child's handle stays in the parent's promise, so a leftover Child wait could
      // lead back into it.
      parent.promise().wait = WaitKind::None;
      h = parent;
      continue;
    }
    if (p.wait == WaitKind::Child && p.child) {
      h = p.child;
      continue;
    }
    return true;
  }
}

}  // namespace engine
