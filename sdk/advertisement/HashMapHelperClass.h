// HashMapHelperClass: two generic helpers over any dictionary (value-or-default look-up and the
// set of its pairs). Offered to game code; the SDK itself does not call them.
#pragma once

#include <set>
#include <utility>

namespace Kemb {

class HashMapHelperClass {
 public:
  HashMapHelperClass() = delete;

  // The value stored under `key`, or a default-constructed value (null for pointers) when absent.
  template <class Map>
  static typename Map::mapped_type GetValueOrNull(const Map& dictionary, const typename Map::key_type& key) {
    auto it = dictionary.find(key);
    return it == dictionary.end() ? typename Map::mapped_type{} : it->second;
  }

  // A new set holding every key and value pair of the dictionary.
  template <class Map>
  static std::set<std::pair<typename Map::key_type, typename Map::mapped_type>> SetOfKeyValuePairs(
      const Map& dictionary) {
    return {dictionary.begin(), dictionary.end()};
  }
};

}  // namespace Kemb
