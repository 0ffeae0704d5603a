# Debian packages, found through pkg-config; scripts/setup installs them.
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.2)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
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
