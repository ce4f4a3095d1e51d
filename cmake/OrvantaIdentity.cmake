# identity.json: who the program and the plugins say they are, for the tests
# that check what a user, a host or a package tool is shown. It is written
# from the variables juce_add_plugin is given in the top-level CMakeLists.txt,
# so a test never types a version, a URI or an address again.
#
#   orvanta_write_identity (path/identity.json)

# The VST3 class id a host stores in its sessions and indexes. JUCE's VST3
# wrapper declares the component's id as four 32-bit words: 0xABCDEF01,
# 0x9182FAEB, then the manufacturer and the plugin code, each four
# characters read as one big-endian word (DECLARE_CLASS_IID (JuceVST3Component,
# ...) in juce_VST3_Wrapper.cpp, where JUCE_VST3_CAN_REPLACE_VST2 is 0, as
# here). Hosts print it as those 16 bytes in hexadecimal.
function (orvanta_vst3_class_id manufacturer_code plugin_code out_var)
    foreach (code IN ITEMS "${manufacturer_code}" "${plugin_code}")
        string (LENGTH "${code}" length)
        if (NOT length EQUAL 4)
            message (FATAL_ERROR "A plugin code has four characters, not '${code}'")
        endif()
    endforeach()

    string (HEX "${manufacturer_code}" manufacturer_hex)
    string (HEX "${plugin_code}" plugin_hex)
    string (TOUPPER "ABCDEF019182FAEB${manufacturer_hex}${plugin_hex}" class_id)
    set (${out_var} "${class_id}" PARENT_SCOPE)
endfunction()

function (orvanta_write_identity path)
    orvanta_vst3_class_id ("${ORVANTA_PLUGIN_MANUFACTURER_CODE}" "${ORVANTA_PLUGIN_CODE}" vst3_class_id)
    # JUCE joins the categories with "|", as VST3 hosts show them.
    list (JOIN ORVANTA_VST3_CATEGORIES "|" vst3_category)

    set (json "{}")
    foreach (entry IN ITEMS
             "version=${PROJECT_VERSION}"
             "productName=${ORVANTA_PRODUCT_NAME}"
             "vendor=${ORVANTA_COMPANY_NAME}"
             "url=${ORVANTA_COMPANY_WEBSITE}"
             "email=${ORVANTA_COMPANY_EMAIL}"
             "lv2Uri=${ORVANTA_LV2_URI}"
             "vst3ClassId=${vst3_class_id}"
             "vst3Category=${vst3_category}")
        string (REGEX MATCH "^([^=]+)=(.*)$" matched "${entry}")
        if (CMAKE_MATCH_2 STREQUAL "")
            message (FATAL_ERROR "identity.json: ${CMAKE_MATCH_1} is empty")
        endif()
        set (key "${CMAKE_MATCH_1}")
        string (REPLACE "\\" "\\\\" value "${CMAKE_MATCH_2}")
        string (REPLACE "\"" "\\\"" value "${value}")
        string (JSON json SET "${json}" "${key}" "\"${value}\"")
    endforeach()

    # Written when the build system is generated, and only when it changed.
    file (GENERATE OUTPUT "${path}" CONTENT "${json}\n")
endfunction()
