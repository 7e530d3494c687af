// A stand-in for a stalled file system, loaded into the program with LD_PRELOAD: every positioned
// read of a file whose name ends in TQ_HELD_READ_SUFFIX waits TQ_HELD_READ_SECONDS first, and the
// first such read creates the file TQ_HELD_READ_MARK, so a test knows the read is under way.
// Other reads pass straight through.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static int held(int fd) {
    const char* suffix = getenv("TQ_HELD_READ_SUFFIX");
    if (!suffix || !*suffix) return 0;
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0) return 0;
    path[length] = '\0';
    const size_t tail = strlen(suffix);
    return (size_t)length >= tail && strcmp(path + length - tail, suffix) == 0;
}

static void hold(void) {
    const char* mark = getenv("TQ_HELD_READ_MARK");
    if (mark && *mark) {
        const int fd = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) close(fd);
    }
    const char* seconds = getenv("TQ_HELD_READ_SECONDS");
    sleep(seconds ? (unsigned)atoi(seconds) : 60);
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
    static ssize_t (*real)(int, void*, size_t, off_t);
    if (!real) real = (ssize_t(*)(int, void*, size_t, off_t))dlsym(RTLD_NEXT, "pread64");
    if (held(fd)) hold();
    return real(fd, buffer, count, offset);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    return pread64(fd, buffer, count, offset);
}
