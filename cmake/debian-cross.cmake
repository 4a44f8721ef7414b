# debian-cross.cmake: shared part of the ARM toolchain files. Debian's cross
# compiler for CROSS_TRIPLET builds against a sysroot holding the target's
# -dev packages (ZINDREL_SYSROOT, made by tools/cross-test.sh), and programs
# built for the target run through qemu's user-mode emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${CROSS_TRIPLET})

if(NOT ZINDREL_SYSROOT)
  set(ZINDREL_SYSROOT "$ENV{ZINDREL_SYSROOT}")
endif()
if(NOT IS_DIRECTORY "${ZINDREL_SYSROOT}/usr/include")
  message(FATAL_ERROR "ZINDREL_SYSROOT must name a ${CROSS_TRIPLET} sysroot (tools/cross-test.sh makes one)")
endif()
set(ZINDREL_SYSROOT "${ZINDREL_SYSROOT}" CACHE PATH "sysroot of the target's libraries and headers")
# try_compile projects read this file again and need the sysroot too
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZINDREL_SYSROOT)

set(CMAKE_SYSROOT "${ZINDREL_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# the host's pkg-config, reading only the target's .pc files
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${ZINDREL_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR}
    "${ZINDREL_SYSROOT}/usr/lib/${CROSS_TRIPLET}/pkgconfig:${ZINDREL_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CROSS_EMULATOR} -L ${ZINDREL_SYSROOT})
