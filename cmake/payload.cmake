# The product files travel inside the exe: each one as a single zlib stream,
# made at build time by tools/payload/zpack.py and embedded with .incbin
# (a generated C array of the same data costs minutes and ~900 MB of compiler
# memory). The target arvex_payload offers them as payloadEntries
# (src/payload/payload.h).
#
# ARVEX_PAYLOAD_DIR names the maker's folder with the seven files (and its
# sub-folder support). Left empty, the build makes stand-ins itself: tiny real
# Arvex.exe / ArvexUninst.exe that record that they ran
# (tools/payload/ranRecorder.c) and generated data files
# (tools/payload/standinFiles.py).
set(ARVEX_PAYLOAD_DIR "" CACHE PATH "folder with the product's seven files; empty: build stand-ins")

# ARVEX_PYTHON3: found by the top-level CMakeLists.txt, which packs the texts.
enable_language(ASM)

set(ARVEX_PAYLOAD_TOOLS ${CMAKE_CURRENT_SOURCE_DIR}/tools/payload)
set(ARVEX_PAYLOAD_OUT ${CMAKE_BINARY_DIR}/payload)

# The product files in extraction order, each as "<symbol id>=<path in the
# payload folder>": the one list that everything below takes them from.
set(payload_files
  tolva_dll=tolva.dll
  tolvaPrefs_dll=tolvaPrefs.dll
  Arvex_exe=Arvex.exe
  ArvexUninst_exe=ArvexUninst.exe
  kerfset_shx=support/kerfset.shx
  arvex_lin=support/arvex.lin
  TolvaDllDB_sqlite=TolvaDllDB.sqlite)

if(ARVEX_PAYLOAD_DIR)
  get_filename_component(payload_dir "${ARVEX_PAYLOAD_DIR}" ABSOLUTE)
else()
  set(payload_dir ${ARVEX_PAYLOAD_OUT}/standin)
  # Built with the product's own toolchain, so they run wherever it runs.
  add_executable(arvex_standin_app WIN32 tools/payload/ranRecorder.c)
  add_executable(arvex_standin_uninst WIN32 tools/payload/ranRecorder.c)
  target_compile_definitions(arvex_standin_uninst PRIVATE ARVEX_STANDIN_UNINST)
  foreach(t arvex_standin_app arvex_standin_uninst)
    # No link time stamp in the PE header: the payload stays byte-identical.
    target_link_options(${t} PRIVATE -municode -mwindows -Wl,--no-insert-timestamp)
    set_target_properties(${t} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${payload_dir})
  endforeach()
  set_target_properties(arvex_standin_app PROPERTIES OUTPUT_NAME Arvex)
  set_target_properties(arvex_standin_uninst PROPERTIES OUTPUT_NAME ArvexUninst)
  # The stand-in programs are targets, whose files follow from them; every
  # other stand-in is a data file that standinFiles.py writes.
  set(payload_target_Arvex_exe arvex_standin_app)
  set(payload_target_ArvexUninst_exe arvex_standin_uninst)
endif()

# From the list: the ids, the paths, zpack.py's "<symbol id>=<path>"
# arguments and the streams, all in extraction order.
set(payload_ids "")
set(payload_paths "")
set(payload_id_path_pairs "")
set(payload_streams "")
set(standin_data "")
foreach(entry ${payload_files})
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 id)
  list(GET pair 1 rel)
  set(path ${payload_dir}/${rel})
  if(ARVEX_PAYLOAD_DIR AND NOT EXISTS "${path}")
    message(FATAL_ERROR "ARVEX_PAYLOAD_DIR: ${path} is missing")
  endif()
  if(NOT ARVEX_PAYLOAD_DIR AND NOT payload_target_${id})
    list(APPEND standin_data ${path})
  endif()
  list(APPEND payload_ids ${id})
  list(APPEND payload_paths ${path})
  list(APPEND payload_id_path_pairs "${id}=${path}")
  list(APPEND payload_streams ${ARVEX_PAYLOAD_OUT}/${id}.z)
endforeach()

if(NOT ARVEX_PAYLOAD_DIR)
  add_custom_command(OUTPUT ${standin_data}
    COMMAND ${ARVEX_PYTHON3} ${ARVEX_PAYLOAD_TOOLS}/standinFiles.py ${payload_dir}
    DEPENDS ${ARVEX_PAYLOAD_TOOLS}/standinFiles.py
    COMMENT "Generating the stand-in payload files"
    VERBATIM)
