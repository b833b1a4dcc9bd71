// Carries events of commands (a download's progress, sent from a worker of the task pool)
// to the UI thread, where the page view dispatches them into the page.
#pragma once

#include <glib.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/commands/page_events.hpp"

namespace shell {

class PageEventRelay final : public app::PageEvents {
public:
    // Runs on the UI thread with the event's name and its detail as JSON text.
    using Deliver = std::function<void(std::string_view name, std::string_view detail_json)>;

    // `ui_context` is the UI thread's main context (null: the global default).
    explicit PageEventRelay(GMainContext* ui_context = nullptr);
    ~PageEventRelay() override;
    PageEventRelay(const PageEventRelay&) = delete;
    PageEventRelay& operator=(const PageEventRelay&) = delete;

    // On the UI thread; an empty function drops events from then on (the page is gone).
    void deliver_with(Deliver deliver);

    // From any thread.
    void send(std::string_view name, const nlohmann::json& detail) override;

private:
    struct Target {
        Deliver deliver;  // touched on the UI thread only
    };
    GMainContext* ui_context_;
    std::shared_ptr<Target> target_;
};

}  // namespace shell
