/*
 * Implements the platform interface on GTK 3 and WebKitGTK: each window is a GTK toplevel holding
 * one web view, kept in a map by label that most methods look up. initialize must run first: it
 * creates the WebKit context with its data folders, the asset scheme served through
 * hooks.serve_asset, and optional automation, and every window's view is built on that context.
 * Page scripts reach hooks.on_message through a per-window content manager, while navigation and
 * popup signals ask navigation_policy whether to load, refuse or hand an address to
 * hooks.open_outside. Dialogs and popup menus answer asynchronously through heap-held callbacks
 * freed once GTK responds. run drives the GTK main loop until quit or the last window is
 * destroyed.
 */
#include "gtk_platform.hpp"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <array>
#include <filesystem>
#include <utility>

#include "log.hpp"
#include "navigation_policy.hpp"
#include "page_loads.hpp"
#include "script_dialogs.hpp"
#include "scrolled_message.hpp"
#include "web_process_watch.hpp"

namespace webview {

namespace {

// A heap-held callable for GLib callbacks.
struct Task {
    // Set by post, run once by run_task, and deleted by free_task when GLib drops the idle source.
    std::function<void()> fn;
};

// Returning G_SOURCE_REMOVE makes the task run exactly once; GLib then calls free_task on the same
// pointer.
gboolean run_task(gpointer data) {
    auto* task = static_cast<Task*>(data);
    task->fn();
    return G_SOURCE_REMOVE;
}

void free_task(gpointer data) {
    delete static_cast<Task*>(data);
}

// One per open window, keyed by label in Impl::windows. origin is origin_of the URL the window was
// created with, and decide_policy judges the window's navigations against it.
struct Window {
    std::string label;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    std::string origin;  // of the window's own pages
};

// Never returns null: a missing request or URI gives "", so callers can build a std::string from
// the result.
const char* request_uri(WebKitNavigationAction* action) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request == nullptr ? nullptr : webkit_uri_request_get_uri(request);
    return uri == nullptr ? "" : uri;
}

// No page of ours reads the clipboard: a request to read it (a paste that
// script asks for) is refused, whatever the settings say.
gboolean refuse_clipboard_reads(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    // Returning FALSE for any other request leaves it to other handlers and WebKit's default; TRUE
    // marks the clipboard request as handled.
    if (!WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return FALSE;
    webkit_permission_request_deny(request);
    return TRUE;
}

// An extension "*" becomes the match-all pattern; any other becomes "*." plus the extension, e.g.
// "fds" gives "*.fds".
GtkFileFilter* make_filter(const FileFilter& f) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& ext : f.extensions) {
        const std::string pattern = ext == "*" ? "*" : "*." + ext;
        gtk_file_filter_add_pattern(filter, pattern.c_str());
    }
    return filter;
}

// The web view's last button press: the event a page's menu pops up for.
constexpr const char* kLastPress = "vaskor-last-press";

// Stores a copy because the event does not outlive its dispatch. g_object_set_data_full frees the
// previous copy with gdk_event_free when it is replaced, and the last copy when the view goes.
// Returning FALSE lets the press reach the page.
gboolean remember_press(GtkWidget* view, GdkEventButton* event, gpointer) {
    g_object_set_data_full(G_OBJECT(view), kLastPress,
                           gdk_event_copy(reinterpret_cast<GdkEvent*>(event)),
                           reinterpret_cast<GDestroyNotify>(&gdk_event_free));
    return FALSE;
}

// GTK grabs the pointer for a menu with the device and time of the event
// that asked for it, and places it in that event's window. The press that
// opened a page's context menu is that event; a menu asked for without one
// (from the keyboard) gets a press of the pointer in the view made now.
GdkEvent* trigger_event(WebKitWebView* view) {
    // A copy is returned so the caller can free it without touching the stored press.
    if (auto* last = static_cast<GdkEvent*>(g_object_get_data(G_OBJECT(view), kLastPress)))
        return gdk_event_copy(last);
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view));
    // An unrealized view has no GdkWindow; the caller then pops up without a trigger.
    if (window == nullptr) return nullptr;
    GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
    // The event keeps its own reference to the window it names.
    event->button.window = GDK_WINDOW(g_object_ref(window));
    event->button.send_event = TRUE;
    event->button.time = GDK_CURRENT_TIME;
    event->button.button = GDK_BUTTON_SECONDARY;
    // The grab needs a device, so the display's pointer is attached.
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    gdk_event_set_device(event, gdk_seat_get_pointer(seat));
    return event;
}

}  // namespace

// State shared by every callback, each of which receives this object as its user data. windows
// uses std::less<> so labels given as string_view are found without building a string. exit_code
// is what run returns, and running tells whether gtk_main is active, since gtk_main_quit is only
// called then.
struct GtkPlatform::Impl {
    PlatformHooks hooks;
    WebKitWebContext* context = nullptr;
    std::map<std::string, Window, std::less<>> windows;
    int exit_code = 0;
    bool running = false;

