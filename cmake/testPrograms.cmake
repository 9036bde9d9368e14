# Test builds of the program, made in every tree: the product tree's are the
# 32-bit twins that the tests of the shipped exe start next to it.
# arvexInst-user: the elevation probe finds no administrator (privilege 0).
# arvexInst-truncated: the second product file's stream is cut short, so its
# extraction fails. Both write trace lines like arvexInst-trace.
arvex_exe(arvexInst-user tests/support/notAdministrator.cpp tests/support/traceToFile.cpp)
add_executable(arvexInst-truncated WIN32 src/app/arvexInst.cpp ${ARVEX_RC} tests/support/traceToFile.cpp)
target_link_libraries(arvexInst-truncated PRIVATE arvex_core arvex_payload_truncated)
target_link_options(arvexInst-truncated PRIVATE -municode -mwindows)

# A DLL that leaves a file behind when it is loaded; tests plant copies of it
# under system DLL names beside the program they start, so each tree has one
# of its programs' own bitness.
add_library(markerDll SHARED tests/fixtures/dll/markerDll.c)
set_target_properties(markerDll PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fixtures)
