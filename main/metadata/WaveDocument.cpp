#include "main/metadata/WaveDocument.hpp"

#include "main/audio/clip/FileError.hpp"
#include "main/metadata/MetadataError.hpp"

#include <charconv>
#include <cstring>

namespace tq {
namespace {

constexpr std::uint64_t kMaxRiffBody = 0xFFFFFFFFull;
constexpr std::size_t kBextFixed = 602;
constexpr std::size_t kTimeReference = 338;

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

void append(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void append(std::vector<std::uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

std::array<std::uint8_t, 4> le32Bytes(std::uint64_t value) {
    return {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
            std::uint8_t(value >> 24)};
}

// Each chunk with its header and, after an odd payload, a zero pad byte.
void appendChunks(std::vector<std::uint8_t>& out, const std::vector<WaveChunk>& chunks) {
    for (const WaveChunk& chunk : chunks) {
        append(out, chunk.id);
        append(out, le32Bytes(chunk.payload.size()));
        append(out, chunk.payload.span());
        if (chunk.payload.size() & 1) out.push_back(0);
    }
}

bool validUtf8(std::span<const std::uint8_t> s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const std::uint8_t c = s[i];
        std::size_t extra = 0;
        std::uint32_t min = 0, cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, min = 0x80, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, min = 0x800, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= s.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = cp << 6 | (s[i + k] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

bool ascii(std::string_view text) {
    for (unsigned char c : text)
        if (c > 0x7F) return false;
    return true;
}

bool isInfoList(const WaveChunk& chunk) {
    return chunk.is("LIST") && chunk.payload.size() >= 4 && std::memcmp(chunk.payload.data(), "INFO", 4) == 0;
}

// An unsigned 64-bit decimal: optional "+", digits only; "-" only before zero.
std::optional<std::uint64_t> timeReference(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (negative && value != 0) return std::nullopt;
    return value;
}

} // namespace

WaveChunk WaveChunk::make(std::string_view id, ByteSlice payload) {
    WaveChunk chunk;
    for (std::size_t i = 0; i < 4; ++i)
        chunk.id[i] = i < id.size() ? std::uint8_t(id[i]) : std::uint8_t(' ');
    chunk.payload = std::move(payload);
    return chunk;
}

bool WaveChunk::is(std::string_view text) const {
    return text.size() == 4 && std::memcmp(id.data(), text.data(), 4) == 0;
}

WaveDocument WaveDocument::read(std::vector<std::uint8_t> file) {
    return read(ByteSlice(std::move(file)));
}

WaveDocument WaveDocument::read(const ByteSlice& file) {
    const std::uint64_t length = file.size();
    if (length < 12) throw corruptFileError();
    if (std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0)
        throw corruptFileError();
    if (std::uint64_t(le32(file.data() + 4)) + 8 != length) throw corruptFileError();
    WaveDocument document(parseChunks(file, 12, length));
    bool format = false, data = false;
    for (const WaveChunk& chunk : document.chunks) {
        format = format || chunk.is("fmt ");
        data = data || chunk.is("data");
    }
    if (!format || !data) throw corruptFileError();
    return document;
}

std::vector<WaveChunk> WaveDocument::parseChunks(const ByteSlice& data, std::uint64_t from,
                                                 std::uint64_t to) {
    std::vector<WaveChunk> list;
    std::uint64_t p = from;
    while (p < to) {
        if (p + 8 > to) throw corruptFileError();
        const std::uint64_t n = le32(data.data() + p + 4);
        const std::uint64_t e = p + 8 + n;
        if (e > to) throw corruptFileError();
        const std::uint64_t next = e + (n & 1);
        if (next > to) throw corruptFileError();
        WaveChunk chunk;
        std::memcpy(chunk.id.data(), data.data() + p, 4);
        chunk.payload = data.slice(std::size_t(p + 8), std::size_t(n));
        list.push_back(std::move(chunk));
        p = next;
    }
    return list;
}

std::vector<std::uint8_t> WaveDocument::encodeChunks(const std::vector<WaveChunk>& chunks) {
    std::uint64_t total = 0;
    for (const WaveChunk& chunk : chunks)
        total += 8 + chunk.payload.size() + (chunk.payload.size() & 1);
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t(total));
    appendChunks(out, chunks);
    return out;
}

std::vector<std::uint8_t> WaveDocument::encoded() const {
    std::uint64_t body = 4;
    for (const WaveChunk& chunk : chunks)
        body += 8 + chunk.payload.size() + (chunk.payload.size() & 1);
    if (body > kMaxRiffBody) throw FileError(FileError::writeUnknown);
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t(body + 8));
    append(out, std::string_view("RIFF"));
    append(out, word(body));
    append(out, std::string_view("WAVE"));
    appendChunks(out, chunks);
    return out;
}

std::array<std::uint8_t, 4> WaveDocument::word(std::uint64_t value) {
    return {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
            std::uint8_t(value >> 24)};
}

std::string WaveDocument::text(std::span<const std::uint8_t> bytes) {
    std::size_t end = 0;
    while (end < bytes.size() && bytes[end] != 0)
        ++end;
    const auto kept = bytes.first(end);
    if (validUtf8(kept)) return std::string(kept.begin(), kept.end());
    std::string latin;
    latin.reserve(kept.size() * 2);
    for (std::uint8_t c : kept) {
        if (c < 0x80) {
            latin.push_back(char(c));
        } else {
            latin.push_back(char(0xC0 | c >> 6));
            latin.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return latin;
}

std::vector<WaveChunk> WaveDocument::info() const {
    std::vector<WaveChunk> all;
    for (const WaveChunk& chunk : chunks) {
        if (!isInfoList(chunk)) continue;
        std::vector<WaveChunk> sub = parseChunks(chunk.payload, 4, chunk.payload.size());
        all.insert(all.end(), std::make_move_iterator(sub.begin()), std::make_move_iterator(sub.end()));
    }
    return all;
}

MetadataValues WaveDocument::values() const {
    MetadataValues map;
    for (const WaveChunk& chunk : info())
        map[chunk.idText()] = text(chunk.payload.span());
    const WaveChunk* bext = nullptr;
    for (const WaveChunk& chunk : chunks)
        if (chunk.is("bext")) {
            bext = &chunk;
            break;
        }
    if (!bext || bext->payload.size() < kBextFixed) return map;
    const auto b = bext->payload.span();
    for (const MetadataField& field : MetadataField::broadcast())
        map[field.id] = text(b.subspan(std::size_t(field.offset), std::size_t(field.length)));
    const std::uint64_t reference = std::uint64_t(le32(b.data() + kTimeReference)) |
                                    std::uint64_t(le32(b.data() + kTimeReference + 4)) << 32;
    map["timeReference"] = std::to_string(reference);
    map["codingHistory"] = text(b.subspan(kBextFixed));
    return map;
}

std::vector<std::uint8_t> WaveDocument::edited(const MetadataValues& values) const {
    std::vector<WaveChunk> subs = info();
    std::vector<WaveChunk> list = chunks;

    bool anyInfo = false;
    for (const MetadataField& field : MetadataField::info()) {
        const auto value = values.find(field.id);
        if (value == values.end()) continue;
        anyInfo = true;
        std::erase_if(subs, [&](const WaveChunk& c) { return c.idText() == field.id; });
        if (!value->second.empty()) {
            std::vector<std::uint8_t> payload(value->second.begin(), value->second.end());
            payload.push_back(0);
            subs.push_back(WaveChunk::make(field.id, ByteSlice(std::move(payload))));
        }
    }
    if (anyInfo) {
        std::erase_if(list, isInfoList);
        if (!subs.empty()) {
            std::vector<std::uint8_t> payload{'I', 'N', 'F', 'O'};
            append(payload, encodeChunks(subs));
            list.push_back(WaveChunk::make("LIST", ByteSlice(std::move(payload))));
        }
    }

    static const char* const bextKeys[] = {"description", "originator",    "reference",    "date",
                                           "time",        "timeReference", "codingHistory"};
    bool anyBext = false;
    for (const char* key : bextKeys)
        anyBext = anyBext || values.count(key) > 0;
    if (anyBext) {
        std::vector<std::uint8_t> b(kBextFixed, 0);
        for (const WaveChunk& chunk : list)
            if (chunk.is("bext")) {
                b = chunk.payload.copy();
                break;
            }
        if (b.size() < kBextFixed) throw corruptFileError();
        for (const MetadataField& field : MetadataField::broadcast()) {
            const auto value = values.find(field.id);
            if (value == values.end()) continue;
            const std::string& v = value->second;
            if (v.size() > std::size_t(field.length) || !ascii(v))
                throw MetadataError("Metadata", 1,
                                    field.title + " must be ASCII and at most " +
                                        std::to_string(field.length) + " bytes.");
            std::fill_n(b.begin() + field.offset, field.length, 0);
            std::copy(v.begin(), v.end(), b.begin() + field.offset);
        }
        if (const auto value = values.find("timeReference"); value != values.end()) {
            const auto reference =
                timeReference(value->second.empty() ? std::string_view("0") : value->second);
            if (!reference) throw FileError(FileError::validationMissingMandatoryProperty);
            const auto low = word(*reference), high = word(*reference >> 32);
            std::copy(low.begin(), low.end(), b.begin() + kTimeReference);
            std::copy(high.begin(), high.end(), b.begin() + kTimeReference + 4);
        }
        if (const auto value = values.find("codingHistory"); value != values.end()) {
            if (!ascii(value->second)) throw FileError(FileError::writeInapplicableStringEncoding);
            b.resize(kBextFixed);
            append(b, std::string_view(value->second));
        }
        std::erase_if(list, [](const WaveChunk& c) { return c.is("bext"); });
        list.push_back(WaveChunk::make("bext", ByteSlice(std::move(b))));
    }
    return WaveDocument(std::move(list)).encoded();
}

const std::vector<MetadataField>& MetadataField::info() {
    static const std::vector<MetadataField> table{
        {"INAM", "Title"},   {"IART", "Artist / creator"}, {"IPRD", "Album / project"},
        {"ICMT", "Comment"}, {"ICOP", "Copyright"},        {"ICRD", "Creation date"},
        {"IGNR", "Genre"},   {"IKEY", "Keywords"},         {"IENG", "Engineer"},
        {"ISRC", "Source"},  {"ISFT", "Software"},
    };
    return table;
}

const std::vector<MetadataField>& MetadataField::broadcast() {
    static const std::vector<MetadataField> table{
        {"description", "BWF description", 0, 256},     {"originator", "Originator", 256, 32},
        {"reference", "Originator reference", 288, 32}, {"date", "BWF date (YYYY-MM-DD)", 320, 10},
        {"time", "BWF time (HH:MM:SS)", 330, 8},
    };
    return table;
}

} // namespace tq
