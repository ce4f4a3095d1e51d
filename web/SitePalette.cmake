# Writes the page's colours and the display's proportions, from
# display-geometry.json, as the style sheet palette.css and into the web
# manifest, so that the page is dark before any script runs and an installed
# app starts on the panel's colours.
#
#   cmake -DGEOMETRY=display-geometry.json -DMANIFEST_IN=manifest.webmanifest.in
#         -DOUTPUT_DIR=site -P SitePalette.cmake
file (READ "${GEOMETRY}" geometry)

# "#AARRGGBB" as CSS's "#RRGGBB" (every colour the page uses is opaque).
function (css_colour name output)
    string (JSON argb GET "${geometry}" palette "${name}")
    string (SUBSTRING "${argb}" 2 6 rgb)
    string (TOLOWER "#${rgb}" rgb)
    set (${output} "${rgb}" PARENT_SCOPE)
endfunction()

css_colour (backgroundColour background)
css_colour (titleColour text)
css_colour (mutedTextColour muted_text)
css_colour (controlFaceColour control_face)
css_colour (panelEdgeColour control_edge)
css_colour (logoColour focus)
string (JSON editor_width GET "${geometry}" editor width)
string (JSON editor_height GET "${geometry}" editor height)

set (css "/* Written by the build from the display's palette and size. */
:root {
  --background: ${background};
  --text: ${text};
  --muted-text: ${muted_text};
  --control-face: ${control_face};
  --control-edge: ${control_edge};
  --focus: ${focus};
  --editor-width: ${editor_width};
  --editor-height: ${editor_height};
}
")
file (WRITE "${OUTPUT_DIR}/palette.css.new" "${css}")
file (COPY_FILE "${OUTPUT_DIR}/palette.css.new" "${OUTPUT_DIR}/palette.css" ONLY_IF_DIFFERENT)
file (REMOVE "${OUTPUT_DIR}/palette.css.new")

set (ORVANTA_WEB_BACKGROUND "${background}")
configure_file ("${MANIFEST_IN}" "${OUTPUT_DIR}/manifest.webmanifest" @ONLY)
