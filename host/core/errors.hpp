#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace merx::errors {

// Storage and file failures share one wire form: code + ": " + context + "失败：" + detail.
std::string storage_error_message(std::string_view code, std::string_view context, std::string_view detail);

// Code for an SQLite result (primary code taken from an extended one).
std::string_view sqlite_error_code(int sqlite_result);
std::string sqlite_error_message(std::string_view context, int sqlite_result, std::string_view detail);

// Code for an operating-system error by its kind.
std::string_view file_error_code(const std::error_code& error);
std::string file_io_error_message(std::string_view context, const std::error_code& error);
std::string file_io_error_message(std::string_view context, const std::error_code& error, std::string_view detail);

// The system's text for an error, in UTF-8.
std::string system_error_text(const std::error_code& error);

}  // namespace merx::errors
