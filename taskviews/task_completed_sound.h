#pragma once

#include <QList>

class TDTask;

// One sound for the tasks a person has just completed, when "playSoundEffects" is on: themed by the first
// title that calls for it, at "soundEffectVolume". Completions the program makes (copies, sync, imports)
// stay silent, so the model never plays it.
void playTaskCompletedSoundForTasks(const QList<TDTask*>& tasks);
