// Owning handles for GLib and GObject values: each kind of handle is released by its own
// function when the owner goes away, so no code path leaks or double-frees one.
#pragma once

#include <glib-object.h>

#include <memory>
#include <string>

namespace shell {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object != nullptr) g_object_unref(object);
    }
};
template <class T>
using GObjectHandle = std::unique_ptr<T, GObjectUnref>;

// Takes a reference of its own (for objects borrowed from a callback).
template <class T>
GObjectHandle<T> ref_object(T* object) {
    return GObjectHandle<T>(object != nullptr ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
using GCharHandle = std::unique_ptr<char, GFree>;

struct GErrorFree {
    void operator()(GError* error) const {
        if (error != nullptr) g_error_free(error);
    }
};
using GErrorHandle = std::unique_ptr<GError, GErrorFree>;

struct GVariantUnref {
    void operator()(GVariant* variant) const {
        if (variant != nullptr) g_variant_unref(variant);
    }
};
using GVariantHandle = std::unique_ptr<GVariant, GVariantUnref>;

// Adapter for the GError** out-parameter of GLib calls.
class ErrorSlot {
public:
    ~ErrorSlot() {
        if (error_ != nullptr) g_error_free(error_);
    }
    GError** out() { return &error_; }
    [[nodiscard]] std::string message() const { return error_ != nullptr ? error_->message : "unknown error"; }

private:
    GError* error_ = nullptr;
};

}  // namespace shell
