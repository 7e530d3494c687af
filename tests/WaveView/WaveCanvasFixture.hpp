#pragma once
// A real Studio with one open document shown by a real canvas on the offscreen platform, the peak
// indexes awaited through the store's signal, and pixels read from grab().
#include "main/WaveView/AudioCanvas.hpp"
#include "main/WaveView/WaveNSView.hpp"
#include "main/studio/Studio.hpp"
#include "main/waveform/WaveIndexStore.hpp"

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

class WaveCanvasFixture : public ::testing::Test {
  protected:
    // Plot 400 points wide (the gutter adds 42), 240 high.
    static constexpr int plotWidth = 400;
    static constexpr int viewHeight = 240;

    void SetUp() override {
        studio = std::make_unique<tq::Studio>();
        studio->timer()->stop();
        host = std::make_unique<tq::AudioCanvas>(studio.get(), false);
        host->resize(plotWidth + 42, viewHeight);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }
    void TearDown() override {
        host.reset();
        studio.reset();
    }

    tq::WaveNSView& canvas() { return *host->canvas(); }

    // `channels` channels of a square wave of ±level with a period of 64 samples.
    static tq::AudioClip square(size_t channels, size_t frames, float level, double rate = 48000) {
        std::vector<tq::Samples> samples(channels, tq::Samples(frames));
        for (auto& channel : samples)
            for (size_t i = 0; i < frames; ++i)
                channel[i] = (i / 32) % 2 == 0 ? level : -level;
        return tq::AudioClip::fromSamples(std::move(samples), rate);
    }

    void open(const tq::AudioClip& audio) {
        tq::Session session;
        session.name = "square.wav";
        session.original = audio;
        session.clip = audio;
        auto sessions = studio->sessions();
        sessions.push_back(session);
        studio->setSessions(sessions);
        ASSERT_TRUE(studio->choose(int(sessions.size()) - 1, true));
    }

    // Paints once and waits until the image holds the waveform.
    void waitForPeaks() {
        QSignalSpy ready(&tq::WaveIndexStore::shared(), &tq::WaveIndexStore::peaksReady);
        canvas().grab();
        while (!tq::WaveIndexStore::shared().request(studio->clip().channels))
            ASSERT_TRUE(ready.wait(20000));
        QCoreApplication::processEvents();
    }

    QImage picture() { return canvas().grab().toImage().convertToFormat(QImage::Format_RGB32); }

    static QColor rgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }
    // `over` at `opacity` over `under`.
    static QColor blend(const QColor& over, double opacity, const QColor& under) {
        return QColor::fromRgbF(float(over.redF() * opacity + under.redF() * (1 - opacity)),
                                float(over.greenF() * opacity + under.greenF() * (1 - opacity)),
                                float(over.blueF() * opacity + under.blueF() * (1 - opacity)));
    }
    static ::testing::AssertionResult near(const QColor& got, const QColor& want, int tolerance = 3) {
        if (std::abs(got.red() - want.red()) <= tolerance &&
            std::abs(got.green() - want.green()) <= tolerance &&
            std::abs(got.blue() - want.blue()) <= tolerance)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "got " << got.name().toStdString() << ", want " << want.name().toStdString();
    }
    static QColor background() { return rgb(0.105, 0.12, 0.14); }

    std::unique_ptr<tq::Studio> studio;
    std::unique_ptr<tq::AudioCanvas> host;
};
