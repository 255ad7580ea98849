#pragma once

#include "platform/single_instance.hpp"

#include <QObject>

#include <filesystem>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace merx::shell {

// Start-up's choice: run as the one instance of this data folder (keep the claim for the life of the
// process), or end this start with `exit_status` after the running instance was asked to come forward.
struct InstanceDecision {
  std::optional<platform::InstanceClaim> claim;
  int exit_status = 0;
};

// Decides before any window, web profile or database is touched; prints one line on stderr when this start
// hands over or cannot decide.
InstanceDecision claim_single_instance();

// Answers later starts on the claimed socket by bringing the main window to the front.
class InstanceServer : public QObject {
  Q_OBJECT
 public:
  explicit InstanceServer(const std::filesystem::path& socket_path, QObject* parent = nullptr);

 private:
  void serve(QLocalSocket* socket);

  QLocalServer* server_ = nullptr;
};

}  // namespace merx::shell
