// The row kernel in SSE2 (every processor both builds run on) and AVX2
// (chosen at run time where the processor has it). Both give the scalar
// kernel's results to the bit: the same 7-bit weights, sums exact in 16 and
// 32 bits, one shift at the end, and the same rounding of the over step.
#include "composition.h"

#if defined(__i386__) || defined(__x86_64__)

#include <immintrin.h>

namespace render::detail {
namespace {

// Takes a 16.16 coordinate and returns its two blend weights as a pair of 16-bit words in each
// 32-bit lane: 128 minus w for the nearer texel in the low word, w for the next one in the high
// word. The pair always adds up to 128. For 0x18000, which is 1.5, the shift gives 192 and the
// mask 64, so both texels weigh 64. The mask also gives the fraction above the floor for a
// negative coordinate, matching the arithmetic shift that picks the texel.
inline __m128i bilinear_weights(int32_t fixed)
{
    const uint32_t weight = static_cast<uint32_t>(fixed >> 9) & 127;
    return _mm_set1_epi32(static_cast<int>((weight << 16) | (128 - weight)));
}

// One pixel's sample, its four channels as 32-bit lanes.
inline __m128i sample_sse2(const uint32_t* framed, int32_t stride, int32_t px, int32_t py)
{
    // Each load below takes two neighbouring pixels, from this row and from the next, so the texel
    // to the right and the row beneath must exist. The one-pixel frame around a prepared image
    // provides them at its edges.
    const uint32_t* texel = framed + static_cast<ptrdiff_t>(py >> 16) * stride + (px >> 16);
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(texel)), zero);
    const __m128i bottom = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(texel + stride)), zero);
    const __m128i vertical = bilinear_weights(py);
    // Interleaving top with bottom lets one multiply-add blend a channel vertically. The largest
    // sum is 255 * 128 = 32640, which still fits a signed 16-bit word, so the pack that follows
    // cannot saturate.
    const __m128i left = _mm_madd_epi16(_mm_unpacklo_epi16(top, bottom), vertical);
    const __m128i right = _mm_madd_epi16(_mm_unpackhi_epi16(top, bottom), vertical);
    const __m128i both = _mm_packs_epi32(left, right);
    // Pairs each channel of the left column with the same channel of the right one, in the order
    // the horizontal weights expect.
    const __m128i pairs = _mm_unpacklo_epi16(both, _mm_srli_si128(both, 8));
    // The two weightings together scale by 128 * 128 = 16384, so the shift by 14 brings a channel
    // back to 0..255 by truncation. Four texels of 255 give exactly 255, which keeps opaque areas
    // opaque.
    return _mm_srli_epi32(_mm_madd_epi16(pairs, bilinear_weights(px)), 14);
}

// Four premultiplied pixels over four.
inline __m128i over_sse2(__m128i source, __m128i under)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i half = _mm_set1_epi16(128);
    __m128i result[2];
    for (int half_index = 0; half_index < 2; ++half_index) {
        const __m128i s = half_index == 0 ? _mm_unpacklo_epi8(source, zero) : _mm_unpackhi_epi8(source, zero);
        const __m128i d = half_index == 0 ? _mm_unpacklo_epi8(under, zero) : _mm_unpackhi_epi8(under, zero);
        // Alpha is the fourth word of each pixel; both shuffles copy it over all four channels of
        // their pixel.
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff);
        // The product is at most 255 * 255 + 128 = 65153, so it fits an unsigned 16-bit word. It
        // must therefore be shifted logically, not arithmetically.
        __m128i scaled = _mm_add_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(full, alpha)), half);
        // Divides by 255 with rounding and without a division. For an under channel of 200 and
        // alpha 128: 200 * 127 + 128 = 25528, plus its own high byte 99 is 25627, and the high
        // byte of that is 100, the rounding of 99.6.
        scaled = _mm_srli_epi16(_mm_add_epi16(scaled, _mm_srli_epi16(scaled, 8)), 8);
        // With premultiplied input a source channel is no larger than its alpha, so this sum stays
        // within 255.
        result[half_index] = _mm_add_epi16(s, scaled);
    }
    return _mm_packus_epi16(result[0], result[1]);
}

