#pragma once

#include <glib-object.h>
#include <utility>

namespace kelvary {

// Owns one reference to a GObject and drops it when it goes away.
template <typename T> class GObjectPtr {
public:
    GObjectPtr() = default;

    // Takes over a reference the caller already owns.
    static GObjectPtr adopt(T* object) { return GObjectPtr(object); }
    // Takes a new reference; a floating reference is sunk, which makes it ours.
    static GObjectPtr retain(T* object)
    {
        if (object)
            g_object_ref_sink(object);
        return GObjectPtr(object);
    }

    GObjectPtr(GObjectPtr const&) = delete;
    GObjectPtr& operator=(GObjectPtr const&) = delete;
    GObjectPtr(GObjectPtr&& other) noexcept
        : m_object(std::exchange(other.m_object, nullptr))
    { }
    GObjectPtr& operator=(GObjectPtr&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }
    ~GObjectPtr() { reset(); }

    void reset()
    {
        if (auto* object = std::exchange(m_object, nullptr))
            g_object_unref(object);
    }

    [[nodiscard]] T* get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    explicit GObjectPtr(T* object)
        : m_object(object)
    { }

    T* m_object {nullptr};
};

} // namespace kelvary
