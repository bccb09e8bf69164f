# The Debian package: `cpack -G DEB` in the build directory writes duomira_<version>_<arch>.deb
# there, from the install rules of packaging/install.cmake with the prefix /usr. Depends comes
# from the shared libraries the programs link (dpkg-shlibdeps) and the image plugins they load; the strip makes the programs the
# size a user expects (lintian reports unstripped binaries).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME duomira)
set(CPACK_PACKAGE_VENDOR "The Duomira developers")
set(CPACK_PACKAGE_CONTACT "The Duomira developers <duomira@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stereo-pair viewer for 3D models")
# Lines of at most 80 characters, as Debian's tools show them on a terminal.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Duomira shows a 3D model as a free-viewing stereo pair: two perspective"
  "images of the same model, seen from two eye positions a little apart, side"
  "by side in one window. Looked at parallel or cross-eyed, the two images fuse"
  "into one solid object in depth, with no glasses and no special screen."
  "The model turns as the mouse drags it; sliders set the image separation, the"
  "eye distance, the field of view and the scale, and the model can be lit and"
  "textured. Models come from Duomira's own files or from common 3D formats"
  "(OBJ, STL, glTF, PLY, 3DS, ...) through duomira-import; duomira-snapshot"
  "renders the same picture into a PNG file without a display. Anaglyph,"
  "interlaced, checkerboard and 3D TV modes, full screen, MPO, JPS, wiggle"
  "animations and side-by-side H.264 videos serve other stereo equipment.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's image format plugins are loaded, never linked, so dpkg-shlibdeps cannot see them: without
# them a texture in TGA, TIFF or WebP is not read and the model shows white.
# FFmpeg's libraries are opened at the first video (video/ffmpeg_calls.cpp), not linked, so they
# are named here too: the packages of the sonames the build's headers give.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FFMPEG_PACKAGES REQUIRED libavformat libavcodec libavutil libswscale)
set(ffmpeg_packages "")
foreach(library libavformat libavcodec libavutil libswscale)
  string(REGEX MATCH "^[0-9]+" major "${FFMPEG_PACKAGES_${library}_VERSION}")
  string(APPEND ffmpeg_packages ", ${library}${major}")
endforeach()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-image-formats-plugins${ffmpeg_packages}")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
