// Numerical routines of the meter library: an in-place radix-2 complex FFT,
// direct-form IIR filtering (onto a preset output, from rest, and with a
// carried state) and the Kronecker product. None of them keeps state or
// allocates, so they may run on any thread, the audio thread included.
#pragma once

#include <vector>

#include "lib/meter_noncausal/Matrix"

// In-place transform of data.size()/2 complex values stored as interleaved
// (real, imaginary) pairs. sign -1 is the forward kernel e^(-2 pi i jk/n),
// +1 the inverse; neither direction scales. The number of complex values
// must be a power of two (checked).
void fft(std::vector<double>& data, const short& sign);

// Adds the response of the filter b/a to x onto y (a[0] is taken as 1 and
// never read). x and y have the same non-zero length; b is not empty.
void filter(const std::vector<double>& b, const std::vector<double>& a,
            const std::vector<double>& x, std::vector<double>& y);

// The response from rest: y is cleared first.
void filterZeroed(const std::vector<double>& b, const std::vector<double>& a,
                  const std::vector<double>& x, std::vector<double>& y);

// The response to x starting from state (one value per filter order);
// state is left holding what the next block still has to receive, so
// consecutive blocks give the same output as one call over the whole signal.
void filterWithState(const std::vector<double>& b, const std::vector<double>& a,
                     const std::vector<double>& x, std::vector<double>& y,
                     std::vector<double>& state);

// K = A (x) B; K is resized only when its shape differs.
void kron(const ZEBMathLibrary::Matrix<double>& A, const ZEBMathLibrary::Matrix<double>& B,
          ZEBMathLibrary::Matrix<double>& K);