    // Returns null for an unknown label; dialogs then open without a parent.
    GtkWindow* parent(std::string_view label) const {
        const auto it = windows.find(label);
        return it == windows.end() ? nullptr : GTK_WINDOW(it->second.window);
    }

    // Answers every request of the asset scheme. A null path is asked for as "/", and the body,
    // status and content type come from hooks.serve_asset. Any status other than 200 gets the
    // reason text "Not Found".
    static void serve(WebKitURISchemeRequest* request, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        const char* path = webkit_uri_scheme_request_get_path(request);
        AssetResponse asset = self->hooks.serve_asset(path == nullptr ? "/" : path);
        GInputStream* stream = g_memory_input_stream_new_from_data(
            asset.body.data(), static_cast<gssize>(asset.body.size()), nullptr);
        WebKitURISchemeResponse* response =
            webkit_uri_scheme_response_new(stream, static_cast<gint64>(asset.body.size()));
        webkit_uri_scheme_response_set_status(response, static_cast<guint>(asset.status),
                                              asset.status == 200 ? "OK" : "Not Found");
        webkit_uri_scheme_response_set_content_type(response, asset.content_type.c_str());
        // The header too: pages read it (fetch, WebAssembly streaming).
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_replace(headers, "Content-Type", asset.content_type.c_str());
        // kPageFramePolicy is sent as the Content-Security-Policy of every asset response.
        soup_message_headers_replace(headers, "Content-Security-Policy", kPageFramePolicy);
        webkit_uri_scheme_response_set_http_headers(response, headers);
        // The references held here are dropped once the request is finished.
        webkit_uri_scheme_request_finish_with_response(request, response);
        g_object_unref(response);
        g_object_unref(stream);
    }

