// A small freedesktop notification service for the desktop tests: owns
// org.freedesktop.Notifications on the test's session bus, prints "ready", then one JSON line
// per Notify call (app name, replaced id, icon, summary, body, actions, desktop entry, and
// the id it answered). "--body-markup" makes it announce the body-markup capability. A test
// clicks a notification the way a desktop would, through the extra method
// InvokeAction(id, action) of org.zarvo.test.NotificationService, which sends ActionInvoked
// and NotificationClosed from this service's own connection.
#include <gio/gio.h>

#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

namespace {

// The GLib main loop drives everything here. Once the bus connection exists, on_bus puts both
// interfaces on one object path; the name is requested only after that, so a client that can see
// the name can already call the objects. Every call then lands in on_call, which tells methods
// apart by name alone, and Notify passes through print_notify before it is answered. The
// capability flag and the last id are the only state kept between calls; open notifications are
// not tracked.
constexpr const char* kXml = R"XML(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
  <interface name="org.zarvo.test.NotificationService">
    <method name="InvokeAction"><arg type="u" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>)XML";

constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";

// Set in main before the loop runs and only read afterwards, so the announced capabilities stay
// the same for the whole run.
bool body_markup = false;
// Incremented before use, so the first id is 1. Zero is never handed out by the counter because in
// a Notify call it means "replaces nothing".
guint32 last_id = 0;

// The & in the format string leaves the texts pointing into `parameters`, so they are not freed
// here and must not outlive it. The actions iterator and the hints come out as owned references
// and are released below.
void print_notify(GVariant* parameters, guint32 id) {
    const char* app_name = nullptr;
    guint32 replaces = 0;
    const char* icon = nullptr;
    const char* summary = nullptr;
    const char* body = nullptr;
    GVariantIter* actions = nullptr;
    GVariant* hints = nullptr;
    gint32 timeout = 0;
    g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app_name, &replaces, &icon, &summary, &body, &actions, &hints,
                  &timeout);
    nlohmann::json line{{"id", id},         {"app_name", app_name}, {"replaces_id", replaces}, {"app_icon", icon},
                        {"summary", summary}, {"body", body},       {"actions", nlohmann::json::array()}};
    const char* action = nullptr;
    while (g_variant_iter_next(actions, "&s", &action)) line["actions"].push_back(action);
    g_variant_iter_free(actions);
    const char* entry = nullptr;
    // The looked-up string points into the hints, so it has to be copied into the line before they
    // are released. A missing entry, or one that is not a string, gives "".
    line["desktop_entry"] = g_variant_lookup(hints, "desktop-entry", "&s", &entry) ? entry : "";
    g_variant_unref(hints);
    // dump() without an indent escapes line breaks inside texts, so a body of several lines still
    // gives exactly one output line.
    std::printf("%s\n", line.dump().c_str());
    // Output to a pipe is block buffered; without the flush a waiting reader would not see the
    // line yet.
    std::fflush(stdout);
}

void on_call(GDBusConnection* bus, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
             GDBusMethodInvocation* invocation, gpointer) {
    if (g_strcmp0(method, "GetCapabilities") == 0) {
        GVariantBuilder caps;
        g_variant_builder_init(&caps, G_VARIANT_TYPE("as"));
        g_variant_builder_add(&caps, "s", "actions");
        g_variant_builder_add(&caps, "s", "body");
        if (body_markup) g_variant_builder_add(&caps, "s", "body-markup");
        // Building the tuple consumes the builder, so it needs no clearing.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(as)", &caps));
    } else if (g_strcmp0(method, "Notify") == 0) {
        guint32 replaces = 0;
        g_variant_get_child(parameters, 1, "u", &replaces);
        // A replacement keeps its id and leaves the counter alone: calls replacing 0, 0 and 1 are
        // answered 1, 2 and 1, and the next new one gets 3.
        const guint32 id = replaces != 0 ? replaces : ++last_id;
        print_notify(parameters, id);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
    } else if (g_strcmp0(method, "CloseNotification") == 0) {
        guint32 id = 0;
        g_variant_get(parameters, "(u)", &id);
        // Reason 3 stands for a notification closed by a CloseNotification call. The null
        // destination broadcasts the signal to every subscriber.
        g_dbus_connection_emit_signal(bus, nullptr, kPath, kInterface, "NotificationClosed", g_variant_new("(uu)", id, 3u),
                                      nullptr);
        g_dbus_method_invocation_return_value(invocation, nullptr);
    } else if (g_strcmp0(method, "GetServerInformation") == 0) {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "stand-in", "zarvo tests", "1", "1.2"));
    } else if (g_strcmp0(method, "InvokeAction") == 0) {
        guint32 id = 0;
        const char* action = nullptr;
        g_variant_get(parameters, "(u&s)", &id, &action);
        // As desktops do: the action, then the notification goes away (reason 2: dismissed).
        g_dbus_connection_emit_signal(bus, nullptr, kPath, kInterface, "ActionInvoked", g_variant_new("(us)", id, action),
                                      nullptr);
        g_dbus_connection_emit_signal(bus, nullptr, kPath, kInterface, "NotificationClosed", g_variant_new("(uu)", id, 2u),
                                      nullptr);
        // The reply goes out after both signals on the same connection; null makes it an empty
        // reply, as the method declares no results.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
}

void on_bus(GDBusConnection* bus, const gchar*, gpointer) {
    static const GDBusInterfaceVTable vtable{on_call, nullptr, nullptr, {}};
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
    // The interface array ends with a null pointer. An interface added to the XML is registered by
    // this loop too, but its methods still need a branch in on_call.
    for (GDBusInterfaceInfo** interface = node->interfaces; *interface != nullptr; ++interface) {
        g_dbus_connection_register_object(bus, kPath, *interface, &vtable, nullptr, nullptr, nullptr);
    }
}

void on_name(GDBusConnection*, const gchar*, gpointer) {
    std::printf("ready\n");
    std::fflush(stdout);
}

void on_lost(GDBusConnection*, const gchar*, gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); }

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) body_markup = body_markup || std::strcmp(argv[i], "--body-markup") == 0;
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    // The loop is handed to all three callbacks as user data, though only on_lost uses it.
    g_bus_own_name(G_BUS_TYPE_SESSION, kInterface, G_BUS_NAME_OWNER_FLAGS_NONE, on_bus, on_name, on_lost, loop, nullptr);
    g_main_loop_run(loop);
    // Reached only after on_lost has stopped the loop, so an exit here always means the name was
    // lost or never obtained.
    return 1;
}
