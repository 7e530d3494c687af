#include "platform/lv2/LV2BundleCheck.hpp"

#include <lilv/lilv.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <set>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tq {

namespace {

namespace fs = std::filesystem;

// Bytes read from all files of one bundle, so that many large files together stay bounded too.
constexpr std::size_t kMaxBundleBytes = 64u << 20;

// One pass of a Turtle lexer, just enough to know where brackets, IRIs, strings and comments
// are: it counts the nesting of blank nodes and collections and gathers the IRIs the text names.
// Short strings and IRIs end at a line break, where the parser gives up on them and reads on.
class TurtleScan {
  public:
    // False when the nesting went deeper than allowed.
    bool feed(const char* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i)
            if (!step(data[i])) return false;
        return true;
    }
    std::vector<std::string>& iris() { return iris_; }
    // For each IRI, whether it was the value of a base directive.
    std::vector<bool>& bases() { return bases_; }

  private:
    enum class State { text, textEscape, comment, iri, string, escape };

    bool step(char c) {
        const bool lineBreak = c == '\n' || c == '\r';
        switch (state_) {
        case State::comment:
            if (lineBreak) state_ = State::text;
            return true;
        case State::textEscape:
            // A name's escaped character ("\#", "\(") is part of the name.
            state_ = State::text;
            return true;
        case State::iri:
            if (lineBreak) {
                state_ = State::text;
            } else if (c == '>') {
                iris_.push_back(iri_);
                bases_.push_back(baseNext_);
                baseNext_ = false;
                state_ = State::text;
            } else if (iri_.size() < 4096) {
                iri_ += c;
            }
            return true;
        case State::escape:
            state_ = State::string;
            return true;
        case State::string:
            if (lineBreak && !longString_) {
                state_ = State::text;
            } else if (c == '\\') {
                state_ = State::escape;
                quotes_ = 0;
            } else if (c == quote_) {
                if (!longString_ || ++quotes_ == 3) state_ = State::text;
            } else {
                quotes_ = 0;
            }
            return true;
        case State::text:
            break;
        }
        // Text: an opening quote is read together with up to two more to tell long strings.
        if (opening_ > 0) {
            if (c == quote_ && opening_ < 3) {
                ++opening_;
                if (opening_ == 3) {
                    longString_ = true;
                    quotes_ = 0;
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
                quotes_ = 0;
                state_ = State::string;
                return step(c);
            }
        }
        if (c == '"' || c == '\'') {
            quote_ = c;
            opening_ = 1;
            endWord(false);
            return true;
        }
        if (c == '#') {
            state_ = State::comment;
            endWord(false);
            return true;
        }
        if (c == '\\') {
            state_ = State::textEscape;
            return true;
        }
        if (c == '<') {
            const std::string& word = inWord_ ? current_ : lastWord_;
            baseNext_ = word.size() >= 4 && (word == "@base" || strcasecmp(word.c_str(), "base") == 0);
            endWord(false);
            iri_.clear();
            state_ = State::iri;
            return true;
        }
        if (c == '[' || c == '(') {
            if (++depth_ > kMaxTurtleDepth) return false;
        } else if ((c == ']' || c == ')') && depth_ > 0) {
            --depth_;
        }
        if (c == '@' || std::isalpha(static_cast<unsigned char>(c))) {
            if (!inWord_) current_.clear();
            inWord_ = true;
            if (current_.size() < 8) current_ += c;
        } else {
            endWord(c == ' ' || c == '\t' || c == '\n' || c == '\r');
        }
        return true;
    }

    // A blank keeps the word just ended as the last one (a base directive's IRI follows it);
    // anything else forgets it.
    void endWord(bool blank) {
        if (inWord_ && blank)
            lastWord_ = current_;
        else if (!blank)
            lastWord_.clear();
        inWord_ = false;
        current_.clear();
    }

    State state_ = State::text;
    std::size_t depth_ = 0;
    char quote_ = '"';
    int opening_ = 0;
    int quotes_ = 0;
    bool longString_ = false;
    bool baseNext_ = false;
    std::string iri_;
    bool inWord_ = false;
    std::string current_;
    std::string lastWord_;
    std::vector<std::string> iris_;
    std::vector<bool> bases_;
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

std::optional<std::string> lv2BundleProblem(const std::string& folderText) {
    const fs::path folder = fs::path(folderText).lexically_normal();
    const fs::path manifest = folder / "manifest.ttl";
    struct stat info {};
    if (::lstat(manifest.c_str(), &info) != 0 && errno == ENOENT) return std::nullopt;
    std::size_t budget = kMaxBundleBytes;
    std::set<fs::path> seen{manifest};
    std::deque<fs::path> queue{manifest};
    while (!queue.empty()) {
        const fs::path file = queue.front();
        queue.pop_front();
        TurtleScan scan;
        const bool turtle = file == manifest || isTurtleName(file);
        Read read = scanFile(file, folder, turtle, budget, scan);
        if (read.problem) return read.problem;
        if (file == manifest && (read.missing || read.directory))
            return std::string("manifest.ttl is not a regular file.");
        if (read.missing || read.directory || !turtle) continue;
        // Relative IRIs resolve against the file's own folder until a base directive says otherwise.
        std::optional<fs::path> base = file.parent_path();
        for (std::size_t i = 0; i < scan.iris().size(); ++i) {
            const std::string& iri = scan.iris()[i];
            std::optional<fs::path> named = localPath(iri, base);
            if (scan.bases()[i]) {
                // A base that names a file resolves against its folder.
                if (named && !iri.empty() && iri.back() != '/') named = named->parent_path();
                base = named;
                continue;
            }
            if (!named || *named == file || seen.count(*named)) continue;
            if (seen.size() >= kMaxBundleFiles)
                return "it names more than " + std::to_string(kMaxBundleFiles) + " files.";
            seen.insert(*named);
            queue.push_back(*named);
        }
    }
    return std::nullopt;
}

namespace {

// The child's work: each bundle in a fresh world, with its specifications, classes and plug-in
// data, as the host reads them; after each, its index on `out`.
[[noreturn]] void trialChild(const std::vector<std::string>& folders, std::size_t from, int out) {
    // lilv's messages go nowhere, and nothing of the parent's runs at the exit.
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
    }
    for (std::size_t i = from; i < folders.size(); ++i) {
        LilvWorld* world = lilv_world_new();
        LilvNode* none = lilv_new_string(world, "");
        lilv_world_set_option(world, LILV_OPTION_LV2_PATH, none);
        lilv_node_free(none);
        if (LilvNode* uri = lilv_new_file_uri(world, nullptr, (folders[i] + "/").c_str())) {
            lilv_world_load_bundle(world, uri);
            lilv_node_free(uri);
            lilv_world_load_all(world);
            const LilvPlugins* plugins = lilv_world_get_all_plugins(world);
            LILV_FOREACH(plugins, p, plugins) {
                const LilvPlugin* plugin = lilv_plugins_get(plugins, p);
                lilv_node_free(lilv_plugin_get_name(plugin));
                lilv_node_free(lilv_plugin_get_author_name(plugin));
                lilv_nodes_free(lilv_plugin_get_required_features(plugin));
                (void)lilv_plugin_get_num_ports(plugin);
                lilv_uis_free(lilv_plugin_get_uis(plugin));
            }
        }
        lilv_world_free(world);
        const std::uint32_t done = std::uint32_t(i);
        if (::write(out, &done, sizeof done) != ssize_t(sizeof done)) ::_exit(1);
    }
    ::_exit(0);
}

// How the child that was working on a bundle ended.
std::string endOf(int status) {
    if (WIFSIGNALED(status))
        return "reading its description ended a trial load with signal " + std::to_string(WTERMSIG(status)) +
               " (" + ::strsignal(WTERMSIG(status)) + ").";
    return "reading its description ended a trial load with status " +
           std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ".";
}

} // namespace

void lv2TrialLoad(const std::vector<std::string>& folders,
                  const std::function<void(std::size_t, std::optional<std::string>)>& each) {
    std::size_t next = 0;
    while (next < folders.size()) {
        int channel[2];
        if (::pipe2(channel, O_CLOEXEC) != 0) break;
        const pid_t child = ::fork();
        if (child < 0) {
            ::close(channel[0]);
            ::close(channel[1]);
            break;
        }
        if (child == 0) {
            ::close(channel[0]);
            trialChild(folders, next, channel[1]);
        }
        ::close(channel[1]);
        // Bundle by bundle as the child reports them; the caller loads each meanwhile.
        std::optional<std::string> failure;
        while (next < folders.size()) {
            pollfd wait{channel[0], POLLIN, 0};
            const int ready = ::poll(&wait, 1, int(kTrialSeconds * 1000));
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) {
                ::kill(child, SIGKILL);
                failure = "reading its description did not end within " + std::to_string(kTrialSeconds) +
                          " seconds.";
                break;
            }
            std::uint32_t done = 0;
            ssize_t got = ready > 0 ? ::read(channel[0], &done, sizeof done) : -1;
            if (got < 0 && errno == EINTR) continue;
            if (got != ssize_t(sizeof done) || done != next) {
                failure = std::string(); // filled in from the child's end below
                break;
            }
            each(next, std::nullopt);
            ++next;
        }
        ::close(channel[0]);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (!failure) return;
        // The bundle under way when the child ended (or hung) is refused; the next child goes on.
        each(next, failure->empty() ? endOf(status) : *failure);
        ++next;
    }
    // Without pipes or children the look before the trial has to do.
    for (; next < folders.size(); ++next)
        each(next, std::nullopt);
}

} // namespace tq
