#pragma once

#include "taskviews/task_row_facts.h"

// The facts of a row that shows nothing but its title.
inline TDTaskRowFacts factsWithTitle(const QString& title) {
    TDTaskRowFacts facts;
    facts.title = title;
    return facts;
}
