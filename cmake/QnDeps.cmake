# Debian packages, found through pkg-config; scripts/setup installs them.
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.2)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(LZMA REQUIRED IMPORTED_TARGET liblzma)
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
# Host names outside ASCII (IDNA 2008), and the public suffix list that
# certificate wildcards are checked against.
pkg_check_modules(IDN2 REQUIRED IMPORTED_TARGET libidn2)
pkg_check_modules(PSL REQUIRED IMPORTED_TARGET libpsl)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
# The sound library is loaded when sound is first used (nme/media/Mixer.cpp):
# the program is built with its headers and not linked to it.
add_library(sdl2_mixer_headers INTERFACE)
get_target_property(mixer_includes PkgConfig::SDL2_MIXER INTERFACE_INCLUDE_DIRECTORIES)
get_target_property(mixer_options PkgConfig::SDL2_MIXER INTERFACE_COMPILE_OPTIONS)
target_include_directories(sdl2_mixer_headers SYSTEM INTERFACE ${mixer_includes})
if(mixer_options)
  target_compile_options(sdl2_mixer_headers INTERFACE ${mixer_options})
endif()
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo cairo-ft)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2 fontconfig)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl glesv2)
pkg_check_modules(IMAGE_CODECS REQUIRED IMPORTED_TARGET libpng libjpeg libgif)
# X11 itself: keys SDL drops are read from its events, and the end-to-end
# tests close the window as a window manager does.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)

# mbed TLS ships no pkg-config file on Debian 12.
find_path(MBEDTLS_INCLUDE_DIR mbedtls/ssl.h REQUIRED)
find_library(MBEDTLS_LIB mbedtls REQUIRED)
find_library(MBEDX509_LIB mbedx509 REQUIRED)
find_library(MBEDCRYPTO_LIB mbedcrypto REQUIRED)
add_library(qn_mbedtls INTERFACE)
target_include_directories(qn_mbedtls INTERFACE ${MBEDTLS_INCLUDE_DIR})
target_link_libraries(qn_mbedtls INTERFACE ${MBEDTLS_LIB} ${MBEDX509_LIB} ${MBEDCRYPTO_LIB})

# The program links the archives of the libraries it carries along in place
# of their shared libraries: each shared library costs a start its loading
# and relocation, which for these comes to about a tenth of the time to the
# first frame. The window system's libraries, GL and the C library stay
# shared (SDL and the GL driver load their own), as do libraries that those
# load anyway (expat). The tests and the benchmarks link the shared ones. A
# target links the archives when its property QN_STATIC_DEPS is on; the
# build tracks the archives, so an updated package relinks the program.
if(QN_SANITIZE OR QN_SANITIZE_THREAD OR NOT QN_LLD)
  # The sanitizers want the shared C++ library, and only lld resolves
  # archives in any order.
  set(QN_STATIC_DEPS_DEFAULT OFF)
else()
  set(QN_STATIC_DEPS_DEFAULT ON)
endif()
option(QN_STATIC_DEPS "Link the program to the archives of the libraries it carries" ${QN_STATIC_DEPS_DEFAULT})

# qn_static_twin(TARGET item...): TARGET, an imported or interface library,
# links the given items where the linking target has QN_STATIC_DEPS on: a
# bare name is the archive lib<name>.a, "shared:<name>" the shared library
# and anything starting with "-" is passed as it stands. A package whose
# archives are not all installed stays shared.
function(qn_static_twin target)
  set(items)
  foreach(item ${ARGN})
    if(item MATCHES "^shared:(.*)")
      list(APPEND items ${CMAKE_MATCH_1})
    elseif(item MATCHES "^-")
      list(APPEND items ${item})
    else()
      find_library(QN_ARCHIVE_${item} NAMES lib${item}.a)
      if(NOT QN_ARCHIVE_${item})
        message(STATUS "lib${item}.a not found: ${target} stays a shared library of the program")
        return()
      endif()
      list(APPEND items ${QN_ARCHIVE_${item}})
    endif()
  endforeach()
  get_target_property(shared ${target} INTERFACE_LINK_LIBRARIES)
  set(on "$<BOOL:$<TARGET_PROPERTY:QN_STATIC_DEPS>>")
  set_property(TARGET ${target} PROPERTY INTERFACE_LINK_LIBRARIES "$<${on}:${items}>" "$<$<NOT:${on}>:${shared}>")
endfunction()

if(QN_STATIC_DEPS)
  qn_static_twin(PkgConfig::CAIRO cairo pixman-1 png16 z shared:xcb-shm shared:xcb-render shared:xcb shared:Xrender
                 shared:Xext shared:X11 -lm -lpthread)
  qn_static_twin(PkgConfig::FREETYPE fontconfig freetype png16 z brotlidec brotlicommon shared:expat -lm)
  qn_static_twin(PkgConfig::IMAGE_CODECS png16 jpeg gif z -lm)
  qn_static_twin(PkgConfig::PCRE2 pcre2-8)
  qn_static_twin(PkgConfig::ZLIB z)
  qn_static_twin(PkgConfig::LZMA lzma -lpthread)
  qn_static_twin(PkgConfig::LUA lua5.2 -lm -ldl)
  qn_static_twin(PkgConfig::SQLITE3 sqlite3 -lm -ldl -lpthread)
  qn_static_twin(qn_mbedtls mbedtls mbedx509 mbedcrypto)
  # The list's library reads names outside ASCII through libidn2.
  qn_static_twin(PkgConfig::PSL psl idn2 unistring)
  qn_static_twin(PkgConfig::IDN2 idn2 unistring)
endif()

