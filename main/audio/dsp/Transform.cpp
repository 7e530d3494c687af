#include "main/audio/dsp/Transform.hpp"

#include "main/audio/clip/PluginError.hpp"

#include <cmath>
#include <utility>
#include <vector>

namespace tq {

void transform(std::span<double> re, std::span<double> im, bool inverse) {
    const size_t n = re.size();
    // A wrong length would make the permutation index outside the arrays.
    if (n == 0 || (n & (n - 1)) != 0) throw pluginError("The transform length must be a power of two.");
    if (im.size() < n) throw pluginError("The transform needs as many imaginary values as real values.");
    if (n == 1) return;

    size_t j = 0;
    for (size_t i = 1; i < n; ++i) {
        size_t bit = n >> 1;
        while (j & bit) {
            j ^= bit;
            bit >>= 1;
        }
        j ^= bit;
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }

    // A stage's twiddles are the same run of repeated multiplications in every group of it, so the
    // run is made once per stage and read by every group: the same values, not recomputed.
    thread_local std::vector<double> twiddleRe, twiddleIm;
    if (twiddleRe.size() < n / 2) {
        twiddleRe.resize(n / 2);
        twiddleIm.resize(n / 2);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double theta = (inverse ? 2 : -2) * M_PI / double(len);
        const double wc = std::cos(theta), ws = std::sin(theta);
        const size_t half = len >> 1;
        double wr = 1, wi = 0;
        for (size_t k = 0; k < half; ++k) {
            twiddleRe[k] = wr;
            twiddleIm[k] = wi;
            const double nr = wr * wc - wi * ws;
            wi = wr * ws + wi * wc;
            wr = nr;
        }
        const double* tre = twiddleRe.data();
        const double* tim = twiddleIm.data();
        for (size_t s = 0; s < n; s += len) {
            double* ra = re.data() + s;
            double* ia = im.data() + s;
            double* rb = ra + half;
            double* ib = ia + half;
            for (size_t k = 0; k < half; ++k) {
                const double tr = tre[k] * rb[k] - tim[k] * ib[k];
                const double ti = tre[k] * ib[k] + tim[k] * rb[k];
                rb[k] = ra[k] - tr;
                ib[k] = ia[k] - ti;
                ra[k] = ra[k] + tr;
                ia[k] = ia[k] + ti;
            }
        }
    }

    if (inverse) {
        const double scale = double(n);
        for (size_t i = 0; i < n; ++i) {
            re[i] /= scale;
            im[i] /= scale;
        }
    }
}

} // namespace tq
