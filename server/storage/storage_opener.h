#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "server/storage/storage.h"

namespace server {

// The storage a setting names: "sqlite" (the file in dataDir) or a PostgreSQL address, served by
// up to `connections` connections. Throws StorageError when it cannot be opened.
std::unique_ptr<Storage> openStorage(std::string_view storage, const std::filesystem::path& dataDir,
                                     std::size_t connections);

// Where the storage is, for the log: the SQLite file, or PostgreSQL's host, port and database
// (never the password or other options of the address).
std::string describeStorage(std::string_view storage, const std::filesystem::path& dataDir);

}  // namespace server
