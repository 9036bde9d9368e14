# The product files travel inside the exe; filled in by the payload build.
add_library(arvex_payload INTERFACE)
set(ARVEX_RESOURCE_DEPENDS "")
