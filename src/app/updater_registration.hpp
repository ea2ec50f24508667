#pragma once

#include "webview/builder.hpp"

namespace vaskor {

// Registers the updater plug-in with its default settings (its endpoint and
// key come from the context).
void register_updater(webview::Builder& builder);

}  // namespace vaskor
