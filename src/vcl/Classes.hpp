// TObject and events.
#pragma once
#include <cstddef>
#include <new>
#include <type_traits>
#include <vector>

#include "vcl/System.hpp"

class TObject {
public:
    virtual ~TObject() = default;
};

// A VCL event: the handler gets the object that raised it. The VCL's own is
// a method pointer, an object and a member function; here any small callable
// that copies as plain bytes and is no larger than that pair (a lambda that
// captures `this`, and a member function pointer or a reference) is kept
// inline and called through one function pointer. std::function
// would add a type-erased manager, with its type information, for every
// handler of the form.
class TNotifyEvent {
public:
    TNotifyEvent() = default;
    TNotifyEvent(std::nullptr_t) {}
    template <class Handler, class = std::enable_if_t<!std::is_same_v<std::decay_t<Handler>, TNotifyEvent>>>
    TNotifyEvent(Handler handler) {
        static_assert(sizeof(Handler) <= sizeof(storage_) && alignof(Handler) <= alignof(void*),
                      "an event handler holds at most an object and a member function pointer");
        static_assert(std::is_trivially_copyable_v<Handler> && std::is_trivially_destructible_v<Handler>,
                      "an event handler is copied as plain bytes");
        new (storage_) Handler(handler);
        call_ = [](const void* stored, TObject* sender) { (*static_cast<const Handler*>(stored))(sender); };
    }
    explicit operator bool() const { return call_ != nullptr; }
    void operator()(TObject* sender) const {
        if (call_) call_(storage_, sender);
    }

private:
    alignas(void*) unsigned char storage_[sizeof(void*) + sizeof(void (TObject::*)())] = {};
    void (*call_)(const void*, TObject*) = nullptr;
};

