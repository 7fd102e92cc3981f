# The helper tool's tests. Programs they need besides the test executables:
#   kalvix_test_driver  runs the tool like the application (Farrowen in a
#                       fake bundle)
#   kalvix_test_recorder  records how an engine was started
#   kalvix_test_responder answers ICMP echoes late in a test namespace
#   kalvix_test_plugin    an openvpn plugin that leaves a mark when loaded
#   engine_peer_probe     the application's engine listeners, run as an
#                         ordinary user from a fake bundle
# Everything but the unit test runs the set-uid tool or makes namespaces:
# those carry the e2e label and skip when not run as root.

find_package(OpenSSL REQUIRED COMPONENTS Crypto)

add_executable(kalvix_test_driver ${CMAKE_CURRENT_LIST_DIR}/kalvixdriver.cpp)
target_include_directories(kalvix_test_driver PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(kalvix_test_driver PRIVATE OpenSSL::Crypto)
halvoren_warnings(kalvix_test_driver)

add_executable(kalvix_test_recorder ${CMAKE_CURRENT_LIST_DIR}/argvrecorder.cpp)
halvoren_warnings(kalvix_test_recorder)

add_executable(kalvix_test_responder ${CMAKE_CURRENT_LIST_DIR}/icmpresponder.cpp)
halvoren_warnings(kalvix_test_responder)

add_library(kalvix_test_plugin MODULE ${CMAKE_CURRENT_LIST_DIR}/openvpnplugin.cpp)
target_link_libraries(kalvix_test_plugin PRIVATE ${CMAKE_DL_LIBS})
halvoren_warnings(kalvix_test_plugin)

add_executable(engine_peer_probe ${CMAKE_CURRENT_LIST_DIR}/enginepeerprobe.cpp)
target_link_libraries(engine_peer_probe PRIVATE halvoren_app)
halvoren_warnings(engine_peer_probe)

add_library(kalvix_test_fixture STATIC
    ${CMAKE_CURRENT_LIST_DIR}/kalvixfixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kalvixfixture.h)
target_link_libraries(kalvix_test_fixture PUBLIC halvoren_testsupport)
target_compile_definitions(kalvix_test_fixture PUBLIC
    KALVIX_TEST_DRIVER="$<TARGET_FILE:kalvix_test_driver>"
    KALVIX_TEST_RECORDER="$<TARGET_FILE:kalvix_test_recorder>"
    KALVIX_TEST_RESPONDER="$<TARGET_FILE:kalvix_test_responder>"
    KALVIX_TEST_PLUGIN="$<TARGET_FILE:kalvix_test_plugin>"
    ENGINE_PEER_PROBE="$<TARGET_FILE:engine_peer_probe>")
add_dependencies(kalvix_test_fixture
    kalvix_test_driver kalvix_test_recorder kalvix_test_responder kalvix_test_plugin engine_peer_probe
    Kalvix halvoren_engines openvpn_adapter
    standin_networksetup standin_route standin_ifconfig standin_pfctl openconnect_engine
    standin_rm)
halvoren_warnings(kalvix_test_fixture)
halvoren_test_code_flags(kalvix_test_fixture)

target_link_libraries(helper_tool_tst_kalvixunits PRIVATE kalvix_core)

foreach(test IN ITEMS enginepeers kalvixattacks kalvixcaller kalvixcommands kalvixnetwork kalvixopenvpn kalvixusers standins)
    if(TARGET helper_tool_tst_${test})
        target_link_libraries(helper_tool_tst_${test} PRIVATE kalvix_test_fixture)
        set_tests_properties(helper_tool_tst_${test} PROPERTIES LABELS "helper-tool;e2e")
    endif()
endforeach()

# Another account's floods at the application's engine listeners: the
# flooder runs as that account (or as root) in the tests' namespaces.
add_executable(connection_flood ${CMAKE_CURRENT_LIST_DIR}/connectionflood.cpp)
halvoren_warnings(connection_flood)
target_sources(kalvix_test_fixture PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/enginefloods.cpp
    ${CMAKE_CURRENT_LIST_DIR}/enginefloods.h)
target_compile_definitions(kalvix_test_fixture PUBLIC CONNECTION_FLOOD="$<TARGET_FILE:connection_flood>")
add_dependencies(kalvix_test_fixture connection_flood)
foreach(test IN ITEMS managementportfloods commandportfloods)
    if(TARGET helper_tool_tst_${test})
        target_link_libraries(helper_tool_tst_${test} PRIVATE kalvix_test_fixture)
        set_tests_properties(helper_tool_tst_${test} PROPERTIES LABELS "helper-tool;e2e")
    endif()
endforeach()
