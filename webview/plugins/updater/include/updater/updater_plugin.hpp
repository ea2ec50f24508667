#pragma once

#include <filesystem>
#include <memory>

#include "webview/plugin.hpp"

namespace vaskor::updater {

struct UpdaterPluginOptions {
    // The program's folder that a Linux update replaces; empty: the folder of
    // the running executable.
    std::filesystem::path install_dir{};
    // Where packages are downloaded to; empty: the system's temporary folder.
    std::filesystem::path download_dir{};
};

// The "updater" plug-in: `check`, `download`, `install` and
// `download_and_install` (page protocol in webview/plugins/updater/README.md).
// Its settings are the context's plugins["updater"].
std::unique_ptr<webview::Plugin> updater_plugin(UpdaterPluginOptions options = {});

}  // namespace vaskor::updater
