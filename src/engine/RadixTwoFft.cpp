#include "engine/RadixTwoFft.h"

#include <cmath>
#include <utility>

RadixTwoFft::RadixTwoFft (int sizeToUse)
    : size (sizeToUse),
      twiddles (static_cast<size_t> (sizeToUse > 0 ? sizeToUse : 0))
{
    for (int k = 0; k < size; ++k)
    {
        // Multiply first, then divide, all in float: the table must match the reference bit for bit.
        const float theta = (static_cast<float> (k) * -6.2831855f) / static_cast<float> (size);
        twiddles[static_cast<size_t> (k)] = Complex (std::cos (theta), std::sin (theta));
    }
}

void RadixTwoFft::forward (Complex* a) const noexcept
{
    const int n = size;
    if (n <= 1)
        return;

    for (int i = 1, j = 0; i < n; ++i)
    {
        int bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j &= ~bit;
        j |= bit;

        if (i < j)
            std::swap (a[i], a[j]);
    }

    for (int len = 2; len <= n; len <<= 1)
    {
        const int half = len >> 1;
        const int step = n / len;

        for (int s = 0; s < n; s += len)
        {
            for (int k = 0; k < half; ++k)
            {
                // std::complex multiplication keeps the plain product for finite operands and
                // falls back to the Annex G rules only when both parts come out NaN.
                const Complex t = a[s + k + half] * twiddles[static_cast<size_t> (k * step)];
                const Complex u = a[s + k];
                a[s + k] = u + t;
                a[s + k + half] = u - t;
            }
        }
    }
}

void RadixTwoFft::inverse (Complex* a) const noexcept
{
    const int n = size;
    if (n <= 1)
        return;

    for (int m = 0; m < n; ++m)
        a[m] = std::conj (a[m]);

    forward (a);

    const float scale = 1.0f / static_cast<float> (n);
    for (int m = 0; m < n; ++m)
        a[m] = Complex (a[m].real() * scale, -a[m].imag() * scale);
}
