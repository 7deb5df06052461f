#pragma once
// gobject — small owners for GLib and GObject pointers, so logic never unrefs by hand.
#include <glib-object.h>

#include <memory>

namespace tlw::shell {

struct GObjectUnref {
    void operator()(gpointer p) const {
        if (p) {
            g_object_unref(p);
        }
    }
};
struct GFree {
    void operator()(gpointer p) const { g_free(p); }
};

/// Owns one reference of a GObject.
template <class T>
using GRef = std::unique_ptr<T, GObjectUnref>;

/// Owns a g_malloc'd block (strings from GLib).
using GString_ = std::unique_ptr<char, GFree>;

}  // namespace tlw::shell
