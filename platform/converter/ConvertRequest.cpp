#include "platform/converter/ConvertRequest.hpp"

#include <charconv>

namespace tq {

namespace {

// A whole decimal number within [low, high]; nothing for any other text.
std::optional<long long> wholeNumber(const std::string& text, long long low, long long high) {
    long long value = 0;
    const char* end = text.data() + text.size();
    auto [last, status] = std::from_chars(text.data(), end, value);
    if (text.empty() || status != std::errc() || last != end || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<ContainerKind> containerNamed(const std::string& name) {
    if (name == "WAVE") return ContainerKind::wav;
    if (name == "AIFF") return ContainerKind::aiff;
    if (name == "caff") return ContainerKind::caf;
    if (name == "flac") return ContainerKind::flac;
    if (name == "m4af") return ContainerKind::m4a;
    return std::nullopt;
}

// Reads FORMAT (before any "@") into the request; false when the name is unknown.
bool readDataFormat(const std::string& name, ConvertRequest& request) {
    if (name == "flac" || name == "alac" || name == "aac") {
        request.sample = name == "flac"   ? SampleKind::flac
                         : name == "alac" ? SampleKind::alac
                                          : SampleKind::aac;
        return true;
    }
    if (name.size() < 4) return false;
    const std::string order = name.substr(0, 2), kind = name.substr(2, 1);
    if ((order != "LE" && order != "BE") || (kind != "I" && kind != "F")) return false;
    auto bits = wholeNumber(name.substr(3), 0, 64);
    if (!bits) return false;
    request.bigEndian = order == "BE";
    request.sample = kind == "I" ? SampleKind::integer : SampleKind::floating;
    request.bits = int(*bits);
    if (request.sample == SampleKind::integer) return *bits == 16 || *bits == 24 || *bits == 32;
    return *bits == 32;
}

// The file types hold only some data formats.
bool fits(const ConvertRequest& request) {
    switch (request.container) {
    case ContainerKind::wav:
        return (request.sample == SampleKind::integer || request.sample == SampleKind::floating) &&
               !request.bigEndian;
    case ContainerKind::aiff:
        return request.sample == SampleKind::integer && request.bigEndian;
    case ContainerKind::caf:
        return request.sample == SampleKind::integer || request.sample == SampleKind::floating;
    case ContainerKind::flac:
        return request.sample == SampleKind::flac;
    case ContainerKind::m4a:
        return request.sample == SampleKind::alac || request.sample == SampleKind::aac;
    }
    return false;
}

} // namespace

std::optional<ConvertRequest> parseConvertRequest(const std::vector<std::string>& arguments,
                                                  std::string& error) {
    ConvertRequest request;
    std::vector<std::string> paths;
    bool haveType = false, haveFormat = false, optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            paths.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (i + 1 >= arguments.size()) {
            error = "The option " + argument + " needs a value.";
            return std::nullopt;
        }
        const std::string& value = arguments[++i];
        if (argument == "-f") {
            auto container = containerNamed(value);
            if (!container) {
                error = "Unknown file type \"" + value + "\".";
                return std::nullopt;
            }
            request.container = *container;
            haveType = true;
        } else if (argument == "-d") {
            const auto at = value.find('@');
            if (!readDataFormat(value.substr(0, at), request)) {
                error = "Unknown data format \"" + value + "\".";
                return std::nullopt;
            }
            if (at != std::string::npos) {
                auto rate = wholeNumber(value.substr(at + 1), 1, 2'000'000);
                if (!rate) {
                    error = "Invalid sample rate in \"" + value + "\".";
                    return std::nullopt;
                }
                request.rate = int(*rate);
            }
            haveFormat = true;
        } else if (argument == "-r" || argument == "-q") {
            auto quality = wholeNumber(value, 0, 127);
            if (!quality) {
                error = "The quality after " + argument + " must be a whole number from 0 to 127.";
                return std::nullopt;
            }
            if (argument == "-r")
                request.rateQuality = int(*quality);
            else
                request.codecQuality = int(*quality);
        } else if (argument == "-b") {
            auto bitRate = wholeNumber(value, 1000, 10'000'000);
            if (!bitRate) {
                error = "Invalid bit rate \"" + value + "\".";
                return std::nullopt;
            }
            request.bitRate = *bitRate;
        } else if (argument == "-s") {
            auto strategy = wholeNumber(value, 0, 3);
            if (!strategy) {
                error = "Invalid bit-rate strategy \"" + value + "\".";
                return std::nullopt;
            }
            request.strategy = int(*strategy);
        } else if (argument == "--dither") {
            auto algorithm = wholeNumber(value, 0, 1);
            if (!algorithm) {
                error = "Invalid dither algorithm \"" + value + "\".";
                return std::nullopt;
            }
            request.dither = *algorithm == 1;
        } else {
            error = "Unknown option " + argument + ".";
            return std::nullopt;
        }
    }
    if (!haveType || !haveFormat) {
        error = "Both a file type (-f) and a data format (-d) are required.";
        return std::nullopt;
    }
    if (!fits(request)) {
        error = "That data format cannot be stored in that file type.";
        return std::nullopt;
    }
    if (paths.size() != 2) {
        error = "Give exactly one input file and one output file.";
        return std::nullopt;
    }
    request.input = paths[0];
    request.output = paths[1];
    return request;
}

} // namespace tq
