# Subsets the display's typeface, in its regular and bold styles, to the
# characters the display draws (the "glyphs" of display-geometry.json), as
# WOFF2 for a page to draw with, beside the typeface's licence:
#
#   cmake -DGEOMETRY=display-geometry.json -DOUTPUT_DIR=web-fonts -DFONT_DIR=/usr/share/fonts/truetype/dejavu
#         -P OrvantaWebFonts.cmake
#
# JUCE on Linux draws with the first of Verdana, Bitstream Vera Sans, Luxi
# Sans, Liberation Sans and DejaVu Sans that it finds, which on Debian with
# fonts-dejavu-core alone is DejaVu Sans. Without fonttools' pyftsubset and
# Brotli (python3-brotli) for WOFF2, it says so in one line and writes nothing.

set (faces DejaVuSans DejaVuSans-Bold)
set (licence /usr/share/doc/fonts-dejavu-core/copyright)

find_program (PYFTSUBSET pyftsubset)
if (NOT PYFTSUBSET)
    message (STATUS "Web fonts: skipped, pyftsubset (fonttools) is not installed")
    return()
endif()

file (READ "${GEOMETRY}" geometry)
string (JSON glyphs GET "${geometry}" glyphs)

file (MAKE_DIRECTORY "${OUTPUT_DIR}")
file (WRITE "${OUTPUT_DIR}/glyphs.txt" "${glyphs}")

foreach (face IN LISTS faces)
    # Hinting is of no use to a canvas, which scales the outlines itself.
    execute_process (COMMAND "${PYFTSUBSET}" "${FONT_DIR}/${face}.ttf"
                             "--text-file=${OUTPUT_DIR}/glyphs.txt" --flavor=woff2 --no-hinting
                             "--output-file=${OUTPUT_DIR}/${face}.woff2"
                     RESULT_VARIABLE result
                     ERROR_VARIABLE error)
    if (NOT result EQUAL 0)
        string (REGEX REPLACE "\n.*" "" first_line "${error}")
        message (STATUS "Web fonts: skipped, pyftsubset could not write ${face}.woff2: ${first_line}")
        file (REMOVE "${OUTPUT_DIR}/${face}.woff2")
        return()
    endif()
endforeach()

configure_file ("${licence}" "${OUTPUT_DIR}/LICENSE-DejaVu.txt" COPYONLY)