    // Messages of one window's page; `data` is that window's MessageSource.
    struct MessageSource {
        // Allocated per window in content_for and deleted by the signal's closure notify when the
        // handler is disconnected.
        Impl* impl;
        std::string label;
    };
    static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                  gpointer data) {
        auto* source = static_cast<MessageSource*>(data);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        JSCValue* value = webkit_javascript_result_get_js_value(result);
#pragma GCC diagnostic pop
        if (!jsc_value_is_string(value)) return;
        gchar* text = jsc_value_to_string(value);
        source->impl->hooks.on_message(source->label, text);
        g_free(text);
    }

    // One content manager per window, so that a message names its window.
    // `origin` limits the page API to the window's own pages (e.g.
    // "vaskor://localhost"): a page of another site in the window gets none.
    WebKitUserContentManager* content_for(const std::string& label, const std::string& init_script,
                                          const std::string& origin) {
        WebKitUserContentManager* manager = webkit_user_content_manager_new();
        // Connected to the signal detailed by "vaskor", the name registered on the next line, so
        // only that handler's messages reach on_script_message.
        g_signal_connect_data(
            manager, "script-message-received::vaskor", G_CALLBACK(&Impl::on_script_message),
            new MessageSource{this, label},
            +[](gpointer d, GClosure*) { delete static_cast<MessageSource*>(d); }, GConnectFlags{});
        webkit_user_content_manager_register_script_message_handler(manager, "vaskor");
        const std::string pattern = origin + "/*";
        const std::array<const gchar*, 2> allow{pattern.c_str(), nullptr};
        // Injected into the top frame only, at document start, so the page API exists before the
        // page's own scripts run.
        WebKitUserScript* script = webkit_user_script_new(
            init_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow.data(), nullptr);
        webkit_user_content_manager_add_script(manager, script);
        // The manager keeps the script, so this reference is released.
        webkit_user_script_unref(script);
        return manager;
    }

    // Hands a web address to the system browser (navigation_policy.hpp).
    void open_outside(const std::string& url) const {
        // Without the hook the address is only logged; callers still ignore the navigation.
        if (hooks.open_outside) {
            hooks.open_outside(url);
        } else {
            runtime_log()->warn("no way to open an address outside the program: {}", url);
        }
    }

    // A navigation of a window's view, top-level or of a frame in its page
    // (WebKit does not say which): the window's own pages and a frame's own
    // documents load, every other address leaves the window
    // (navigation_policy.hpp).
    static gboolean decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer data) {
        // Response and new-window decisions are left to WebKit's default handling.
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
        auto* self = static_cast<Impl*>(data);
        const std::string url = request_uri(webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
        std::string origin;
        std::string label;
        // Finds the window by its view; if none matches, origin and label stay empty and the URL
        // is judged against an empty origin.
        for (const auto& [name, window] : self->windows) {
            if (window.view == view) {
                origin = window.origin;
                label = name;
            }
        }
        // Returning FALSE lets WebKit carry on with the load; Refuse breaks out to the shared
        // ignore below.
        switch (unattributed_navigation(origin, url)) {
            case Navigation::Load:
                return FALSE;
            case Navigation::OpenOutside:
                runtime_log()->info("window {}: {} opened outside the program", label, url);
                // Ignored before the hand-off, so the view stays on its current page.
                webkit_policy_decision_ignore(decision);
                self->open_outside(url);
                return TRUE;
            case Navigation::Refuse:
                break;
        }
        runtime_log()->warn("window {}: navigation to {} refused", label, url);
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }

    // An empty popup, held hidden until it is pointed at an address (then
    // handed outside) or closed; it only ever shows about:blank. WebKit gives
    // a view related to the window the window's content manager whatever it
    // is built with, so the message handler is there; the page API is not
    // (it is injected into the program's own pages only, which a popup never
    // loads), and without the window's bridge key no message is taken.
    // Its settings are its own: no clipboard access.
    struct HeldPopup {
        Impl* impl;
        WebKitWebView* view;
    };

    // Runs from an idle so the view is not destroyed inside one of its own signal emissions. It
    // drops the reference create_popup sank, then frees held.
    static gboolean destroy_held(gpointer data) {
        auto* held = static_cast<HeldPopup*>(data);
        gtk_widget_destroy(GTK_WIDGET(held->view));
        g_object_unref(held->view);
        delete held;
        return G_SOURCE_REMOVE;
    }

    // Disconnects every handler that carries held before queuing the destroy, so no later signal
    // of the view reaches held after it is deleted. It is reached both from the view's "close" and
    // from held_decide_policy.
    static void close_held(WebKitWebView*, gpointer data) {
        auto* held = static_cast<HeldPopup*>(data);
        g_signal_handlers_disconnect_by_data(held->view, held);
        g_idle_add(&Impl::destroy_held, held);
    }

    static gboolean held_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer data) {
        // Responses pass; a new-window request from the popup is judged Refuse, and only
        // navigation actions go through popup_navigation.
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
        auto* held = static_cast<HeldPopup*>(data);
        const std::string url = request_uri(webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
        const Navigation verdict = type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION
                                       ? popup_navigation(url)
                                       : Navigation::Refuse;
        // Only a Load verdict keeps the popup; for every other verdict the decision is ignored and
        // the popup closed.
        if (verdict == Navigation::Load) return FALSE;
        webkit_policy_decision_ignore(decision);
        if (verdict == Navigation::OpenOutside) {
            runtime_log()->info("popup: {} opened outside the program", url);
            held->impl->open_outside(url);
        } else {
            runtime_log()->warn("popup: navigation to {} refused", url);
        }
        close_held(view, held);
        return TRUE;
    }

    // Returning null makes WebKit open no view, so the held popup cannot open popups of its own.
    static GtkWidget* refuse_popup(WebKitWebView*, WebKitNavigationAction*, gpointer) {
        return nullptr;
    }

    // window.open and target="_blank": nothing is shown in the program
    // (navigation_policy.hpp).
    static GtkWidget* create_popup(WebKitWebView* related, WebKitNavigationAction* action,
                                   gpointer data) {
        auto* self = static_cast<Impl*>(data);
        const std::string url = request_uri(action);
        // Addresses handed outside or refused create no view; only a Load verdict builds the
        // hidden popup below.
        switch (popup_navigation(url)) {
            case Navigation::OpenOutside:
                runtime_log()->info("popup for {} opened outside the program", url);
                self->open_outside(url);
                return nullptr;
            case Navigation::Refuse:
                runtime_log()->warn("popup for {} refused", url);
                return nullptr;
            case Navigation::Load:
                break;
        }
        WebKitUserContentManager* content = webkit_user_content_manager_new();
        WebKitSettings* settings = webkit_settings_new();
        webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
        // related-view ties the popup to its opener, while its own settings keep script clipboard
        // access off whatever the opener's settings are.
        auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                                  "user-content-manager", content, "settings",
                                                  settings, nullptr));
        g_object_unref(content);
        g_object_unref(settings);
        // A new widget starts floating; ref_sink turns that into a strong reference because the
        // popup is never put in a container, and destroy_held releases it.
        g_object_ref_sink(view);
        auto* held = new HeldPopup{self, view};
        g_signal_connect(view, "decide-policy", G_CALLBACK(&Impl::held_decide_policy), held);
        g_signal_connect(view, "create", G_CALLBACK(&Impl::refuse_popup), nullptr);
        g_signal_connect(view, "close", G_CALLBACK(&Impl::close_held), held);
        g_signal_connect(view, "permission-request", G_CALLBACK(&refuse_clipboard_reads), nullptr);
        // No "ready-to-show" handler is connected, so WebKit gets the view but nothing shows it.
        return GTK_WIDGET(view);
    }

    // Automation sessions drive the window labelled "main" if there is one, otherwise the first
    // label in sorted order, otherwise no view.
    static WebKitWebView* automation_view(WebKitAutomationSession*, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        const auto it = self->windows.find("main");
        if (it != self->windows.end()) return it->second.view;
        return self->windows.empty() ? nullptr : self->windows.begin()->second.view;
    }

    static void automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                   gpointer data) {
        // The application name identifies the program to the automation client.
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, "vaskor-client");
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        g_signal_connect(session, "create-web-view", G_CALLBACK(automation_view), data);
    }

    // A committed load is a new document in the window (moves inside a page
    // commit nothing): the bridge learns which page it now shows.
    static void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
        // Only a commit (a new document) and the end of a load are acted on; other load events are
        // ignored.
        if (event != WEBKIT_LOAD_COMMITTED && event != WEBKIT_LOAD_FINISHED) return;
        auto* self = static_cast<Impl*>(data);
        for (const auto& [label, window] : self->windows) {
            if (window.view != view) continue;
            // FINISHED is only logged; COMMITTED passes the view's URI, or "" when it has none, to
            // on_page_committed.
            if (event == WEBKIT_LOAD_FINISHED) {
                runtime_log()->info("window {}: page loaded", label);
            } else if (self->hooks.on_page_committed) {
                const char* uri = webkit_web_view_get_uri(view);
                self->hooks.on_page_committed(label, uri == nullptr ? "" : uri);
            }
        }
    }

    // Drops the destroyed window's entry, found by widget; the loop stops at the erase because the
    // iterator is then invalid.
    static void window_destroyed(GtkWidget* widget, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        for (auto it = self->windows.begin(); it != self->windows.end(); ++it) {
            if (it->second.window == widget) {
                self->windows.erase(it);
                break;
            }
        }
        // Default handling: the program ends with its last window.
        if (self->windows.empty() && self->running) gtk_main_quit();
    }
};

