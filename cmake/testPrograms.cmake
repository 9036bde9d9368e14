# Test builds of the program, made in every tree: the product tree's are the
# 32-bit twins that the tests of the shipped exe start next to it.
# arvexInst-user: the elevation probe finds no administrator (privilege 0).
# arvexInst-truncated: the second product file's stream is cut short (and its
# table entry says so), so its extraction fails.
# arvexInst-damaged: one byte in the middle of the third file's stream differs
# from what the table records, so the run refuses before it writes anything.
# All three write trace lines like arvexInst-trace. Like every build of the
# program, each is finished after its link as the shipped exe is
# (arvex_post_link).
arvex_exe(arvexInst-user tests/support/notAdministrator.cpp tests/support/traceToFile.cpp)
foreach(variant truncated damaged)
  arvex_exe(arvexInst-${variant} PAYLOAD arvex_payload_${variant} tests/support/traceToFile.cpp)
endforeach()

# A DLL that leaves a file behind when it is loaded; tests plant copies of it
# under system DLL names beside the program they start, so each tree has one
# of its programs' own bitness.
add_library(markerDll SHARED tests/fixtures/dll/markerDll.c)
set_target_properties(markerDll PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fixtures)

# arvexInst-limited: the probe finds a limited token whose linked token is an
# administrator's (user account control's split token), which Wine never
# gives; a first run relaunches itself through "runas". Writes trace lines.
arvex_exe(arvexInst-limited tests/support/limitedAdministrator.cpp tests/support/traceToFile.cpp)
# arvexInst-refused: the same token, and the user declines the prompt.
arvex_exe(arvexInst-refused tests/support/limitedAdministrator.cpp tests/support/refusedElevation.cpp
          tests/support/traceToFile.cpp)
