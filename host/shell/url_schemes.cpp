#include "shell/url_schemes.hpp"

#include "shell/app_context.hpp"

#include <QFile>
#include <QMimeDatabase>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace merx::shell {
namespace {

QByteArray mime_type_for(const QString& path) {
  static const QMimeDatabase database;
  if (path.endsWith(QLatin1String(".js")) || path.endsWith(QLatin1String(".mjs"))) return "text/javascript";
  if (path.endsWith(QLatin1String(".html"))) return "text/html";
  if (path.endsWith(QLatin1String(".css"))) return "text/css";
  return database.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().toUtf8();
}

}  // namespace

void register_url_schemes() {
  QWebEngineUrlScheme app(kAppScheme);
  app.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  app.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
               QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(app);

  QWebEngineUrlScheme asset(kAssetScheme);
  asset.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  asset.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(asset);
}

void AppSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  QString path = job->requestUrl().path();
  while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
  if (path.isEmpty()) path = QStringLiteral("index.html");  // tool windows load "/?toolId=…"
  // Embedded names never hold "..": refuse anything that tries to climb out of the interface folder.
  if (path.contains(QLatin1String(".."))) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  auto* file = new QFile(QString::fromLatin1(kEmbeddedRoot) + path, job);
  if (!file->open(QIODevice::ReadOnly)) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  job->reply(mime_type_for(path), file);
}

AssetSchemeHandler::AssetSchemeHandler(files::AssetScope scope, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), scope_(std::move(scope)) {}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QByteArray encoded = job->requestUrl().path(QUrl::FullyEncoded).toUtf8();
  // Both "/%2Fhome%2F…" (the interface's form) and "/home/…" decode to an absolute path.
  const std::string_view request(encoded.constData(), static_cast<std::size_t>(encoded.size()));
  auto opened = files::open_asset_request(scope_, request);
  if (!opened) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  // The bytes come from the descriptor whose real path was checked, never from a second open by name.
  const QString path = QFile::decodeName(opened->real_path().c_str());
  auto* file = new QFile(job);
  if (!file->open(opened->fd(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  opened->release();  // the QFile closes it now
  job->reply(mime_type_for(path), file);
}

}  // namespace merx::shell
