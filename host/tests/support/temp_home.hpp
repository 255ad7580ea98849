#pragma once

#include "store/runtime_db.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace merx::testing {

// A throw-away HOME for one test: HOME and XDG_DATA_HOME point into a fresh temporary folder (for the parts that
// find their folders from the desktop's variables), the working directory moves to another one, and a runtime store
// is opened on the data folder. Everything is restored and removed afterwards.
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

  // The runtime store on app_data_dir(); a dispatcher made with it shares its pool.
  store::Store& store() { return store_; }
  // The next start of the program: a fresh store on the same folder, which initialises the database anew.
  void restart_store() { store_ = store::Store(app_data_dir()); }

 private:
  std::filesystem::path root_;
  std::filesystem::path previous_cwd_;
  std::optional<std::string> previous_home_;
  std::optional<std::string> previous_xdg_;
  store::Store store_{std::filesystem::path()};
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
