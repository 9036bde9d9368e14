#include "system/registryRead.h"

#include "vcl/Registry.hpp"

UnicodeString readRegistryString(HKEY root, UnicodeString keyPath) {
    // The accessor closes its key on every way out, the exception of a
    // non-string value included.
    TRegistry registry(KEY_READ);
    registry.RootKey = root;
    if (!registry.OpenKey(keyPath, false)) return UnicodeString();
    return registry.ReadString(UnicodeString());
}
