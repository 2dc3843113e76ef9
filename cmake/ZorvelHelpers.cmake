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

# zorvel_target_settings(target): the strict warnings of our own code.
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
    # Test helpers are included from the source root ("tests/...").
    target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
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

# zorvel_add_layer(name [PUBLIC libs...] [PRIVATE libs...])
# A static library from every .cpp of the current folder, included from the
# source root ("model/HMMModel.h"). PUBLIC names what the folder's headers
# include, PRIVATE what only its sources include.
function(zorvel_add_layer name)
    cmake_parse_arguments(L "" "" "PUBLIC;PRIVATE" ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(${name} STATIC ${srcs})
    zorvel_target_settings(${name})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
endfunction()

# The libFuzzer build (clang): every library is instrumented for the fuzzer's
# coverage and built under ASan + UBSan; the fuzz targets add the fuzzer's own
# main when they link (zorvel_add_fuzz_target).
if(ZORVEL_BUILD_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined)
endif()

# zorvel_add_fuzz_target(NAME name LIBS ...)
# The entry point fuzz/fuzz_<name>.cpp (LLVMFuzzerTestOneInput) linked to the
# libraries it includes, with its seed corpus in fuzz/corpus/<name>.
# In the fuzz build: the libFuzzer executable fuzz_<name>. In a build with
# tests: replay_<name>, the same entry point under the normal compiler with
# tests/reliability/FuzzReplayMain.cpp, run over the corpus as the test
# fuzz_replay_<name>.
function(zorvel_add_fuzz_target)
    cmake_parse_arguments(F "" "NAME" "LIBS" ${ARGN})
    set(src ${PROJECT_SOURCE_DIR}/fuzz/fuzz_${F_NAME}.cpp)
    if(ZORVEL_BUILD_FUZZ)
        add_executable(fuzz_${F_NAME} ${src})
        zorvel_target_settings(fuzz_${F_NAME})
        target_link_options(fuzz_${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
        target_link_libraries(fuzz_${F_NAME} PRIVATE ${F_LIBS})
    endif()
    if(ZORVEL_BUILD_TESTS)
        add_executable(replay_${F_NAME} ${PROJECT_SOURCE_DIR}/tests/reliability/FuzzReplayMain.cpp ${src})
        zorvel_target_settings(replay_${F_NAME})
        target_link_libraries(replay_${F_NAME} PRIVATE ${F_LIBS})
        add_test(NAME fuzz_replay_${F_NAME}
                 COMMAND replay_${F_NAME} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${F_NAME})
        set_tests_properties(fuzz_replay_${F_NAME} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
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
