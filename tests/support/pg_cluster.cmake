# A throwaway PostgreSQL cluster for the tests that run the engine on it:
# started before them and stopped after them (also when they fail) by a CTest
# fixture. Each build tree has its own cluster directory and port, so the
# default and sanitizer trees can run their tests at the same time. The tests
# find the connection string in DESK_PG_CLUSTER/conninfo.
set(DESK_PG_CLUSTER_DIR ${CMAKE_BINARY_DIR}/pgcluster)
add_test(NAME pg_cluster_start COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/pg_cluster.sh start ${DESK_PG_CLUSTER_DIR})
add_test(NAME pg_cluster_stop COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/pg_cluster.sh stop ${DESK_PG_CLUSTER_DIR})
set_tests_properties(pg_cluster_start PROPERTIES FIXTURES_SETUP pg_cluster TIMEOUT 120)
set_tests_properties(pg_cluster_stop PROPERTIES FIXTURES_CLEANUP pg_cluster TIMEOUT 120)

# The properties a test program's tests need to use the cluster.
set(DESK_PG_TEST_PROPERTIES FIXTURES_REQUIRED pg_cluster ENVIRONMENT DESK_PG_CLUSTER=${DESK_PG_CLUSTER_DIR})
