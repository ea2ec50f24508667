/*
 * Declares the GTK 3 and WebKitGTK backend for the Platform interface. Its methods run the event
 * loop, create and address windows by string label, evaluate scripts, report monitors and the
 * cursor, and show dialogs and popup menus. All backend state lives in the Impl struct behind
 * impl_. Dialog and menu calls hand their answer to a done callback instead of returning it.
 */
#pragma once
// The GTK 3 + WebKitGTK 4.1 backend.

#include <map>
#include <memory>
#include <string>

#include "webview/platform.hpp"

namespace webview {

class GtkPlatform : public Platform {
  public:
    GtkPlatform();
    // Declared here and defined out of line, where Impl is a complete type, because unique_ptr can
    // only delete a complete type.
    ~GtkPlatform() override;
    GtkPlatform(const GtkPlatform&) = delete;
    GtkPlatform& operator=(const GtkPlatform&) = delete;

    Status initialize(PlatformHooks hooks) override;
    int run(std::function<void()> on_ready) override;
    void post(std::function<void()> fn) override;
    void quit(int code) override;
    Status create_window(const WindowSpec& request) override;
    [[nodiscard]] std::vector<std::string> window_labels() const override;
    bool evaluate_script(std::string_view label, const std::string& script) override;
    [[nodiscard]] std::optional<WindowState> window_state(std::string_view label) const override;
    Status set_title(std::string_view label, const std::string& title) override;
    Status toggle_maximize(std::string_view label) override;
    [[nodiscard]] std::vector<MonitorInfo> monitors() const override;
    [[nodiscard]] std::optional<MonitorInfo> current_monitor(std::string_view label) const override;
    [[nodiscard]] Position cursor_position() const override;
    void open_dialog(std::string_view label, const OpenDialogOptions& options,
                     std::function<void(std::vector<std::string>)> done) override;
    void save_dialog(std::string_view label, const SaveDialogOptions& options,
                     std::function<void(std::optional<std::string>)> done) override;
    void message_dialog(std::string_view label, const MessageDialogOptions& options,
                        std::function<void(int)> done) override;
    void popup_menu(std::string_view label, const std::vector<MenuItemSpec>& items,
                    std::optional<Position> at,
                    std::function<void(std::optional<std::string>)> done) override;

    struct Impl;

  private:
    // Sole owner of the backend state, freed when this object is destroyed.
    std::unique_ptr<Impl> impl_;
};

}  // namespace webview