// Writes four pixels by the cheapest way their alphas allow. A group that is opaque throughout is
// stored without reading the target, one that is transparent throughout leaves it untouched, and
// any mixture is blended.
inline void store_over_sse2(uint32_t* to, __m128i source)
{
    const __m128i alpha_bits = _mm_set1_epi32(static_cast<int>(0xff000000u));
    const __m128i alpha = _mm_and_si128(source, alpha_bits);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alpha_bits)) == 0xffff) {
        // With alpha 255 the blend would give the source itself, so this shortcut does not alter
        // the result.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), source);
    } else if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) != 0xffff) {
        const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), over_sse2(source, under));
    }
}

// Samples and blends one pixel, for the ends of rows that do not fill a group of four. Its
// arithmetic is that of the groups, so where a row is split between them does not show.
inline void single_over_sse2(uint32_t* to, const uint32_t* framed, int32_t stride, int32_t px, int32_t py)
{
    const __m128i channels = sample_sse2(framed, stride, px, py);
    // Narrows the channels in two steps, to 16 bits and then to bytes. Only the lowest four bytes
    // are read afterwards, so what the second operand puts in the upper half does not matter.
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(channels, channels), channels);
    const uint32_t sample = static_cast<uint32_t>(_mm_cvtsi128_si32(packed));
    // Alpha zero means the colour is zero too: premultiplied channels are blended with the same
    // weights as alpha and cannot exceed it. Skipping the pixel therefore loses nothing.
    if (sample >> 24 != 0) {
        *to = over(sample, *to);
    }
}

}  // namespace

// Draws a row whose source position moves by (dpx, dpy) for each target pixel, as for a turned
// image. The caller must have cut the row so that every position, with its right and lower
// neighbours, lies inside the framed image; nothing is checked here. A count of zero or less draws
// nothing.
void bilinear_over_row_sse2(uint32_t* to, int32_t count, int32_t px, int32_t py, int32_t dpx, int32_t dpy,
                            const uint32_t* framed, int32_t stride)
{
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i s0 = sample_sse2(framed, stride, px, py);
        const __m128i s1 = sample_sse2(framed, stride, px + dpx, py + dpy);
        const __m128i s2 = sample_sse2(framed, stride, px + 2 * dpx, py + 2 * dpy);
        const __m128i s3 = sample_sse2(framed, stride, px + 3 * dpx, py + 3 * dpy);
        // The nested packs keep the pixels in order, s0 to s3, while narrowing 32-bit channels to
        // bytes.
        store_over_sse2(to + i, _mm_packus_epi16(_mm_packs_epi32(s0, s1), _mm_packs_epi32(s2, s3)));
        px += 4 * dpx;
        py += 4 * dpy;
    }
    for (; i < count; ++i, px += dpx, py += dpy) {
        single_over_sse2(to + i, framed, stride, px, py);
    }
}

