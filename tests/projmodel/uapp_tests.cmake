# The user-application container: its tree, pages and interfaces offscreen,
# and end to end with a registry online to the simulated device.
if(TARGET platform_gui)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  caldx_test(projmodel_uapp_tests
    SOURCES uapp_core_test.cpp uapp_node_test.cpp uapp_program_test.cpp uapp_kor3_test.cpp
    LIBS projmodel registry Qt6::Test)
  add_dependencies(projmodel_uapp_tests res_Kor3RZ res_QdRZ)
  caldx_test(projmodel_uapp_sim_tests
    SOURCES uapp_sim_test.cpp
    LIBS projmodel registry zentar drivelink netbus Qt6::Test
    ENV CALDX_SHOT_DIR=${CMAKE_CURRENT_BINARY_DIR}/shots)
  add_dependencies(projmodel_uapp_sim_tests res_Kor3RZ res_QdRZ)
endif()

# The container's online status reported from other threads, also under
# the thread sanitizer.
caldx_test(projmodel_uapp_thread_tests TSAN
  SOURCES uapp_thread_test.cpp
  LIBS projmodel)

# The variable dictionary over a small registry; its CSV rows are read back
# by Python's csv module.
caldx_test(projmodel_uapp_variables_tests
  SOURCES uapp_variables_test.cpp
  LIBS projmodel registry)

# Instance collections: New and Delete with the registry and the wiring,
# rebuilding, the instance table in print and the collection page.
if(TARGET platform_gui)
  caldx_test(projmodel_uapp_instances_tests
    SOURCES uapp_instances_test.cpp
    LIBS projmodel registry Qt6::Test
    ENV CALDX_SHOT_DIR=${CMAKE_CURRENT_BINARY_DIR}/shots)
  add_dependencies(projmodel_uapp_instances_tests res_Kor3RZ res_QdRZ)
endif()

# The non-volatile-memory parameters and snapshot over a registry with a
# simulated device side, and the download question offscreen.
if(TARGET platform_gui)
  caldx_test(projmodel_uapp_nvm_tests
    SOURCES uapp_nvm_test.cpp
    LIBS projmodel registry drivelink
    ENV CALDX_SHOT_DIR=${CMAKE_CURRENT_BINARY_DIR}/shots)
  add_dependencies(projmodel_uapp_nvm_tests res_Kor3RZ)
endif()

# The document hooks, the project state, the project report (read from the
# print job's objects), the print options and task selection.
if(TARGET platform_gui)
  caldx_test(projmodel_uapp_hooks_tests
    SOURCES uapp_hooks_test.cpp
    LIBS projmodel registry drivelink Qt6::Test
    ENV CALDX_SHOT_DIR=${CMAKE_CURRENT_BINARY_DIR}/shots)
  add_dependencies(projmodel_uapp_hooks_tests res_Kor3RZ res_QdRZ)
endif()

# Instance collections over the real registry of a module.
caldx_test(projmodel_uapp_instances_registry_tests
  SOURCES uapp_instances_registry_test.cpp
  LIBS projmodel registry)

# The wiring: its model and wire programs (checked against programs written
# by wire_vectors.py), its trees, the assignments poller and the
# wire-properties dialog.
caldx_test(projmodel_wiring_tests
  SOURCES wiring/wire_model_test.cpp wiring/wire_trees_test.cpp wiring/wire_poll_test.cpp
  LIBS projmodel registry)
if(TARGET platform_gui)
  caldx_test(projmodel_wiring_dialog_tests
    SOURCES wiring/wire_dialog_test.cpp
    LIBS projmodel registry
    ENV CALDX_SHOT_DIR=${CMAKE_CURRENT_BINARY_DIR}/shots)
  add_dependencies(projmodel_wiring_dialog_tests res_Kor3RZ)
endif()

# The assignments poller with the registry's notifying thread, also under the
# thread sanitizer.
caldx_test(projmodel_wiring_thread_tests TSAN
  SOURCES wiring/wire_thread_test.cpp
  LIBS projmodel registry)
