#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace merx::testing {

// A throw-away HOME for one test: HOME and XDG_DATA_HOME point into a fresh temporary folder, the working
// directory moves to another one, and the process forgets which databases it initialised. Everything is
// restored and removed afterwards.
class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path home() const { return root_ / "home"; }
  std::filesystem::path data_home() const { return home() / ".local" / "share"; }
  // Where the application keeps its data under this HOME.
  std::filesystem::path app_data_dir() const { return data_home() / "com.merx.ecommerce-toolbox"; }
  std::filesystem::path database_path() const { return app_data_dir() / "merx-toolbox.sqlite"; }
  std::filesystem::path work_dir() const { return root_ / "cwd"; }

 private:
  std::filesystem::path root_;
  std::filesystem::path previous_cwd_;
  std::optional<std::string> previous_home_;
  std::optional<std::string> previous_xdg_;
};

// Sets or unsets an environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace merx::testing
