// Owners of COM resources: the apartment of the calling thread, an interface
// pointer, and a shell item identifier list.
#pragma once
#include <objbase.h>
#include <shlobj.h>

// One COM interface pointer, released when the holder goes.
template <class Interface>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() {
        if (ptr_) ptr_->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    // For the creating call; the holder must still be empty.
    void** out() { return reinterpret_cast<void**>(&ptr_); }
    Interface* operator->() const { return ptr_; }
    Interface* get() const { return ptr_; }

private:
    Interface* ptr_ = nullptr;
};

// COM for the calling thread, single-threaded apartment. Every successful
// CoInitialize (S_FALSE, "already initialised", included) needs its own
// CoUninitialize; a failed one must not get one.
class ComApartment {
public:
    ComApartment() : result_(CoInitialize(nullptr)) {}
    ~ComApartment() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    bool ok() const { return SUCCEEDED(result_); }

private:
    HRESULT result_;
};

// An item identifier list that the shell allocated with the COM task allocator.
class PidlHolder {
public:
    PidlHolder() = default;
    ~PidlHolder() { CoTaskMemFree(pidl_); }
    PidlHolder(const PidlHolder&) = delete;
    PidlHolder& operator=(const PidlHolder&) = delete;
    PIDLIST_ABSOLUTE* out() { return &pidl_; }
    PCIDLIST_ABSOLUTE get() const { return pidl_; }

private:
    PIDLIST_ABSOLUTE pidl_ = nullptr;
};
