# The Linux package of the program: with -DVASKOR_BUNDLE=deb the build makes
# the bundle's icons from the program's icon artwork and CPack makes a .deb
# that installs the program under /opt/vaskor-client (with the updater's
# marker file, so that updates replace that folder), a launcher in /usr/bin,
# the desktop entry and the icons. The program then answers "deb" to
# plugin:app|bundle_type; a plain build (the default) answers null and has no
# package rules. See packaging/README.md.
#
#   cmake --preset release -B build/deb -DVASKOR_BUNDLE=deb
#   cmake --build build/deb --target deb -j4

set(VASKOR_BUNDLE "" CACHE STRING "Package format to build the program into: empty (none) or deb")
set_property(CACHE VASKOR_BUNDLE PROPERTY STRINGS "" deb)
if(NOT VASKOR_BUNDLE STREQUAL "" AND NOT VASKOR_BUNDLE STREQUAL "deb")
  message(FATAL_ERROR "VASKOR_BUNDLE is \"${VASKOR_BUNDLE}\": it must be empty or deb")
endif()

if(VASKOR_BUNDLE STREQUAL "deb")
  set(VASKOR_PACKAGE_MAINTAINER "Vaskor Client maintainers <client@vaskor.example>" CACHE STRING
      "Maintainer field of the package")
  # The package target builds what the package holds; installing needs no
  # other target built first (the benchmarks, say).
  set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
  if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
    # The rules below place files at their paths in the package's root.
    set(CMAKE_INSTALL_PREFIX "/" CACHE PATH "Root of the package's file tree" FORCE)
  endif()
  # The rules need the program's target, which the modules define later.
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vaskor_deb_package)
endif()

