#pragma once

#include "platform/windows.hpp"

namespace merx::shell {

class Shell;

// The application's windows as the tool-window commands see them: the shell's open windows by label.
class QtWindowSystem : public platform::WindowSystem {
 public:
  explicit QtWindowSystem(Shell& shell) : shell_(shell) {}

  std::vector<std::string> open_labels() override;
  bool exists(const std::string& label) override;
  std::optional<std::string> title(const std::string& label) override;
  void raise(const std::string& label) override;
  std::optional<std::string> create(const platform::WindowRequest& request) override;
  std::optional<std::string> request_close(const std::string& label) override;
  bool emit_to(const std::string& label, const std::string& event, const std::string& payload_json) override;

 private:
  Shell& shell_;
};

}  // namespace merx::shell
