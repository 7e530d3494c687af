// Drives the real tagging model for the benchmark script and prints the seconds each step took.
//   bench_metadata_driver add FILE...            queue the files
//   bench_metadata_driver export OUT FILE...     queue, then write tagged copies of seven fields
//   bench_metadata_driver floor OUT FILE...      read, write, sync and rename the same bytes
#include "main/metadata/MetadataModel.hpp"
#include "main/workspace/Dialogs.hpp"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

using namespace tq;

namespace {

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void settle(MetadataModel& model) {
    while (model.busy()) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    const int first = mode == "add" ? 2 : 3;
    QStringList files;
    for (int i = first; i < argc; ++i)
        files << QString::fromLocal8Bit(argv[i]);

    if (mode == "floor") {
        const auto start = std::chrono::steady_clock::now();
        for (const QString& file : files) {
            std::ifstream in(file.toStdString(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), {});
            const std::string target = std::string(argv[2]) + "/" +
                                       std::filesystem::path(file.toStdString()).stem().string() +
                                       "-floor.wav";
            const std::string temporary = target + ".tmp";
            const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()) ||
                ::fsync(fd) != 0)
                return 1;
            ::close(fd);
            std::filesystem::rename(temporary, target);
        }
        std::printf("%.4f\n", seconds(start));
        return 0;
    }

    ScriptedDialogs dialogs;
    DialogsScope scope(dialogs);
    MetadataModel model;
    dialogs.openAnswers.push_back(files);
    auto start = std::chrono::steady_clock::now();
    model.add();
    settle(model);
    if (mode == "add") {
        std::printf("%.4f\n", seconds(start));
        return model.files().size() == size_t(files.size()) ? 0 : 1;
    }
    model.setEnabled({"INAM", "IART", "ICMT", "description", "originator", "date", "time"});
    model.setValues({{"INAM", "Title {index}"},
                     {"IART", "Artist"},
                     {"ICMT", "Comment"},
                     {"description", "Benchmark take"},
                     {"originator", "Brindlewick"},
                     {"date", "2026-12-16"},
                     {"time", "12:00:00"}});
    dialogs.openAnswers.push_back({QString::fromLocal8Bit(argv[2])});
    start = std::chrono::steady_clock::now();
    model.exportCopies();
    settle(model);
    std::printf("%.4f\n", seconds(start));
    return model.message().contains(QStringLiteral("FAILED")) ? 1 : 0;
}
