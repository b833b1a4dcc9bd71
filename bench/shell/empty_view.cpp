// The floor for the desktop measurements: the least a GTK 3 + WebKitGTK 4.1 program can
// be that shows a page: one window, one web view, an empty document. It reports the end
// of the load the same way zarvo-ai does with ZARVO_REPORT_LOAD=1.
//
//   empty_view                    the plain floor: WebKit's defaults
//   empty_view --acceleration-never   the tuned floor: no hardware-accelerated rendering,
//                                 which on a display without a GPU saves the software GL stack
#include <gtk/gtk.h>
#include <time.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

namespace {

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "empty-view: load-finished monotonic-ns=%lld\n",
                 static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
    GtkWidget* view = webkit_web_view_new();
    if (argc > 1 && std::strcmp(argv[1], "--acceleration-never") == 0) {
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    } else if (argc > 1) {
        std::fprintf(stderr, "usage: empty_view [--acceleration-never]\n");
        return 2;
    }
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<!doctype html><title>empty</title>", nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
