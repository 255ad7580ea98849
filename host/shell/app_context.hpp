#pragma once

#include "files/asset_scope.hpp"

#include <QString>

namespace merx::shell {

// Fixed at build time.
struct AppConfig {
  QString product_name = QStringLiteral("MERX 电商工具箱");
  QString version = QStringLiteral("1.0.4");
  QString bundle_identifier = QStringLiteral("com.merx.ecommerce-toolbox");
  QString main_label = QStringLiteral("main");
  QString main_page = QStringLiteral("index.html");
  int width = 1280;
  int height = 820;
  int min_width = 1024;
  int min_height = 640;
};

inline constexpr const char* kAppScheme = "merx";
inline constexpr const char* kAssetScheme = "asset";
inline constexpr const char* kEmbeddedRoot = ":/ui/";

// What the host needs before it opens a window: its configuration, the embedded interface, the asset scope.
struct AppContext {
  AppConfig config;
  files::AssetScope asset_scope;
};

}  // namespace merx::shell