GtkPlatform::GtkPlatform() : impl_(std::make_unique<Impl>()) {}

// The context is null unless initialize got past GTK startup and the data folder.
GtkPlatform::~GtkPlatform() {
    if (impl_->context) g_object_unref(impl_->context);
}

// The steps are ordered: GTK must start before any WebKit object exists, the hooks are stored
// before the scheme handler that reads them is registered, and the data folder must exist before
// the data manager points there. Both failures return an Error before any context is made.
Status GtkPlatform::initialize(PlatformHooks hooks) {
    if (!gtk_init_check(nullptr, nullptr))
        return Error{"cannot open the display (GTK could not be initialised)"};
    impl_->hooks = std::move(hooks);

    namespace fs = std::filesystem;
    const fs::path data = impl_->hooks.webview_data_dir;
    std::error_code ec;
    fs::create_directories(data, ec);
    if (ec)
        return Error{"cannot create the web view's data folder " + data.string() + ": " +
                     ec.message()};
    // With data folder D, site data lives in D, the cache in D/cache, and cookies in the SQLite
    // file D/cookies.sqlite.
    WebKitWebsiteDataManager* manager =
        webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory",
                                        (data / "cache").c_str(), nullptr);
    impl_->context = webkit_web_context_new_with_website_data_manager(manager);
    WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(manager);
    webkit_cookie_manager_set_persistent_storage(cookies, (data / "cookies.sqlite").c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    // The context keeps its own reference to the manager.
    g_object_unref(manager);

    // impl_ is the handler's data, so serve reaches the hooks.
    webkit_web_context_register_uri_scheme(impl_->context, kAssetScheme, &Impl::serve, impl_.get(),
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(impl_->context);
    // Pages of the scheme count as a secure origin and may make CORS requests.
    webkit_security_manager_register_uri_scheme_as_secure(security, kAssetScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAssetScheme);

    // Automation stays off unless the hooks ask for it.
    if (impl_->hooks.automation) {
        webkit_web_context_set_automation_allowed(impl_->context, TRUE);
        g_signal_connect(impl_->context, "automation-started",
                         G_CALLBACK(&Impl::automation_started), impl_.get());
    }

    // nullopt means success.
    return std::nullopt;
}

// on_ready is queued before gtk_main, so it runs once the loop is turning; the result is 0 unless
// quit set a code.
int GtkPlatform::run(std::function<void()> on_ready) {
    post(std::move(on_ready));
    // running is true only while gtk_main runs, so quit and window_destroyed call gtk_main_quit
    // only inside the loop.
    impl_->running = true;
    gtk_main();
    impl_->running = false;
    return impl_->exit_code;
}

// Runs fn once on the main loop at default priority; the Task owns fn until free_task deletes it.
void GtkPlatform::post(std::function<void()> fn) {
    g_idle_add_full(G_PRIORITY_DEFAULT, &run_task, new Task{std::move(fn)}, &free_task);
}

// Called before run, it only records the code.
void GtkPlatform::quit(int code) {
    impl_->exit_code = code;
    if (impl_->running) gtk_main_quit();
}

// Builds the toplevel from the config, then the view on the shared context with a content manager
// for this label and origin. It then connects the signals, records the window and starts the load.
// If the view cannot be made, the window is destroyed before its "destroy" handler is connected,
// so the map is left untouched.
Status GtkPlatform::create_window(const WindowSpec& request) {
    const WindowConfig& c = request.config;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), c.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), static_cast<int>(c.width),
                                static_cast<int>(c.height));
    gtk_window_set_resizable(GTK_WINDOW(window), c.resizable);
    gtk_window_set_decorated(GTK_WINDOW(window), c.decorations);
    gtk_window_set_keep_above(GTK_WINDOW(window), c.always_on_top);
    gtk_window_set_keep_below(GTK_WINDOW(window), c.always_on_bottom);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), c.skip_taskbar);
    gtk_window_set_accept_focus(GTK_WINDOW(window), c.focus);
    gtk_window_set_deletable(GTK_WINDOW(window), c.closable);
    if (c.center) gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    if (c.maximized) gtk_window_maximize(GTK_WINDOW(window));
    if (c.fullscreen) gtk_window_fullscreen(GTK_WINDOW(window));
    if (c.visible_on_all_workspaces) gtk_window_stick(GTK_WINDOW(window));

    // origin_of(request.url) limits where the init script is injected and is also stored as the
    // window's origin for decide_policy.
    WebKitUserContentManager* content =
        impl_->content_for(c.label, request.init_script, origin_of(request.url));
    auto* view = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", impl_->context, "user-content-manager", content,
        "is-controlled-by-automation", impl_->hooks.automation ? TRUE : FALSE, nullptr));
    // The view now holds the manager, so this reference is released.
    g_object_unref(content);
    if (view == nullptr) {
        gtk_widget_destroy(window);
        return Error{"the web view of window " + c.label + " could not be created"};
    }
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_javascript(settings, c.javascript_enabled);
    // An empty user agent keeps WebKit's default.
    if (!request.user_agent.empty())
        webkit_settings_set_user_agent(settings, request.user_agent.c_str());
    // Script may write the clipboard within a click (a "Copy" button) but
    // never read it, nor write it unasked.
    webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
    // A page the window navigates away from (the switch between the two
    // interfaces) must end there: kept alive in the back/forward cache, it
    // holds its open database transactions, and the next page's reads of the
    // same store wait for them forever. The program has no back navigation.
    webkit_settings_set_enable_page_cache(settings, FALSE);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    // The handlers get impl_ as data; window_destroyed removes the map entry again and ends the
    // loop after the last window.
    g_signal_connect(window, "destroy", G_CALLBACK(&Impl::window_destroyed), impl_.get());
    g_signal_connect(view, "load-changed", G_CALLBACK(&Impl::load_changed), impl_.get());
    g_signal_connect(view, "decide-policy", G_CALLBACK(&Impl::decide_policy), impl_.get());
    g_signal_connect(view, "create", G_CALLBACK(&Impl::create_popup), impl_.get());
    g_signal_connect(view, "permission-request", G_CALLBACK(&refuse_clipboard_reads), nullptr);
    // Feeds trigger_event for popup_menu.
    g_signal_connect(view, "button-press-event", G_CALLBACK(&remember_press), nullptr);
    own_script_dialogs(view, impl_->hooks.product_name);
    // The callback copies the label and holds impl_ by pointer; when this window's web process
    // ends, it reports the label to on_page_ended if that hook is set.
    watch_web_process(view, c.label, impl_->hooks.product_name,
                      [self = impl_.get(), label = c.label] {
                          if (self->hooks.on_page_ended) self->hooks.on_page_ended(label);
                      });
    // Recorded before the load starts, so policy and load signals for the first page find the
    // window and its origin.
    impl_->windows[c.label] = Window{c.label, window, view, origin_of(request.url)};
    webkit_web_view_load_uri(view, request.url.c_str());
    if (c.visible) gtk_widget_show_all(window);
    // A hidden window is neither shown nor presented; focus only brings a visible window forward.
    if (c.focus && c.visible) gtk_window_present(GTK_WINDOW(window));
    return std::nullopt;
}

