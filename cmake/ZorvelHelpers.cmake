# Shared compile settings for every target of the project.
set(ZORVEL_WARNINGS -Wall -Wextra -Wconversion -Wshadow -Wno-sign-conversion)
if(ZORVEL_WERROR)
    list(APPEND ZORVEL_WARNINGS -Werror)
endif()

if(ZORVEL_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined)
endif()

# Qt hygiene, project-wide.
add_compile_definitions(
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_KEYWORDS
    QT_DISABLE_DEPRECATED_BEFORE=0x060400)

# zorvel_target_settings(target): warnings and include root for our own code.
function(zorvel_target_settings target)
    target_compile_options(${target} PRIVATE ${ZORVEL_WARNINGS})
endfunction()

# zorvel_add_test(NAME name SOURCES ... LIBS ... [QT])
# One GoogleTest (or, with QT, Qt Test) executable registered with CTest under
# the same strict warnings. Qt tests run on the offscreen platform.
function(zorvel_add_test)
    cmake_parse_arguments(T "QT" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    zorvel_target_settings(${T_NAME})
    target_compile_definitions(${T_NAME} PRIVATE
        ZORVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        ZORVEL_BINARY_DIR="${PROJECT_BINARY_DIR}")
    if(T_QT)
        set_target_properties(${T_NAME} PROPERTIES AUTOMOC ON)
        target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} Qt6::Test)
        add_test(NAME ${T_NAME} COMMAND ${T_NAME})
        set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    else()
        target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
        include(GoogleTest)
        gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
endfunction()

# zorvel_add_layer(name DIR dir LIBS ...)
# A library from every .cpp of a layer folder (header-only while it has none).
function(zorvel_add_layer name)
    cmake_parse_arguments(L "" "" "LIBS" ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(srcs)
        add_library(${name} STATIC ${srcs})
        zorvel_target_settings(${name})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} PUBLIC ${L_LIBS})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${L_LIBS})
    endif()
endfunction()

# The libFuzzer build (clang): every library is instrumented for the fuzzer's
# coverage and built under ASan + UBSan; the fuzz targets add the fuzzer's own
# main when they link (fuzz/CMakeLists.txt).
if(ZORVEL_BUILD_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined)
endif()

# zorvel_fuzz_libs(name var): the libraries the fuzz entry point fuzz/<name>.cpp
# needs, in var. The scanners need the model layer, the reader the analysis
# layer (CHMMLook::LoadDefinitions); everything else the render layer.
function(zorvel_fuzz_libs name var)
    if(name STREQUAL "fuzz_scanners")
        set(${var} zorvel_model PARENT_SCOPE)
    elseif(name STREQUAL "fuzz_reader")
        set(${var} zorvel_analysis PARENT_SCOPE)
    else()
        set(${var} zorvel_render PARENT_SCOPE)
    endif()
endfunction()

# zorvel_add_desktop_test(NAME name SOURCES ... LIBS ...)
# A Qt Test executable that meets the program as a user does: it runs on the
# xcb platform against a real X server (a private Xvfb of its own)
# and drives windows with real input through the X test extension (xdotool).
# Labelled "desktop"; each test gets a display of its own, so they may run in
# parallel.
function(zorvel_add_desktop_test)
    cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
    find_program(ZORVEL_XVFB Xvfb REQUIRED)
    add_executable(${T_NAME} ${T_SOURCES})
    zorvel_target_settings(${T_NAME})
    set_target_properties(${T_NAME} PROPERTIES AUTOMOC ON)
    target_compile_definitions(${T_NAME} PRIVATE
        ZORVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        ZORVEL_BINARY_DIR="${PROJECT_BINARY_DIR}")
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} zorvel_desktop_testing Qt6::Test)
    add_test(NAME ${T_NAME}
             COMMAND ${PROJECT_SOURCE_DIR}/tests/desktop/run-on-xvfb.sh
                     $<TARGET_FILE:${T_NAME}> -platform xcb)
    set_tests_properties(${T_NAME} PROPERTIES
        LABELS desktop TIMEOUT 300
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_QPA_PLATFORMTHEME=;XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}.config")
endfunction()
