# What the 32-bit configuration builds: the frameworks and areas of the 32-bit deliverables (the effect
# component with kernel builds 0 to 3, and the Carbon view component) and the tests chosen to run under
# qemu-i386. A folder is built when it is listed, lies inside a listed folder, or holds one.

set(LUMIVO_I386_FOLDERS
  platform/CoreFoundation platform/CoreGraphics platform/Foundation platform/LaunchServices platform/Gestalt
  platform/AudioToolbox platform/AudioUnit platform/CoreAudio platform/Carbon platform/Common
  Kestrix/util Kestrix/wrapper
  effect/dsp effect/tables effect/kernel
  ui/carbon
  tests/support/update_seams tests/support/auhost
  tests/effect/kernel tests/platform_carbon tests/ui_carbon tests/ui_carbon_dialog tests/i386
  bundles/au tests/au_carbon)

# The large-file interfaces: a 32-bit readdir or stat fails on the 64-bit directory offsets and inode
# numbers of today's file systems (ext4's hashed offsets), so the registry would find no bundle.
add_compile_definitions(_FILE_OFFSET_BITS=64)

# Areas still being written: built when present, and left out with -DLUMIVO_I386_<AREA>=OFF meanwhile.
if(EXISTS ${CMAKE_SOURCE_DIR}/Kestrix/backends/au/CMakeLists.txt)
  option(LUMIVO_I386_AU "32-bit configuration: build the Audio Unit adapter" ON)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/effect/editor/CMakeLists.txt)
  option(LUMIVO_I386_EDITOR "32-bit configuration: build the effect editor" ON)
endif()
if(LUMIVO_I386_AU)
  list(APPEND LUMIVO_I386_FOLDERS Kestrix/backends/au)
endif()
if(LUMIVO_I386_EDITOR)
  list(APPEND LUMIVO_I386_FOLDERS effect/editor)
endif()

function(lumivo_i386_wants relative out)
  foreach(folder IN LISTS LUMIVO_I386_FOLDERS)
    string(FIND "${folder}/" "${relative}/" at)
    string(FIND "${relative}/" "${folder}/" inside)
    if(at EQUAL 0 OR inside EQUAL 0)
      set(${out} ON PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} OFF PARENT_SCOPE)
endfunction()
