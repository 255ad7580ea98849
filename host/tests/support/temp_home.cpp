#include "support/temp_home.hpp"

#include "store/runtime_db.hpp"

#include <cstdlib>
#include <stdexcept>

namespace merx::testing {
namespace fs = std::filesystem;

namespace {

std::optional<std::string> read_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void write_env(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

}  // namespace

TempHome::TempHome() {
  std::string pattern = (fs::temp_directory_path() / "merx-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  root_ = pattern;
  fs::create_directories(data_home());
  fs::create_directories(work_dir());
  previous_cwd_ = fs::current_path();
  previous_home_ = read_env("HOME");
  previous_xdg_ = read_env("XDG_DATA_HOME");
  write_env("HOME", home().string());
  write_env("XDG_DATA_HOME", data_home().string());
  fs::current_path(work_dir());
  store_ = store::Store(app_data_dir());
}

TempHome::~TempHome() {
  std::error_code ignored;
  fs::current_path(previous_cwd_, ignored);
  write_env("HOME", previous_home_);
  write_env("XDG_DATA_HOME", previous_xdg_);
  store_ = store::Store(fs::path());
  // Folders made read-only by a test must not keep the cleanup from working.
  for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(root_, ignored);
}

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value)
    : name_(name), previous_(read_env(name)) {
  write_env(name, value);
}

ScopedEnv::~ScopedEnv() { write_env(name_.c_str(), previous_); }

}  // namespace merx::testing
