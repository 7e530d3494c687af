#include "live/VSTHost/BundleRegistry.hpp"

#include "live/VSTHost/VSTFailure.hpp"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace tq::vst {

namespace {

// Never destroyed: an instance let go of on a plug-in thread of its own may give its bundle back
// while the process is ending.
std::mutex registryLock;
std::map<std::string, int>& registry() {
    static auto* counts = new std::map<std::string, int>;
    return *counts;
}

const char* const architectureMessage =
    "Cannot load plug-in. Its architecture must match the running app (x86_64 Linux).";

const char* const notAPluginMessage = "Not a VST3 plug-in.";
const char* const damagedMessage = "Cannot load plug-in. Its library is damaged.";

using EntryFunction = bool (*)(void*);

// Reads exactly `size` bytes at `offset`; false on a short file or an error.
bool readAt(int fd, void* target, size_t size, off_t offset) {
    auto* at = static_cast<char*>(target);
    while (size > 0) {
        const ssize_t got = ::pread(fd, at, size, offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        at += got;
        size -= static_cast<size_t>(got);
        offset += got;
    }
    return true;
}

// dlopen says only that it failed, and would block on a FIFO: the library is looked at first,
// so the message says what is wrong with it. Opened without blocking; only a regular file goes
// on. Throws VSTFailure: not a plug-in (no ELF shared object), wrong architecture (an ELF file
// for another machine) or damaged (its header, program headers or segments reach past its end).
void checkLibrary(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // No library for this platform in the bundle: it was built for another one.
        throw VSTFailure(errno == ENOENT || errno == ENOTDIR ? architectureMessage : notAPluginMessage);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        throw VSTFailure(notAPluginMessage);
    }
    const auto size = static_cast<uint64_t>(info.st_size);
    unsigned char ident[EI_NIDENT] = {};
    if (!readAt(fd, ident, sizeof ident, 0) || std::memcmp(ident, ELFMAG, SELFMAG) != 0) {
        // A file cut inside the ELF magic is a damaged library; an empty one none at all.
        const bool cut = size > 0 && size < SELFMAG && std::memcmp(ident, ELFMAG, size) == 0;
        throw VSTFailure(cut ? damagedMessage : notAPluginMessage);
    }
    if (ident[EI_CLASS] != ELFCLASS64 || ident[EI_DATA] != ELFDATA2LSB) {
        throw VSTFailure(architectureMessage);
    }
    Elf64_Ehdr header{};
    if (!readAt(fd, &header, sizeof header, 0)) {
        throw VSTFailure(damagedMessage);
    }
    if (header.e_machine != EM_X86_64) {
        throw VSTFailure(architectureMessage);
    }
    if (header.e_type != ET_DYN) {
        throw VSTFailure(notAPluginMessage);
    }
    const auto reaches = [size](uint64_t offset, uint64_t count, uint64_t entry) {
        return offset <= size && (entry == 0 || count <= (size - offset) / entry);
    };
    if (header.e_phnum == 0 || header.e_phentsize != sizeof(Elf64_Phdr) ||
        !reaches(header.e_phoff, header.e_phnum, header.e_phentsize) ||
        (header.e_shoff != 0 && !reaches(header.e_shoff, header.e_shnum, header.e_shentsize))) {
        throw VSTFailure(damagedMessage);
    }
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        if (!readAt(fd, &segment, sizeof segment, static_cast<off_t>(header.e_phoff + i * sizeof segment)) ||
            (segment.p_type == PT_LOAD && !reaches(segment.p_offset, segment.p_filesz, 1))) {
            throw VSTFailure(damagedMessage);
        }
    }
}

std::string resolved(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) {
        return path;
    }
    std::string result = real;
    std::free(real);
    return result;
}
using ExitFunction = bool (*)();

} // namespace

std::string BundleRegistry::executablePath(const std::string& bundlePath) {
    std::string folder = bundlePath;
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    std::string name = folder.substr(folder.find_last_of('/') + 1);
    const std::string extension = ".vst3";
    if (name.size() > extension.size() &&
        name.compare(name.size() - extension.size(), extension.size(), extension) == 0) {
        name.erase(name.size() - extension.size());
    }
    return folder + "/Contents/x86_64-linux/" + name + ".so";
}

void* BundleRegistry::acquire(const std::string& bundlePath, std::string& key) {
    struct stat info {};
    if (bundlePath.empty() || stat(bundlePath.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        throw VSTFailure(architectureMessage);
    }
    key = resolved(bundlePath);
    const std::string library = executablePath(key);
    checkLibrary(library);
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // A sound x86_64 library that still does not load: most often one it needs is missing,
        // which the loader's own line names.
        const char* reason = dlerror();
        throw VSTFailure(reason != nullptr ? std::string("Cannot load plug-in. ") + reason : damagedMessage);
    }
    std::lock_guard<std::mutex> guard(registryLock);
    int& count = registry()[key];
    if (count++ == 0) {
        auto entry = reinterpret_cast<EntryFunction>(dlsym(handle, "ModuleEntry"));
        if (entry != nullptr && !entry(handle)) {
            registry().erase(key);
            dlclose(handle);
            throw VSTFailure("Plug-in bundle initialization failed.");
        }
    }
    return handle;
}

void BundleRegistry::release(const std::string& key, void* handle) {
    if (handle == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(registryLock);
        auto found = registry().find(key);
        if (found != registry().end() && --found->second <= 0) {
            registry().erase(found);
            if (auto exitFunction = reinterpret_cast<ExitFunction>(dlsym(handle, "ModuleExit"))) {
                exitFunction();
            }
        }
    }
    dlclose(handle);
}

int BundleRegistry::users(const std::string& bundlePath) {
    const std::string key = resolved(bundlePath);
    std::lock_guard<std::mutex> guard(registryLock);
    auto found = registry().find(key);
    return found == registry().end() ? 0 : found->second;
}

} // namespace tq::vst
