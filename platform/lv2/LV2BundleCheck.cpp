#include "platform/lv2/LV2BundleCheck.hpp"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>
#include <strings.h>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tq {

namespace {

namespace fs = std::filesystem;

// Bytes read from all files of one bundle, so that many large files together stay bounded too.
constexpr std::size_t kMaxBundleBytes = 64u << 20;

std::string percentDecoded(const std::string& text);
std::optional<fs::path> localPath(std::string iri, const std::optional<fs::path>& base);

// One pass of a Turtle lexer, just enough to know where brackets, IRIs, names, strings and comments
// are, read as serd reads them: it counts the nesting of blank nodes and collections and gathers
// the local files the text names, by IRI or by prefixed name, as the base and prefix directives
// met so far resolve them. Short strings and IRIs end at a line break, where the parser gives up
// on them and reads on. In a long string a quote always takes the character after it along as
// text, even a backslash ("""a"\""" ends at its last three quotes).
class TurtleScan {
  public:
    explicit TurtleScan(std::optional<fs::path> base) : base_(std::move(base)) {}
    // False when the nesting went deeper than allowed.
    bool feed(const char* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            // Runs of plain text inside strings and comments are passed over at once.
            if (state_ == State::string) {
                while (i < size && data[i] != quote_ && data[i] != '\\' && data[i] != '\n' && data[i] != '\r')
                    ++i;
            } else if (state_ == State::comment) {
                while (i < size && data[i] != '\n' && data[i] != '\r')
                    ++i;
            } else if (state_ == State::text && opening_ == 0 && !escapeInName_) {
                // And so are the characters of a name.
                std::size_t end = i;
                while (end < size && isNameCharacter(data[end]))
                    ++end;
                if (end > i) {
                    token_.append(data + i, std::min(end - i, kMaxToken - std::min(kMaxToken, token_.size())));
                    inToken_ = true;
                    i = end;
                }
            }
            if (i < size && !step(data[i])) return false;
        }
        return true;
    }
    // At the end of the text: a name that runs to the end counts too.
    void finish() {
        if (state_ == State::text) endToken();
    }
    // The local files named, each once, in the order first named.
    const std::vector<fs::path>& named() const { return named_; }

  private:
    enum class State { text, comment, iri, string, escape, quote, quotes };