std::vector<std::string> GtkPlatform::window_labels() const {
    std::vector<std::string> out;
    for (const auto& [label, w] : impl_->windows) out.push_back(label);
    return out;
}

// Fire and forget: no callback is given, so a script error goes unreported, and false means only
// that the label is unknown.
bool GtkPlatform::evaluate_script(std::string_view label, const std::string& script) {
    const auto it = impl_->windows.find(label);
    if (it == impl_->windows.end()) return false;
    webkit_web_view_evaluate_javascript(it->second.view, script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    return true;
}

// The theme comes from GTK's global dark-theme preference, not from the window. Inner position and
// size come from GTK; the outer ones start equal to them and are replaced by the frame extents
// once the window has a GdkWindow. Fullscreen, minimized and always-on-top are set only in that
// case.
std::optional<WindowState> GtkPlatform::window_state(std::string_view label) const {
    GtkWindow* w = impl_->parent(label);
    if (w == nullptr) return std::nullopt;
    WindowState s;
    const char* title = gtk_window_get_title(w);
    s.title = title == nullptr ? "" : title;
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    s.theme = dark ? "dark" : "light";
    s.scale_factor = gtk_widget_get_scale_factor(GTK_WIDGET(w));
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(w, &x, &y);
    gtk_window_get_size(w, &width, &height);
    s.outer_position = s.inner_position = {static_cast<double>(x), static_cast<double>(y)};
    s.inner_size = {static_cast<double>(width), static_cast<double>(height)};
    s.outer_size = s.inner_size;
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w))) {
        GdkRectangle frame;
        gdk_window_get_frame_extents(gdk, &frame);
        s.outer_position = {static_cast<double>(frame.x), static_cast<double>(frame.y)};
        s.outer_size = {static_cast<double>(frame.width), static_cast<double>(frame.height)};
        const GdkWindowState state = gdk_window_get_state(gdk);
        s.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
        s.minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
        s.always_on_top = (state & GDK_WINDOW_STATE_ABOVE) != 0;
    }
    s.maximized = gtk_window_is_maximized(w);
    s.focused = gtk_window_is_active(w);
    s.decorated = gtk_window_get_decorated(w);
    s.resizable = gtk_window_get_resizable(w);
    // maximizable follows resizable, and minimizable is always reported true.
    s.maximizable = s.resizable;
    s.minimizable = true;
    s.closable = gtk_window_get_deletable(w);
    s.visible = gtk_widget_is_visible(GTK_WIDGET(w));
    s.enabled = gtk_widget_is_sensitive(GTK_WIDGET(w));
    return s;
}

