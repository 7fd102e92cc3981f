# The layout checks look at the windows on a desktop screen of 1440 x 900,
# then again on a Retina screen of the same size with twice the pixels: a
# screen of 2880 x 1800 pixels scaled by 2 (the offscreen platform gives
# Qt Quick windows no device pixel ratio of its own). The screens are
# described to the offscreen platform by the files beside this one.
foreach(test IN ITEMS frontend_qml_tst_screenlayout frontend_widgets_tst_dialoglayout)
    if(NOT TARGET ${test})
        continue()
    endif()
    set(_env ${HALVOREN_TEST_ENV})
    list(FILTER _env EXCLUDE REGEX "^QT_QPA_PLATFORM=")
    set_tests_properties(${test} PROPERTIES ENVIRONMENT
        "${_env};QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_SOURCE_DIR}/frontend/screen-1x.json")
    add_test(NAME ${test}_2x COMMAND ${test})
    set_tests_properties(${test}_2x PROPERTIES
        LABELS "frontend"
        ENVIRONMENT
            "${_env};QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_SOURCE_DIR}/frontend/screen-2x.json;QT_SCALE_FACTOR=2"
        TIMEOUT 600)
endforeach()
