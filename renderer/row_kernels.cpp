// The row kernels: the plain one every processor runs, and the choice of
// the fastest this processor has, made once at start.
#include "composition.h"

#include <stdexcept>

namespace render {
namespace detail {
namespace {

// Turns a kind into the matching shifted row function. The vector cases exist only in x86 builds;
// elsewhere they fall to the default, so the result is always a callable kernel.
shifted_row_kernel shifted_kernel_for(kernel_kind kind)
{
    switch (kind) {
#if defined(__i386__) || defined(__x86_64__)
    case kernel_kind::avx2:
        return shifted_over_row_avx2;
    case kernel_kind::sse2:
        return shifted_over_row_sse2;
#endif
    default:
        return shifted_over_row_scalar;
    }
}

bilinear_row_kernel kernel_for(kernel_kind kind)
{
    switch (kind) {
#if defined(__i386__) || defined(__x86_64__)
    case kernel_kind::avx2:
        return bilinear_over_row_avx2;
    case kernel_kind::sse2:
        return bilinear_over_row_sse2;
#endif
    default:
        return bilinear_over_row_scalar;
    }
}

kernel_kind fastest_kernel()
{
#if defined(__i386__) || defined(__x86_64__)
    // fastest_kernel runs while the file's variables are being initialised, and
    // __builtin_cpu_supports needs this call first when used that early.
    __builtin_cpu_init();
#endif
    if (kernel_available(kernel_kind::avx2)) {
        return kernel_kind::avx2;
    }
    if (kernel_available(kernel_kind::sse2)) {
        return kernel_kind::sse2;
    }
    return kernel_kind::scalar;
}

// Initialised in the order written: the two kernels below are derived from this kind, so it has to
// stay above them.
kernel_kind chosen_kind = fastest_kernel();
bilinear_row_kernel chosen_kernel = kernel_for(chosen_kind);
shifted_row_kernel chosen_shifted_kernel = shifted_kernel_for(chosen_kind);

}  // namespace

void bilinear_over_row_scalar(uint32_t* to, int32_t count, int32_t px, int32_t py, int32_t dpx, int32_t dpy,
                              const uint32_t* framed, int32_t stride)
{
    for (int32_t i = 0; i < count; ++i, px += dpx, py += dpy) {
        // Positions are 16.16 fixed point. A px of 0x18000 is column 1 with wx 64 of 128, halfway
        // to column 2. The texel to the right and the row below are read even at weight 0, so
        // framed must hold them.
        const uint32_t* texel = framed + static_cast<ptrdiff_t>(py >> 16) * stride + (px >> 16);
        const uint32_t wx = static_cast<uint32_t>(px >> 9) & 127;
        const uint32_t wy = static_cast<uint32_t>(py >> 9) & 127;
        const uint32_t t00 = texel[0], t01 = texel[1], t10 = texel[stride], t11 = texel[stride + 1];
        uint32_t sample = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const uint32_t left = ((t00 >> shift) & 0xff) * (128 - wy) + ((t10 >> shift) & 0xff) * wy;
            const uint32_t right = ((t01 >> shift) & 0xff) * (128 - wy) + ((t11 >> shift) & 0xff) * wy;
            // The four weights add up to 128 x 128, which is 2 to the 14th, so the shift brings
            // each channel back to 0 to 255 and none spills into its neighbour.
            sample |= ((left * (128 - wx) + right * wx) >> 14) << shift;
        }
        if (sample >> 24 == 0) {
            continue;
        }
        to[i] = over(sample, to[i]);
    }
}

void shifted_over_row_scalar(uint32_t* to, int32_t count, int32_t px, int32_t py, const uint32_t* framed, int32_t stride)
{
    bilinear_over_row_scalar(to, count, px, py, static_cast<int32_t>(fixed_one), 0, framed, stride);
}

bool kernel_available(kernel_kind kind)
{
    switch (kind) {
    case kernel_kind::scalar:
        return true;
#if defined(__i386__) || defined(__x86_64__)
    case kernel_kind::sse2:
        return __builtin_cpu_supports("sse2");
    case kernel_kind::avx2:
        return __builtin_cpu_supports("avx2");
#endif
    // An x86 kind in another build ends here, so use_kernel refuses it although kernel_for would
    // answer with the scalar row.
    default:
        return false;
    }
}

kernel_kind active_kernel()
{
    return chosen_kind;
}

void use_kernel(kernel_kind kind)
{
    // Checked before anything is assigned, so a refused kind leaves the former choice whole. The
    // three variables change together; a kernel pointer fetched earlier still runs the former
    // kernel.
    if (!kernel_available(kind)) {
        throw std::runtime_error("this processor cannot run the chosen composition kernel");
    }
    chosen_kind = kind;
    chosen_kernel = kernel_for(kind);
    chosen_shifted_kernel = shifted_kernel_for(kind);
}

bilinear_row_kernel active_bilinear_kernel()
{
    return chosen_kernel;
}

shifted_row_kernel active_shifted_kernel()
{
    return chosen_shifted_kernel;
}

}  // namespace detail
}  // namespace render
