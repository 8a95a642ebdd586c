# The mascot picture's size, read from its own header, for the tests that must agree with
# the picture the program shows: they link flonkie_test_picture and include
# tests/common/picture.h. A changed picture configures the build again.
function(flonkie_test_picture)
  set(picture ${PROJECT_SOURCE_DIR}/resources/flonkie.bmp)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${picture})
  # BITMAPINFOHEADER's width and height: 32-bit little-endian, signed (a negative height is
  # a top-down picture of that many rows).
  file(READ ${picture} header OFFSET 18 LIMIT 8 HEX)
  foreach(field width height)
    string(SUBSTRING "${header}" 0 8 bytes)
    string(SUBSTRING "${header}" 8 -1 header)
    string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" value "${bytes}")
    math(EXPR value "0x${value}")
    if(value GREATER_EQUAL 2147483648)
      math(EXPR value "4294967296 - ${value}")
    endif()
    set(${field} ${value})
  endforeach()
  if(NOT width GREATER 0 OR NOT height GREATER 0)
    message(FATAL_ERROR "${picture} has no picture size in its header")
  endif()
  add_library(flonkie_test_picture INTERFACE)
  target_compile_definitions(flonkie_test_picture INTERFACE FLONKIE_PICTURE_WIDTH=${width}
                                                            FLONKIE_PICTURE_HEIGHT=${height})
endfunction()
flonkie_test_picture()