Status GtkPlatform::set_title(std::string_view label, const std::string& title) {
    GtkWindow* w = impl_->parent(label);
    if (w == nullptr) return Error{"window not found: " + std::string(label)};
    gtk_window_set_title(w, title.c_str());
    return std::nullopt;
}

Status GtkPlatform::toggle_maximize(std::string_view label) {
    GtkWindow* w = impl_->parent(label);
    if (w == nullptr) return Error{"window not found: " + std::string(label)};
    if (gtk_window_is_maximized(w)) {
        gtk_window_unmaximize(w);
    } else {
        gtk_window_maximize(w);
    }
    return std::nullopt;
}

namespace {
// A null model gives ""; position and size are the monitor geometry in GDK coordinates, with an
// integer scale factor.
MonitorInfo monitor_info(GdkMonitor* m) {
    GdkRectangle g;
    gdk_monitor_get_geometry(m, &g);
    const char* model = gdk_monitor_get_model(m);
    return MonitorInfo{model == nullptr ? "" : model,
                       {static_cast<double>(g.x), static_cast<double>(g.y)},
                       {static_cast<double>(g.width), static_cast<double>(g.height)},
                       static_cast<double>(gdk_monitor_get_scale_factor(m))};
}
}  // namespace

// The primary monitor comes first, then the others in display order without repeating it; no
// display gives an empty list. E.g. monitors 0, 1 and 2, with 1 primary, are listed as 1, 0, 2.
std::vector<MonitorInfo> GtkPlatform::monitors() const {
    std::vector<MonitorInfo> out;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return out;
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    if (primary != nullptr) out.push_back(monitor_info(primary));
    const int n = gdk_display_get_n_monitors(display);
    for (int i = 0; i < n; ++i) {
        GdkMonitor* m = gdk_display_get_monitor(display, i);
        if (m != primary) out.push_back(monitor_info(m));
    }
    return out;
}

// Returns nullopt for an unknown label, an unrealized window or no monitor.
std::optional<MonitorInfo> GtkPlatform::current_monitor(std::string_view label) const {
    GtkWindow* w = impl_->parent(label);
    if (w == nullptr) return std::nullopt;
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w));
    if (gdk == nullptr) return std::nullopt;
    GdkMonitor* m = gdk_display_get_monitor_at_window(gdk_display_get_default(), gdk);
    if (m == nullptr) return std::nullopt;
    return monitor_info(m);
}

// A missing display, seat or pointer gives a default-built Position.
Position GtkPlatform::cursor_position() const {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return {};
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat == nullptr ? nullptr : gdk_seat_get_pointer(seat);
    if (pointer == nullptr) return {};
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return {static_cast<double>(x), static_cast<double>(y)};
}

namespace {

struct FileDialog {
    // Held until the dialog answers; file_dialog_response deletes the holder.
    std::function<void(std::vector<std::string>)> done;
};

// Any response other than accept, cancel or closing included, gives an empty list. done is moved
// out before state is deleted and called last, after the dialog's reference is dropped, so it may
// open another dialog.
void file_dialog_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* state = static_cast<FileDialog*>(data);
    std::vector<std::string> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
        GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
        for (GSList* f = files; f != nullptr; f = f->next) {
            // Each name is copied into the vector, then its GLib string is freed.
            chosen.emplace_back(static_cast<char*>(f->data));
            g_free(f->data);
        }
        g_slist_free(files);
    }
    auto done = std::move(state->done);
    delete state;
    // Drops the reference from gtk_file_chooser_native_new.
    g_object_unref(dialog);
    done(std::move(chosen));
}