    bool step(char c) {
        const bool lineBreak = c == '\n' || c == '\r';
        switch (state_) {
        case State::comment:
            if (lineBreak) state_ = State::text;
            return true;
        case State::iri:
            if (lineBreak) {
                state_ = State::text;
            } else if (c == '>') {
                iriEnded();
                state_ = State::text;
            } else if (iri_.size() < 4096) {
                iri_ += c;
            }
            return true;
        case State::escape:
            state_ = State::string;
            return true;
        case State::quote:
            // The character after a quote in a long string is text, whatever it is.
            state_ = c == quote_ ? State::quotes : State::string;
            return true;
        case State::quotes:
            if (c == quote_) {
                state_ = State::text;
                return true;
            }
            state_ = State::string;
            return step(c);
        case State::string:
            if (lineBreak && !longString_) {
                state_ = State::text;
            } else if (c == '\\') {
                state_ = State::escape;
            } else if (c == quote_) {
                state_ = longString_ ? State::quote : State::text;
            }
            return true;
        case State::text:
            break;
        }
        // A name's escaped character ("\#", "\(") is part of the name.
        if (escapeInName_) {
            escapeInName_ = false;
            addToToken(c);
            return true;
        }
        // Text: an opening quote is read together with up to two more to tell long strings.
        if (opening_ > 0) {
            if (c == quote_ && opening_ < 3) {
                ++opening_;
                if (opening_ == 3) {
                    longString_ = true;
                    opening_ = 0;
                    state_ = State::string;
                }
                return true;
            }
            // One quote opened a short string; two were an empty one.
            const int opened = opening_;
            opening_ = 0;
            if (opened == 1) {
                longString_ = false;
                state_ = State::string;
                return step(c);
            }
        }
        if (isNameCharacter(c)) {
            addToToken(c);
            return true;
        }
        if (c == '\\') {
            escapeInName_ = true;
            return true;
        }
        endToken();
        if (c == '"' || c == '\'') {
            quote_ = c;
            opening_ = 1;
            forgetDirective();
        } else if (c == '#') {
            state_ = State::comment;
        } else if (c == '<') {
            iri_.clear();
            state_ = State::iri;
        } else if (c == '[' || c == '(') {
            forgetDirective();
            if (++depth_ > kMaxTurtleDepth) return false;
        } else if (c == ']' || c == ')') {
            forgetDirective();
            if (depth_ > 0) --depth_;
        } else if (!(c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
            forgetDirective();
        }
        return true;
    }

    static constexpr std::size_t kMaxToken = 4096;

    static bool isNameCharacter(char c) {
        static constexpr auto table = [] {
            std::array<bool, 256> names{};
            for (int u = 0; u < 256; ++u)
                names[std::size_t(u)] = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                                        u >= 0x80 || u == '_' || u == '-' || u == '.' || u == ':' || u == '@' ||
                                        u == '%';
            return names;
        }();
        return table[static_cast<unsigned char>(c)];
    }

    void addToToken(char c) {
        if (token_.size() < kMaxToken) token_ += c;
        inToken_ = true;
    }

    void forgetDirective() {
        directive_ = Directive::none;
        prefixName_.reset();
    }

    // A word ended: a directive's keyword, the name a prefix directive declares, or a prefixed
    // name that may name a file.
    void endToken() {
        if (!inToken_) return;
        inToken_ = false;
        std::string_view token = token_;
        if (token.size() >= 4 && token.size() <= 7 && !token.ends_with(':')) {
            if (token == "@base" || strcasecmp(token_.c_str(), "base") == 0) {
                directive_ = Directive::base;
                prefixName_.reset();
                token_.clear();
                return;
            }
            if (token == "@prefix" || strcasecmp(token_.c_str(), "prefix") == 0) {
                directive_ = Directive::prefix;
                prefixName_.reset();
                token_.clear();
                return;
            }
        }
        if (directive_ == Directive::prefix && !prefixName_ && !token.empty() && token.back() == ':' &&
            token.find(':') == token.size() - 1) {
            prefixName_ = std::string(token.substr(0, token.size() - 1));
            token_.clear();
            return;
        }
        forgetDirective();
        // A statement's final dot is no part of the name.
        while (!token.empty() && token.back() == '.')
            token.remove_suffix(1);
        const auto colon = token.find(':');
        // Only prefixes of local files are kept, so most names end here.
        if (colon != std::string_view::npos && !prefixes_.empty() && token[0] != '@' && token[0] != '_') {
            const auto prefix = prefixes_.find(token.substr(0, colon));
            if (prefix != prefixes_.end()) addNamed(prefix->second + std::string(token.substr(colon + 1)));
        }
        token_.clear();
    }

    void iriEnded() {
        const Directive directive = directive_;
        const std::optional<std::string> prefixName = prefixName_;
        forgetDirective();
        if (directive == Directive::base) {
            std::optional<fs::path> named = localPath(iri_, base_);
            // A base that names a file resolves against its folder.
            if (named && !iri_.empty() && iri_.back() != '/') named = named->parent_path();
            base_ = named;
            return;
        }
        if (directive == Directive::prefix && prefixName) {
            // Kept as text, so that the local part joins it as the parser joins them; a relative
            // one resolves against the base of its directive.
            std::string value = iri_;
            const auto colon = value.find(':');
            const auto slash = value.find('/');
            const bool absolute = colon != std::string::npos && (slash == std::string::npos || colon < slash);
            if (!absolute && !(value.rfind('/', 0) == 0)) {
                if (!base_) {
                    prefixes_.erase(std::string(*prefixName));
                    return;
                }
                value = base_->string() + "/" + value;
            }
            // A prefix of another scheme names no file.
            if (localPath(value + "x", base_))
                prefixes_[*prefixName] = value;
            else
                prefixes_.erase(*prefixName);
            return;
        }
        addNamed(iri_);
    }

    void addNamed(const std::string& iri) {
        std::optional<fs::path> path = localPath(iri, base_);
        if (!path || !seen_.insert(*path).second) return;
        named_.push_back(*path);
    }

    enum class Directive { none, base, prefix };

    State state_ = State::text;
    std::size_t depth_ = 0;
    char quote_ = '"';
    int opening_ = 0;
    bool longString_ = false;
    bool escapeInName_ = false;
    std::string iri_;
    bool inToken_ = false;
    std::string token_;
    Directive directive_ = Directive::none;
    std::optional<std::string> prefixName_;
    std::optional<fs::path> base_;
    std::map<std::string, std::string, std::less<>> prefixes_;
    std::set<fs::path> seen_;
    std::vector<fs::path> named_;
};

std::string percentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The local file an IRI names, resolved against `base` (a folder); nothing for IRIs of other
// schemes and for references to the document itself.
std::optional<fs::path> localPath(std::string iri, const std::optional<fs::path>& base) {
    iri = iri.substr(0, iri.find_first_of("#?"));
    if (iri.rfind("file:", 0) == 0) {
        std::string rest = iri.substr(5);
        if (rest.rfind("//", 0) == 0) {
            rest = rest.substr(2);
            const auto slash = rest.find('/');
            if (slash == std::string::npos) return std::nullopt;
            rest = rest.substr(slash);
        }
        if (rest.empty() || rest.front() != '/') return std::nullopt;
        return fs::path(percentDecoded(rest)).lexically_normal();
    }
    const auto colon = iri.find(':');
    const auto slash = iri.find('/');
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash)) return std::nullopt;
    if (iri.empty() || !base) return std::nullopt;
    if (iri.front() == '/') return fs::path(percentDecoded(iri)).lexically_normal();
    return (*base / percentDecoded(iri)).lexically_normal();
}

