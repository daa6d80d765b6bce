# caldx_resource_module(<Module> [SOURCE_DIR <dir>])
# Compiles resources/<Module>/<Module>.rc (or <dir>/<Module>.rc), together with every other .rc file
# of that folder, into ${CMAKE_BINARY_DIR}/bin/<Module>.res, where the program
# finds its resource modules by name. The .rc files are UTF-8 and go through
# the C preprocessor (clang-14, so #include and #define work) before llvm-rc.
# The target res_<Module> builds the module; libraries that need a module at
# run time depend on it. GENERATED names .rc files that a build step writes
# into the module's work folder (found by #include from the module's .rc),
# with GENERATED_BY the command that writes them and GENERATED_DEPENDS its inputs.
find_program(CALDX_LLVM_RC NAMES llvm-rc-14 llvm-rc REQUIRED)
find_program(CALDX_RC_CPP NAMES clang-14 clang REQUIRED)

function(caldx_resource_module module)
  cmake_parse_arguments(A "" "SOURCE_DIR" "GENERATED;GENERATED_BY;GENERATED_DEPENDS" ${ARGN})
  if(TARGET res_${module})
    return()
  endif()
  set(dir ${CMAKE_SOURCE_DIR}/resources/${module})
  if(A_SOURCE_DIR)
    set(dir ${A_SOURCE_DIR})
  endif()
  if(NOT EXISTS ${dir}/${module}.rc)
    message(FATAL_ERROR "caldx_resource_module: ${dir}/${module}.rc is missing")
  endif()
  file(GLOB extra CONFIGURE_DEPENDS ${dir}/*.rc)
  list(REMOVE_ITEM extra ${dir}/${module}.rc)
  list(SORT extra)
  set(work ${CMAKE_BINARY_DIR}/resources/${module})
  set(main ${work}/${module}.all.rc)
  set(text "#include \"${module}.rc\"\n")
  foreach(f IN LISTS extra)
    get_filename_component(n ${f} NAME)
    string(APPEND text "#include \"${n}\"\n")
  endforeach()
  file(MAKE_DIRECTORY ${work})
  file(CONFIGURE OUTPUT ${main} CONTENT "${text}")
  set(generated)
  foreach(g IN LISTS A_GENERATED)
    list(APPEND generated ${work}/${g})
  endforeach()
  if(generated)
    add_custom_command(OUTPUT ${generated} COMMAND ${A_GENERATED_BY}
                       DEPENDS ${A_GENERATED_DEPENDS} WORKING_DIRECTORY ${work}
                       COMMENT "Generating the templates of ${module}" VERBATIM)
  endif()
  set(out ${CMAKE_BINARY_DIR}/bin/${module}.res)
  set(pp ${work}/${module}.pp.rc)
  set(version "${PROJECT_VERSION}")
  if(version STREQUAL "")
    set(version "1.0.0")
  endif()
  string(REPLACE "." "," version_commas "${version}")
  # Files that the script names (bitmaps) are found beside its sources.
  file(RELATIVE_PATH rel_dir ${work} ${dir})
  # The preprocessor's dependency file lists no bitmaps: a changed picture
  # rebuilds the module through these.
  file(GLOB pictures CONFIGURE_DEPENDS ${dir}/*.bmp ${dir}/*.ico ${dir}/*.cur)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CALDX_RC_CPP} --driver-mode=gcc -target x86_64-pc-windows-msvc-coff -E -xc -DRC_INVOKED
            "-DCALDX_VERSION_TEXT=\"${version}\"" "-DCALDX_VERSION_COMMAS=${version_commas}"
            -I ${dir} -I ${work} -I ${CMAKE_SOURCE_DIR} -MD -MF ${work}/${module}.d -MT ${out}
            ${main} -o ${pp}
    # llvm-rc reads any argument that starts with "/" and a known option letter
    # as that option ("/check/..." becomes "/C heck/..."), so the input goes by
    # a name relative to the work folder.
    COMMAND ${CALDX_LLVM_RC} -no-preprocess -c 65001 -I ${rel_dir} -fo ${out} ${module}.pp.rc
    WORKING_DIRECTORY ${work}
    DEPENDS ${main} ${dir}/${module}.rc ${extra} ${generated} ${pictures}
    DEPFILE ${work}/${module}.d
    COMMENT "Resource module ${module}"
    VERBATIM)
  add_custom_target(res_${module} ALL DEPENDS ${out})
endfunction()
