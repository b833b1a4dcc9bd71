// Script injection and message handling. Replies travel as one JSON text (the envelope)
// that the injected script turns into a resolved or rejected promise.
#include "app/shell/bridge/page_bridge.hpp"

#include <memory>

#include "app/app_identity.hpp"
#include "app/shell/bridge/bridge_script.hpp"
#include "app/shell/glib_handles.hpp"

namespace shell {
namespace {

using UserScriptHandle = Handle<WebKitUserScript, webkit_user_script_unref>;

// Keeps a pending reply (and the script context to build its value in) until answered.
class PendingReply {
public:
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)), context_(ref_object(context)) {}

    void send(const std::string& envelope) {
        GObjectHandle<JSCValue> value(jsc_value_new_string(context_.get(), envelope.c_str()));
        webkit_script_message_reply_return_value(reply_.get(), value.get());
    }

    // A plain rejection: the sender is not the bridge script and cannot read envelopes.
    void refuse(const std::string& message) { webkit_script_message_reply_return_error_message(reply_.get(), message.c_str()); }

private:
    Handle<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply_;
    GObjectHandle<JSCContext> context_;
};

void add_top_frame_script(WebKitUserContentManager* manager, const std::string& source) {
    const std::string pattern = std::string(app::identity::kPageOrigin) + "/*";
    const char* allow_list[] = {pattern.c_str(), nullptr};
    const UserScriptHandle script(webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list,
                                                         nullptr));
    webkit_user_content_manager_add_script(manager, script.get());
}

}  // namespace

void PageBridge::attach(WebKitUserContentManager* manager, const std::optional<std::string>& api_origin) {
    // The override goes first so that it is in storage before any page script reads it.
    if (api_origin) add_top_frame_script(manager, api_origin_script(*api_origin));
    add_top_frame_script(manager, bridge_script(secret_));

    const std::string name(kBridgeHandlerName);
    const std::string signal = "script-message-with-reply-received::" + name;
    g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, name.c_str(), nullptr);
}

gboolean PageBridge::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                gpointer data) {
    auto* self = static_cast<PageBridge*>(data);
    auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
    // The bridge script always sends one string; anything else is not ours.
    std::string text;
    if (jsc_value_is_string(value)) {
        GCharHandle chars(jsc_value_to_string(value));
        text = chars ? chars.get() : "";
    }
    auto call = read_page_call(text, self->secret_);
    if (!call) {
        pending->refuse(call.error());
        return TRUE;
    }
    self->dispatcher_.dispatch(*call, [pending](const std::string& envelope) { pending->send(envelope); });
    return TRUE;
}

}  // namespace shell
