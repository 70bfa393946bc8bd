# The 32-bit configuration: i386 code from the x86-64 compiler (g++-multilib), against Debian's i386
# multiarch libraries, with test programs run under qemu-i386 since this kernel runs no 32-bit programs.
#   cmake -S . -B build/i386 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/i386.toolchain.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

# Everything but kernel build 0 uses SSE2, as the 32-bit deliverable promises; kernel builds state their own
# instruction sets after these.
set(CMAKE_C_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")

# Libraries, packages and pkg-config files of the i386 architecture only.
set(CMAKE_FIND_ROOT_PATH /)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /usr/lib/x86_64-linux-gnu/cmake /lib/x86_64-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

find_program(LUMIVO_QEMU_I386 qemu-i386 REQUIRED)
# Debian's multiarch i386 loader is at its usual path, so qemu needs no library prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR ${LUMIVO_QEMU_I386})

set(LUMIVO_I386 ON CACHE BOOL "The 32-bit configuration: only what the 32-bit deliverables need")
set(LUMIVO_BENCH OFF CACHE BOOL "Benchmarks measure the 64-bit builds only")
