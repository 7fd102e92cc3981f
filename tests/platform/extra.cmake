# The platform layer's tests. Programs they need besides the test executables:
#   platform_test_faketool        answers as a test tells it, in place of the
#                                 helper tool (see faketool.cpp)
#   platform_test_sigtermsubject  holds the signal handler (see sigtermsubject.cpp)
# Tests that run the real set-uid tool or make network namespaces carry the
# e2e label as well and skip when not run as root.

add_executable(platform_test_faketool ${CMAKE_CURRENT_LIST_DIR}/faketool.cpp)
halvoren_warnings(platform_test_faketool)

add_executable(platform_test_sigtermsubject ${CMAKE_CURRENT_LIST_DIR}/sigtermsubject.cpp)
target_link_libraries(platform_test_sigtermsubject PRIVATE halvoren_app)
halvoren_warnings(platform_test_sigtermsubject)

foreach(test IN ITEMS kalvixrunner kalvixcommands macosroutes routingtableipv4 sigtermhandler)
    if(TARGET platform_tst_${test})
        target_compile_definitions(platform_tst_${test} PRIVATE
            PLATFORM_FAKE_TOOL="$<TARGET_FILE:platform_test_faketool>"
            PLATFORM_SIGTERM_SUBJECT="$<TARGET_FILE:platform_test_sigtermsubject>")
        add_dependencies(platform_tst_${test} platform_test_faketool platform_test_sigtermsubject
            Kalvix halvoren_engines standin_networksetup standin_route standin_ifconfig standin_pfctl
            standin_rm)
    endif()
endforeach()

foreach(test IN ITEMS kalvixcommands macosroutes routingtableipv4)
    if(TARGET platform_tst_${test})
        set_tests_properties(platform_tst_${test} PROPERTIES LABELS "platform;e2e")
    endif()
endforeach()

# The layer's second half: DNS of the network services, the LAN blocker,
# black-hole routes, system integration and processes. They run the real
# tool, the stand-ins (pfctl puts rules in force with nftables inside a
# test's namespace) and copies of ps and killall; the latency check borrows
# the helper tool's late ICMP responder.
foreach(test IN ITEMS networkservices lanblocker blackholeroutes systemintegration processes osabstraction
                      kalvixrunner kalvixcommands macosroutes routingtableipv4 sigtermhandler)
    if(TARGET platform_tst_${test})
        add_dependencies(platform_tst_${test} Kalvix halvoren_engines standin_networksetup standin_route
            standin_ifconfig standin_pfctl standin_rm standin_ps standin_killall standin_loginitems
            standin_system_profiler standin_security standin_PlistBuddy)
    endif()
endforeach()
if(TARGET platform_tst_systemintegration)
    target_compile_definitions(platform_tst_systemintegration PRIVATE
        PLATFORM_ICMP_RESPONDER="$<TARGET_FILE:kalvix_test_responder>")
    add_dependencies(platform_tst_systemintegration kalvix_test_responder)
endif()
foreach(test IN ITEMS networkservices lanblocker blackholeroutes systemintegration)
    if(TARGET platform_tst_${test})
        set_tests_properties(platform_tst_${test} PROPERTIES LABELS "platform;e2e")
    endif()
endforeach()
