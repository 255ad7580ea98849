#pragma once

#include "files/asset_scope.hpp"

#include <QWebEngineUrlSchemeHandler>

namespace merx::shell {

// Must run before the application object exists.
void register_url_schemes();

// Serves the embedded interface files under merx://localhost/.
class AppSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override;
};

// Serves local files inside the asset scope under asset://localhost/<percent-encoded absolute path>.
class AssetSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  AssetSchemeHandler(files::AssetScope scope, QObject* parent);
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  files::AssetScope scope_;
};

}  // namespace merx::shell
