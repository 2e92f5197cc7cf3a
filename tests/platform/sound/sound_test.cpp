/*
 * Tests SoundPlayer against RecordingOutput, a fake output that records each play. The fixture's
 * Shared block collects the recorded plays and their finish callbacks, and a sound counts as
 * playing until the test calls finishAll. An optional semaphore gate holds play() so that requests
 * pile up as pending, and a failing `answer` turns every play into an error. Other tests cover
 * where sound files are found, what gets logged when no output is available, and the real Canberra
 * back end on a machine without audio.
 */
#include "platform/sound/sound.h"
#include "platform/sound/canberra_sound_output.h"
#include "platform/sound/sound_player.h"
#include "platform/sound/sound_resources.h"
#include "tests/support/standard_error_capture.h"
#include "tests/support/test_environment.h"

#include <QFile>
#include <QMutex>
#include <QSemaphore>

namespace {

using platform::SoundOutput;
using platform::SoundPlayer;

// Records what it is asked to play; the test ends playbacks itself, and may hold play() at a gate.
struct RecordingOutput : SoundOutput {
    // Shared lives in the fixture and outlives every output the player makes. Its mutex guards
    // `played` and `finishers`, which the outputs fill while the test reads them.
    struct Shared {
        QMutex mutex;
        QStringList played;  // "<file name> <volume>"
        std::vector<std::function<void()>> finishers;
        QSemaphore* gate = nullptr;
        Status answer;
    };
    explicit RecordingOutput(Shared& s) : shared(s) {}
    Status play(quint32, const QString& path, double volume, std::function<void()> finished) override {
        // The gate is taken before the mutex, so a held play() never blocks the test's played() or
        // finishAll().
        if (shared.gate) shared.gate->acquire();
        QMutexLocker lock(&shared.mutex);
        // A failing answer records nothing and keeps no finisher, so nothing is left playing.
        if (!shared.answer) return shared.answer;
        shared.played << QStringLiteral("%1 %2").arg(QFileInfo(path).fileName()).arg(volume);
        shared.finishers.push_back(std::move(finished));
        return {};
    }
    Status playAlert(quint32, std::function<void()> finished) override {
        QMutexLocker lock(&shared.mutex);
        if (!shared.answer) return shared.answer;
        shared.played << QStringLiteral("alert");
        shared.finishers.push_back(std::move(finished));
        return {};
    }
    Shared& shared;
};

class SoundTest : public ::testing::Test {
protected:
    QStringList played() {
        QMutexLocker lock(&output.mutex);
        return output.played;
    }
    // The finishers are swapped out under the lock and called after it is released, so none runs
    // while the mutex is held.
    void finishAll() {
        std::vector<std::function<void()>> finishers;
        {
            QMutexLocker lock(&output.mutex);
            finishers.swap(output.finishers);
        }
        for (auto& f : finishers) f();
    }
    // Settled means no request is still waiting to be set up.
    bool settled() { return player.pendingCount() == 0; }