// The case where the source moves exactly one pixel to the right for each target pixel and stays
// on one line. The fractions of px and py are then the same along the whole row, so the weights
// are worked out once and neighbouring texels are loaded together.
void shifted_over_row_sse2(uint32_t* to, int32_t count, int32_t px, int32_t py, const uint32_t* framed, int32_t stride)
{
    const uint32_t* top = framed + static_cast<ptrdiff_t>(py >> 16) * stride + (px >> 16);
    const uint32_t* bottom = top + stride;
    const int wy = (py >> 9) & 127;
    const __m128i zero = _mm_setzero_si128();
    const __m128i upper = _mm_set1_epi16(static_cast<short>(128 - wy));
    const __m128i lower = _mm_set1_epi16(static_cast<short>(wy));
    const __m128i horizontal = bilinear_weights(px);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i t0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i));
        // The right-hand neighbours are the same row loaded one pixel further on. A group reads
        // five texels from each row, and the fifth is the neighbour its last pixel needs anyway,
        // so this goes no further than sampling one by one.
        const __m128i t1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i + 1));
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i));
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i + 1));
        __m128i halves[2];
        for (int half = 0; half < 2; ++half) {
            const auto widen = [&](__m128i v) { return half == 0 ? _mm_unpacklo_epi8(v, zero) : _mm_unpackhi_epi8(v, zero); };
            // One vertical weight serves every channel, so plain 16-bit products suffice. Their
            // sum is at most 255 * 128 = 32640 and remains positive when the signed multiply-add
            // below reads it.
            const __m128i left = _mm_add_epi16(_mm_mullo_epi16(widen(t0), upper), _mm_mullo_epi16(widen(b0), lower));
            const __m128i right = _mm_add_epi16(_mm_mullo_epi16(widen(t1), upper), _mm_mullo_epi16(widen(b1), lower));
            // First and second are the two pixels of this half, each with its left and right
            // channels interleaved for the horizontal weights.
            const __m128i first = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(left, right), horizontal), 14);
            const __m128i second = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(left, right), horizontal), 14);
            halves[half] = _mm_packs_epi32(first, second);
        }
        store_over_sse2(to + i, _mm_packus_epi16(halves[0], halves[1]));
    }
    for (; i < count; ++i) {
        // Adding i * 65536 moves i whole pixels in 16.16 and leaves the fraction, and so the
        // weights, as in the groups.
        single_over_sse2(to + i, framed, stride, px + i * 65536, py);
    }
}

namespace {

// Eight premultiplied pixels over eight, with the arithmetic of over_sse2. Unpacking and packing
// both work within 128-bit lanes, so the pixel order comes back unchanged without a permutation.
__attribute__((target("avx2"))) inline __m256i over_avx2(__m256i source, __m256i under)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi16(255);
    const __m256i half = _mm256_set1_epi16(128);
    // Byte positions 6, 7 and 14, 15 hold the alpha words of the two widened pixels in a lane;
    // each is repeated over its pixel's four channels.
    const __m256i alpha_lanes = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6,
                                                 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    __m256i result[2];
    for (int half_index = 0; half_index < 2; ++half_index) {
        const __m256i s = half_index == 0 ? _mm256_unpacklo_epi8(source, zero) : _mm256_unpackhi_epi8(source, zero);
        const __m256i d = half_index == 0 ? _mm256_unpacklo_epi8(under, zero) : _mm256_unpackhi_epi8(under, zero);
        const __m256i alpha = _mm256_shuffle_epi8(s, alpha_lanes);
        __m256i scaled = _mm256_add_epi16(_mm256_mullo_epi16(d, _mm256_sub_epi16(full, alpha)), half);
        scaled = _mm256_srli_epi16(_mm256_add_epi16(scaled, _mm256_srli_epi16(scaled, 8)), 8);
        result[half_index] = _mm256_add_epi16(s, scaled);
    }
    return _mm256_packus_epi16(result[0], result[1]);
}

// The low or high half of each lane's bytes as 16-bit channels.
__attribute__((target("avx2"))) inline __m256i widen_avx2(__m256i bytes, int half)
{
    const __m256i zero = _mm256_setzero_si256();
    return half == 0 ? _mm256_unpacklo_epi8(bytes, zero) : _mm256_unpackhi_epi8(bytes, zero);
}

// The texel pairs at four offsets, one per 64-bit lane: plain loads, which
// beat the gather instruction on processors that run gathers slowly.
__attribute__((target("avx2"))) inline __m256i load_pairs(const long long* base, const int32_t* at)
{
    // The offsets count 32-bit pixels, not the 64-bit units of the parameter's type, so the
    // pointer is cast back before they are added. Each load takes the texel and its right
    // neighbour.
    const auto* texels = reinterpret_cast<const uint32_t*>(base);
    const auto pair = [texels](int32_t offset) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + offset));
    };
    const __m128i low = _mm_unpacklo_epi64(pair(at[0]), pair(at[1]));
    const __m128i high = _mm_unpacklo_epi64(pair(at[2]), pair(at[3]));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// Texel pairs of two pixels (one per 128-bit lane) to their samples, four
