// A minimal WebKitGTK program: one 1600x1000 window whose web view shows one
// of the program's embedded pages from a custom scheme. Prints "new document"
// and the page's address to standard error when a load has been committed,
// and "page loaded" and the address when it has finished.
//   startup_minimal_webview [page [script]]
// page: the embedded page to open (default index.html); script: JavaScript
// run at the start of every document of the window, before the page's own
// (used to put a stored sign-in in place).

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "app/embedded_assets.hpp"

namespace {

const std::vector<webview::EmbeddedAsset>& assets() {
    static const auto all = vaskor::embedded_assets();
    return all;
}

const char* type_of(std::string_view path) {
    if (path.ends_with(".html")) return "text/html";
    if (path.ends_with(".js")) return "text/javascript";
    if (path.ends_with(".css")) return "text/css";
    if (path.ends_with(".svg")) return "image/svg+xml";
    return "application/octet-stream";
}

void serve(WebKitURISchemeRequest* request, gpointer) {
    const std::string_view path = webkit_uri_scheme_request_get_path(request);
    for (const auto& a : assets()) {
        if (a.key == path) {
            GInputStream* stream = g_memory_input_stream_new_from_data(
                a.bytes.data(), static_cast<gssize>(a.bytes.size()), nullptr);
            webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(a.bytes.size()),
                                             type_of(path));
            g_object_unref(stream);
            return;
        }
    }
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_COMMITTED && event != WEBKIT_LOAD_FINISHED) return;
    const char* uri = webkit_web_view_get_uri(view);
    std::fprintf(stderr, "%s %s\n", event == WEBKIT_LOAD_COMMITTED ? "new document" : "page loaded",
                 uri == nullptr ? "" : uri);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, "vaskor", serve, nullptr, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(
        webkit_web_context_get_security_manager(context), "vaskor");
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1600, 1000);
    const std::string page = argc > 1 ? argv[1] : "index.html";
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    if (argc > 2) {
        WebKitUserScript* script =
            webkit_user_script_new(argv[2], WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }
    GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
    g_object_unref(content);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "load-changed", G_CALLBACK(load_changed), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), ("vaskor://localhost/" + page).c_str());
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
