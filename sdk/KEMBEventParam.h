// KEMBEventParam: the parameter map of an analytics event. Text keys to text-or-none values,
// enumerated in the order the pairs were added (never sorted); keys are unique.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Kemb {

class KEMBEventParam {
 public:
  using Pair = std::pair<std::string, std::optional<std::string>>;

  KEMBEventParam() = default;
  // Pairs in the given order; a repeated key keeps its first value.
  KEMBEventParam(std::initializer_list<Pair> pairs) {
    for (const Pair& p : pairs)
      add(p.first, p.second);
  }

  // Appends a pair; false (and nothing changes) when the key is already present.
  bool add(std::string key, std::optional<std::string> value) {
    if (contains(key))
      return false;
    pairs_.emplace_back(std::move(key), std::move(value));
    return true;
  }
  // Replaces the value of a present key in its place, or appends the pair.
  void set(std::string key, std::optional<std::string> value) {
    for (Pair& p : pairs_)
      if (p.first == key) {
        p.second = std::move(value);
        return;
      }
    pairs_.emplace_back(std::move(key), std::move(value));
  }
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  // The value slot of a key, or nullptr when the key is absent.
  const std::optional<std::string>* find(std::string_view key) const {
    for (const Pair& p : pairs_)
      if (p.first == key)
        return &p.second;
    return nullptr;
  }

  size_t size() const { return pairs_.size(); }
  bool empty() const { return pairs_.empty(); }
  std::vector<Pair>::const_iterator begin() const { return pairs_.begin(); }
  std::vector<Pair>::const_iterator end() const { return pairs_.end(); }

 private:
  std::vector<Pair> pairs_;
};

}  // namespace Kemb
