# The process's tests. tst_brellwick runs the built program in every mode,
# inside a network namespace of its own so that the clean-up's system
# programs (the stand-ins behind the set-uid tool) keep their state apart;
# it needs root for that and skips those cases otherwise. The latency check
# borrows the helper tool's late ICMP responder.

if(TARGET app_tst_brellwick)
    # Another user's socket in a simultaneous open, a bare WebSocket client
    # and the helper tool tests' flooder, for the WebSocket ends between two
    # users.
    target_compile_definitions(app_tst_brellwick PRIVATE
        APP_ICMP_RESPONDER="$<TARGET_FILE:kalvix_test_responder>"
        SIMULTANEOUS_OPEN="$<TARGET_FILE:messaging_test_simultaneous_open>"
        MESSAGING_TEST_CLIENT="$<TARGET_FILE:messaging_test_client>"
        CONNECTION_FLOOD="$<TARGET_FILE:connection_flood>")
    add_dependencies(app_tst_brellwick Brellwick Kalvix halvoren_engines kalvix_test_responder
        messaging_test_simultaneous_open messaging_test_client connection_flood
        standin_networksetup standin_route standin_ifconfig standin_pfctl standin_rm standin_ps
        standin_killall)
    set_tests_properties(app_tst_brellwick PROPERTIES LABELS "app;e2e")
endif()

# The front end alone against another user's listeners: a crowd of them on
# one port is made by the helper tool tests' flooder.
if(TARGET app_tst_frontendrunnable)
    target_compile_definitions(app_tst_frontendrunnable PRIVATE
        CONNECTION_FLOOD="$<TARGET_FILE:connection_flood>")
    add_dependencies(app_tst_frontendrunnable connection_flood)
endif()
