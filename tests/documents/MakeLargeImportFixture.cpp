// Writes the large-import fixture, streamed: a six-channel, 24-bit, 96 kHz WAV of 238,183,470
// frames (over 4 GB) whose sample data begins at byte 6144, with iXML channel names. Samples are
// a cheap hash of frame and channel, so every probe position holds different values.
//   MakeLargeImportFixture OUT.wav
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t channels = 6, rate = 96000, frames = 238183470, blockAlign = 18, dataOffset = 6144;

void put16(std::vector<unsigned char>& out, std::uint32_t value) {
    out.push_back(value & 0xFF);
    out.push_back((value >> 8) & 0xFF);
}

void put32(std::vector<unsigned char>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

void tag(std::vector<unsigned char>& out, const char* name) {
    out.insert(out.end(), name, name + 4);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeLargeImportFixture OUT.wav\n");
        return 2;
    }
    const std::uint64_t dataSize = std::uint64_t(frames) * blockAlign;
    std::vector<unsigned char> head;
    tag(head, "RIFF");
    put32(head, std::uint32_t(dataOffset - 8 + dataSize));
    tag(head, "WAVE");
    tag(head, "fmt ");
    put32(head, 40);
    put16(head, 0xFFFE);
    put16(head, channels);
    put32(head, rate);
    put32(head, rate * blockAlign);
    put16(head, blockAlign);
    put16(head, 24);
    put16(head, 22);
    put16(head, 24);
    put32(head, 0); // no speaker positions: discrete channels
    const unsigned char pcm[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    head.insert(head.end(), pcm, pcm + 16);
    std::string ixml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><BWFXML><TRACK_LIST><TRACK_COUNT>6</TRACK_COUNT>";
    const char* names[] = {"MixL", "MixR", "Raining bird", "Track 2", "Track 3", "Track 4"};
    for (int c = 0; c < 6; ++c)
        ixml += "<TRACK><CHANNEL_INDEX>" + std::to_string(c + 1) + "</CHANNEL_INDEX><INTERLEAVE_INDEX>" +
                std::to_string(c + 1) + "</INTERLEAVE_INDEX><NAME>" + names[c] + "</NAME></TRACK>";
    ixml += "</TRACK_LIST></BWFXML>";
    if (ixml.size() % 2) ixml += ' ';
    tag(head, "iXML");
    put32(head, std::uint32_t(ixml.size()));
    head.insert(head.end(), ixml.begin(), ixml.end());
    tag(head, "JUNK");
    put32(head, std::uint32_t(dataOffset - 8 - (head.size() + 4)));
    head.resize(dataOffset - 8, 0);
    tag(head, "data");
    put32(head, std::uint32_t(dataSize));

    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    bool ok = std::fwrite(head.data(), 1, head.size(), out) == head.size();
    std::vector<unsigned char> block;
    constexpr std::uint32_t framesPerBlock = 1 << 18;
    for (std::uint32_t start = 0; ok && start < frames; start += framesPerBlock) {
        const std::uint32_t end = std::min(frames, start + framesPerBlock);
        block.clear();
        for (std::uint32_t i = start; i < end; ++i)
            for (std::uint32_t c = 0; c < channels; ++c) {
                const std::uint32_t value = (i * 2654435761u + c * 0x9E37u) & 0xFFFFFF;
                block.push_back(value & 0xFF);
                block.push_back((value >> 8) & 0xFF);
                block.push_back((value >> 16) & 0xFF);
            }
        ok = std::fwrite(block.data(), 1, block.size(), out) == block.size();
    }
    if (std::fclose(out) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "MakeLargeImportFixture: could not write %s\n", argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
