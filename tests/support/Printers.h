// Printers for the engine's enums, and test names made from a case's printer, so that failures
// and `ctest -N` read as words ("LogLevel::Error", "Faults/StoreFault.Keeps/disk_full") instead of
// byte dumps. Each layer's enums have their printers beside this file (AdClientPrinters.h,
// SdkPrinters.h, GamePrinters.h) and the app's in tests/app/AppPrinters.h.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "engine/Collider.h"
#include "engine/Device.h"
#include "engine/Handle.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/Math.h"
#include "engine/MeshRenderer.h"
#include "engine/PreferenceStore.h"
#include "engine/Transform.h"
#include "engine/UIText.h"
#include "engine/WebRequest.h"

namespace testsupport {

// Writes "Type::Name", or "Type(n)" for a value the printer does not know yet.
template <class E>
void PrintEnum(std::ostream* os, const char* type, E value, const char* name) {
  if (name)
    *os << type << "::" << name;
  else
    *os << type << "(" << static_cast<long long>(value) << ")";
}

// A test name from free text: letters and digits kept, a '-' before a digit read as "minus", every
// other run of characters one '_' ("stored -1, shows B" -> "stored_minus1_shows_B").
std::string CaseName(std::string_view text);

// Name generator for INSTANTIATE_TEST_SUITE_P: the case's printer output as a test name, so names
// follow what the case is and stay the same from one build to the next. GoogleTest refuses two
// cases of a suite with one name.
struct PrintedName {
  template <class T>
  std::string operator()(const ::testing::TestParamInfo<T>& info) const {
    return CaseName(::testing::PrintToString(info.param));
  }
};

}  // namespace testsupport

namespace engine {

inline void PrintTo(const Vec3& v, std::ostream* os) {
  *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

inline void PrintTo(const Color& c, std::ostream* os) {
  *os << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

inline void PrintTo(const Material& m, std::ostream* os) {
  *os << "material \"" << m.name << "\" ";
  PrintTo(m.color, os);
}

inline void PrintTo(const ObjectId& id, std::ostream* os) {
  *os << "object " << id.index << " generation " << id.generation;
}

inline void PrintTo(const Ray& r, std::ostream* os) {
  *os << "ray from ";
  PrintTo(r.origin, os);
  *os << " along ";
  PrintTo(r.direction, os);
}

inline void PrintTo(LogLevel v, std::ostream* os) {
  const char* n = v == LogLevel::Info      ? "Info"
                  : v == LogLevel::Warning ? "Warning"
                  : v == LogLevel::Error   ? "Error"
                                           : nullptr;
  testsupport::PrintEnum(os, "LogLevel", v, n);
}

inline void PrintTo(PreferenceStore::Mode v, std::ostream* os) {
  using M = PreferenceStore::Mode;
  const char* n = v == M::ReadWrite  ? "ReadWrite"
                  : v == M::ReadOnly ? "ReadOnly"
                  : v == M::Memory   ? "Memory"
                                     : nullptr;
  testsupport::PrintEnum(os, "PreferenceStore::Mode", v, n);
}

inline void PrintTo(SystemLanguage v, std::ostream* os) {
  using L = SystemLanguage;
  const char* n = v == L::English              ? "English"
                  : v == L::Chinese            ? "Chinese"
                  : v == L::ChineseSimplified  ? "ChineseSimplified"
                  : v == L::ChineseTraditional ? "ChineseTraditional"
                  : v == L::Unknown            ? "Unknown"
                                               : nullptr;
  testsupport::PrintEnum(os, "SystemLanguage", v, n);
}

inline void PrintTo(KeyCode v, std::ostream* os) {
  static const char* const names[] = {"Escape", "Space", "Return", "Backspace", "R",     "M", "S",
                                      "F1",     "Up",    "Down",   "Left",      "Right", "Z", "Control"};
  const auto i = static_cast<size_t>(v);
  // Key codes are added at the end; a newer one prints as its number until it is named here.
  testsupport::PrintEnum(os, "KeyCode", v, i < std::size(names) ? names[i] : nullptr);
}

inline void PrintTo(ColliderShape v, std::ostream* os) {
  using S = ColliderShape;
  const char* n = v == S::Box ? "Box" : v == S::Sphere ? "Sphere" : v == S::Capsule ? "Capsule" : nullptr;
  testsupport::PrintEnum(os, "ColliderShape", v, n);
}

inline void PrintTo(MeshKind v, std::ostream* os) {
  using K = MeshKind;
  const char* n = v == K::Box        ? "Box"
                  : v == K::Sphere   ? "Sphere"
                  : v == K::Capsule  ? "Capsule"
                  : v == K::Cylinder ? "Cylinder"
                  : v == K::Quad     ? "Quad"
                                     : nullptr;
  testsupport::PrintEnum(os, "MeshKind", v, n);
}

inline void PrintTo(TextAlign v, std::ostream* os) {
  using A = TextAlign;
  const char* n = v == A::Left ? "Left" : v == A::Center ? "Center" : v == A::Right ? "Right" : nullptr;
  testsupport::PrintEnum(os, "TextAlign", v, n);
}

inline void PrintTo(Space v, std::ostream* os) {
  testsupport::PrintEnum(os, "Space", v, v == Space::Self ? "Self" : v == Space::World ? "World" : nullptr);
}

inline void PrintTo(WebRequest::Method v, std::ostream* os) {
  using M = WebRequest::Method;
  testsupport::PrintEnum(os, "WebRequest::Method", v, v == M::Get ? "Get" : v == M::Post ? "Post" : nullptr);
}

}  // namespace engine