std::string shown(const fs::path& path, const fs::path& folder) {
    const fs::path relative = path.lexically_relative(folder);
    if (!relative.empty() && *relative.begin() != "..") return relative.string();
    return path.string();
}

struct Read {
    std::optional<std::string> problem;
    bool missing = false;
    bool directory = false;
};

// Looks at one file: it must be a regular file; Turtle is also read and scanned.
Read scanFile(const fs::path& path, const fs::path& folder, bool turtle, std::size_t& budget,
              TurtleScan& scan) {
    Read read;
    const std::string name = shown(path, folder);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        read.missing = true;
        return read;
    }
    if (S_ISDIR(info.st_mode)) {
        read.directory = true;
        return read;
    }
    if (!S_ISREG(info.st_mode)) {
        read.problem = name + " is not a regular file.";
        return read;
    }
    if (!turtle) return read;
    if (std::size_t(info.st_size) > kMaxTurtleBytes) {
        read.problem = name + " is larger than " + std::to_string(kMaxTurtleBytes >> 20) + " MB.";
        return read;
    }
    // Opened without blocking: the file may have been swapped for a FIFO since the look above.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        read.problem = name + " cannot be read: " + std::strerror(errno) + ".";
        return read;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        read.problem = name + " is not a regular file.";
        return read;
    }
    std::vector<char> chunk(64 * 1024);
    std::size_t total = 0;
    for (;;) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            read.problem = name + " cannot be read: " + std::strerror(errno) + ".";
            break;
        }
        if (n == 0) break;
        total += std::size_t(n);
        // A file that grows while it is read counts as what it became.
        if (total > kMaxTurtleBytes) {
            read.problem = name + " is larger than " + std::to_string(kMaxTurtleBytes >> 20) + " MB.";
            break;
        }
        if (total > budget) {
            read.problem =
                "its data files are larger than " + std::to_string(kMaxBundleBytes >> 20) + " MB together.";
            break;
        }
        if (!scan.feed(chunk.data(), std::size_t(n))) {
            read.problem = name + " nests blank nodes or collections more than " +
                           std::to_string(kMaxTurtleDepth) + " levels deep.";
            break;
        }
    }
    budget -= std::min(budget, total);
    ::close(fd);
    return read;
}

// lilv reads a plug-in's data files only when they are named *.ttl.
bool isTurtleName(const fs::path& path) {
    return path.extension() == ".ttl";
}

} // namespace

LV2BundleLook lv2LookAtBundle(const std::string& folderText) {
    LV2BundleLook look;
    const fs::path folder = fs::path(folderText).lexically_normal();
    const fs::path manifest = folder / "manifest.ttl";
    struct stat info {};
    if (::lstat(manifest.c_str(), &info) != 0 && errno == ENOENT) return look;
    look.bundle = true;
    std::size_t budget = kMaxBundleBytes;
    std::set<fs::path> seen{manifest};
    std::deque<fs::path> queue{manifest};
    while (!queue.empty()) {
        const fs::path file = queue.front();
        queue.pop_front();
        look.files.push_back(file.string());
        // Relative IRIs resolve against the file's own folder until a base directive says otherwise.
        TurtleScan scan(file.parent_path());
        const bool turtle = file == manifest || isTurtleName(file);
        Read read = scanFile(file, folder, turtle, budget, scan);
        if (read.problem) {
            look.problem = read.problem;
            return look;
        }
        if (file == manifest && (read.missing || read.directory)) {
            look.problem = "manifest.ttl is not a regular file.";
            return look;
        }
        if (read.missing || read.directory || !turtle) continue;
        scan.finish();
        for (const fs::path& named : scan.named()) {
            if (named == file || seen.count(named)) continue;
            if (seen.size() >= kMaxBundleFiles) {
                look.problem = "it names more than " + std::to_string(kMaxBundleFiles) + " files.";
                return look;
            }
            seen.insert(named);
            queue.push_back(named);
        }
    }
    return look;
}

std::optional<std::string> lv2BundleProblem(const std::string& folder) {
    return lv2LookAtBundle(folder).problem;
}

std::optional<std::string> lv2TurtleTextProblem(const std::string& text) {
    if (text.size() > kMaxTurtleBytes) return "it is larger than " + std::to_string(kMaxTurtleBytes >> 20) + " MB.";
    TurtleScan scan(std::nullopt);
    if (!scan.feed(text.data(), text.size()))
        return "it nests blank nodes or collections more than " + std::to_string(kMaxTurtleDepth) + " levels deep.";
    return std::nullopt;
}

} // namespace tq
