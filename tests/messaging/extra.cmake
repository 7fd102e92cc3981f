# The two-process WebSocket test runs a back-end side and a client side as
# programs of their own.
foreach(side IN ITEMS backend client)
    add_executable(messaging_test_${side} ${CMAKE_CURRENT_LIST_DIR}/websocket${side}side.cpp)
    target_link_libraries(messaging_test_${side} PRIVATE halvoren_app Qt6::Test)
    halvoren_warnings(messaging_test_${side})
endforeach()

if(TARGET messaging_tst_websockettwoprocesses)
    target_compile_definitions(messaging_tst_websockettwoprocesses PRIVATE
        MESSAGING_TEST_BACKEND="$<TARGET_FILE:messaging_test_backend>"
        MESSAGING_TEST_CLIENT="$<TARGET_FILE:messaging_test_client>")
    add_dependencies(messaging_tst_websockettwoprocesses messaging_test_backend messaging_test_client)
endif()

# The listener checks against a full kernel table: the table is filled by
# the helper tool tests' flooder, in a network namespace of the test's own.
if(TARGET messaging_tst_loopbacklistener)
    target_compile_definitions(messaging_tst_loopbacklistener PRIVATE
        CONNECTION_FLOOD="$<TARGET_FILE:connection_flood>")
    add_dependencies(messaging_tst_loopbacklistener connection_flood)
    set_tests_properties(messaging_tst_loopbacklistener PROPERTIES LABELS "messaging;e2e")
endif()

# Another user's socket that meets a front end's connection to its back end
# in a TCP simultaneous open: what the program's WebSocket ends are tried
# against between two users.
add_executable(messaging_test_simultaneous_open ${CMAKE_CURRENT_LIST_DIR}/simultaneousopen.cpp)
target_link_libraries(messaging_test_simultaneous_open PRIVATE Qt6::Core)
halvoren_warnings(messaging_test_simultaneous_open)
