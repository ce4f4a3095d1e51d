# orvanta-analyze runs the plain analysis: no processor, no editor, no GUI
# and no JUCE initialiser may reach its binary.
#   cmake -DPROGRAM=path -DNM=nm -P AnalyzerSymbols.cmake
execute_process (COMMAND "${NM}" -C "${PROGRAM}" OUTPUT_VARIABLE symbols RESULT_VARIABLE status)

if (NOT status EQUAL 0 OR NOT symbols MATCHES "PlainTuner|YinPitchEstimator")
    message (FATAL_ERROR "nm could not list the analysis in ${PROGRAM} (${status})")
endif()

string (REPLACE "\n" ";" lines "${symbols}")
set (found)

foreach (line IN LISTS lines)
    if (line MATCHES "QuillmarkAudioProcessor|TunerDisplayPainter|ReferenceDragControl|juce::Component::|juce::AudioProcessor::|ScopedJuceInitialiser_GUI|juce::MessageManager::")
        list (APPEND found "${line}")
    endif()
endforeach()

list (LENGTH found count)
if (count GREATER 0)
    list (SUBLIST found 0 10 shown)
    list (JOIN shown "\n  " shown)
    message (FATAL_ERROR "${count} symbols of the processor, the editor or JUCE's GUI in ${PROGRAM}, among them:\n  ${shown}")
endif()
