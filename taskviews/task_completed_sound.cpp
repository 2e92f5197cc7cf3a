/*
 * Plays one completion sound for a batch of tasks, but only when sound effects are on in the
 * standard user defaults, and at the volume kept there.
 */
#include "taskviews/task_completed_sound.h"

#include "model/task.h"
#include "platform/defaults/user_defaults.h"
#include "platform/sound/sound_sink.h"

#include <QRandomGenerator>

void playTaskCompletedSoundForTasks(const QList<TDTask*>& tasks) {
    const platform::UserDefaults& defaults = platform::UserDefaults::standard();
    if (!defaults.boolean(QStringLiteral("playSoundEffects"))) return;
    // One random bit picks which of the two names TDTask gives for these tasks is played.
    const bool first = (QRandomGenerator::global()->generate() & 1U) != 0;
    platform::SoundSink::shared().playSound(TDTask::taskCompletedSoundName(tasks, first),
                                            defaults.real(QStringLiteral("soundEffectVolume")));
}