void show_file_dialog(GtkWindow* parent, GtkFileChooserAction action, const std::string& title,
                      const std::vector<FileFilter>& filters,
                      const std::optional<std::string>& default_path, bool multiple,
                      std::function<void(std::vector<std::string>)> done) {
    // An empty title passes null, which leaves GTK's default title.
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        title.empty() ? nullptr : title.c_str(), parent, action, nullptr, nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, multiple);
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE)
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    // The chooser takes each filter made by make_filter.
    for (const auto& f : filters) gtk_file_chooser_add_filter(chooser, make_filter(f));
    // A directory becomes the start folder. Anything else, including a path that does not exist,
    // counts as a file: its parent becomes the start folder and, for a save, its name is filled
    // in. E.g. "/tmp/run.fds" opens "/tmp" with the name "run.fds".
    if (default_path) {
        namespace fs = std::filesystem;
        const fs::path p(*default_path);
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            gtk_file_chooser_set_current_folder(chooser, p.c_str());
        } else {
            if (p.has_parent_path())
                gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
            if (action == GTK_FILE_CHOOSER_ACTION_SAVE)
                gtk_file_chooser_set_current_name(chooser, p.filename().c_str());
        }
    }
    g_signal_connect(dialog, "response", G_CALLBACK(file_dialog_response),
                     new FileDialog{std::move(done)});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace

// A directory request picks a folder; otherwise files are opened, several at once when
// options.multiple is set.
void GtkPlatform::open_dialog(std::string_view label, const OpenDialogOptions& options,
                              std::function<void(std::vector<std::string>)> done) {
    show_file_dialog(
        impl_->parent(label),
        options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
        options.title, options.filters, options.default_path, options.multiple, std::move(done));
}

// A save gives at most one path; an empty list becomes nullopt.
void GtkPlatform::save_dialog(std::string_view label, const SaveDialogOptions& options,
                              std::function<void(std::optional<std::string>)> done) {
    show_file_dialog(
        impl_->parent(label), GTK_FILE_CHOOSER_ACTION_SAVE, options.title, options.filters,
        options.default_path, false, [done = std::move(done)](std::vector<std::string> chosen) {
            done(chosen.empty() ? std::nullopt : std::optional<std::string>(chosen.front()));
        });
}

namespace {

struct MessageState {
    std::function<void(int)> done;
};

// Button responses are the button indices, 0 and up; a negative response, such as the dialog
// closed without a button, is passed on as -1.
void message_response(GtkDialog* dialog, gint response, gpointer data) {
    auto* state = static_cast<MessageState*>(data);
    auto done = std::move(state->done);
    delete state;
    gtk_widget_destroy(GTK_WIDGET(dialog));
    done(response >= 0 ? response : -1);
}

}  // namespace

void GtkPlatform::message_dialog(std::string_view label, const MessageDialogOptions& options,
                                 std::function<void(int)> done) {
    const GtkMessageType type = options.kind == MessageKind::Error     ? GTK_MESSAGE_ERROR
                                : options.kind == MessageKind::Warning ? GTK_MESSAGE_WARNING
                                                                       : GTK_MESSAGE_INFO;
    GtkWindow* parent = impl_->parent(label);
    // The title is the primary text, passed through "%s" so that a '%' in it is not read as a
    // format.
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE,
                                               "%s", options.title.c_str());
    add_scrolled_message(GTK_MESSAGE_DIALOG(dialog), options.message, parent);
    gtk_window_set_title(GTK_WINDOW(dialog), options.title.c_str());
    // Response ids are the button indices; the affirmative button is first
    // in the list and shown last (GTK's order).
    for (int i = static_cast<int>(options.buttons.size()) - 1; i >= 0; --i) {
        // e.g. buttons {"Save","Cancel"} add Cancel with id 1 and then Save with id 0, so Save is
        // shown last.
        gtk_dialog_add_button(GTK_DIALOG(dialog),
                              options.buttons[static_cast<std::size_t>(i)].c_str(), i);
    }
    // Enter picks button 0, the first in the list.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
    g_signal_connect(dialog, "response", G_CALLBACK(message_response),
                     new MessageState{std::move(done)});
    gtk_widget_show_all(dialog);
}

