# The WireGuard utility's test runs a copy of itself in a bundle of its own
# with the set-uid tool and the real wireguard-go and wg; it makes network
# and mount namespaces, so it carries the e2e label (and skips those parts
# when not run as root).
if(TARGET engines_tst_macosxwireguardimpl)
    add_dependencies(engines_tst_macosxwireguardimpl
        Kalvix halvoren_engines standin_ifconfig standin_rm)
    set_tests_properties(engines_tst_macosxwireguardimpl PROPERTIES LABELS "engines;e2e")
endif()

# The WireGuard interfaces and the tunnel controller against the real
# wireguard-go and wg in the same way; the tunnel's test adds a peer and a
# setup API in a second namespace.
foreach(wireguard_test engines_tst_macosxwireguardinterface engines_tst_wireguardtunnel)
    if(TARGET ${wireguard_test})
        add_dependencies(${wireguard_test} Kalvix halvoren_engines standin_ifconfig standin_rm)
        set_tests_properties(${wireguard_test} PROPERTIES LABELS "engines;e2e")
    endif()
endforeach()

# The adapter's test runs the adapter laid out in the bundle.
if(TARGET engines_tst_openvpnadapter)
    add_dependencies(engines_tst_openvpnadapter openvpn_adapter)
endif()

# Runs the peer check as an ordinary user, for the test of the check.
add_executable(peer_check_probe ${CMAKE_CURRENT_LIST_DIR}/peercheckprobe.cpp)
target_link_libraries(peer_check_probe PRIVATE halvoren_app)
halvoren_warnings(peer_check_probe)
if(TARGET engines_tst_localpeercheck)
    add_dependencies(engines_tst_localpeercheck peer_check_probe)
    target_compile_definitions(engines_tst_localpeercheck PRIVATE
        PEER_CHECK_PROBE="$<TARGET_FILE:peer_check_probe>")
endif()

# A scripted openconnect for the OpenConnect controller's tests.
add_executable(openconnect_test_peer ${CMAKE_CURRENT_LIST_DIR}/openconnectpeer.cpp)
halvoren_warnings(openconnect_test_peer)
if(TARGET engines_tst_openconnectmanagementsocket)
    add_dependencies(engines_tst_openconnectmanagementsocket openconnect_test_peer)
    target_compile_definitions(engines_tst_openconnectmanagementsocket PRIVATE
        OPENCONNECT_TEST_PEER="$<TARGET_FILE:openconnect_test_peer>")
endif()

# The start command's and the engine's tests run the engine laid out in the
# bundle; the engine's test starts it as root for an ordinary caller, as
# the set-uid tool does, so it carries the e2e label too.
foreach(test IN ITEMS openconnectcommand openconnectengine)
    if(TARGET engines_tst_${test})
        add_dependencies(engines_tst_${test} openconnect_engine Kalvix)
    endif()
endforeach()
if(TARGET engines_tst_openconnectengine)
    set_tests_properties(engines_tst_openconnectengine PROPERTIES LABELS "engines;e2e")
endif()

# The stealth-tunnel handlers' test runs the bundle's stunnel, ss-local and
# websocket tunnel client.
if(TARGET engines_tst_stealthtunnels)
    add_dependencies(engines_tst_stealthtunnels halvoren_stealth_engines)
endif()
