#pragma once

class TDTask;

// What the task views, the scripting interface and the start-up ask of the timer: which task it times,
// how to start, pause or stop it.
class TDTimerController {
public:
    virtual ~TDTimerController() = default;

    // The timed task, or nullptr.
    virtual TDTask* task() const = 0;
    virtual bool isTimingTask(const TDTask* task) const = 0;
    // Stops timing and closes the timer.
    virtual void stopAndClose() = 0;
    virtual void pauseOrResume() = 0;
    virtual bool isTimerActive() const = 0;
    // Begin Timing: a task that cannot be timed is refused with the alert sound; any other starts the clock,
    // its panel shown unless "timerWindowHidden" is on. False when refused.
    virtual bool beginTiming(TDTask* task) = 0;
    // Takes up the task whose time log survived the last run, as bookkeeping (no undo step).
    virtual void resumeTiming(TDTask* task) = 0;
};
