// A reference to a callable for the length of one call: what a function
// that only calls its argument, and keeps nothing of it, takes in place of
// std::function, which would copy the callable and add a type-erased
// manager, with its type information, for every lambda passed.
#pragma once
#include <memory>
#include <type_traits>
#include <utility>

template <class Signature>
class CallableRef;

template <class Result, class... Args>
class CallableRef<Result(Args...)> {
public:
    // Refers to `callable`, which must outlive this reference: pass it
    // straight into the call (a lambda written at the call site lives until
    // the call returns).
    template <class Callable, class = std::enable_if_t<!std::is_same_v<std::decay_t<Callable>, CallableRef>>>
    CallableRef(Callable&& callable)
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))),
          call_([](void* object, Args... args) -> Result {
              return (*static_cast<std::remove_reference_t<Callable>*>(object))(std::forward<Args>(args)...);
          }) {}
    Result operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

private:
    void* object_;
    Result (*call_)(void*, Args...);
};
