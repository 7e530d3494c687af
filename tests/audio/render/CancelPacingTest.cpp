// A cancel must not wait for a render's working buffers: every kind keeps asking its cancel test
// while it copies its input or fills a buffer as long as the clip, not only in its passes. Shown
// without a clock: the resident memory that grows between two consecutive polls is work done
// without asking, and a copy or zero-fill of a whole channel shows up as a channel's worth of it.
#include "RenderTestSupport.hpp"
#include "main/audio/render/EffectRenderer.hpp"
#include "tests/support/Sanitized.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace tq {
namespace {

using namespace tq::test;

// Resident pages of this process, read without allocating.
long residentPages() {
    const int fd = ::open("/proc/self/statm", O_RDONLY);
    if (fd < 0) return -1;
    char text[128] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return -1;
    char* rest = nullptr;
    std::strtol(text, &rest, 10); // total size
    return std::strtol(rest, nullptr, 10);
}

struct Measure {
    std::string kind;
    long worstBytes = 0; // made resident between two consecutive polls
    int polls = 0;
    bool changed = false;
};

// Renders every built-in kind over `input` with a cancel test that never cancels and records the
// resident growth between its calls. Runs in a child process: the allocator settings that give
// every large buffer fresh pages, counted only once written and in small pages, would slow the
// rest of the suite. The first line is the measure itself: one channel copied between readings.
std::vector<Measure> measured(const AudioClip& input) {
    int pipe[2];
    if (::pipe(pipe) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        const long page = sysconf(_SC_PAGESIZE);
        if (mallopt(M_MMAP_THRESHOLD, 128 * 1024) != 1 || prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0)
            _exit(2);
        long before = residentPages();
        const Samples copy(input.channel(0));
        dprintf(pipe[1], "copy %ld 0 1\n", (residentPages() - before) * page);
        for (EffectKind kind : EffectKind::allCases()) {
            if (kind.isPlugin()) continue;
            long last = residentPages();
            long worst = 0;
            int polls = 0;
            const CancelTest probe = [&] {
                const long now = residentPages();
                worst = std::max(worst, now - last);
                last = now;
                ++polls;
                return false;
            };
            const AudioClip output = effectProcessed(input, audibleSlot(kind), probe);
            std::string name(kind.rawValue());
            std::replace(name.begin(), name.end(), ' ', '_');
            dprintf(pipe[1], "%s %ld %d %d\n", name.c_str(), worst * page, polls,
                    int(!sameSamples(output, input)));
        }
        _exit(0);
    }
    ::close(pipe[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    std::vector<Measure> rows;
    std::istringstream lines(text);
    for (Measure row; lines >> row.kind >> row.worstBytes >> row.polls >> row.changed;)
        rows.push_back(row);
    return rows;
}

TEST(RenderCancelPacing, NoKindFillsAChannelsWorthOfMemoryBetweenPolls) {
#if TQ_ADDRESS_SANITIZED
    GTEST_SKIP() << "the allocator belongs to the sanitizer: its settings and resident pages are not measured";
#endif
    const int64_t frames = int64_t(1) << 21; // 8 MiB a channel
    const long channelBytes = long(frames) * long(sizeof(float));
    const AudioClip input = clipOf({programme(48000, frames, 1), programme(48000, frames, 2)}, 48000);
    const std::vector<Measure> rows = measured(input);
    const auto kinds = std::count_if(EffectKind::allCases().begin(), EffectKind::allCases().end(),
                                     [](EffectKind kind) { return !kind.isPlugin(); });
    ASSERT_EQ(rows.size(), size_t(kinds) + 1) << "the measuring child failed";
    EXPECT_GE(rows[0].worstBytes, channelBytes * 3 / 4) << "the measure does not see a copied channel";
    for (size_t i = 1; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].kind);
        EXPECT_TRUE(rows[i].changed) << "the kind did no work";
        EXPECT_GT(rows[i].polls, 2);
        // Room for a kind's own fixed state (the multiband engine's instance is about 2 MiB).
        EXPECT_LT(rows[i].worstBytes, channelBytes / 2) << "bytes made resident between two polls";
    }
}

} // namespace
} // namespace tq