// 32-bit channels per lane.
__attribute__((target("avx2"))) inline __m256i interpolate_avx2(__m256i top, __m256i bottom, __m256i vertical,
                                                                __m256i horizontal)
{
    // The steps and bounds are those of sample_sse2, done in both lanes at once. The weights come
    // in per lane because the two pixels may have different fractions.
    const __m256i left = _mm256_madd_epi16(_mm256_unpacklo_epi16(top, bottom), vertical);
    const __m256i right = _mm256_madd_epi16(_mm256_unpackhi_epi16(top, bottom), vertical);
    const __m256i both = _mm256_packs_epi32(left, right);
    const __m256i pairs = _mm256_unpacklo_epi16(both, _mm256_srli_si256(both, 8));
    return _mm256_srli_epi32(_mm256_madd_epi16(pairs, horizontal), 14);
}

}  // namespace

// The eight-pixel form of bilinear_over_row_sse2, with the same demands on its caller and the
// additional one that the processor has AVX2. Positions and weights are computed for eight pixels
// together, the texels are then fetched in two groups of four, and the remainder goes to the SSE2
// kernel.
__attribute__((target("avx2"))) void bilinear_over_row_avx2(uint32_t* to, int32_t count, int32_t px, int32_t py,
                                                            int32_t dpx, int32_t dpy, const uint32_t* framed,
                                                            int32_t stride)
{
    const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i step_x = _mm256_mullo_epi32(steps, _mm256_set1_epi32(dpx));
    const __m256i step_y = _mm256_mullo_epi32(steps, _mm256_set1_epi32(dpy));
    const __m256i row_length = _mm256_set1_epi32(stride);
    const __m256i weight_bits = _mm256_set1_epi32(127);
    const __m256i weight_total = _mm256_set1_epi32(128);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alpha_bits = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    const auto* base = reinterpret_cast<const long long*>(framed);
    // One row further down, so that the same offsets serve for the lower texels.
    const auto* below = reinterpret_cast<const long long*>(framed + stride);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i xs = _mm256_add_epi32(_mm256_set1_epi32(px), step_x);
        const __m256i ys = _mm256_add_epi32(_mm256_set1_epi32(py), step_y);
        // Arithmetic shifts take the floor of both coordinates, and row times stride plus column
        // gives the texel's index in the framed image.
        const __m256i offsets =
            _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(ys, 16), row_length), _mm256_srai_epi32(xs, 16));
        const __m256i wx = _mm256_and_si256(_mm256_srai_epi32(xs, 9), weight_bits);
        const __m256i wy = _mm256_and_si256(_mm256_srai_epi32(ys, 9), weight_bits);
        // Builds for each pixel the same word pair as bilinear_weights: the next texel's weight
        // above, the remainder to 128 below.
        const __m256i horizontal = _mm256_or_si256(_mm256_slli_epi32(wx, 16), _mm256_sub_epi32(weight_total, wx));
        const __m256i vertical = _mm256_or_si256(_mm256_slli_epi32(wy, 16), _mm256_sub_epi32(weight_total, wy));

        alignas(32) int32_t at[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(at), offsets);
        __m256i packed[2];
        // Unrolled, so that the lane orders are constants and nothing is
        // kept on the stack between the groups.
