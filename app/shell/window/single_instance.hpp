// One desktop program per user session: the first start owns the application id on the
// session bus (GApplication's uniqueness); a later start asks that one to bring its window
// forward and ends. Without a session bus every start runs on its own.
#pragma once

#include <gio/gio.h>

#include <functional>

#include "app/shell/glib_handles.hpp"

namespace shell {

class SingleInstance {
public:
    enum class Role {
        Primary,    // this process owns the id and hears later starts
        Forwarded,  // another process owns it and has been asked to come forward
        Alone,      // no session bus (or it refused us): no uniqueness
    };

    // Registers the application id; for Forwarded the request has been sent when this returns.
    [[nodiscard]] static Role claim(SingleInstance& instance);

    SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Called on the main loop when a later start asks the window to come forward.
    void on_forwarded_start(std::function<void()> handler) { on_activate_ = std::move(handler); }

private:
    static void on_activate(GApplication*, gpointer self);

    GObjectHandle<GApplication> application_;
    std::function<void()> on_activate_;
};

}  // namespace shell
