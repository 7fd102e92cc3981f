# These tests drive libunbound directly too, beside the application's
# resolver, which loads it at run time.
foreach(test IN ITEMS backend_tst_unboundisolation backend_tst_unbounddnslookup)
    target_link_libraries(${test} PRIVATE PkgConfig::UNBOUND)
endforeach()
