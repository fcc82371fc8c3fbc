# Read by cpack for a cross build: the package's dependencies as dpkg-shlibdeps gives
# them, found through the cross compiler's libraries. Those come from packages named
# "libc6-armhf-cross" and listed as "libc6:armhf", which on the machine itself are
# plain libc6; their libstdc++ list names no version, so the compiler's own is the floor.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_ZQK_CROSS_LIBRARIES)
  set(arch ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
  set(work ${CPACK_TOPLEVEL_DIRECTORY}/cross-depends)
  # dpkg-shlibdeps reads the source package's control file, as in a package build.
  file(WRITE ${work}/debian/control "")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_HOST_ARCH=${arch}
      dpkg-shlibdeps -O --ignore-missing-info -l${CPACK_ZQK_CROSS_LIBRARIES} ${CPACK_ZQK_PROGRAMS}
    WORKING_DIRECTORY ${work} OUTPUT_VARIABLE depends ERROR_VARIABLE errors
    RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed)
    message(FATAL_ERROR "dpkg-shlibdeps failed: ${errors}")
  endif()
  string(REGEX REPLACE "^shlibs:Depends=" "" depends "${depends}")
  string(REPLACE ":${arch}" "" depends "${depends}")
  string(REPLACE "-${arch}-cross" "" depends "${depends}")
  string(REGEX REPLACE "libstdc\\+\\+6(,|$)" "libstdc++6 (>= ${CPACK_ZQK_COMPILER_MAJOR})\\1"
    depends "${depends}")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
endif()
