# The release configuration and what a build tells about its payload.
#
# ARVEX_RELEASE=ON refuses to configure unless ARVEX_PAYLOAD_DIR names the
# maker's folder with all seven product files: a setup program with the
# build's stand-ins must never reach a customer. Any other build with
# stand-ins says so in its version resource (SpecialBuild) and in the
# constants of generated/buildSettings.h, which the log's first line uses.

if(ARVEX_RELEASE AND NOT ARVEX_PAYLOAD_DIR)
  message(FATAL_ERROR "ARVEX_RELEASE: set ARVEX_PAYLOAD_DIR to the folder with the product's seven files; "
                      "a release build never carries stand-ins")
endif()

if(ARVEX_PAYLOAD_DIR)
  set(ARVEX_BUILD_USES_STANDINS 0)
  set(ARVEX_BUILD_USES_STANDINS_BOOL false)
else()
  set(ARVEX_BUILD_USES_STANDINS 1)
  set(ARVEX_BUILD_USES_STANDINS_BOOL true)
endif()
# Text of the version resource's SpecialBuild string and of the log's first
# line; ASCII, since the resource script is read in the build's code page.
set(ARVEX_STANDINS_NOTE "test build with stand-in product files, not for distribution")

# Called with the seven product files' paths once the payload is set up
# (cmake/payload.cmake has refused a missing one by then): a release also
# refuses a folder or an empty file in a product file's place.
function(arvex_release_check_payload paths)
  if(NOT ARVEX_RELEASE)
    return()
  endif()
  list(LENGTH paths count)
  if(NOT count EQUAL 7)
    message(FATAL_ERROR "ARVEX_RELEASE: expected the seven product files, got ${count}")
  endif()
  foreach(path ${paths})
    if(IS_DIRECTORY "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "ARVEX_RELEASE: ${path} is not a file")
    endif()
    file(SIZE "${path}" size)
    if(size EQUAL 0)
      message(FATAL_ERROR "ARVEX_RELEASE: ${path} is empty")
    endif()
  endforeach()
endfunction()
