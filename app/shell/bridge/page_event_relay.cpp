// Each event travels as its own idle callback on the UI context; the target is shared, so
// an event still queued when the page goes away is dropped, never delivered to it.
#include "app/shell/bridge/page_event_relay.hpp"

#include "clients/io/glib_invoke.hpp"

namespace shell {

PageEventRelay::PageEventRelay(GMainContext* ui_context)
    : ui_context_(ui_context), target_(std::make_shared<Target>()) {}

PageEventRelay::~PageEventRelay() { target_->deliver = nullptr; }

void PageEventRelay::deliver_with(Deliver deliver) { target_->deliver = std::move(deliver); }

void PageEventRelay::send(std::string_view name, const nlohmann::json& detail) {
    clients::invoke_on(ui_context_, [target = target_, name = std::string(name),
                                     text = detail.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)] {
        if (target->deliver) target->deliver(name, text);
    });
}

}  // namespace shell
