#include "core/errors.hpp"

#include "core/text.hpp"

#include <sqlite3.h>

#include <cerrno>

namespace merx::errors {

std::string storage_error_message(std::string_view code, std::string_view context, std::string_view detail) {
  std::string message;
  message.reserve(code.size() + context.size() + detail.size() + 12);
  message.append(code).append(": ").append(context).append("失败：").append(detail);
  return message;
}

std::string_view sqlite_error_code(int sqlite_result) {
  switch (sqlite_result & 0xFF) {
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
      return "sqlite_permission";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "sqlite_locked";
    case SQLITE_IOERR:
    case SQLITE_PROTOCOL:
      return "sqlite_io_error";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return "sqlite_corrupt";
    case SQLITE_FULL:
      return "sqlite_disk_full";
    case SQLITE_CONSTRAINT:
      return "sqlite_constraint";
    default:
      return "sqlite_error";
  }
}

std::string sqlite_error_message(std::string_view context, int sqlite_result, std::string_view detail) {
  return storage_error_message(sqlite_error_code(sqlite_result), context, detail);
}

std::string_view file_error_code(const std::error_code& error) {
  const std::error_condition condition = error.default_error_condition();
  if (condition.category() == std::generic_category()) {
    switch (condition.value()) {
      case ENOENT:
        return "file_not_found";
      case EACCES:
      case EPERM:
        return "file_permission_denied";
      case EEXIST:
        return "file_already_exists";
      case EINVAL:
        return "file_invalid_path";
      case ENOSPC:
        return "file_disk_full";
      default:
        break;
    }
  }
  return "file_io_error";
}

std::string system_error_text(const std::error_code& error) { return text::lossy_utf8(error.message()); }

std::string file_io_error_message(std::string_view context, const std::error_code& error) {
  return storage_error_message(file_error_code(error), context, system_error_text(error));
}

std::string file_io_error_message(std::string_view context, const std::error_code& error, std::string_view detail) {
  return storage_error_message(file_error_code(error), context, detail);
}

}  // namespace merx::errors
