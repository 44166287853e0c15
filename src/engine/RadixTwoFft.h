#pragma once

#include <complex>
#include <vector>

/** In-place iterative radix-2 decimation-in-time FFT over single-precision complex values.

    The twiddle table is built once by the constructor; forward() and inverse() never allocate,
    so an instance can be used on the audio thread. */
class RadixTwoFft
{
public:
    using Complex = std::complex<float>;

    explicit RadixTwoFft (int sizeToUse);

    /** Unscaled forward DFT of the first size() values: X[k] = sum x[m] e^(-2 pi i k m / n). */
    void forward (Complex* data) const noexcept;

    /** Inverse DFT of the first size() values, scaled by 1/n. */
    void inverse (Complex* data) const noexcept;

    int getSize() const noexcept { return size; }
    const std::vector<Complex>& getTwiddles() const noexcept { return twiddles; }

private:
    int size;
    std::vector<Complex> twiddles;
};
