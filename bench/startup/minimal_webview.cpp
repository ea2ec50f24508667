// A minimal WebKitGTK program: one 1600x1000 window whose web view shows the
// program's embedded index.html from a custom scheme. Prints "page loaded"
// to standard error when the load has finished.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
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

void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_FINISHED) std::fputs("page loaded\n", stderr);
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
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "load-changed", G_CALLBACK(load_changed), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "vaskor://localhost/index.html");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
