// Owning handles for GLib, GObject and WebKit values: each kind of handle is released by
// its own function when the owner goes away, so no code path leaks or double-frees one.
#pragma once

#include <glib-object.h>

#include <memory>
#include <string>

namespace shell {

// The deleter of every handle: `Release` is the handle type's own release function.
template <auto Release>
struct Releaser {
    template <class T>
    void operator()(T* handle) const {
        if (handle != nullptr) Release(handle);
    }
};

template <class T, auto Release>
using Handle = std::unique_ptr<T, Releaser<Release>>;

template <class T>
using GObjectHandle = Handle<T, g_object_unref>;
using GCharHandle = Handle<char, g_free>;
using GErrorHandle = Handle<GError, g_error_free>;
using GVariantHandle = Handle<GVariant, g_variant_unref>;
using GVariantIterHandle = Handle<GVariantIter, g_variant_iter_free>;
using GBytesHandle = Handle<GBytes, g_bytes_unref>;
using GUriHandle = Handle<GUri, g_uri_unref>;
using GMainLoopHandle = Handle<GMainLoop, g_main_loop_unref>;
using GMainContextHandle = Handle<GMainContext, g_main_context_unref>;
using GSourceHandle = Handle<GSource, g_source_unref>;
using GListHandle = Handle<GList, g_list_free>;  // the list cells only, not what they point at

// Takes a reference of its own (for objects borrowed from a callback).
template <class T>
GObjectHandle<T> ref_object(T* object) {
    return GObjectHandle<T>(object != nullptr ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

// Adapter for the GError** out-parameter of GLib calls.
class ErrorSlot {
public:
    GError** out() { return &error_; }
    [[nodiscard]] std::string message() const { return error_ != nullptr ? error_->message : "unknown error"; }
    ~ErrorSlot() { GErrorHandle owned(error_); }
    ErrorSlot() = default;
    ErrorSlot(const ErrorSlot&) = delete;
    ErrorSlot& operator=(const ErrorSlot&) = delete;

private:
    GError* error_ = nullptr;
};

}  // namespace shell
