#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

struct fftw_plan_s;

namespace velmaru {

// Weightings applied to the real input before the transform. wtLOGGEDSQUARESINE has no settled
// textbook form, so it weighs like wtRECTANGULAR. wtCUSTOM uses the coefficients given to
// TWaveFFT::SetCustomWindow.
enum class TWindowType {
    wtHANNING,
    wtHAMMING,
    wtBLACKMAN,
    wtBLACKMANHARRIS,
    wtGAUSSIAN,
    wtRECTANGULAR,
    wtSINE,
    wtCUBICSINE,
    wtFLATTOP,
    wtKAISER,
    wtLANCZOS,
    wtLOGGEDSQUARESINE,
    wtCUSTOM
};

// Forward discrete Fourier transform of one block of samples on FFTW: X[k] = sum x[n] e^(-2 pi i k n / N),
// not normalised, bins in natural order. Only the bins below N/2 are readable.
// Buffers and the FFTW plan are made when the sample count changes, so Execute never allocates
// and can run on an audio thread.
class TWaveFFT {
public:
    TWaveFFT();
    ~TWaveFFT();
    TWaveFFT(const TWaveFFT&) = delete;
    TWaveFFT& operator=(const TWaveFFT&) = delete;

    std::size_t Count() const { return FCount; }
    // Sample counts must be powers of the radix; 0 accepts any count.
    unsigned Radix() const { return FRadix; }
    void setRadix(unsigned radix) { FRadix = radix; }
    double SamplingRate() const { return FSamplingRate; }
    void setSamplingRate(double rate) { FSamplingRate = rate; }
    // Smooths the readable bins with the previous Execute, so spectra flicker less.
    bool Stabilize() const { return FStabilize; }
    void setStabilize(bool stabilize) { FStabilize = stabilize; }

    TWindowType WindowType() const { return FWindowType; }
    // Switching to wtCUSTOM keeps the current coefficients as the custom window.
    void setWindowType(TWindowType type);
    // Makes `values` (one per sample) the window and switches to wtCUSTOM. A later change of the
    // sample count resets a custom window to all ones.
    void SetCustomWindow(std::span<const double> values);
    double Window(std::size_t i) const;

    // Takes n real samples (imaginary parts 0) as the next input.
    void SetSourceByArray(const double* values, std::size_t n);
    void Execute();

    // Frequency of bin i in Hz; indexes from N/2 up stand for the negative frequencies.
    double QueryFrequency(std::size_t i) const;
    double GetResultRe(std::size_t i) const;
    double GetResultIm(std::size_t i) const;
    double GetResultPower(std::size_t i) const;

private:
    struct FftwFree {
        void operator()(double* buffer) const;
    };
    struct PlanDestroy {
        void operator()(fftw_plan_s* plan) const;
    };

    void resize(std::size_t n);
    void fillWindow();
    void checkResultIndex(std::size_t i) const;

    std::size_t FCount = 0;
    unsigned FRadix = 2;
    std::vector<double> FSourceRe;
    std::vector<double> FSourceIm;
    std::vector<double> FWindow;
    std::vector<double> FResultRe;
    std::vector<double> FResultIm;
    std::vector<double> FBeforeResultRe;
    std::vector<double> FBeforeResultIm;
    // Interleaved complex arrays the plan is bound to.
    std::unique_ptr<double, FftwFree> FIn;
    std::unique_ptr<double, FftwFree> FOut;
    std::unique_ptr<fftw_plan_s, PlanDestroy> FPlan;
    double FSamplingRate = 44100.0;
    bool FStabilize = false;
    TWindowType FWindowType = TWindowType::wtHANNING;
};

} // namespace velmaru
