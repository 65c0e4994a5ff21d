// First-board guide: when it shows, what it points at, its pulse and its end.
#include "game/FirstBoardGuide.h"

#include <cmath>
#include <string>

#include "engine/GameObject.h"
#include "engine/LineRenderer.h"
#include "engine/MeshRenderer.h"
#include "engine/Platform.h"
#include "engine/UIText.h"
#include "engine/World.h"
#include "game/BoardFrame.h"
#include "game/BoardPar.h"
#include "game/BoardPrefab.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/LevelProgress.h"
#include "game/Solver.h"

namespace game {

namespace {

constexpr int kRingPoints = 33;
constexpr float kRingRadius = 0.6f;
const engine::Color kSkin{1.0f, 0.86f, 0.72f, 1};
const engine::Color kGuideGlow{0.55f, 1.0f, 0.75f, 1};

void AddPart(engine::GameObject& hand, const char* name, engine::Vec3 at, engine::Vec3 size, float yaw = 0) {
  engine::GameObject* o = hand.world().CreateObject(name, &hand.transform());
  o->transform().setLocalPosition(at);
  o->transform().setLocalEulerAngles({0, yaw, 0});
  auto* mesh = o->AddComponent<engine::MeshRenderer>();
  mesh->mesh = engine::MeshKind::Box;
  mesh->size = size;
  mesh->material = {"guide_hand", kSkin};
}

// A pointing hand seen from above, its fingertip at the object's origin, the hand below and
// to the right of it.
void BuildHand(engine::GameObject& hand) {
  AddPart(hand, "Finger", {0, 0, -0.24f}, {0.15f, 0.05f, 0.5f});
  AddPart(hand, "Palm", {0.15f, 0, -0.66f}, {0.5f, 0.05f, 0.42f});
  for (int i = 0; i < 3; ++i)
    AddPart(hand, ("Knuckle_" + std::to_string(i)).c_str(),
            {0.1f + 0.13f * static_cast<float>(i), 0.01f, -0.43f}, {0.12f, 0.05f, 0.14f});
  AddPart(hand, "Thumb", {-0.16f, 0.01f, -0.6f}, {0.13f, 0.05f, 0.3f}, -35.0f);
}

}  // namespace

bool FirstBoardGuide::Due(int level) {
  const auto& prefs = engine::Platform::get().prefs();
  return level == 0 && LevelProgress::Reached() == 0 && !prefs.has(kPrefGuideDone);
}

void FirstBoardGuide::Start() {
  const GameManager* gm = GameManager::instance.get();
  engine::GameObject* board = gm ? gm->board() : nullptr;
  const BoardFrame* frame = board ? board->GetComponent<BoardFrame>() : nullptr;
  std::optional<int> press;
  if (frame && Due(gm->CurrentLevel)) {
    // On the main thread: the par's budget keeps a heavy board from outside from holding it up.
    Solver::Options options;
    options.maxTraces = BoardPar::kMaxTraces;
    press = Solver::NextPress(frame->board, BoardState::Initial(frame->board), options);
  }
  engine::Transform* mirror = press ? board->transform().Find(BoardPrefab::MirrorName(*press)) : nullptr;
  if (!mirror) {
    end(false);
    return;
  }
  mirror_ = *press;
  target_ = mirror->position();
  for (int k = 0;; ++k) {
    engine::Transform* m = board->transform().Find(BoardPrefab::MirrorName(k));
    if (!m)
      break;
    if (engine::GameObject* plate = BoardPrefab::Plate(m->gameObject())) {
      plates_.push_back(plate->handle());
      startRotations_.push_back(plate->transform().rotation());
    }
  }
  engine::GameObject* hand = world().CreateObject("GuideHand", &transform());
  hand->transform().setPosition({target_.x + 0.05f, kHandHeight, target_.z - 0.05f});
  BuildHand(*hand);
  hand_ = hand->handle();
  engine::GameObject* ring = world().CreateObject("GuideRing", &transform());
  auto* line = ring->AddComponent<engine::LineRenderer>();
  line->width = 0.07f;
  line->color = kGuideGlow;
  line->setPositionCount(kRingPoints);
  for (int i = 0; i < kRingPoints; ++i) {
    const float a = static_cast<float>(i) / (kRingPoints - 1) * 2 * engine::kPi;
    line->SetPosition(i,
                      {target_.x + kRingRadius * std::sin(a), 0.6f, target_.z + kRingRadius * std::cos(a)});
  }
  ring_ = line->handle<engine::LineRenderer>();
  showing_ = true;
}

void FirstBoardGuide::Update() {
  if (!showing_)
    return;
  for (size_t i = 0; i < plates_.size(); ++i) {
    const engine::GameObject* plate = plates_[i].get();
    // A turn starts slowly: any change at all is a press.
    if (plate && engine::Angle(plate->transform().rotation(), startRotations_[i]) > 0.01f) {
      end(true);  // a mirror turns: the player has found out how
      return;
    }
  }
  time_ += world().time().deltaTime;
  // A press in each pulse: the hand dips towards the mirror and grows a little, the ring glows.
  const float phase = std::fmod(time_, kPulseSeconds) / kPulseSeconds;
  const float k = 0.5f - 0.5f * std::cos(phase * 2 * engine::kPi);
  if (engine::GameObject* hand = hand_.get()) {
    const float s = 1.0f + 0.12f * k;
    hand->transform().setLocalScale({s, 1, s});
    hand->transform().setPosition(
        {target_.x + 0.05f + 0.1f * (1 - k), kHandHeight, target_.z - 0.05f - 0.1f * (1 - k)});
  }
  if (engine::LineRenderer* ring = ring_.get())
    ring->color = {kGuideGlow.r, kGuideGlow.g, kGuideGlow.b, 0.35f + 0.6f * k};
}

void FirstBoardGuide::end(bool seen) {
  showing_ = false;
  if (seen)
    engine::Platform::get().prefs().setInt(kPrefGuideDone, 1);
  if (engine::UIText* t = text.get())
    t->gameObject().SetActive(false);
  for (engine::Transform* child : transform().children())
    child->gameObject().SetActive(false);
}

}  // namespace game
