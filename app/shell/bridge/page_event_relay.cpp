// Each event travels as its own idle callback on the UI context; the target is shared, so
// an event still queued when the page goes away is dropped, never delivered to it.
#include "app/shell/bridge/page_event_relay.hpp"

namespace shell {
namespace {

struct Queued {
    std::function<void()> run;
};

}  // namespace

PageEventRelay::PageEventRelay(GMainContext* ui_context)
    : ui_context_(ui_context), target_(std::make_shared<Target>()) {}

PageEventRelay::~PageEventRelay() { target_->deliver = nullptr; }

void PageEventRelay::deliver_with(Deliver deliver) { target_->deliver = std::move(deliver); }

void PageEventRelay::send(std::string_view name, const nlohmann::json& detail) {
    auto* queued = new Queued{};
    queued->run = [target = target_, name = std::string(name),
                   text = detail.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)] {
        if (target->deliver) target->deliver(name, text);
    };
    g_main_context_invoke_full(
        ui_context_, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            static_cast<Queued*>(data)->run();
            return G_SOURCE_REMOVE;
        },
        queued, [](gpointer data) { delete static_cast<Queued*>(data); });
}

}  // namespace shell
