// A minimal StatusNotifierWatcher for the tray tests: owns the watcher's bus name, takes
// item registrations and prints "ready", then "registered <service>" for each item, and
// then each change signal of a registered item as a host hears it: "signal NewToolTip",
// "signal NewIcon" (any signal of the item by its name) and "signal LayoutUpdated <revision>".
#include <gio/gio.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The bus callbacks run on one main loop: on_bus registers the object before the name is
// requested, and on_name then reports readiness. A registration reaches on_call, which stores the
// name and subscribes to the sender's signals; those come back through on_item_signal and are
// printed. The stored names are also what on_property answers when a client reads the item list.
constexpr const char* kXml = R"XML(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  </interface>
</node>)XML";

// Names exactly as the items passed them, in order of arrival. Nothing is removed when an item
// leaves, and a second registration adds a second entry.
std::vector<std::string> items;

void on_item_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                    GVariant* parameters, gpointer) {
    // The type is checked first because unpacking with a format that does not match is an error in
    // GLib. A LayoutUpdated of another shape is printed by name alone.
    if (g_strcmp0(signal, "LayoutUpdated") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ui)"))) {
        guint32 revision = 0;
        // The null skips the second value; only the revision is printed.
        g_variant_get(parameters, "(ui)", &revision, nullptr);
        std::printf("signal LayoutUpdated %u\n", revision);
    } else {
        std::printf("signal %s\n", signal);
    }
    std::fflush(stdout);
}

void on_call(GDBusConnection* bus, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
             GDBusMethodInvocation* invocation, gpointer) {
    if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
        const char* service = nullptr;
        g_variant_get(parameters, "(&s)", &service);
        items.emplace_back(service);
        // Signals come from the item's own connection, whatever name it registered with.
        g_dbus_connection_signal_subscribe(bus, g_dbus_method_invocation_get_sender(invocation),
                                           "org.kde.StatusNotifierItem", nullptr, "/StatusNotifierItem", nullptr,
                                           G_DBUS_SIGNAL_FLAGS_NONE, on_item_signal, nullptr, nullptr);
        // The menu is a separate object with its own interface, so it needs its own subscription.
        // This one names a single signal, while the null in that place above accepts any signal of
        // the item.
        g_dbus_connection_signal_subscribe(bus, g_dbus_method_invocation_get_sender(invocation),
                                           "com.canonical.dbusmenu", "LayoutUpdated", "/MenuBar", nullptr,
                                           G_DBUS_SIGNAL_FLAGS_NONE, on_item_signal, nullptr, nullptr);
        std::printf("registered %s\n", service);
        std::fflush(stdout);
    }
    // Shared by both methods, as neither returns a value. For an item it is sent after the
    // subscriptions, so changes the item signals once it has its answer are heard. A host
    // registration gets only this reply.
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property, GError**,
                      gpointer) {
    // True from the start, whether or not a host has registered, so items see a desktop that can
    // show them.
    if (g_strcmp0(property, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
    if (g_strcmp0(property, "ProtocolVersion") == 0) return g_variant_new_int32(0);
    // GDBus asks only for readable properties declared in the XML, so what remains is the item
    // list, built afresh for each read.
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
    for (const auto& item : items) g_variant_builder_add(&list, "s", item.c_str());
    return g_variant_builder_end(&list);
}

void on_bus(GDBusConnection* bus, const gchar*, gpointer) {
    static const GDBusInterfaceVTable vtable{on_call, on_property, nullptr, {}};
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
    g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", node->interfaces[0], &vtable, nullptr, nullptr,
                                      nullptr);
}

void on_name(GDBusConnection*, const gchar*, gpointer) {
    std::printf("ready\n");
    std::fflush(stdout);
}

// Also called when the name cannot be obtained at all, so the program ends instead of waiting
// without it.
void on_lost(GDBusConnection*, const gchar*, gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); }

}  // namespace

int main() {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_bus_own_name(G_BUS_TYPE_SESSION, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE, on_bus, on_name,
                   on_lost, loop, nullptr);
    g_main_loop_run(loop);
    return 1;
}
