#pragma once

#include <vector>

namespace music {

// Magnitudes of the first n / 2 bins of a Hann-windowed real FFT of n samples (n even),
// scaled so that a full-scale sine on a bin reads about 1.
std::vector<float> spectrumMagnitudes(const std::vector<float>& samples);

} // namespace music
