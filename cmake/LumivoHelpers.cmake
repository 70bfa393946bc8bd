# Folders (relative to the source root) to leave out of a developer's build while they are being written.
set(LUMIVO_SKIP "" CACHE STRING "Folders to leave out of the build (developer use)")

# Adds every direct subfolder of the current folder that has a CMakeLists.txt.
function(lumivo_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${child})
    if(relative IN_LIST LUMIVO_SKIP)
      continue()
    endif()
    if(LUMIVO_I386)
      lumivo_i386_wants(${relative} wanted)
      if(NOT wanted)
        continue()
      endif()
    endif()
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# A GoogleTest executable linked with the shared test main; every test becomes a CTest test, with the CTest
# properties given (pairs of name and value):
#   lumivo_add_test(<name> SOURCES <files...> [LIBS <libraries...>] [PROPERTIES <name> <value>...])
function(lumivo_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE lumivo_test_main ${T_LIBS})
  # Tests are listed when CTest starts, not right after the link: running a program just written races with
  # other build steps' forks, which can still hold it open for writing ("Text file busy").
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 ${T_PROPERTIES})
endfunction()

# Platform framework stand-ins are shared libraries, loaded once per process as the platform's frameworks are.
#   lumivo_add_framework(<target> NAME <Framework> EXPORTS <version script> SOURCES <files...>)
# builds libLumivo<Framework>.so.1 (also its soname) into <build>/frameworks, exporting only what the version
# script lists (by name pattern: the platform's names and the test hooks), looking for the frameworks it
# depends on beside itself, and never unloaded (objects it keeps for the process outlive any plug-in). Add include folders and libraries to the target as usual. A deliverable carries
# copies of the frameworks it uses through lumivo_bundle_frameworks().
set(LUMIVO_FRAMEWORKS_DIR ${CMAKE_BINARY_DIR}/frameworks)
function(lumivo_add_framework target)
  cmake_parse_arguments(F "" "NAME;EXPORTS" "SOURCES" ${ARGN})
  get_filename_component(exports ${F_EXPORTS} ABSOLUTE)
  add_library(${target} SHARED ${F_SOURCES})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME Lumivo${F_NAME}
    SOVERSION 1
    LIBRARY_OUTPUT_DIRECTORY ${LUMIVO_FRAMEWORKS_DIR}
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "$ORIGIN"
    LINK_DEPENDS ${exports}
    LUMIVO_FRAMEWORK ON)
  target_link_options(${target} PRIVATE -Wl,--version-script=${exports} -Wl,-z,defs -Wl,-z,nodelete)
endfunction()

# A deliverable's module finds its frameworks in its own folder, where copies of every framework it links
# (directly or through other libraries, as known at the end of its folder) are placed after each link:
#   lumivo_bundle_frameworks(<module target>)
# A host that already loaded a framework (by its soname) shares that copy.
function(lumivo_bundle_frameworks target)
  set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "$ORIGIN")
  # A deferred call reads its arguments when it runs: pass the name as text.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _lumivo_copy_frameworks [[${target}]])")
endfunction()

function(_lumivo_copy_frameworks target)
  set(pending ${target})
  set(seen "")
  while(pending)
    list(POP_FRONT pending item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(NOT TARGET ${item} OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(type ${item} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT item STREQUAL target)
      get_target_property(framework ${item} LUMIVO_FRAMEWORK)
      if(framework)
        add_custom_command(TARGET ${target} POST_BUILD
          COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_SONAME_FILE:${item}> $<TARGET_FILE_DIR:${target}>)
      endif()
    endif()
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      if(type STREQUAL "INTERFACE_LIBRARY" AND property STREQUAL "LINK_LIBRARIES")
        continue()
      endif()
      get_target_property(links ${item} ${property})
      if(links)
        list(APPEND pending ${links})
      endif()
    endforeach()
  endwhile()
endfunction()
