#pragma once

// How a save of the library ended. A store held by an operation is no failure: the save is
// rescheduled, and the changes stay in the context until the retry saves them.
enum class TDLibrarySaveOutcome { Saved, Rescheduled, Failed };
