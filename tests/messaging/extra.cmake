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
