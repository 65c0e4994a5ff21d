// Build identity of the mirrorshot executable.
namespace app {
const char* BuildVersion() {
  return "0.1.0";
}
}  // namespace app
