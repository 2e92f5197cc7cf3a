# Run by ctest once the discovered tests are added: labels "exit-paths" the runs that end a library or
# the program, each way a person or the desktop ends one (a quit that saves, from the main window or by
# its key from another, Quit Anyway, a quit waiting for another program's hold on the store, a quit
# signal, a quit after the library moved, a switch, a restore, a full sync), and a switch while
# a sync fails. `ctest -L exit-paths` runs them alone. A name matches whole, up to its parameter.
set(exit_path_tests
    "[A-Za-z]+/ExitPathScenario\\.[A-Za-z]+|[A-Za-z]+/QuitKeyScenario\\.[A-Za-z]+|QuitKeyHeldScenario\\.[A-Za-z]+|QuitBusyStoreScenario\\.[A-Za-z]+|LibraryMovedScenario\\.[A-Za-z]+|ProgramRunTest\\.[A-Za-z]+|LibrarySwitchScenario\\.[A-Za-z]+|SyncLibrarySwitchScenario\\.[A-Za-z]+|BackupRestoreScenario\\.[A-Za-z]+|SyncScenario\\.AFullSync[A-Za-z]+|EveryWindowScenario\\.A(FullSync|RestoreFromBackup|LibraryTheFileManager)[A-Za-z]+")
file(GLOB discovered "${ORDELLO_DISCOVERED_TESTS_DIR}/*_tests.cmake")
foreach(tests_file IN LISTS discovered)
    file(STRINGS "${tests_file}" added REGEX "^add_test\\(\\[=\\[(${exit_path_tests})(/[A-Za-z]+)?( |\\]=\\])")
    foreach(line IN LISTS added)
        string(REGEX REPLACE "^add_test\\(\\[=\\[([^]]*)\\]=\\].*" "\\1" name "${line}")
        set_tests_properties("${name}" PROPERTIES LABELS exit-paths)
    endforeach()
endforeach()
