#include "main/renderers/WorkspacePreviewRenderer.hpp"

#include "main/app/ApplicationLook.hpp"
#include "main/app/views/RootView.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/spectrum/StereoMeterModel.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QSaveFile>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <utility>

namespace tq {

namespace {

int finish(const char* line, int code) {
    std::printf("%s\n", line);
    std::fflush(stdout);
    return code;
}

} // namespace

WorkspacePreviewScene WorkspacePreviewScene::fromArguments(const std::vector<std::string>& arguments) {
    WorkspacePreviewScene scene;
    for (const std::string& argument : arguments) {
        if (argument == "--preview-spectrum") scene.spectrum = true;
        if (argument == "--preview-spatial") scene.spatial = true;
    }
    return scene;
}

WorkspacePreviewScene WorkspacePreviewScene::fromProcess() {
    std::vector<std::string> arguments;
    if (std::FILE* file = std::fopen("/proc/self/cmdline", "rb")) {
        std::string current;
        for (int c; (c = std::fgetc(file)) != EOF;) {
            if (c == 0)
                arguments.push_back(std::exchange(current, {}));
            else
                current.push_back(char(c));
        }
        std::fclose(file);
    }
    return fromArguments(arguments);
}

int runWorkspacePreview(const std::string& path, const WorkspacePreviewScene& scene) {
    int code = 1;
    QTimer::singleShot(0, [&] {
        code = renderWorkspacePreview(path, scene);
        QCoreApplication::exit(code);
    });
    QCoreApplication::exec();
    return code;
}

int renderWorkspacePreview(const std::string& path, const WorkspacePreviewScene& scene) {
    Studio studio;
    studio.timer()->stop();

    Session demo;
    demo.name = QStringLiteral("Workspace preview.wav");
    const auto silence = std::make_shared<const Samples>(48000, 0.0f);
    demo.original = AudioClip({silence, silence}, 48000);
    demo.clip = demo.original;
    studio.setSessions({demo});
    studio.choose(0, true);

    const std::vector<RackEffect> rack{RackEffect(EffectKind::parametric), RackEffect(EffectKind::compressor),
                                       RackEffect(EffectKind::reverb)};
    studio.setRack(rack);
    studio.invalidatePreview();
    studio.rackChanged();
    studio.setExpandedEffect(rack[1].id);

    // A private copy of the stored workspace: the scene's tab and layout stay in this run.
    WorkspaceTools tools(nullptr);
    tools.setTab(WorkspaceTools::shared().tab());
    tools.setTheme(WorkspaceTools::shared().theme());
    tools.setBindings(WorkspaceTools::shared().bindings());
    WorkspacePreferences preferences(nullptr, &tools);
    preferences.setValue(WorkspacePreferences::shared().value());

    if (scene.spectrum) {
        tools.setTab(QStringLiteral("Spectrum"));
        preferences.update([](WorkspaceLayout& layout) { layout.libraryHeight = 440; });
        StereoMeterModel& meters = studio.liveSpectrum().meters();
        StereoMeterFrame frame;
        for (int i = 0; i < 120; ++i) {
            const double x = 8 * std::sin(0.15 * i) - 12;
            frame = StereoMeterFrame{};
            frame.peakL = x;
            frame.peakR = x - 2;
            frame.rmsL = x - 9;
            frame.rmsR = x - 10;
            meters.recordHistory(frame, 4800, 0.11 * (i + 1));
        }
        meters.setFrame(frame);
    }
    if (scene.spatial) tools.setTab(QStringLiteral("Spatial"));

    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        installApplicationLook(*application, &tools);
    RootView view(studio, &preferences, &tools);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(1440, 960);
    view.show();
    // The waveform's columns are computed in the background: give them a moment to arrive.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 25);
        QThread::msleep(10);
    }
    const QImage image = view.grab().toImage();
    if (image.isNull()) return finish("Offscreen rendering unavailable", 77);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return finish("Offscreen rendering unavailable", 77);

    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit()) {
        const QString error = file.errorString();
        return finish(
            qPrintable(QStringLiteral("Could not write %1: %2").arg(QString::fromStdString(path), error)), 1);
    }
    return finish("Rendered offscreen Qt layout; native waveform surface may be omitted", 0);
}

} // namespace tq
