// Slot table behind Handle: generations make stale handles read as empty.
#include "engine/Handle.h"

#include <vector>

namespace engine {
namespace {
struct Slot {
  GameObject* object = nullptr;
  uint32_t generation = 1;
};
std::vector<Slot>& slots() {
  // Built on first call, so objects created during static initialization find the table ready.
  static std::vector<Slot> s(1);  // index 0 is never used
  return s;
}
std::vector<uint32_t>& freeList() {
  static std::vector<uint32_t> f;
  return f;
}
}  // namespace

ObjectId ObjectRegistry::acquire(GameObject* object) {
  auto& s = slots();
  uint32_t index;
  // A reused slot keeps the generation that release() advanced, so ids of its former object still
  // fail to match.
  if (!freeList().empty()) {
    index = freeList().back();
    freeList().pop_back();
  } else {
    index = static_cast<uint32_t>(s.size());
    s.push_back({});
  }
  s[index].object = object;
  return {index, s[index].generation};
}

void ObjectRegistry::release(ObjectId id) {
  auto& s = slots();
  // An id already released no longer matches, so a second release cannot put the slot on the free
  // list twice.
  if (id.index == 0 || id.index >= s.size() || s[id.index].generation != id.generation)
    return;
  s[id.index].object = nullptr;
  // On wraparound 0 is skipped, as it marks an empty id.
  if (++s[id.index].generation == 0)
    s[id.index].generation = 1;
  freeList().push_back(id.index);
}

GameObject* ObjectRegistry::lookup(ObjectId id) {
  auto& s = slots();
  if (id.index == 0 || id.index >= s.size())
    return nullptr;
  const Slot& slot = s[id.index];
  // Once id {3, 1} is released, slot 3 has generation 2: {3, 1} gives nullptr, while {3, 2} finds
  // the slot's next object.
  return slot.generation == id.generation ? slot.object : nullptr;
}

}  // namespace engine
