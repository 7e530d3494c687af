/* The live library driven from plain C, the way a C caller sees it: compiled against the installed
 * include folder alone, as C11 with implicit declarations refused, it calls every one of the
 * library's functions. Arguments: a VST3 bundle of the gain test effect, its class id, and a path
 * for a state file. Exits non-zero after the first failure. */
#include <TonquillLive.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

static int failures = 0;

#define CHECK(condition)                                                                                     \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                    \
            ++failures;                                                                                      \
        }                                                                                                    \
    } while (0)

static void controlBlock(void) {
    TqControlBlock* block = tq_control();
    CHECK(block != NULL);
    CHECK(tq_enabled(block));
    tq_enable(block, 0);
    CHECK(!tq_enabled(block));
    tq_position_set(block, 123456789012LL);
    CHECK(tq_position(block) == 123456789012LL);
    tq_peak_set(block, 0.5f);
    CHECK(tq_peak(block) == 0.5f);

    float samples[4] = {1, 1, 1, 1};
    float* channels[1] = {samples};
    tq_gain_set(block, 2, 4, 0.0f);
    tq_gain_process(block, channels, 1, 4, 0, 0, 0);
    CHECK(samples[0] == 1.0f && samples[1] == 1.0f);
    CHECK(samples[2] < 1.0f && samples[3] < samples[2]);
    tq_control_free(block);
}

static void builtinEffect(void) {
    CHECK(tq_builtin(10, 3, 48000.0) == NULL);
    TqBuiltin* delay = tq_builtin(10, 2, 48000.0);
    CHECK(delay != NULL);
    const double words[3] = {20.0, 0.0, 50.0}; /* 20 ms, no feedback, half wet */
    tq_builtin_set(delay, words, 3);
    static float left[2048], right[2048];
    left[0] = 1.0f;
    right[0] = -1.0f;
    tq_builtin_process(delay, left, right, 1024);
    tq_builtin_process(delay, left + 1024, right + 1024, 1024);
    CHECK(left[0] == 0.5f && right[0] == -0.5f);
    CHECK(left[960] == 0.5f && right[960] == -0.5f);
    CHECK(left[959] == 0.0f && left[961] == 0.0f);
    CHECK(tq_builtin_dynamics_meter(delay, 1) == -120.0); /* the second block is silent */
    CHECK(tq_builtin_dynamics_meter(delay, 3) == 0.0);
    CHECK(tq_builtin_reduction(delay, 0) == 0.0);
    tq_builtin_free(delay);
}

static void spectrumRing(void) {
    TqSpectrumRing* ring = tq_spectrum_create();
    CHECK(ring != NULL);
    const float a[3] = {1, 2, 3}, b[3] = {4, 5, 6}, c[3] = {7, 8, 9}, d[3] = {10, 11, 12};
    tq_spectrum_push(ring, a, b, c, d, 3);
    float out[12];
    CHECK(tq_spectrum_pull(ring, out, 2) == 2);
    CHECK(out[0] == 1 && out[1] == 4 && out[2] == 7 && out[3] == 10 && out[4] == 2 && out[7] == 11);
    CHECK(tq_spectrum_pull(ring, out, 10) == 1 && out[0] == 3 && out[3] == 12);
    CHECK(tq_spectrum_pull(ring, out, 10) == 0);
    tq_spectrum_free(ring);
}

static void repairSource(void) {
    CHECK(tq_repair_create(-1, 1, 48000.0) == NULL);
    TqRepairSource* src = tq_repair_create(100, 1, 48000.0);
    CHECK(src != NULL);
    float samples[100];
    for (int i = 0; i < 100; ++i)
        samples[i] = (float)i / 100.0f;
    const double filters[10] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    tq_repair_channel(src, 0, samples, filters);
    double words[12];
    memset(words, 0, sizeof words);
    words[0] = 1;   /* interpolation */
    words[9] = 40;  /* range start */
    words[10] = 50; /* range end */
    words[11] = 1;  /* enabled */
    const float mended = tq_repair_sample(src, 0, 45, words);
    CHECK(fabsf(mended - samples[45]) < 1e-6f); /* a straight ramp stays itself */
    tq_repair_set(src, words);
    float left[10];
    const double matrix[1] = {2.0};
    tq_repair_block(src, left, NULL, 0, 10, 90, 10, false, matrix, 1);
    CHECK(left[0] == 2.0f * samples[90] && left[9] == 2.0f * samples[99]);
    tq_repair_free(src);
}

static void vstEffect(const char* bundle, const char* classID, const char* statePath) {
    CHECK(tq_vst_create("/nonexistent/Nothing.vst3", classID, NULL) == NULL);
    char created[512];
    snprintf(created, sizeof created, "%s", tq_vst_error());
    CHECK(created[0] != '\0');

    TqLiveVST* vst = tq_vst_create(bundle, classID, NULL);
    CHECK(vst != NULL);
    if (vst == NULL) return;
    CHECK(tq_vst_configure(vst, 2, 48000.0) == 1);
    tq_vst_name(vst, "Gain");
    tq_vst_detach(vst, NULL);
    float left[64], right[64];
    for (int i = 0; i < 64; ++i)
        left[i] = right[i] = 1.0f;
    CHECK(tq_vst_process(vst, left, right, 64) == 1);
    CHECK(left[63] < 0.6f && right[63] < 0.6f); /* the effect's -6 dB */
    CHECK(tq_vst_save(vst, statePath) == 1);
    CHECK(strcmp(tq_vst_error(), created) == 0); /* successes leave the message alone */
    /* The gain effect has no editor: both fail with their message, before any window is made. */
    CHECK(tq_vst_show(vst) == 0);
    CHECK(strcmp(tq_vst_error(), created) != 0);
    CHECK(tq_vst_attach(vst, NULL) == 0);
    tq_vst_free(vst);
    tq_vst_free(NULL);
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: LiveFromC BUNDLE CLASSID STATE\n");
        return 2;
    }
    controlBlock();
    builtinEffect();
    spectrumRing();
    repairSource();
    vstEffect(argv[1], argv[2], argv[3]);
    tq_control_free(NULL);
    tq_builtin_free(NULL);
    tq_spectrum_free(NULL);
    tq_repair_free(NULL);
    printf("%d passed, %d failed\n", failures == 0 ? 1 : 0, failures == 0 ? 0 : 1);
    return failures == 0 ? 0 : 1;
}
