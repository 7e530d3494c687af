// "--test-playback-observation": the play position is published apart from the document model,
// seeking and stopping move it, and each document keeps its own position across tab switches.
#include "main/diagnostics/DiagnosticModes.hpp"
#include "main/diagnostics/HardCheck.hpp"
#include "main/studio/Studio.hpp"

#include <QTimer>

#include <cstdio>

namespace tq {

void playbackObservationSelfTest() {
    Studio studio;
    studio.timer()->stop();
    studio.setRecents(std::make_shared<RecentItems>());
    const AudioClip silence = AudioClip::fromSamples({Samples(48000, 0.0f)}, 48000);
    Session test;
    test.name = QStringLiteral("test");
    test.original = silence;
    test.clip = silence;
    studio.setSessions({test});

    int modelChanges = 0;
    std::vector<double> positions;
    QObject::connect(&studio, &Studio::changed, [&] { ++modelChanges; });
    QObject::connect(&studio.playbackPosition(), &PlaybackPosition::timeChanged,
                     [&](double time) { positions.push_back(time); });

    for (int i = 1; i <= 60; ++i) {
        studio.playbackPosition().setTime(i / 100.0);
        studio.setMeter(float(i / 100.0));
    }
    hardCheck(modelChanges == 0);
    hardCheck(positions.size() == 60 && positions.back() == 0.6);
    studio.playbackPosition().setTime(0.6);
    hardCheck(positions.size() == 60);

    studio.setGain(3);
    hardCheck(modelChanges >= 1);

    studio.setSelection(std::nullopt);
    studio.seek(0.25, false);
    hardCheck(studio.playhead() == 0.25 && positions.back() == 0.25);

    studio.stop();
    studio.playbackPosition().setTime(studio.playbackRange().lower);
    hardCheck(studio.playhead() == 0 && positions.back() == 0);

    Session second = test;
    second.id = Uuid::random();
    second.name = QStringLiteral("second");
    std::vector<Session> sessions = studio.sessions();
    sessions.push_back(second);
    studio.setSessions(sessions);
    studio.playbackPosition().setTime(0.3);
    studio.choose(1, true);
    hardCheck(studio.playhead() == 0);
    studio.choose(0, true);
    hardCheck(studio.playhead() == 0.3 && positions.back() == 0.3);

    std::printf("PASS: playback observation isolation, edit notification, seek, stop and per-file position "
                "restoration\n");
}

} // namespace tq
