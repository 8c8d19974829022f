/*
 * Computes a magnitude spectrum: the samples are Hann-windowed, transformed by kiss_fft's real
 * FFT, and each bin's length is scaled by twice the inverse of the window's sum.
 */
#include "platform/music/Spectrum.h"

#include <kiss_fftr.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace music {
namespace {

struct FftrFree {
    void operator()(kiss_fftr_state* state) const { kiss_fftr_free(state); }
};

} // namespace

std::vector<float> spectrumMagnitudes(const std::vector<float>& samples) {
    const int n = static_cast<int>(samples.size());
    std::vector<float> magnitudes(static_cast<size_t>(n / 2), 0.0f);
    std::unique_ptr<kiss_fftr_state, FftrFree> config(kiss_fftr_alloc(n, 0, nullptr, nullptr));
    // When the FFT state cannot be allocated, the zeroed magnitudes are returned.
    if (!config)
        return magnitudes;
    std::vector<float> windowed(samples.size());
    double windowSum = 0.0;
    for (int i = 0; i < n; ++i) {
        // Periodic Hann weights: for n = 4 they are 0, 0.5, 1, 0.5, summing to 2.
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / n);
        windowSum += w;
        windowed[static_cast<size_t>(i)] = static_cast<float>(samples[static_cast<size_t>(i)] * w);
    }
    std::vector<kiss_fft_cpx> bins(static_cast<size_t>(n / 2 + 1));
    kiss_fftr(config.get(), windowed.data(), bins.data());
    // A unit sine puts half its amplitude times the window sum into its bin, so 2 / windowSum
    // brings it to about 1.
    const double scale = windowSum > 0.0 ? 2.0 / windowSum : 0.0;
    // The last of the n / 2 + 1 bins, at Nyquist, is dropped.
    for (int k = 0; k < n / 2; ++k) {
        const kiss_fft_cpx& c = bins[static_cast<size_t>(k)];
        magnitudes[static_cast<size_t>(k)] =
            static_cast<float>(std::sqrt(double(c.r) * c.r + double(c.i) * c.i) * scale);
    }
    return magnitudes;
}

} // namespace music
