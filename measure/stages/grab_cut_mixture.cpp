/*
 * Turns the integer colour sums of the components into weights, means and covariances in one flat
 * array, and evaluates Gaussian densities from them. learn has to succeed before the densities are
 * used: through invert it fills the inverse matrices and scales that density reads, and both
 * mixtureDensity and likeliestComponent go through density. Those inverses and scales are not part
 * of the row that asModel copies out.
 */
#include "grab_cut_mixture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace petales {

namespace {
constexpr double kSingularFix = 0.01;
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
}  // namespace

bool Mixture::learn(const MixtureSums& sums) {
    std::int64_t total = 0;
    for (const ComponentSums& s : sums) total += s.count;
    for (int ci = 0; ci < kGrabCutComponents; ++ci) {
        const ComponentSums& s = sums[ci];
        if (s.count == 0) {
            coefs()[ci] = 0;
            continue;
        }
        const int n = static_cast<int>(s.count);
        const double invN = 1.0 / n;
        // A component with samples makes total positive, so this never divides by zero.
        coefs()[ci] = static_cast<double>(n) / static_cast<int>(total);
        double* m = means() + 3 * ci;
        m[0] = static_cast<double>(s.sum[0]) * invN;
        m[1] = static_cast<double>(s.sum[1]) * invN;
        m[2] = static_cast<double>(s.sum[2]) * invN;
        double* c = covariances() + 9 * ci;
        // The mean of the products less the product of the means: samples 10 and 20 in one channel
        // give 500 / 2 - 15 * 15 = 25.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) c[3 * i + j] = static_cast<double>(s.prod[i][j]) * invN - m[i] * m[j];
        if (!invert(ci)) return false;
    }
    return true;
}

double Mixture::density(int ci, const double colour[3]) const {
    // An empty component's inverse is left from an earlier learn or still zero; its weight of 0
    // keeps it out.
    if (!(coefs()[ci] > 0)) return 0;
    const double* m = means() + 3 * ci;
    const double d0 = colour[0] - m[0], d1 = colour[1] - m[1], d2 = colour[2] - m[2];
    const double(&ic)[3][3] = m_inverse[ci];
    const double mult = d0 * (d0 * ic[0][0] + d1 * ic[1][0] + d2 * ic[2][0]) +
                        d1 * (d0 * ic[0][1] + d1 * ic[1][1] + d2 * ic[2][1]) +
                        d2 * (d0 * ic[0][2] + d1 * ic[1][2] + d2 * ic[2][2]);
    // The constant factor (2 pi)^-1.5 is left out, which changes no comparison between components.
    return m_densityScale[ci] * std::exp(-0.5 * mult);
}

double Mixture::mixtureDensity(const double colour[3]) const {
    double res = 0;
    for (int ci = 0; ci < kGrabCutComponents; ++ci) res += coefs()[ci] * density(ci, colour);
    return res;
}

int Mixture::likeliestComponent(const double colour[3]) const {
    int k = 0;
    double best = 0;
    for (int ci = 0; ci < kGrabCutComponents; ++ci) {
        // The weights play no part in the choice beyond ruling out empty components.
        const double p = density(ci, colour);
        if (p > best) {
            k = ci;
            best = p;
        }
    }
    return k;
}

cv::Mat Mixture::asModel() const {
    cv::Mat m(1, kGrabCutModelSize, CV_64FC1);
    std::copy(model.begin(), model.end(), m.ptr<double>(0));
    return m;
}

// A covariance of determinant 1e-6 or less gets white noise added to its diagonal first.
bool Mixture::invert(int ci) {
    double* c = covariances() + 9 * ci;
    double dtrm = c[0] * (c[4] * c[8] - c[5] * c[7]) - c[1] * (c[3] * c[8] - c[5] * c[6]) +
                  c[2] * (c[3] * c[7] - c[4] * c[6]);
    // A single sample has a zero covariance, and the noise lifts its determinant to 0.01^3 = 1e-6.
    // The noise goes into the model itself, so asModel shows it.
    if (dtrm <= 1e-6) {
        c[0] += kSingularFix;
        c[4] += kSingularFix;
        c[8] += kSingularFix;
        dtrm = c[0] * (c[4] * c[8] - c[5] * c[7]) - c[1] * (c[3] * c[8] - c[5] * c[6]) +
               c[2] * (c[3] * c[7] - c[4] * c[6]);
    }
    // Written as a negation so that a NaN determinant is refused too.
    if (!(dtrm > kEpsilon)) return false;
    m_densityScale[ci] = 1.0 / std::sqrt(dtrm);
    const double invDtrm = 1.0 / dtrm;
    double(&ic)[3][3] = m_inverse[ci];
    ic[0][0] = (c[4] * c[8] - c[5] * c[7]) * invDtrm;
    ic[1][0] = -(c[3] * c[8] - c[5] * c[6]) * invDtrm;
    ic[2][0] = (c[3] * c[7] - c[4] * c[6]) * invDtrm;
    ic[0][1] = -(c[1] * c[8] - c[2] * c[7]) * invDtrm;
    ic[1][1] = (c[0] * c[8] - c[2] * c[6]) * invDtrm;
    ic[2][1] = -(c[0] * c[7] - c[1] * c[6]) * invDtrm;
    ic[0][2] = (c[1] * c[5] - c[2] * c[4]) * invDtrm;
    ic[1][2] = -(c[0] * c[5] - c[2] * c[3]) * invDtrm;
    ic[2][2] = (c[0] * c[4] - c[1] * c[3]) * invDtrm;
    return true;
}

}  // namespace petales
