# What the end-to-end tests and the benchmarks share: what a lab run needs,
# the OpenVPN lab's rig, the back end's services, reading the calls a front
# end was told, and the benchmarks' figure.
add_library(halvoren_e2esupport STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/e2e/benchsupport.cpp ${CMAKE_CURRENT_SOURCE_DIR}/e2e/benchsupport.h
    ${CMAKE_CURRENT_SOURCE_DIR}/e2e/labbackendservices.cpp ${CMAKE_CURRENT_SOURCE_DIR}/e2e/labbackendservices.h
    ${CMAKE_CURRENT_SOURCE_DIR}/e2e/labprerequisites.cpp ${CMAKE_CURRENT_SOURCE_DIR}/e2e/labprerequisites.h
    ${CMAKE_CURRENT_SOURCE_DIR}/e2e/openvpnlabrig.cpp ${CMAKE_CURRENT_SOURCE_DIR}/e2e/openvpnlabrig.h
    ${CMAKE_CURRENT_SOURCE_DIR}/e2e/recordedcalls.cpp ${CMAKE_CURRENT_SOURCE_DIR}/e2e/recordedcalls.h)
target_link_libraries(halvoren_e2esupport PUBLIC halvoren_testsupport)
halvoren_test_code_flags(halvoren_e2esupport)
halvoren_warnings(halvoren_e2esupport)
file(GLOB e2e_test_files CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/e2e/tst_*.cpp")
foreach(file IN LISTS e2e_test_files)
    get_filename_component(base "${file}" NAME_WE)
    target_link_libraries(e2e_${base} PRIVATE halvoren_e2esupport)
endforeach()

# End-to-end tests run the built tool and engines from a bundle of their own.
foreach(test IN ITEMS dnshandlers openvpntunnel tunnellab tunnelhandlers)
    if(TARGET e2e_tst_${test})
        add_dependencies(e2e_tst_${test} Kalvix openvpn_adapter halvoren_engines)
    endif()
endforeach()

# The OpenConnect tunnel test runs the bundle's openconnect through the tool,
# which runs the route and ifconfig stand-ins for the in-process script.
if(TARGET e2e_tst_openconnecttunnel)
    add_dependencies(e2e_tst_openconnecttunnel Kalvix openconnect_engine standin_route standin_ifconfig)
endif()

# The stealth tunnels also need the forwarders.
if(TARGET e2e_tst_stealthtunnels)
    add_dependencies(e2e_tst_stealthtunnels Kalvix openvpn_adapter halvoren_engines halvoren_stealth_engines)
endif()

# The tunnel handlers change routes and pf rules through the stand-ins,
# and kill programs through killall.
if(TARGET e2e_tst_tunnelhandlers)
    add_dependencies(e2e_tst_tunnelhandlers standin_route standin_ifconfig standin_pfctl standin_killall)
endif()

# The service handlers' lab test runs openvpn through the tool.
if(TARGET e2e_tst_servicehandlerslab)
    add_dependencies(e2e_tst_servicehandlerslab Kalvix openvpn_adapter halvoren_engines)
endif()

# The connect sequence end to end.
if(TARGET e2e_tst_connectsequence)
    add_dependencies(e2e_tst_connectsequence Kalvix openvpn_adapter halvoren_engines
        standin_route standin_ifconfig standin_pfctl standin_killall)
endif()

# Front end and back end in two processes over the WebSocket transport: a
# probe front end against the test's back end, and the test's front end
# alone against the built application.
if(TARGET e2e_tst_websocketfrontend)
    add_executable(e2e_frontendprobe ${CMAKE_CURRENT_SOURCE_DIR}/e2e/frontendprobe.cpp)
    target_link_libraries(e2e_frontendprobe PRIVATE halvoren_testsupport)
    halvoren_warnings(e2e_frontendprobe)
    target_compile_definitions(e2e_tst_websocketfrontend PRIVATE
        HALVOREN_FRONTEND_PROBE="$<TARGET_FILE:e2e_frontendprobe>")
    add_dependencies(e2e_tst_websocketfrontend e2e_frontendprobe Brellwick Kalvix openvpn_adapter halvoren_engines
        standin_route standin_ifconfig standin_pfctl standin_killall)
endif()

# The connect sequence's benchmark: built and run by `make bench` only.
add_executable(bench_connectsequence EXCLUDE_FROM_ALL ${CMAKE_CURRENT_SOURCE_DIR}/e2e/bench_connectsequence.cpp)
target_link_libraries(bench_connectsequence PRIVATE halvoren_e2esupport)
halvoren_warnings(bench_connectsequence)
# The DNS steps run the network-services stand-in, as in the application.
add_dependencies(bench_connectsequence Kalvix openvpn_adapter halvoren_engines standin_networksetup)
add_custom_target(bench
    COMMAND ${CMAKE_COMMAND} -E env ${HALVOREN_TEST_ENV} $<TARGET_FILE:bench_connectsequence> -silent measure
    DEPENDS bench_connectsequence
    USES_TERMINAL
    COMMENT "Connect sequence against bare openvpn")
# The WebSocket transport's connect beside a bare QWebSocket, in one
# process on loopback.
add_executable(bench_websocketconnect EXCLUDE_FROM_ALL ${CMAKE_CURRENT_SOURCE_DIR}/e2e/bench_websocketconnect.cpp)
target_link_libraries(bench_websocketconnect PRIVATE halvoren_testsupport)
halvoren_warnings(bench_websocketconnect)
add_custom_target(bench_websocketconnect_run
    COMMAND ${CMAKE_COMMAND} -E env ${HALVOREN_TEST_ENV} $<TARGET_FILE:bench_websocketconnect>
    DEPENDS bench_websocketconnect
    USES_TERMINAL
    COMMENT "WebSocket transport's connect against a bare QWebSocket")
add_dependencies(bench bench_websocketconnect_run)
# 200 OpenVPN connects in one process, none of them stalled: on request
# only (cmake --build build --target bench_openvpn_soak), it takes minutes.
add_custom_target(bench_openvpn_soak
    COMMAND ${CMAKE_COMMAND} -E env ${HALVOREN_TEST_ENV} $<TARGET_FILE:bench_connectsequence> -silent soak
    DEPENDS bench_connectsequence
    USES_TERMINAL
    COMMENT "OpenVPN connects in a row, looking for a stalled one")

# Start requests through the back end for OpenConnect, WireGuard and the
# stealth forwarders.
if(TARGET e2e_tst_startrequests)
    add_dependencies(e2e_tst_startrequests Kalvix openvpn_adapter openconnect_engine halvoren_engines
        halvoren_stealth_engines standin_route standin_ifconfig standin_pfctl standin_killall standin_rm)
endif()

# Disconnects and reconnects over OpenVPN and WireGuard through the back end.
if(TARGET e2e_tst_routinestops)
    add_dependencies(e2e_tst_routinestops Kalvix openvpn_adapter halvoren_engines
        standin_route standin_ifconfig standin_pfctl standin_killall standin_rm)
endif()

# A personal WireGuard file added through its settings page connects to the
# lab's peer through the back end.
if(TARGET e2e_tst_personalwireguard)
    add_dependencies(e2e_tst_personalwireguard Kalvix halvoren_engines
        standin_route standin_ifconfig standin_pfctl standin_killall standin_rm)
endif()

# The WireGuard benchmark: built and run by `make bench` only.
add_executable(bench_wireguard EXCLUDE_FROM_ALL ${CMAKE_CURRENT_SOURCE_DIR}/e2e/bench_wireguard.cpp)
target_link_libraries(bench_wireguard PRIVATE halvoren_e2esupport)
halvoren_warnings(bench_wireguard)
add_dependencies(bench_wireguard Kalvix halvoren_engines
    standin_route standin_ifconfig standin_pfctl standin_killall standin_rm standin_networksetup)
add_custom_target(bench_wireguard_run
    COMMAND ${CMAKE_COMMAND} -E env ${HALVOREN_TEST_ENV} $<TARGET_FILE:bench_wireguard> -silent measure
    # Connect-disconnect cycles in a process of their own, so that nothing
    # of the timed runs weighs on the heap figures.
    COMMAND ${CMAKE_COMMAND} -E env ${HALVOREN_TEST_ENV} $<TARGET_FILE:bench_wireguard> -silent cycles
    DEPENDS bench_wireguard
    USES_TERMINAL
    COMMENT "WireGuard start request against the bare setup request, wireguard-go and wg; connect cycles")
add_dependencies(bench bench_wireguard_run)
