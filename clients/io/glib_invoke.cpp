// One heap copy of the work per call, freed by the context whether or not it ever ran (a
// context destroyed with callbacks still queued frees them too).
#include "clients/io/glib_invoke.hpp"

namespace clients {

void invoke_on(GMainContext* context, std::function<void()> work) {
    auto* pending = new std::function<void()>(std::move(work));
    g_main_context_invoke_full(
        context, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        pending, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace clients