namespace {

// Shared through shared_ptr by every item and by the deactivate handler. chosen holds the id of
// the activated item, if any, and finished makes done run only once.
struct MenuState {
    std::function<void(std::optional<std::string>)> done;
    std::optional<std::string> chosen;
    bool finished = false;
};

using MenuStatePtr = std::shared_ptr<MenuState>;
using ItemHolder = std::pair<MenuStatePtr, std::string>;

// Only records the choice; done runs later from finish_menu.
void item_activated(GtkMenuItem*, gpointer data) {
    auto* h = static_cast<ItemHolder*>(data);
    h->first->chosen = h->second;
}

void free_item_holder(gpointer data, GClosure*) {
    delete static_cast<ItemHolder*>(data);
}

gboolean finish_menu(gpointer data) {
    auto& state = *static_cast<MenuStatePtr*>(data);
    if (!state->finished) {
        state->finished = true;
        state->done(state->chosen);
    }
    return G_SOURCE_REMOVE;
}

// Two deleters are needed because idle sources and signal closures call their destroy functions
// with different signatures; both delete a heap-held shared_ptr copy.
void free_state(gpointer data) {
    delete static_cast<MenuStatePtr*>(data);
}
void free_state_closure(gpointer data, GClosure*) {
    delete static_cast<MenuStatePtr*>(data);
}

// Releases the reference menu_deactivated took.
gboolean destroy_menu(gpointer widget) {
    gtk_widget_destroy(GTK_WIDGET(widget));
    g_object_unref(widget);
    return G_SOURCE_REMOVE;
}

// An item's "activate" follows the menu's "deactivate": answer once the main
// loop is idle again.
void menu_deactivated(GtkMenuShell* shell, gpointer data) {
    // Each idle gets its own heap copy of the shared pointer, so the state outlives the menu's
    // signal closure.
    const MenuStatePtr& state = *static_cast<MenuStatePtr*>(data);
    g_idle_add_full(G_PRIORITY_LOW, &finish_menu, new MenuStatePtr(state), &free_state);
    // Keeps the menu alive past this emission; destroy_menu destroys it later.
    g_object_ref_sink(shell);
    g_idle_add_full(G_PRIORITY_LOW, &destroy_menu, shell, nullptr);
}

// Every item shares one state. Separators and items with a submenu get no activate handler, so
// they never set chosen. A check item shows its state, and each ItemHolder is freed along with its
// signal's closure.
void build_menu(GtkWidget* menu, const std::vector<MenuItemSpec>& items,
                const MenuStatePtr& state) {
    for (const auto& entry : items) {
        GtkWidget* item = nullptr;
        if (entry.separator) {
            item = gtk_separator_menu_item_new();
        } else if (entry.checked) {
            item = gtk_check_menu_item_new_with_label(entry.text.c_str());
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), *entry.checked);
        } else {
            item = gtk_menu_item_new_with_label(entry.text.c_str());
        }
        gtk_widget_set_sensitive(item, entry.enabled);
        if (!entry.submenu.empty()) {
            GtkWidget* sub = gtk_menu_new();
            build_menu(sub, entry.submenu, state);
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), sub);
        } else if (!entry.separator) {
            g_signal_connect_data(item, "activate", G_CALLBACK(&item_activated),
                                  new ItemHolder(state, entry.id), &free_item_holder,
                                  GConnectFlags{});
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
}

}  // namespace

// Builds the menu, pops it up at at or at the pointer, and answers through done with the chosen
// item's id. If the menu closes without a choice, done gets nullopt; either way it runs from an
// idle after "deactivate".
void GtkPlatform::popup_menu(std::string_view label, const std::vector<MenuItemSpec>& items,
                             std::optional<Position> at,
                             std::function<void(std::optional<std::string>)> done) {
    auto state = std::make_shared<MenuState>();
    state->done = std::move(done);
    GtkWidget* menu = gtk_menu_new();
    build_menu(menu, items, state);
    gtk_widget_show_all(menu);
    g_signal_connect_data(menu, "deactivate", G_CALLBACK(&menu_deactivated),
                          new MenuStatePtr(state), &free_state_closure, GConnectFlags{});
    const auto it = impl_->windows.find(label);
    // With no window for the label there is no trigger, and the menu pops up at the pointer.
    GdkEvent* trigger = it == impl_->windows.end() ? nullptr : trigger_event(it->second.view);
    GdkWindow* gdk =
        trigger == nullptr ? nullptr : gtk_widget_get_window(GTK_WIDGET(it->second.view));
    // at is used only with a trigger and a realized view; it becomes a 1x1 rectangle in the view's
    // window whose top-left corner meets the menu's.
    if (at && gdk != nullptr) {
        GdkRectangle rect{static_cast<int>(at->x), static_cast<int>(at->y), 1, 1};
        gtk_menu_popup_at_rect(GTK_MENU(menu), gdk, &rect, GDK_GRAVITY_NORTH_WEST,
                               GDK_GRAVITY_NORTH_WEST, trigger);
    } else {
        gtk_menu_popup_at_pointer(GTK_MENU(menu), trigger);
    }
    // The trigger is a copy made here, freed once the popup call returns.
    if (trigger != nullptr) gdk_event_free(trigger);
}

}  // namespace webview
