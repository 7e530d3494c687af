#include "main/app/views/RootSizing.hpp"

#include "main/audio/clip/AudioClip.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace tq::RootSizing {

double minimumDynamicHeight(const QString& tab, const std::optional<QString>& embedded) {
    if (embedded) return *embedded == QLatin1String("Loop Builder") ? 260 : 220;
    if (tab == QLatin1String("Edit")) return 280;
    if (tab == QLatin1String("Timing")) return 250;
    if (tab == QLatin1String("Files")) return 240;
    return 220;
}

double preferredDynamicHeight(const QString& tab, const std::optional<QString>& embedded) {
    if (embedded) {
        static const std::array<std::pair<const char*, double>, 16> tools{{
            {"Loop Builder", 460},
            {"Wave analysis", 460},
            {"Compare Bench", 460},
            {"Restoration & Mastering", 460},
            {"Metadata studio", 460},
            {"Browse computer", 460},
            {"Built-in effects", 300},
            {"FFT settings", 260},
            {"Tempo, pitch & timing", 240},
            {"Channels & Ambisonics", 220},
            {"Normalise audio", 220},
            {"Audio devices & recording", 220},
            {"Precision editing", 220},
            {"File properties", 220},
            {"Waveform colours", 220},
            {"Section settings", 220},
        }};
        for (const auto& [title, height] : tools)
            if (*embedded == QLatin1String(title)) return height;
        return 340;
    }
    static const std::array<std::pair<const char*, double>, 10> tabs{{
        {"Direct", 460},
        {"Loudness", 360},
        {"Spectrum", 360},
        {"Commands", 340},
        {"Edit", 300},
        {"Timing", 270},
        {"Files", 260},
        {"Stereo", 230},
        {"Repair", 230},
        {"Spatial", 220},
    }};
    for (const auto& [name, height] : tabs)
        if (tab == QLatin1String(name)) return height;
    return 280;
}

double availableDockHeight(std::optional<double> contentHeight) {
    return contentHeight ? *contentHeight - 480 : 420;
}

double dockHeight(double minimum, double available, double libraryHeight) {
    return std::min(std::max(minimum, available), std::max(minimum, libraryHeight));
}

double fitDynamicTool(double minimum, double available, double preferred) {
    return std::min(std::max(minimum, available), preferred);
}

double dragLeft(double anchor, double dx) {
    return std::clamp(anchor + dx, 180.0, 340.0);
}

double dragRight(double anchor, double dx) {
    return std::clamp(anchor - dx, 290.0, 470.0);
}

double dragDock(double minimum, double anchor, double dy, std::optional<double> contentHeight) {
    const double maximum = contentHeight ? std::min(*contentHeight - 480, 460.0) : 420;
    return std::max(minimum, std::min(anchor - dy, maximum));
}

QStringList frequencyLabels(double rate) {
    QStringList labels;
    for (int i = 0; i < 5; ++i) {
        const double f = 20 * std::pow(rate / 40, 1 - 0.25 * i);
        labels << (f >= 1000 ? QString::asprintf("%.1fk Hz", f / 1000) : QString::asprintf("%.0f Hz", f));
    }
    return labels;
}

QString zoomReadout(double lower, double upper) {
    return QString::asprintf("%.1f", 1 / (upper - lower)) + QChar(0x00D7);
}

QString timeString(double seconds) {
    return QString::fromStdString(AudioClip::timeString(seconds));
}

} // namespace tq::RootSizing

namespace tq {

const QStringList& MasterMeterScale::choices() {
    static const QStringList names{"Expanded", "30 dB", "60 dB", "90 dB"};
    return names;
}

double MasterMeterScale::fraction(double dB, const QString& scale) {
    if (!std::isfinite(dB)) return 0;
    if (scale == QLatin1String("Expanded")) {
        static constexpr std::array<std::pair<double, double>, 6> points{
            {{-60, 0}, {-36, 0.1}, {-24, 0.28}, {-12, 0.55}, {-6, 0.75}, {0, 1}}};
        if (dB <= -60) return 0;
        if (dB >= 0) return 1;
        for (size_t i = 1; i < points.size(); ++i) {
            if (points[i].first >= dB) {
                const auto [l0, f0] = points[i - 1];
                const auto [l1, f1] = points[i];
                return f0 + (dB - l0) / (l1 - l0) * (f1 - f0);
            }
        }
        return 1;
    }
    const double floor = scale == QLatin1String("30 dB") ? -30 : scale == QLatin1String("90 dB") ? -90 : -60;
    return std::clamp((dB - floor) / -floor, 0.0, 1.0);
}

} // namespace tq
