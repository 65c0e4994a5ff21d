// The picture hash: FNV-1a over the values a frame draws.
#include "app/window/FramePicture.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/window/AdOverlay.h"
#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/LineRenderer.h"
#include "engine/MeshRenderer.h"
#include "engine/UIButton.h"
#include "engine/UIPanel.h"
#include "engine/UIText.h"
#include "engine/World.h"

namespace app {

using engine::Color;
using engine::Vec3;

namespace {

// Running hash in which each value is folded into the result of those before it, so the order of
// the add() calls counts as much as the values. Numbers go in as their raw bytes: the smallest
// change in a float gives another picture.
class PictureHash {
 public:
  void add(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i)
      h_ = (h_ ^ p[i]) * 1099511628211ull;
  }
  void add(float v) { add(&v, sizeof v); }
  void add(int v) { add(&v, sizeof v); }
  void add(bool v) { add(static_cast<int>(v)); }
  void add(Vec3 v) {
    add(v.x);
    add(v.y);
    add(v.z);
  }
  void add(Color c) {
    add(c.r);
    add(c.g);
    add(c.b);
    add(c.a);
  }
  void add(const engine::Rect& r) {
    add(r.x);
    add(r.y);
    add(r.w);
    add(r.h);
  }
  void add(const std::string& s) {
    add(s.data(), s.size());
    // The length marks where a string ends: without it "ab" then "c" would feed the same bytes as
    // "a" then "bc".
    add(static_cast<int>(s.size()));
  }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 1469598103934665603ull;
};

}  // namespace

// Folds in the camera, then meshes, animators, lines, panels, buttons, texts and ads. A property
// left out here can change without causing a redraw, so whatever a frame newly depends on has to
// be added. Objects are taken in the order the world lists them; another order gives another
// value, which costs one extra draw.
uint64_t FramePicture(const engine::World& w, const std::vector<ShownAd>& ads) {
  PictureHash h;
  if (const engine::Camera* cam = engine::Camera::main(w)) {
    h.add(cam->transform().position());
    h.add(cam->orthographicSize);
    h.add(cam->background);
  }
  for (auto* m : w.FindObjectsOfType<engine::MeshRenderer>()) {
    // A disabled mesh adds nothing, so switching it on or off changes the value.
    if (!m->isActiveAndEnabled())
      continue;
    const engine::Transform& t = m->transform();
    h.add(t.position());
    const engine::Quat q = t.rotation();
    h.add(Vec3{q.x, q.y, q.z});
    h.add(q.w);
    h.add(t.lossyScale());
    h.add(m->size);
    h.add(m->material.color);
    h.add(static_cast<int>(m->mesh));
  }
  // A dying enemy is drawn faded.
  for (auto* an : w.FindObjectsOfType<engine::Animator>())
    h.add(an->GetBool("die"));
  for (auto* l : w.FindObjectsOfType<engine::LineRenderer>()) {
    if (!l->isActiveAndEnabled())
      continue;
    h.add(l->color);
    h.add(l->width);
    // The point count goes in before the points, so it is clear where one line's points stop and
    // the next values begin.
    h.add(static_cast<int>(l->points().size()));
    for (const Vec3& p : l->points())
      h.add(p);
  }
  for (auto* p : w.FindObjectsOfType<engine::UIPanel>())
    if (p->isActiveAndEnabled()) {
      h.add(p->rect);
      h.add(p->color);
      h.add(p->order);
    }
  for (auto* b : w.FindObjectsOfType<engine::UIButton>())
    if (b->isActiveAndEnabled()) {
      h.add(b->rect);
      h.add(b->color);
      h.add(b->interactable);
      h.add(b->order);
    }
  for (auto* t : w.FindObjectsOfType<engine::UIText>())
    if (t->isActiveAndEnabled()) {
      h.add(t->text);
      h.add(t->rect);
      h.add(t->fontSize);
      h.add(t->color);
      h.add(static_cast<int>(t->align));
    }
  for (const ShownAd& a : ads) {
    h.add(a.id);
    h.add(a.banner);
    h.add(a.top);
    h.add(a.network);
    h.add(a.kind);
    h.add(a.unitId);
    // Rounded up to whole seconds, so a countdown changes the picture once a second: 4.9 and 4.2
    // both count as 5, and 3.9 as 4. Times below zero count as 0.
    h.add(static_cast<int>(std::ceil(std::max(0.0, a.secondsLeft))));
  }
  return h.value();
}

}  // namespace app