function(vaskor_deb_package)
  if(NOT TARGET vaskor-client)
    message(FATAL_ERROR "VASKOR_BUNDLE=deb packages the program, which this build does not "
                        "make (VASKOR_BUILD_APP is off or GTK/WebKitGTK is missing)")
  endif()
  find_program(VASKOR_CONVERT convert REQUIRED)  # ImageMagick
  find_program(VASKOR_PNG2ICNS png2icns REQUIRED)  # icnsutils
  find_program(VASKOR_GZIP gzip REQUIRED)

  set(package vaskor-client)
  set(product "Vaskor Client")
  # The manifest's description; the package's synopsis and long description.
  set(summary "A client for Vaskor, a system for running FDS models.")
  set(synopsis "desktop client for running FDS simulations on Vaskor")
  set(description "${product} is the desktop program through which fire engineers run FDS\n"
                  "simulations on the Vaskor service, follow them as they compute and bring\n"
                  "the results home.")
  string(JOIN "" description ${description})
  set(packaging ${CMAKE_SOURCE_DIR}/packaging)
  set(out ${CMAKE_BINARY_DIR}/bundle)
  set(icons ${CMAKE_BINARY_DIR}/icons)
  set(program_dir opt/${package})

  # The bundle's icons, from the largest picture of the pages' icon, plus
  # 16 and 48 pixel ones for menus.
  set(artwork ${CMAKE_SOURCE_DIR}/frontend/src/assets/icon.ico)
  set(png_options -strip -define png:exclude-chunks=date,time)
  set(icon_files ${icons}/32x32.png ${icons}/128x128.png ${icons}/128x128@2x.png
                 ${icons}/icon.icns ${icons}/icon.ico ${icons}/16x16.png ${icons}/48x48.png)
  set(resize)
  foreach(size 16 32 48 128)
    list(APPEND resize COMMAND ${VASKOR_CONVERT} "${artwork}[0]" -resize ${size}x${size}!
         ${png_options} PNG32:${icons}/${size}x${size}.png)
  endforeach()
  add_custom_command(
    OUTPUT ${icon_files}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icons}
    COMMAND ${VASKOR_CONVERT} "${artwork}[0]" -resize 256x256! ${png_options}
            PNG32:${icons}/128x128@2x.png
    ${resize}
    COMMAND ${VASKOR_CONVERT} ${icons}/128x128@2x.png -define icon:auto-resize=256,128,64,48,32,16
            ${icons}/icon.ico
    COMMAND ${VASKOR_PNG2ICNS} ${icons}/icon.icns ${icons}/16x16.png ${icons}/32x32.png
            ${icons}/48x48.png ${icons}/128x128.png ${icons}/128x128@2x.png > /dev/null
    DEPENDS ${artwork}
    COMMENT "Making the bundle's icons"
    VERBATIM)

  # Documents of the package: the changelog and manual page compressed as
  # Debian wants them (gzip -9n: no name, no time stamp).
  string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  set(VASKOR_PACKAGE_VERSION ${PROJECT_VERSION})
  configure_file(${packaging}/changelog.in ${out}/changelog @ONLY)
  configure_file(${packaging}/vaskor-client.desktop.in ${out}/${package}.desktop @ONLY)
  file(WRITE ${out}/marker "${PROJECT_VERSION}\n")
  add_custom_command(
    OUTPUT ${out}/changelog.gz ${out}/${package}.1.gz
    COMMAND ${VASKOR_GZIP} -9nc ${out}/changelog > ${out}/changelog.gz
    COMMAND ${VASKOR_GZIP} -9nc ${packaging}/${package}.1 > ${out}/${package}.1.gz
    DEPENDS ${out}/changelog ${packaging}/${package}.1
    VERBATIM)
  # The launcher on PATH; the updater finds the program's folder through it.
  file(CREATE_LINK /${program_dir}/${package} ${out}/launcher SYMBOLIC)

  add_custom_target(vaskor_bundle_files ALL
    DEPENDS ${icon_files} ${out}/changelog.gz ${out}/${package}.1.gz)

  set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  target_link_options(vaskor-client PRIVATE -Wl,-z,now)
  install(TARGETS vaskor-client RUNTIME DESTINATION ${program_dir})
  # Stripped as Debian's own packages are.
  find_program(VASKOR_STRIP NAMES ${CMAKE_STRIP} strip REQUIRED)
  install(CODE "
    execute_process(
      COMMAND ${VASKOR_STRIP} --remove-section=.comment --remove-section=.note --strip-unneeded
              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${program_dir}/${package}\"
      COMMAND_ERROR_IS_FATAL ANY)")
  install(FILES ${out}/marker DESTINATION ${program_dir} RENAME .${package})
  install(FILES ${out}/launcher DESTINATION usr/bin RENAME ${package})
  install(FILES ${out}/${package}.desktop DESTINATION usr/share/applications)
  foreach(size 16 32 48 128)
    install(FILES ${icons}/${size}x${size}.png
            DESTINATION usr/share/icons/hicolor/${size}x${size}/apps RENAME ${package}.png)
  endforeach()
  install(FILES ${icons}/128x128@2x.png
          DESTINATION usr/share/icons/hicolor/256x256/apps RENAME ${package}.png)
  install(FILES ${out}/${package}.1.gz DESTINATION usr/share/man/man1)
  install(FILES ${out}/changelog.gz ${packaging}/copyright DESTINATION usr/share/doc/${package})
  install(FILES ${packaging}/lintian-overrides
          DESTINATION usr/share/lintian/overrides RENAME ${package})

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME ${package})
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_VENDOR "${product}")
  set(CPACK_PACKAGE_CONTACT "${VASKOR_PACKAGE_MAINTAINER}")
  set(CPACK_PACKAGING_INSTALL_PREFIX /)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_NAME ${package})
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VASKOR_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${synopsis}\n${description}")
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  if(VASKOR_WEBSITE_ORIGIN MATCHES "^https://")
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VASKOR_WEBSITE_ORIGIN}")
  endif()
  # Library dependencies from the program's links; xdg-open opens the
  # browser for the sign-ins.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
  include(CPack)

  add_custom_target(deb
    COMMAND ${CMAKE_CPACK_COMMAND} -G DEB --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
    DEPENDS vaskor-client vaskor_bundle_files
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    COMMENT "Making the package"
    VERBATIM)
endfunction()
