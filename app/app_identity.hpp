// The application's identity and the fixed settings of its window and tray: one place
// for every text and size the desktop shell shows.
#pragma once

#include <array>
#include <string_view>

#include "app/app_version.hpp"  // kVersion and its parts, from the project's version

namespace app::identity {

inline constexpr std::string_view kProductName = "Zarvo AI";
inline constexpr std::string_view kBundleIdentifier = "rez.uvezozu.zevozir";
inline constexpr std::string_view kDescription = "Zarvo AI Desktop - 极简 AI 订阅资源中转与桌面客户端协同平台";
// Names the per-user data and cache folders (local storage of the page lives there).
inline constexpr std::string_view kDataFolderName = kBundleIdentifier;

inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kWindowTitle = "Zarvo AI - 极简 AI 订阅加速与客户端中控";
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 820;
inline constexpr int kWindowMinWidth = 980;
inline constexpr int kWindowMinHeight = 640;

inline constexpr std::string_view kTrayTooltip = "Zarvo AI - 极简 AI 订阅加速与客户端中控";

struct TrayMenuEntry {
    std::string_view id;
    std::string_view label;
};
inline constexpr std::array<TrayMenuEntry, 2> kTrayMenu{{
    {"show", "显示 Zarvo AI 主界面"},
    {"quit", "退出 Zarvo AI"},
}};

inline constexpr std::string_view kRunFailedMessage = "运行 Zarvo AI Desktop 失败";

// The page's origin: a custom scheme served from the executable.
inline constexpr std::string_view kPageScheme = "zarvo";
inline constexpr std::string_view kPageOrigin = "zarvo://app";
inline constexpr std::string_view kPageIndexUri = "zarvo://app/index.html";

// The local-storage key that overrides where the page sends its own service requests.
inline constexpr std::string_view kApiOriginStorageKey = "velorium_custom_api_base";

}  // namespace app::identity
