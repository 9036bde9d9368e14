# Tests are Windows programs; ctest runs them under Wine through the emulator,
# inside the session that tests/harness/session sets up.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tests/harness/wine-run)

set(GTEST_SRC /usr/src/googletest CACHE PATH "GoogleTest sources (Debian package googletest)")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${GTEST_SRC} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)
enable_testing()

function(arvex_discover target)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES TIMEOUT 300 ${ARGN})
endfunction()

# Test builds of the program. arvexInst-user: the elevation probe finds no
# administrator (privilege 0). arvexInst-truncated: the second product file's
# stream is cut short, so its extraction fails.
arvex_exe(arvexInst-user tests/support/notAdministrator.cpp tests/support/traceToFile.cpp)
add_executable(arvexInst-truncated WIN32 src/app/arvexInst.cpp ${ARVEX_RC} tests/support/traceToFile.cpp)
target_link_libraries(arvexInst-truncated PRIVATE arvex_core arvex_payload_truncated)
target_link_options(arvexInst-truncated PRIVATE -municode -mwindows)
set(ARVEX_TEST_PROGRAMS arvexInst arvexInst-trace arvexInst-user arvexInst-truncated)

# Small Windows programs that tests copy, start or watch.
file(GLOB FIXTURE_SOURCES CONFIGURE_DEPENDS tests/fixtures/*.cpp)
set(ARVEX_FIXTURES "")
foreach(src ${FIXTURE_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} WIN32 ${src})
  target_link_options(${name} PRIVATE -municode -mwindows)
  target_link_libraries(${name} PRIVATE ${WIN32_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fixtures)
  list(APPEND ARVEX_FIXTURES ${name})
endforeach()

# Unit tests: one exe per tests/unit/*_test.cpp.
file(GLOB UNIT_TESTS CONFIGURE_DEPENDS tests/unit/*_test.cpp)
foreach(src ${UNIT_TESTS})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src} tests/support/testSupport.cpp)
  target_include_directories(${name} PRIVATE tests/support)
  target_link_libraries(${name} PRIVATE arvex_core arvex_payload GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE ARVEX_BUILD_DIR="${CMAKE_BINARY_DIR}"
                             ARVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  arvex_discover(${name})
endforeach()

# End-to-end tests drive the real exe through tests/e2e/driver.
file(GLOB DRIVER_SOURCES CONFIGURE_DEPENDS tests/e2e/driver/*.cpp)
add_library(e2e_driver STATIC ${DRIVER_SOURCES} tests/support/testSupport.cpp)
target_include_directories(e2e_driver PUBLIC tests/e2e/driver tests/support src)
target_link_libraries(e2e_driver PUBLIC GTest::gtest ${WIN32_LIBS})
# LaunchOptions is filled with designated-style brace lists that name only some fields.
target_compile_options(e2e_driver PUBLIC -Wno-missing-field-initializers)
target_compile_definitions(e2e_driver PUBLIC ARVEX_BUILD_DIR="${CMAKE_BINARY_DIR}"
                           ARVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

# Tests named *_lang_e2e run once per system locale: German (0x0407), English
# (0x0409) and Swiss German (0x0807, which gets English).
set(ARVEX_TEST_LOCALES de_DE en_US de_CH)
file(GLOB E2E_TESTS CONFIGURE_DEPENDS tests/e2e/*_e2e.cpp)
foreach(src ${E2E_TESTS})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE e2e_driver GTest::gtest_main)
  add_dependencies(${name} ${ARVEX_TEST_PROGRAMS} ${ARVEX_FIXTURES})
  if(name MATCHES "_lang_e2e$")
    foreach(locale ${ARVEX_TEST_LOCALES})
      gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                           TEST_SUFFIX ".${locale}"
                           PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE ENVIRONMENT "ARVEX_LOCALE=${locale}")
    endforeach()
  else()
    arvex_discover(${name} RUN_SERIAL TRUE)
  endif()
endforeach()

# Packaging checks run on the host, not under Wine.
# The shipped exe is always the 32-bit one, even where the tests run a 64-bit
# build of the same sources.
set(ARVEX_SHIPPED_EXE "" CACHE FILEPATH "the 32-bit arvexInst.exe to check")
if(ARVEX_SHIPPED_EXE)
  set(shipped ${ARVEX_SHIPPED_EXE})
else()
  set(shipped $<TARGET_FILE:arvexInst>)
endif()
add_test(NAME exe.imports_and_manifest COMMAND ${CMAKE_SOURCE_DIR}/tests/harness/check-exe ${shipped})
# Each source layer includes only itself and the layers below it.
add_test(NAME source.layers COMMAND ${CMAKE_SOURCE_DIR}/tests/harness/check-layers ${CMAKE_SOURCE_DIR}/src)
