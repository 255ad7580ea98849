#include "shell/application.hpp"

#include "shell/app_context.hpp"
#include "shell/instance_handover.hpp"
#include "shell/qt_platform.hpp"
#include "shell/root_sandbox.hpp"
#include "shell/shell.hpp"
#include "shell/url_schemes.hpp"
#include "store/runtime_db.hpp"

#include <QApplication>
#include <QFile>
#include <QIcon>

#include <pthread.h>

#include <cstdio>
#include <optional>
#include <string>

namespace merx::shell {
namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

struct ContextJob {
  std::optional<AppContext> context;
  std::string error;
};

void* build_context(void* raw) {
  auto* job = static_cast<ContextJob*>(raw);
  try {
    AppContext context;
    if (!QFile::exists(QString::fromLatin1(kEmbeddedRoot) + context.config.main_page)) {
      job->error = "the embedded interface is missing";
      return nullptr;
    }
    context.asset_scope = files::default_asset_scope();
    job->context = std::move(context);
  } catch (const std::exception& error) {
    job->error = error.what();
  }
  return nullptr;
}

}  // namespace

int run(int argc, char** argv) {
  // A second start hands over to the running instance before it touches the data folder or the web profile.
  InstanceDecision instance = claim_single_instance();
  if (!instance.claim) return instance.exit_status;

  // The context is built on a thread of its own with a generous stack, and start-up waits for it.
  ContextJob job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextThreadStack);
  pthread_t thread;
  const int created = pthread_create(&thread, &attributes, &build_context, &job);
  pthread_attr_destroy(&attributes);
  if (created != 0) {
    std::fprintf(stderr, "merx-toolbox: cannot start the context thread (error %d)\n", created);
    return 1;
  }
  pthread_join(thread, nullptr);
  if (!job.context) {
    std::fprintf(stderr, "merx-toolbox: error while building the application context: %s\n", job.error.c_str());
    return 101;
  }

  turn_off_web_sandbox_for_root();
  register_url_schemes();
  // Window class (X11), application id (Wayland) and the desktop entry's name are one and the same, so the
  // desktop finds the entry's icon and name for the window.
  QApplication::setApplicationName(job.context->config.bundle_identifier);
  QApplication::setApplicationVersion(job.context->config.version);
  QApplication::setOrganizationDomain(QStringLiteral("merx.com"));
  QApplication::setDesktopFileName(job.context->config.bundle_identifier);
  QApplication app(argc, argv);
  app.setWindowIcon(QIcon(QStringLiteral(":/ui/app-icon.svg")));
  install_interface_translations(app);

  Shell shell(std::move(*job.context));
  InstanceServer instance_server(instance.claim->socket_path());
  shell.open_main_window();
  const store::IdleSearchMerger idle_merger(shell.dispatcher().store());
  const int status = app.exec();
  return status;
}

}  // namespace merx::shell
