# What `cmake --graphviz` draws: the layers and the programs, one graph, without the tests.
set(GRAPHVIZ_GRAPH_NAME "zarnip layers")
set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)
set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)
set(GRAPHVIZ_IGNORE_TARGETS "^zarnip_layer_check_" "^zarnip_upward_call$" "^zarnip_fuzz" "^zarnip_tests$"
    "^GTest::" "gtest" "LINK_LIBRARY" "^Threads::")
