// Damaged and disguised input against the tagging model: queueing refuses each file with one line,
// an export whose source turned bad writes nothing for it, and pictures and templates are refused
// by their bytes. Nothing is ever left in the output folder for a refused file.
#include "main/audio/clip/FileError.hpp"
#include "main/metadata/MetadataModel.hpp"
#include "main/workspace/Dialogs.hpp"
#include "tests/metadata/MetadataTestSupport.hpp"
#include "tests/support/TestSupport.hpp"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

namespace tq {
namespace {

using namespace metadatatest;
using testsupport::readFile;
using testsupport::runProcess;
using testsupport::ScratchFolder;
using testsupport::writeFile;

void settle(MetadataModel& model) {
    while (model.busy()) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

struct BadFile {
    std::string name;
    Bytes bytes;
    enum Kind { file, folder, fifo } kind = file;
};

std::vector<BadFile> badWaveFiles() {
    const Bytes good = wav(chunk("LIST", bytes("INFOINAM")), {});
    std::vector<BadFile> rows;
    for (std::size_t cut :
         {std::size_t(0), std::size_t(4), std::size_t(11), std::size_t(20), good.size() / 2, good.size() - 1})
        rows.push_back(
            {"cut-" + std::to_string(cut) + ".wav", Bytes(good.begin(), good.begin() + std::ptrdiff_t(cut))});
    Bytes rf64 = good;
    std::memcpy(rf64.data(), "RF64", 4);
    rows.push_back({"rf64.wav", rf64});
    Bytes lying = good;
    lying[16] = 0xFF, lying[17] = 0xFF, lying[18] = 0xFF, lying[19] = 0x7F; // fmt chunk of 2 GiB
    rows.push_back({"fmt-of-2-gib.wav", lying});
    Bytes noise(4096);
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = std::uint8_t(i * 2654435761u >> 13);
    rows.push_back({"noise.wav", noise});
    rows.push_back({"list-info-cut.wav", wav(chunk("LIST", bytes("INFOABCDE")))});
    rows.push_back({"folder.wav", {}, BadFile::folder});
    rows.push_back({"fifo.wav", {}, BadFile::fifo});
    return rows;
}

std::string materialise(const ScratchFolder& folder, const BadFile& row) {
    const std::string path = folder.file(row.name);
    std::filesystem::remove_all(path);
    if (row.kind == BadFile::folder)
        std::filesystem::create_directory(path);
    else if (row.kind == BadFile::fifo)
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    else
        save(path, row.bytes);
    return path;
}

class MetadataBadInput : public ::testing::Test {
  protected:
    MetadataBadInput() : scope(dialogs) {}
    ScratchFolder folder{"tq-metadata-bad."};
    ScriptedDialogs dialogs;
    DialogsScope scope;
    MetadataModel model;
};

TEST_F(MetadataBadInput, QueueingAndExportRefuseEveryRowAndWriteNothing) {
    const std::vector<BadFile> rows = badWaveFiles();
    QStringList paths;
    for (const BadFile& row : rows)
        paths << QString::fromStdString(materialise(folder, row));
    dialogs.openAnswers.push_back(paths);
    model.add();
    settle(model);
    EXPECT_TRUE(model.files().empty());
    const QStringList lines = model.message().split(u'\n');
    ASSERT_EQ(lines.size(), qsizetype(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_TRUE(lines[qsizetype(i)].startsWith(QString::fromStdString(rows[i].name + ": ")))
            << rows[i].name;

    // Each row in place of a source that was good when it was queued.
    const std::string out = folder.file("out");
    std::filesystem::create_directory(out);
    for (const BadFile& row : rows) {
        const std::string source = folder.file("source.wav");
        std::filesystem::remove_all(source);
        save(source, wav());
        model.setFiles({});
        dialogs.openAnswers.push_back({QString::fromStdString(source)});
        model.add();
        settle(model);
        ASSERT_EQ(model.files().size(), 1u);
        std::filesystem::remove(source);
        materialise(folder, {"source.wav", row.bytes, row.kind});
        model.setEnabled({"INAM"});
        model.setValues({{"INAM", "x"}});
        dialogs.openAnswers.push_back({QString::fromStdString(out)});
        model.exportCopies();
        settle(model);
        EXPECT_TRUE(model.message().startsWith(QStringLiteral("FAILED source.wav: "))) << row.name;
        EXPECT_TRUE(std::filesystem::is_empty(out)) << row.name;
    }
}

TEST_F(MetadataBadInput, PicturesAreTakenOnlyAsRealPngOrJpeg) {
    std::vector<std::string> pictures;
    for (const char* format : {"gif", "bmp", "webp"}) {
        const std::string path = folder.file(std::string("cover.") + format);
        ASSERT_EQ(
            runProcess({"convert", "-size", "4x4", "xc:red", std::string(format) + ":" + path}).exitCode, 0);
        pictures.push_back(path);
    }
    // A PNG that claims 60000 × 60000 pixels: the image reader's allocation limit refuses it undecoded.
    const std::string huge = folder.file("huge.png");
    const std::string script =
        "import struct, sys, zlib\n"
        "w = h = 60000\n"
        "def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))\n"
        "row = b'\\0' * (1 + w // 8)\n"
        "c = zlib.compressobj(1)\n"
        "data = b''.join(c.compress(row * 1000) for _ in range(h // 1000)) + c.flush()\n"
        "png = b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 1, 0, 0, 0, 0))\n"
        "png += chunk(b'IDAT', data) + chunk(b'IEND', b'')\n"
        "open(sys.argv[1], 'wb').write(png)\n";
    ASSERT_EQ(runProcess({"/usr/bin/python3", "-c", script, huge}).exitCode, 0);
    pictures.push_back(huge);
    const std::string fifo = folder.file("fifo.png");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    pictures.push_back(fifo);
    for (const std::string& path : pictures) {
        dialogs.openAnswers.push_back({QString::fromStdString(path)});
        model.chooseArtwork();
        EXPECT_TRUE(model.message().startsWith(QStringLiteral("Image could not be loaded: "))) << path;
        EXPECT_FALSE(model.artworkData().has_value()) << path;
        EXPECT_FALSE(model.includeArtwork()) << path;
    }
}

} // namespace
} // namespace tq