#pragma GCC unroll 2
        for (int group = 0; group < 2; ++group) {
            const __m256i top = load_pairs(base, at + 4 * group);
            const __m256i bottom = load_pairs(below, at + 4 * group);
            // Pixels 0 and 2 of the group in the low halves, 1 and 3 in the high.
            const int first = group * 4;
            // Spreads the weights of one pixel over a whole lane, to line up with its texels.
            // Group 1 takes weights 4 and 6 here and 5 and 7 in the odd set.
            const __m256i even = _mm256_setr_epi32(first, first, first, first, first + 2, first + 2, first + 2, first + 2);
            const __m256i odd = _mm256_add_epi32(even, _mm256_set1_epi32(1));
            const __m256i s_even = interpolate_avx2(
                _mm256_unpacklo_epi8(top, zero), _mm256_unpacklo_epi8(bottom, zero),
                _mm256_permutevar8x32_epi32(vertical, even), _mm256_permutevar8x32_epi32(horizontal, even));
            const __m256i s_odd = interpolate_avx2(
                _mm256_unpackhi_epi8(top, zero), _mm256_unpackhi_epi8(bottom, zero),
                _mm256_permutevar8x32_epi32(vertical, odd), _mm256_permutevar8x32_epi32(horizontal, odd));
            packed[group] = _mm256_packs_epi32(s_even, s_odd);
        }
        // The packs work lane by lane and leave the pixels as 0 1 4 5 | 2 3 6 7. Swapping the two
        // middle 64-bit quarters, which is what 0xd8 does, puts them back in order from 0 to 7.
        const __m256i source = _mm256_permute4x64_epi64(_mm256_packus_epi16(packed[0], packed[1]), 0xd8);
        const __m256i alpha = _mm256_and_si256(source, alpha_bits);
        uint32_t* out = to + i;
        // A full 32-bit mask reads as -1 in a signed int, so this holds only when all eight pixels
        // are opaque.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, alpha_bits)) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), source);
        } else if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, zero)) != -1) {
            const __m256i under = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), over_avx2(source, under));
        }
        px += 8 * dpx;
        py += 8 * dpy;
    }
    if (i < count) {
        // At most seven pixels are left. px and py have already been moved past the finished
        // groups, so they belong to pixel i.
        bilinear_over_row_sse2(to + i, count - i, px, py, dpx, dpy, framed, stride);
    }
}

// The eight-pixel form of shifted_over_row_sse2, for processors with AVX2, again with one set of
// weights for the whole row.
__attribute__((target("avx2"))) void shifted_over_row_avx2(uint32_t* to, int32_t count, int32_t px, int32_t py,
                                                           const uint32_t* framed, int32_t stride)
{
    const uint32_t* top = framed + static_cast<ptrdiff_t>(py >> 16) * stride + (px >> 16);
    const uint32_t* bottom = top + stride;
    const int wy = (py >> 9) & 127;
    const int wx = (px >> 9) & 127;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i upper = _mm256_set1_epi16(static_cast<short>(128 - wy));
    const __m256i lower = _mm256_set1_epi16(static_cast<short>(wy));
    const __m256i horizontal = _mm256_set1_epi32((wx << 16) | (128 - wx));
    const __m256i alpha_bits = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i t0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + i));
        const __m256i t1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + i + 1));
        const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + i));
        const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + i + 1));
        __m256i halves[2];
        for (int half = 0; half < 2; ++half) {
            const __m256i left = _mm256_add_epi16(_mm256_mullo_epi16(widen_avx2(t0, half), upper),
                                                  _mm256_mullo_epi16(widen_avx2(b0, half), lower));
            const __m256i right = _mm256_add_epi16(_mm256_mullo_epi16(widen_avx2(t1, half), upper),
                                                   _mm256_mullo_epi16(widen_avx2(b1, half), lower));
            const __m256i first =
                _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(left, right), horizontal), 14);
            const __m256i second =
                _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(left, right), horizontal), 14);
            halves[half] = _mm256_packs_epi32(first, second);
        }
        // No permutation is needed here, unlike in the turned case. The pixels were loaded in
        // order, half 0 holds 0 1 | 4 5 and half 1 holds 2 3 | 6 7, so packing them within lanes
        // gives 0 to 7.
        const __m256i source = _mm256_packus_epi16(halves[0], halves[1]);
        const __m256i alpha = _mm256_and_si256(source, alpha_bits);
        uint32_t* out = to + i;
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, alpha_bits)) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), source);
        } else if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, zero)) != -1) {
            const __m256i under = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), over_avx2(source, under));
        }
    }
    if (i < count) {
        // px has not moved during the loop, so the finished pixels are added here; only whole
        // pixels are added, which keeps the weights.
        shifted_over_row_sse2(to + i, count - i, px + i * 65536, py, framed, stride);
    }
}

}  // namespace render::detail

#endif
