#pragma once

#include "core/result.hpp"
#include "platform/platform.hpp"

#include <string>

namespace merx::bridge {

inline constexpr const char* kInvalidExternalUrl = "外部链接不合法。";
inline constexpr const char* kOnlyWebUrls = "只允许打开 http 或 https 链接";
inline constexpr const char* kPickDirectoryTitle = "选择文件搜索目录";

Result<bool> open_external_url(platform::Platform& platform, const std::string& url);
Result<bool> reveal_path(platform::Platform& platform, const std::string& path);

}  // namespace merx::bridge
