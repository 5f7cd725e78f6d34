# The fonts come from Debian's packages at configure time and are compiled into
# the program's resources, so the installed program carries them.
set(WORDLARK_FONT_FILES
    /usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Regular.ttf
    /usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Bold.ttf
    /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf)
set(_font_copies)
foreach(font ${WORDLARK_FONT_FILES})
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "Missing ${font}: run scripts/setup.sh (packages fonts-roboto-unhinted and fonts-material-design-icons-iconfont)")
  endif()
  get_filename_component(font_name ${font} NAME)
  configure_file(${font} ${CMAKE_BINARY_DIR}/fonts/${font_name} COPYONLY)
  list(APPEND _font_copies ${CMAKE_BINARY_DIR}/fonts/${font_name})
endforeach()

add_library(wordlark_fonts STATIC)
qt_add_resources(wordlark_fonts "wordlark_fonts"
  PREFIX "/fonts"
  BASE ${CMAKE_BINARY_DIR}/fonts
  FILES ${_font_copies})
target_link_libraries(wordlark_fonts PUBLIC Qt6::Core)
