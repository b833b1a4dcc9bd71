// Connects the web view's script-message channel to the bridge dispatcher: installs the
// injected scripts (top frame of the app's origin only) and answers each message.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "app/shell/bridge/bridge_dispatcher.hpp"

namespace shell {

class PageBridge {
public:
    PageBridge(std::string secret, BridgeDispatcher& dispatcher) : secret_(std::move(secret)), dispatcher_(dispatcher) {}
    PageBridge(const PageBridge&) = delete;
    PageBridge& operator=(const PageBridge&) = delete;

    // Adds the bridge script, the optional API origin script and the message handler.
    // `this` must outlive the manager's use.
    void attach(WebKitUserContentManager* manager, const std::optional<std::string>& api_origin);

private:
    static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                               gpointer self);

    std::string secret_;
    BridgeDispatcher& dispatcher_;
};

}  // namespace shell
