# The libraries Corvane builds against (Debian packages, see scripts/install-deps.sh); shared by
# the project build and the fuzz build.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Test)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
pkg_check_modules(POPPLER_CPP REQUIRED IMPORTED_TARGET poppler-cpp)
pkg_check_modules(GSF REQUIRED IMPORTED_TARGET libgsf-1)
pkg_check_modules(SNAPPY REQUIRED IMPORTED_TARGET snappy)
# Outlook data files; its header needs libbfio's, which its package does not pull in.
pkg_check_modules(LIBPFF REQUIRED IMPORTED_TARGET libpff)
# RAR archives libarchive cannot finish (solid RAR 4), read by our RAR helper program.
pkg_check_modules(UNARR REQUIRED IMPORTED_TARGET libunarr)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)
# io_uring, through which workers read rows of small files with one system call (Linux only).
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  pkg_check_modules(LIBURING REQUIRED IMPORTED_TARGET liburing)
endif()
