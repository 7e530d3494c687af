#pragma once
// A real Studio with one open document shown by a real canvas on the offscreen platform, the peak
// indexes awaited through the store's signal, and pixels read from grab() and compared as the
// other view tests compare them.
#include "main/WaveView/AudioCanvas.hpp"
#include "main/WaveView/WaveNSView.hpp"
#include "main/studio/Studio.hpp"
#include "main/waveform/WaveIndexStore.hpp"
#include "tests/studio/StudioFixture.hpp"
#include "tests/workspace/Pictures.hpp"

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

class WaveCanvasFixture : public StudioFixture {
  protected:
    // Plot 400 points wide (the gutter adds 42), 240 high.
    static constexpr int plotWidth = 400;
    static constexpr int viewHeight = 240;

    void SetUp() override {
        StudioFixture::SetUp();
        host = std::make_unique<tq::AudioCanvas>(studio.get(), false);
        host->resize(plotWidth + 42, viewHeight);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }
    void TearDown() override {
        host.reset();
        StudioFixture::TearDown();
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
    static QColor blend(const QColor& over, double opacity, const QColor& under) {
        return pictures::over(over, opacity, under);
    }
    static ::testing::AssertionResult near(const QColor& got, const QColor& want, int tolerance = 3) {
        return pictures::near(got, want, tolerance);
    }
    static QColor background() { return rgb(0.105, 0.12, 0.14); }

    std::unique_ptr<tq::AudioCanvas> host;
};
