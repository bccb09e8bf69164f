# The icon as PNG renderings of packaging/duomira.svg at the hicolor theme's sizes, made at build
# time with rsvg-convert, into <build>/icons/hicolor/<N>x<N>/apps/duomira.png. The package installs
# that tree beside the SVG; the window program carries the same PNGs as resources.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(DUOMIRA_ICON_SVG ${CMAKE_SOURCE_DIR}/packaging/duomira.svg)
set(DUOMIRA_ICON_SIZES 16 22 24 32 48 64 128 256)
set(DUOMIRA_ICON_DIR ${CMAKE_BINARY_DIR}/icons/hicolor)

# Adds the renderings to <target> as the resources :/icons/<N>x<N>/apps/duomira.png.
function(duomira_add_icon_resources target)
  set(pngs)
  foreach(size ${DUOMIRA_ICON_SIZES})
    set(png ${DUOMIRA_ICON_DIR}/${size}x${size}/apps/duomira.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${DUOMIRA_ICON_DIR}/${size}x${size}/apps
      COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${DUOMIRA_ICON_SVG}
      DEPENDS ${DUOMIRA_ICON_SVG}
      COMMENT "Rendering the ${size}x${size} icon")
    list(APPEND pngs ${png})
  endforeach()
  qt_add_resources(${target} duomira_icons PREFIX /icons BASE ${DUOMIRA_ICON_DIR} FILES ${pngs})
endfunction()
