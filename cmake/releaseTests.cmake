# The maker's release path (label "release"): the release configuration's
# refusals, scripts/sign with a throw-away certificate, and an installation
# by the signed exe. Included at the end of cmake/tests.cmake, where
# `shipped` names the exe that packaging checks look at.
add_test(NAME release.configure_needs_the_product_files
         COMMAND ${CMAKE_SOURCE_DIR}/tests/release/releaseConfigure.sh ${CMAKE_SOURCE_DIR}
                 ${CMAKE_BINARY_DIR}/release-configure ${CMAKE_BINARY_DIR}/generated/buildSettings.h ${shipped})
set_tests_properties(release.configure_needs_the_product_files PROPERTIES LABELS release TIMEOUT 300)

# The tree whose exe the signed copy replaces: the product tree where the
# shipped exe's tests run, else this tree.
if(ARVEX_SHIPPED_TREE)
  set(release_program_tree ${ARVEX_SHIPPED_TREE})
else()
  set(release_program_tree ${CMAKE_BINARY_DIR})
endif()
set(release_signed_tree ${CMAKE_BINARY_DIR}/signed-tree)
add_test(NAME release.sign_verifies_and_keeps_the_image
         COMMAND ${CMAKE_SOURCE_DIR}/tests/release/signing.sh ${CMAKE_SOURCE_DIR} ${shipped}
                 ${release_program_tree} ${release_signed_tree} ${CMAKE_BINARY_DIR}/release-signing)
set_tests_properties(release.sign_verifies_and_keeps_the_image PROPERTIES
                     LABELS release TIMEOUT 120 FIXTURES_SETUP signedExe)

# A whole interactive installation by the signed exe: the payload check
# (lengths and CRCs of the streams inside the image) holds with the
# signature appended. Passes only when exactly that one test ran and passed.
add_test(NAME release.signed_exe_installs
         COMMAND install_run_e2e --gtest_filter=InstallRun.FullInstallationPutsEveryFileAndLinkInPlace)
set_tests_properties(release.signed_exe_installs PROPERTIES
                     LABELS release TIMEOUT 300 RUN_SERIAL TRUE FIXTURES_REQUIRED signedExe
                     ENVIRONMENT "ARVEX_PROGRAM_TREE=${release_signed_tree}"
                     PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] 1 test\\."
                     FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]")
