# Tests are Windows programs; ctest runs them under Wine through the emulator,
# inside the session that tests/harness/session sets up.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tests/harness/wine-run)

set(GTEST_SRC /usr/src/googletest CACHE PATH "GoogleTest sources (Debian package googletest)")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${GTEST_SRC} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)
enable_testing()

# A hung test fails at its time-out: well above the longest wait inside a
# test (30 s), and far below what a hang used to cost.
function(arvex_discover target)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES TIMEOUT 90 ${ARGN})
endfunction()

# Test builds of the program: cmake/testPrograms.cmake.
set(ARVEX_TEST_PROGRAMS arvexInst arvexInst-trace arvexInst-user arvexInst-truncated
    arvexInst-damaged arvexInst-limited arvexInst-refused)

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

# The probe narrows the DLL search with the program's own code.
target_link_libraries(dllSearchProbe PRIVATE arvex_core)
# The marker DLL (cmake/testPrograms.cmake) is planted by the tests.
list(APPEND ARVEX_FIXTURES markerDll)

# Unit tests: one exe per tests/unit/*_test.cpp.
file(GLOB UNIT_TESTS CONFIGURE_DEPENDS tests/unit/*_test.cpp)
foreach(src ${UNIT_TESTS})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src} tests/support/testSupport.cpp)
  target_include_directories(${name} PRIVATE tests/support)
  target_link_libraries(${name} PRIVATE arvex_core arvex_payload GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE ARVEX_BUILD_DIR="${CMAKE_BINARY_DIR}"
                             ARVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(name STREQUAL browser_test)
    # Its cases change the machine-wide classes (".html"): never two at once.
    arvex_discover(${name} RESOURCE_LOCK classes-root)
  elseif(name MATCHES "^(desktopShell|elevation|singleInstance)_test$")
    # Their cases run installations or take the guard against a second
    # setup, one mutex for the whole machine: never two at once.
    arvex_discover(${name} RESOURCE_LOCK setup-guard)
  else()
    arvex_discover(${name})
  endif()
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
# Tests labelled "shipped" run the same end-to-end programs against the
# product tree: the shipped 32-bit exe itself, its 32-bit twins
# (cmake/testPrograms.cmake), its payload streams and build settings. Empty
# where this machine runs no 32-bit Wine (tests/harness/arch.sh).
set(ARVEX_SHIPPED_TREE "" CACHE PATH "product tree whose 32-bit programs the shipped tests run")
# Under emulation each start of the shipped exe costs about a second more, so
# they run a representative share, as gtest filters per test program: every
# start-up branch, the wizard's pages, dialogs, layout and registry lookup,
# installation runs with their byte checks and failures, the guard, the
# contact links. Language tests run in one locale with a German catalogue and
# one without.
set(ARVEX_SHIPPED_startup_e2e "*")
set(ARVEX_SHIPPED_startup_lang_e2e "*")
set(ARVEX_SHIPPED_wizard_flow_e2e "WizardFlow.OpensOnTheLicencePageWithEverythingInItsStartState:\
WizardFlow.ContinueBackContinue:WizardFlow.FinishStartsTheInstalledProductShownFromItsFolder:\
WizardFlow.PrivilegeOneInstallsIntoProgramFilesForAllUsersByDefault:\
WizardFlow.MissingCadProgramIsAskedAboutNoKeepsTheOptionsPageYesInstalls")
set(ARVEX_SHIPPED_wizard_dialogs_e2e "WizardFolderDialog.WithoutAnyExistingAncestor*:\
WizardFileDialog.APathOutsideTheAnsiCodePageSurvivesTheDialog")
set(ARVEX_SHIPPED_wizard_cadprogram_e2e "*")
set(ARVEX_SHIPPED_wizard_layout_e2e "*")
set(ARVEX_SHIPPED_wizard_dpi_lang_e2e "*")
set(ARVEX_SHIPPED_wizard_lang_e2e "WizardLanguage.CaptionsOfBothPagesComeFromTheCatalogue:WizardLowDiskSpace.*")
set(ARVEX_SHIPPED_install_run_e2e "InstallRun.FullInstallationPutsEveryFileAndLinkInPlace:\
InstallRun.ANonAnsiFolderReachesTheTextFilesInItsShortForm:InstallRun.BackThenASecondRunReplacesEveryFile:\
InstallRun.LeavesNothingInTheRegistry:InstallRun.ACadPathWithATabIsWrittenWithoutIt")
set(ARVEX_SHIPPED_install_failures_e2e "InstallFailures.TruncatedStreamLeavesNothingAndAGoodRunInstalls:\
InstallFailures.DamagedStreamIsRefusedBeforeAnythingOnDiskChanges:\
InstallFailures.FirstProductFileFailsNothingElseIsWrittenAndTheProgramEnds:\
InstallFailures.DesktopLinkFailsAfterAGoodExtraction")
set(ARVEX_SHIPPED_install_lang_e2e "InstallLanguage.ASuccessfulRunLogsItsTwentyLinesAndSaysSo")
set(ARVEX_SHIPPED_guard_e2e "*")
set(ARVEX_SHIPPED_dll_planting_e2e "PlantedDlls.*")
set(ARVEX_SHIPPED_wizard_keyboard_e2e "WizardKeyboard.EnterWalksFromTheAgreementThroughTheInstallationToFinish:\
WizardKeyboard.EnterInAMultiLinePaneStaysThere")
set(ARVEX_SHIPPED_contact_links_e2e "*")
set(ARVEX_SHIPPED_contact_links_lang_e2e "*")
set(ARVEX_SHIPPED_unattended_e2e "Unattended.SwitchesInAnyCaseReachTheFilesTheShortcutsAndTheRecord:\
Unattended.TheFirstRunWaitsForItsElevatedCopyAndEndsWithItsCode:Unattended.RefusalsEndWithTheirCodeAndNoWindow:\
Unattended.DefaultsAsElevatedAdministratorInstallForAllUsersWithoutAnyWindow:\
Unattended.ACadRegistrationThatIsNotTextCountsAsNoneAndTheRunInstalls:\
Unattended.CurrentUserFromALimitedTokenInstallsWithoutTheElevatedCopy:\
Unattended.TheCopyStartsANewLogWhereTheFileIsNotTheFirstRunsOwn")
set(ARVEX_SHIPPED_install_faults_e2e "InstallFaults.AProductFileInUseIsNamedAndEverythingIsPutBack:\
InstallFaults.AProductFileHeldForAMomentIsWaitedFor:InstallFaults.RetryAfterTheProgramLetsGoInstalls")
set(ARVEX_SHIPPED_planted_links_e2e "*")
set(ARVEX_SHIPPED_LOCALES de_DE en_US)
# Where 32-bit Wine runs natively a start of the shipped exe costs no more
# than one of the test build, so it runs the whole end-to-end suite in every
# test locale instead of the share above.
option(ARVEX_SHIPPED_WHOLE_SUITE "the shipped exe runs every end-to-end test" OFF)
file(GLOB E2E_TESTS CONFIGURE_DEPENDS tests/e2e/*_e2e.cpp)
# Every entry of a share must still name a test (tests/harness/check-shipped-filters).
set(shipped_filters "")
foreach(src ${E2E_TESTS})
  get_filename_component(name ${src} NAME_WE)
  if(DEFINED ARVEX_SHIPPED_${name})
    string(APPEND shipped_filters "${name}\t${ARVEX_SHIPPED_${name}}\n")
  endif()
  if(ARVEX_SHIPPED_WHOLE_SUITE)
    set(ARVEX_SHIPPED_${name} "*")
  endif()
endforeach()
if(ARVEX_SHIPPED_WHOLE_SUITE)
  set(ARVEX_SHIPPED_LOCALES ${ARVEX_TEST_LOCALES})
endif()
file(WRITE ${CMAKE_BINARY_DIR}/shipped-filters.txt "${shipped_filters}")
foreach(src ${E2E_TESTS})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE e2e_driver GTest::gtest_main)
  add_dependencies(${name} ${ARVEX_TEST_PROGRAMS} ${ARVEX_FIXTURES})
  if(name MATCHES "_lang_e2e$")
    foreach(locale ${ARVEX_TEST_LOCALES})
      gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                           TEST_SUFFIX ".${locale}"
                           PROPERTIES TIMEOUT 180 RUN_SERIAL TRUE ENVIRONMENT "ARVEX_LOCALE=${locale}")
    endforeach()
  else()
    arvex_discover(${name} RUN_SERIAL TRUE TIMEOUT 180)
  endif()
  if(ARVEX_SHIPPED_TREE AND DEFINED ARVEX_SHIPPED_${name})
    set(runs all)
    if(name MATCHES "_lang_e2e$")
      set(runs ${ARVEX_SHIPPED_LOCALES})
    endif()
    foreach(run ${runs})
      set(suffix "")
      set(locale_env "")
      if(NOT run STREQUAL all)
        set(suffix TEST_SUFFIX ".${run}")
        set(locale_env ENVIRONMENT_MODIFICATION "ARVEX_LOCALE=set:${run}")
      endif()
      gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_PREFIX "shipped." ${suffix}
                           TEST_FILTER "${ARVEX_SHIPPED_${name}}"
                           PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE LABELS shipped
                           ENVIRONMENT "ARVEX_PROGRAM_TREE=${ARVEX_SHIPPED_TREE}" ${locale_env})
    endforeach()
  endif()
endforeach()

add_test(NAME harness.shipped_filters_name_tests
         COMMAND ${CMAKE_SOURCE_DIR}/tests/harness/check-shipped-filters
                 ${CMAKE_BINARY_DIR}/shipped-filters.txt ${CMAKE_BINARY_DIR})
set_tests_properties(harness.shipped_filters_name_tests PROPERTIES TIMEOUT 600)
add_test(NAME harness.checks_refuse_what_they_must COMMAND ${CMAKE_SOURCE_DIR}/tests/harness/harness-refusals)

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
# The 32-bit test builds beside it stand in for the shipped exe in its tests:
# each is finished after its link and packaged as the shipped exe is.
if(ARVEX_SHIPPED_EXE)
  get_filename_component(shipped_dir ${ARVEX_SHIPPED_EXE} DIRECTORY)
else()
  set(shipped_dir $<TARGET_FILE_DIR:arvexInst>)
endif()
foreach(program ${ARVEX_TEST_PROGRAMS})
  if(NOT program STREQUAL arvexInst)
    add_test(NAME exe.packaged_as_shipped.${program}
             COMMAND ${CMAKE_SOURCE_DIR}/tests/harness/check-exe ${shipped_dir}/${program}.exe)
  endif()
endforeach()
add_test(NAME exe.check_refuses_unsafe_imports COMMAND ${CMAKE_SOURCE_DIR}/tests/harness/check-exe-refusals)
# Each source layer includes only itself and the layers below it.
add_test(NAME source.layers COMMAND ${CMAKE_SOURCE_DIR}/tests/harness/check-layers ${CMAKE_SOURCE_DIR}/src)
add_test(NAME source.layers_refusals COMMAND ${CMAKE_SOURCE_DIR}/tests/harness/check-layers-refusals)

# The maker's release path: release configuration, signing, a signed install.
include(cmake/releaseTests.cmake)
