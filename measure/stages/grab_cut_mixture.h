#pragma once
// GrabCut's Gaussian colour mixtures, in the library's model layout and with its arithmetic.

#include <array>
#include <cstdint>
#include <opencv2/core.hpp>

namespace petales {

constexpr int kGrabCutComponents = 5;
constexpr int kGrabCutModelSize = 13 * kGrabCutComponents;  // weights, means, covariances

// Sums of one component's colours as integers: exact, so every order of accumulation gives the
// same doubles as the library's running double sums.
struct ComponentSums {
    std::int64_t count = 0;
    std::int64_t sum[3] = {0, 0, 0};
    std::int64_t prod[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};

    void add(const uchar* bgr) {
        const std::int64_t c[3] = {bgr[0], bgr[1], bgr[2]};
        ++count;
        for (int i = 0; i < 3; ++i) {
            sum[i] += c[i];
            for (int j = 0; j < 3; ++j) prod[i][j] += c[i] * c[j];
        }
    }
    void merge(const ComponentSums& o) {
        count += o.count;
        for (int i = 0; i < 3; ++i) {
            sum[i] += o.sum[i];
            for (int j = 0; j < 3; ++j) prod[i][j] += o.prod[i][j];
        }
    }
};
using MixtureSums = std::array<ComponentSums, kGrabCutComponents>;

// A Gaussian mixture of 5 components in the library's model layout: 5 weights, 5 means of 3,
// 5 covariances of 9. A component that gets no sample keeps its old mean and covariance.
class Mixture {
public:
    Mixture() { model.fill(0.0); }

    /// False when a covariance stays singular, where the library raises an error.
    bool learn(const MixtureSums& sums);

    double density(int ci, const double colour[3]) const;
    double mixtureDensity(const double colour[3]) const;
    /// The first component of the greatest density; 0 when every density is 0.
    int likeliestComponent(const double colour[3]) const;

    /// The model as the library's 1 x 65 row of doubles.
    cv::Mat asModel() const;

    std::array<double, kGrabCutModelSize> model;

private:
    double* coefs() { return model.data(); }
    const double* coefs() const { return model.data(); }
    double* means() { return model.data() + kGrabCutComponents; }
    const double* means() const { return model.data() + kGrabCutComponents; }
    double* covariances() { return model.data() + 4 * kGrabCutComponents; }

    bool invert(int ci);

    double m_inverse[kGrabCutComponents][3][3] = {};
    double m_densityScale[kGrabCutComponents] = {};  // 1 / sqrt(determinant)
};

}  // namespace petales