endif()

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(payload_symbol_prefix _)  # 32-bit Windows decorates C symbols
else()
  set(payload_symbol_prefix "")
endif()

# One command per stream: a changed product file is recompressed alone; the
# table step then only reads the streams (lengths, CRC-32s).
set(payload_blobs ${ARVEX_PAYLOAD_OUT}/payloadBlobs.s)
foreach(id path IN ZIP_LISTS payload_ids payload_paths)
  if(payload_target_${id})
    set(input_deps ${payload_target_${id}})
  else()
    set(input_deps ${path})
  endif()
  add_custom_command(
    OUTPUT ${ARVEX_PAYLOAD_OUT}/${id}.z
    COMMAND ${ARVEX_PYTHON3} ${ARVEX_PAYLOAD_TOOLS}/zpack.py --stream ${ARVEX_PAYLOAD_OUT}/${id}.z ${path}
    DEPENDS ${ARVEX_PAYLOAD_TOOLS}/zpack.py ${input_deps}
    COMMENT "Compressing payload file ${id}"
    VERBATIM)
endforeach()
add_custom_command(
  OUTPUT ${payload_blobs} ${ARVEX_PAYLOAD_OUT}/payloadSizes.h ${ARVEX_PAYLOAD_OUT}/payloadSources.h
  COMMAND ${ARVEX_PYTHON3} ${ARVEX_PAYLOAD_TOOLS}/zpack.py ${ARVEX_PAYLOAD_OUT}
          --symbol-prefix=${payload_symbol_prefix} --made ${payload_id_path_pairs}
  DEPENDS ${ARVEX_PAYLOAD_TOOLS}/zpack.py ${payload_streams}
  COMMENT "Listing the payload streams"
  VERBATIM)
# .incbin is invisible to the dependency scanner.
set_source_files_properties(${payload_blobs} PROPERTIES OBJECT_DEPENDS "${payload_streams}")

add_library(arvex_payload STATIC src/payload/payload.cpp ${payload_blobs}
            ${ARVEX_PAYLOAD_OUT}/payloadSizes.h)
target_include_directories(arvex_payload PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src
                           PUBLIC ${ARVEX_PAYLOAD_OUT})
if(NOT ARVEX_PAYLOAD_DIR)
  # Tests may run the stand-in programs; the maker's programs they must not.
  target_compile_definitions(arvex_payload INTERFACE ARVEX_PAYLOAD_STANDINS)
endif()

# Payloads for test builds of the setup program, linked instead of
# arvex_payload; tools/payload/testVariant.py makes them from the good streams.
# arvex_payload_truncated: entry 1 (tolvaPrefs.dll) embeds only the first half
# of its stream and its table entry describes that half, so the check before
# the first write passes, the first file installs and the second fails as a
# truncated stream. arvex_payload_damaged: entry 2 (Arvex.exe) has one byte
# of the middle of its stream inverted while its table entry describes the
# good stream, so the run must refuse before it writes anything.
function(arvex_payload_variant name how id)
  set(out ${ARVEX_PAYLOAD_OUT}/${name})
  add_custom_command(
    OUTPUT ${out}/payloadBlobs.s ${out}/payloadSizes.h ${out}/${id}.z
    COMMAND ${ARVEX_PYTHON3} ${ARVEX_PAYLOAD_TOOLS}/testVariant.py ${ARVEX_PAYLOAD_OUT} ${out}
            --symbol-prefix=${payload_symbol_prefix} --${how}=${id} ${payload_ids}
    DEPENDS ${ARVEX_PAYLOAD_TOOLS}/testVariant.py ${ARVEX_PAYLOAD_TOOLS}/zpack.py ${payload_streams}
    COMMENT "Making the ${name} test payload"
    VERBATIM)
  set_source_files_properties(${out}/payloadBlobs.s PROPERTIES OBJECT_DEPENDS "${payload_streams};${out}/${id}.z")
  add_library(arvex_payload_${name} STATIC EXCLUDE_FROM_ALL src/payload/payload.cpp
              ${out}/payloadBlobs.s ${out}/payloadSizes.h)
  target_include_directories(arvex_payload_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src
                             PUBLIC ${out})
endfunction()
arvex_payload_variant(truncated cut tolvaPrefs_dll)
arvex_payload_variant(damaged damage Arvex_exe)

# Resources have no payload part; kept for the resource script's dependencies.
set(ARVEX_RESOURCE_DEPENDS "")
