# Written by scripts/unity_apart.py from ordello_unity_excluded: run it again after changing that list.
# Each line is a batch of excluded sources that share no file-local name; the rest compile alone.
set(ordello_unity_apart_batches
    app/gui/goto_view_controller.cpp,app/gui/tag_button.cpp
    controls/gui/colored_checkbox_button_cell.cpp,controls/gui/date_picker.cpp
    store/library_backup_reader.cpp,store/library_data_upgrade.cpp,store/library_manager.cpp
    taskviews/gui/cell_picture_cache.cpp,taskviews/gui/task_info_text_field.cpp,taskviews/gui/tasks_header_view.cpp,taskviews/gui/tasks_view_input.cpp
    tests/model/ordered_collection_test.cpp,tests/model/recurrence_next_date_test.cpp,tests/model/recurrence_test.cpp,tests/model/rule_archiving_test.cpp,tests/model/rule_predicate_translator_test.cpp
    tests/model/recurrence_rule_test.cpp,tests/model/recurring_copies_test.cpp,tests/model/rule_test.cpp
    tests/model/recurrence_text_test.cpp,tests/model/smart_folder_test.cpp
    tests/platform/calendarstore/calendar_task_test.cpp,tests/platform/objectstore/merge_test.cpp,tests/platform/predicates/predicate_parser_test.cpp
    tests/platform/objectstore/relationship_test.cpp,tests/platform/predicates/sort_descriptor_test.cpp
    tests/store/editor_registry_test.cpp,tests/store/library_restore_test.cpp
    tests/sync/calendar_sync_pass_test.cpp,tests/sync/full_sync_window_test.cpp,tests/sync/merge_mends_test.cpp
    tests/sync/merge_upload_test.cpp,tests/sync/transport_errors_test.cpp
)
