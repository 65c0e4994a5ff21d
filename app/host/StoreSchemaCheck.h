// Checks on an analytics store file before anything of it is read: a player's file may have been
// crafted. Its schema must be exactly the one this program writes (a virtual or generated column,
// a view, a trigger or a table of its own could make a plain SELECT run code for hours or take
// gigabytes), and the connection's work is bounded (steps, text length, statement size) so that
// even a file that passes cannot run away.
#pragma once

#include <sqlite3.h>

#include <string>

namespace app {

class StoreSchemaCheck {
 public:
  // Statement steps one connection may run (about a minute of work); past it a statement stops
  // with SQLITE_INTERRUPT.
  static constexpr long long kMaxSteps = 2'000'000'000;
  // Longest text or row a connection takes (events are a few hundred bytes).
  static constexpr int kMaxLength = 1024 * 1024;
  // Most schema entries a store of ours has (tables, their automatic indexes).
  static constexpr int kMaxSchemaEntries = 16;

  // Sets the connection's limits and its step budget (the budget object lives with `db`'s
  // caller: call Bound once per connection and keep the result while it is open).
  struct Budget {
    long long steps = 0;
  };
  static void Bound(sqlite3* db, Budget* budget);

  // "" when the file's schema is ours (any of our tables may be missing: a file from before
  // one was added, or a writer killed before it made them), else what is wrong with it.
  // `unreadable` (when given) tells a schema that could not be read (locked, no room for the
  // log's index, damaged) from one of another shape.
  static std::string Check(sqlite3* db, bool* unreadable = nullptr);
};

}  // namespace app
