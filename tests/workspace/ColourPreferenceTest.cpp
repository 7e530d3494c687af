// The waveform colours kept on this computer: the reader's fallbacks, the writer storing what the
// reader reads, Studio's write-through and watches, and the appearance panel.
#include "main/workspace/ColourPreference.hpp"
#include "main/workspace/ApplicationSettings.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/AppearancePanel.hpp"

#include "BarFixture.hpp"
#include "Pictures.hpp"
#include "SettingsFile.hpp"

#include <QPushButton>
#include <QSettings>
#include <QTest>

using namespace tq;

namespace {

TEST(ColourPreference, ReadsOnlyThreeNumbersInRange) {
    SettingsFile file;
    auto settings = file.open();
    const QColor fallback = QColor::fromRgbF(0.72f, 0.79f, 0.86f);
    EXPECT_EQ(ColourPreference::read("waveform", fallback, settings.get()), fallback);
    struct Case {
        QVariant stored;
        QColor expected;
    };
    for (const Case& c : {Case{QVariantList{1, 0, 0}, QColor::fromRgbF(1, 0, 0)},
                          Case{QVariantList{1, 0}, fallback}, Case{QVariantList{1, 0, 0, 1}, fallback},
                          Case{QVariantList{1.2, 0, 0}, fallback}, Case{QVariantList{-0.1, 0, 0}, fallback},
                          Case{QVariantList{"red", 0, 0}, fallback}, Case{QVariant(0.5), fallback}}) {
        settings->setValue("Marrowdeck.waveform", c.stored);
        EXPECT_EQ(ColourPreference::read("waveform", fallback, settings.get()), c.expected)
            << c.stored.toString().toStdString();
    }
}

TEST(ColourPreference, WritesWhatItReadsBackAcrossLaunches) {
    SettingsFile file;
    const QColor picked = QColor::fromRgbF(0.25f, 0.5f, 0.75f);
    {
        auto settings = file.open();
        ColourPreference::write(picked, "selection", settings.get());
        // A colour of a wider space is stored clamped, so it never falls back next time.
        ColourPreference::write(QColor::fromRgbF(1.3f, -0.2f, 0.5f), "playhead", settings.get());
    }
    for (int launch = 0; launch < 3; ++launch) {
        auto settings = file.open();
        const QColor read = ColourPreference::read("selection", Qt::black, settings.get());
        EXPECT_EQ(read, picked);
        ColourPreference::write(read, "selection", settings.get());
        EXPECT_EQ(ColourPreference::read("playhead", Qt::black, settings.get()),
                  QColor::fromRgbF(1, 0, 0.5f));
    }
}

class Appearance : public BarFixture {};

TEST_F(Appearance, APickedColourStoresThreeNumbersAndRestoreGivesTheSlateLook) {
    AppearancePanel::chooser() = [](const QColor&, const QString&, QWidget*) {
        return QColor::fromRgbF(0.1f, 0.2f, 0.3f, 0.5f);
    };
    AppearancePanel view(*studio);
    view.resize(AppearancePanel::preferredWidth, AppearancePanel::preferredHeight);
    QTest::mouseClick(button(&view, "Selected waveform"), Qt::LeftButton);
    EXPECT_EQ(studio->selectionColor(), QColor::fromRgbF(0.1f, 0.2f, 0.3f)) << "opaque";
    const QVariantList stored = applicationSettings().value("Marrowdeck.selection").toList();
    ASSERT_EQ(stored.size(), 3);
    EXPECT_NEAR(stored[2].toDouble(), 0.3, 1e-4); // QColor keeps 16 bits a component
    pictures::grab(view, panel(), "appearance-panel");

    studio->setGridContrast(1.4);
    QTest::mouseClick(button(&view, "Restore slate defaults"), Qt::LeftButton);
    EXPECT_EQ(studio->waveformColor(), accent());
    EXPECT_EQ(studio->selectionColor(), selectionNS());
    EXPECT_EQ(studio->gridContrast(), 1);
    EXPECT_NEAR(applicationSettings().value("Marrowdeck.waveform").toList()[0].toDouble(), accent().redF(),
                1e-6);

    // A new model (the next launch) reads the colours back and starts the contrast at 1.
    studio->setGridContrast(0.7);
    Studio next;
    next.timer()->stop();
    EXPECT_EQ(next.waveformColor(), accent());
    EXPECT_EQ(next.gridContrast(), 1);
    AppearancePanel::chooser() = nullptr;
}

} // namespace
