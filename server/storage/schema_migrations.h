#pragma once

#include <string_view>
#include <vector>

namespace server {

// One step of the schema, written once per engine; versions run 1, 2, 3, ... in list order and
// mean the same tables on every engine.
struct SchemaMigration {
  int version;
  std::string_view sqlite;
  std::string_view postgres;
};

// Every migration, oldest first. A released migration is never edited; changes append one.
const std::vector<SchemaMigration>& schemaMigrations();

}  // namespace server
