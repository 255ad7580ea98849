#pragma once

#include "core/json.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace merx::testing {

// Plain SQLite access to a database file, independent of the code under test.
std::vector<std::string> sql_column(const std::filesystem::path& db, const std::string& sql);
void sql_exec(const std::filesystem::path& db, const std::string& sql);

// The `id` of each payload, in order.
std::vector<std::string> ids_of(const Json& payloads);

}  // namespace merx::testing