    RecordingOutput::Shared output;
    // The player makes its outputs through this factory, and each one writes into the same
    // `output` block.
    SoundPlayer player{[this] { return std::make_unique<RecordingOutput>(output); }};
};

TEST_F(SoundTest, ProgramSoundsAreFoundInTheBuildTree) {
    for (const char* name :
         {"task_completed.oga", "party1.oga", "party2.oga", "space1.oga", "space2.oga", "archive.oga"})
        EXPECT_TRUE(QFileInfo(platform::soundResourcePath(QString::fromLatin1(name))).isFile()) << name;
    // Another ending finds the same sound; names that would leave the folder find nothing.
    EXPECT_EQ(QFileInfo(platform::soundResourcePath(QStringLiteral("archive.m4a"))).fileName(),
              QStringLiteral("archive.oga"));
    // A name that climbs out of the sounds folder yields an empty path rather than a file.
    EXPECT_EQ(platform::soundResourcePath(QStringLiteral("../sounds/archive.oga")), QString());
    EXPECT_EQ(platform::soundResourcePath(QStringLiteral("no_such_sound.oga")), QString());
}

TEST_F(SoundTest, PlaysAtTheVolumeOfTheMomentAndHoldsTheSoundUntilItEnds) {
    auto sound = TDSound::soundNamed(QStringLiteral("task_completed.oga"), player);
    EXPECT_EQ(sound->volume(), 1.0);
    sound->setVolume(0.7);
    sound->play();
    sound->setVolume(0.25);  // only for later plays
    sound->play();
    // The weak pointer shows whether the player keeps the sound alive after the test drops its own
    // reference.
    const std::weak_ptr<TDSound> weak = sound;
    sound.reset();

    ASSERT_TRUE(testsupport::spinUntil([this] { return settled() && player.playingCount() == 2; }));
    EXPECT_EQ(played(), (QStringList{QStringLiteral("task_completed.oga 0.7"),
                                     QStringLiteral("task_completed.oga 0.25")}));
    // Both plays are unfinished, so the player still holds the sound.
    EXPECT_FALSE(weak.expired());

    finishAll();
    ASSERT_TRUE(testsupport::spinUntil([this] { return player.playingCount() == 0; }));
    // With every play finished, nothing holds the sound any more.
    EXPECT_TRUE(weak.expired());
}

TEST_F(SoundTest, TheBeepIsTheDesktopsAlertAndEndsLikeAnySound) {
    EXPECT_TRUE(player.beep());
    ASSERT_TRUE(testsupport::spinUntil([this] { return settled() && player.playingCount() == 1; }));
    EXPECT_EQ(played(), QStringList{QStringLiteral("alert")});
    finishAll();
    ASSERT_TRUE(testsupport::spinUntil([this] { return player.playingCount() == 0; }));
}

TEST_F(SoundTest, AFifthWaitingRequestIsTheLastAccepted) {
    QSemaphore gate;
    output.gate = &gate;
    auto sound = TDSound::soundNamed(QStringLiteral("space1.oga"), player);
    // With no permits, each request blocks in play() and stays pending. The cap's worth is
    // accepted and the next is refused.
    for (int i = 0; i < SoundPlayer::kMaximumPending; ++i) EXPECT_TRUE(player.play(sound, 1.0)) << i;
    EXPECT_FALSE(player.play(sound, 1.0));
    sound->play();  // dropped quietly
    EXPECT_EQ(player.pendingCount(), SoundPlayer::kMaximumPending);

    // One permit lets one set-up complete, so pending drops by one and one more request fits.
    gate.release(1);  // one set-up finishes: room for one more
    ASSERT_TRUE(
        testsupport::spinUntil([this] { return player.pendingCount() == SoundPlayer::kMaximumPending - 1; }));
    EXPECT_TRUE(player.play(sound, 1.0));
    EXPECT_FALSE(player.play(sound, 1.0));

    // Enough permits for every remaining request; in all, the cap plus the one accepted later got
    // played.
    gate.release(SoundPlayer::kMaximumPending);
    ASSERT_TRUE(testsupport::spinUntil([this] { return settled(); }));
    EXPECT_EQ(played().size(), SoundPlayer::kMaximumPending + 1);
    finishAll();
    ASSERT_TRUE(testsupport::spinUntil([this] { return player.playingCount() == 0; }));
}

// Standard error of the test process while `run` runs.
QString standardErrorOf(const std::function<void()>& run) {
    // Standard error is captured only while `run` runs.
    testsupport::StandardErrorCapture capture;
    run();
    return capture.text();
}

TEST_F(SoundTest, WithoutOutputNothingPlaysAndThatIsLoggedOnce) {
    // Every play now fails as Unavailable, and the log is checked for a single notice over three
    // plays.
    output.answer = TDError::make(SoundOutput::Unavailable, QStringLiteral("no device"));
    auto sound = TDSound::soundNamed(QStringLiteral("party1.oga"), player);
    const QString log = standardErrorOf([&] {
        for (int i = 0; i < 3; ++i) {
            sound->play();
            ASSERT_TRUE(testsupport::spinUntil([this] { return settled(); }));
        }
    });
    EXPECT_EQ(log.count(QStringLiteral("Sound effects are off: no audio output (no device)")), 1)
        << log.toStdString();
    EXPECT_EQ(player.playingCount(), 0);
}

TEST_F(SoundTest, AMissingSoundLogsAnErrorAndPlaysNothing) {
    auto sound = TDSound::soundNamed(QStringLiteral("fanfare.oga"), player);
    const QString log = standardErrorOf([&] {
        sound->play();
        ASSERT_TRUE(testsupport::spinUntil([this] { return settled(); }));
    });
    EXPECT_TRUE(log.contains(QStringLiteral(
        "ERROR: Could not get the audio player to load sound: no sound named \"fanfare.oga\"")))
        << log.toStdString();
    EXPECT_TRUE(played().isEmpty());
}

// The real back end on a machine without audio hardware (the test's folders hide any sound server;
// the second player names a driver that does not exist): nothing fails, nothing hangs.
TEST(CanberraSound, PlaysWithoutAudioHardware) {
    // The empty name leaves CANBERRA_DRIVER as the environment set it; the second pass forces a
    // driver that does not exist.
    for (const char* driver : {"", "no-such-driver"}) {
        if (*driver) qputenv("CANBERRA_DRIVER", driver);
        {
            SoundPlayer player([] { return std::make_unique<platform::CanberraSoundOutput>(); });
            auto sound = TDSound::soundNamed(QStringLiteral("task_completed.oga"), player);
            sound->setVolume(0.5);
            const QString log = standardErrorOf([&] {
                for (int i = 0; i < 3; ++i) {
                    sound->play();
                    ASSERT_TRUE(testsupport::spinUntil([&] { return player.pendingCount() == 0; }));
                }
                player.beep();
                ASSERT_TRUE(testsupport::spinUntil([&] { return player.pendingCount() == 0; }));
            });
            // Each player logs the "off" notice at most once, and exactly once with the missing
            // driver.
            EXPECT_LE(log.count(QStringLiteral("Sound effects are off")), 1) << driver;
            if (*driver) {
                EXPECT_EQ(log.count(QStringLiteral("Sound effects are off")), 1) << log.toStdString();
            }
        }  // stopping the player cancels what may still play
        // The variable is unset after each pass, so neither the next pass nor later tests see the
        // forced driver.
        qunsetenv("CANBERRA_DRIVER");
    }
}

}  // namespace
