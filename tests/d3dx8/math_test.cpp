// The D3DX matrices against glm's left-handed functions, a second implementation of
// the same published formulas. D3DX keeps row vectors in row-major order and glm column
// vectors in column-major order, so the two lay the same numbers out in the same order:
// D3DX's m[row][column] is glm's matrix[column][row] read as m[i][j] = glm[i][j].
#include <d3dx8.h>

#include <gtest/gtest.h>

#define GLM_FORCE_DEPTH_ZERO_TO_ONE
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <bit>
#include <cmath>
#include <cstring>

namespace {

void ExpectSameLayout(const D3DXMATRIX& ours, const glm::mat4& theirs, float tolerance) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(ours.m[i][j], theirs[i][j], tolerance * std::max(1.0f, std::fabs(theirs[i][j])))
                << "element _" << i + 1 << j + 1;
        }
    }
}

glm::mat4 AsGlm(const D3DXMATRIX& m) { return glm::make_mat4(&m.m[0][0]); }

struct LookAtCase {
    glm::vec3 eye, at, up;
};

TEST(LookAtLH, MatchesGlmOnATableOfCameras) {
    const LookAtCase cases[] = {
        {{0, 0, -350}, {0, 0, 0}, {0, 1, 0}},
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{10, 20, 30}, {-5, 2, 7}, {0, 1, 0}},
        {{1, 1, 1}, {0, 0, 0}, {0, 0, 1}},
        {{-3, 7, 2}, {4, -1, 9}, {0.3f, 0.9f, -0.1f}},
        {{0, 100, 0}, {0, 0, 0.001f}, {0, 1, 0}},
        {{5, 5, 5}, {5, 5, 6}, {1, 1, 0}},
    };
    for (const LookAtCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "eye " << c.eye.x << "," << c.eye.y << "," << c.eye.z);
        const D3DXVECTOR3 eye(c.eye.x, c.eye.y, c.eye.z), at(c.at.x, c.at.y, c.at.z),
            up(c.up.x, c.up.y, c.up.z);
        D3DXMATRIX view;
        EXPECT_EQ(D3DXMatrixLookAtLH(&view, &eye, &at, &up), &view);
        ExpectSameLayout(view, glm::lookAtLH(c.eye, c.at, c.up), 1e-5f);
    }
}

struct PerspectiveCase {
    float fovY, aspect, zNear, zFar;
};

TEST(PerspectiveFovLH, MatchesGlmOnATableOfFrustums) {
    const PerspectiveCase cases[] = {
        {std::bit_cast<float>(0x3F490FDBu), 1.0f, 1.0f, 2000.0f},
        {1.0f, 4.0f / 3.0f, 0.1f, 100.0f},
        {0.3f, 0.5f, 10.0f, 11.0f},
        {2.5f, 16.0f / 9.0f, 0.01f, 1e6f},
        {1.5707964f, 1.0f, 1.0f, 2.0f},
    };
    for (const PerspectiveCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "fov " << c.fovY << " aspect " << c.aspect);
        D3DXMATRIX projection;
        EXPECT_EQ(D3DXMatrixPerspectiveFovLH(&projection, c.fovY, c.aspect, c.zNear, c.zFar), &projection);
        ExpectSameLayout(projection, glm::perspectiveLH_ZO(c.fovY, c.aspect, c.zNear, c.zFar), 1e-5f);
    }
}

// The program's own camera: eye (0, 0, -350) looking at the origin is a translation by
// +350 along z, and its frustum maps z = near to depth 0 and z = far to depth 1.
TEST(ProgramCamera, ViewIsATranslationAndDepthRunsFromNearToFar) {
    const D3DXVECTOR3 eye(0, 0, -350), at(0, 0, 0), up(0, 1, 0);
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMATRIX translation;
    D3DXMatrixIdentity(&translation);
    translation._43 = 350.0f;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) EXPECT_EQ(view.m[i][j], translation.m[i][j]) << i << j;
    }

    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, std::bit_cast<float>(0x3F490FDBu), 1.0f, 1.0f, 2000.0f);
    // cot(pi / 8) = 1 + sqrt(2).
    EXPECT_NEAR(projection._11, 2.4142137f, 1e-5f);
    EXPECT_NEAR(projection._22, 2.4142137f, 1e-5f);
    EXPECT_NEAR(projection._33, 2000.0f / 1999.0f, 1e-6f);
    EXPECT_EQ(projection._34, 1.0f);
    EXPECT_NEAR(projection._43, -2000.0f / 1999.0f, 1e-6f);
    EXPECT_EQ(projection._44, 0.0f);
    for (float z : {1.0f, 2000.0f}) {
        const float clipZ = z * projection._33 + projection._43;
        const float clipW = z * projection._34;
        EXPECT_NEAR(clipZ / clipW, z == 1.0f ? 0.0f : 1.0f, 1e-6f);
    }
    // A point of the board's corner (-118, 86, 0) lands inside the view, left of centre
    // and above it: x and y in clip space between -1 and 1.
    D3DXMATRIX viewProjection;
    D3DXMatrixMultiply(&viewProjection, &view, &projection);
    const float x = -118.0f, y = 86.0f, z = 0.0f;
    const float cx =
        x * viewProjection._11 + y * viewProjection._21 + z * viewProjection._31 + viewProjection._41;
    const float cy =
        x * viewProjection._12 + y * viewProjection._22 + z * viewProjection._32 + viewProjection._42;
    const float cw =
        x * viewProjection._14 + y * viewProjection._24 + z * viewProjection._34 + viewProjection._44;
    EXPECT_NEAR(cx / cw, -118.0f * 2.4142137f / 350.0f, 1e-5f);
    EXPECT_NEAR(cy / cw, 86.0f * 2.4142137f / 350.0f, 1e-5f);
}

TEST(MatrixMultiply, MatchesGlmAndAllowsAliasing) {
    D3DXMATRIX a, b;
    for (int i = 0; i < 16; ++i) {
        a.m[i / 4][i % 4] = float(i * 3 % 7) - 2.5f;
        b.m[i / 4][i % 4] = float(i * 5 % 11) * 0.25f + 1.0f;
    }
    D3DXMATRIX product;
    EXPECT_EQ(D3DXMatrixMultiply(&product, &a, &b), &product);
    // Row vectors: v * (A * B) is v * A then * B; in glm's column terms that is B' * A'.
    ExpectSameLayout(product, AsGlm(b) * AsGlm(a), 1e-6f);
    D3DXMATRIX aliased = a;
    D3DXMatrixMultiply(&aliased, &aliased, &b);
    ExpectSameLayout(aliased, AsGlm(product), 0.0f);
    aliased = b;
    D3DXMatrixMultiply(&aliased, &a, &aliased);
    ExpectSameLayout(aliased, AsGlm(product), 0.0f);
}

TEST(MatrixIdentity, IsTheIdentity) {
    D3DXMATRIX m;
    std::memset(&m, 0x7F, sizeof m);
    EXPECT_EQ(D3DXMatrixIdentity(&m), &m);
    ExpectSameLayout(m, glm::mat4(1.0f), 0.0f);
}

TEST(Vec3Normalize, MatchesGlmAndKeepsZeroAtZero) {
    const glm::vec3 inputs[] = {{3, 4, 0}, {0, 0, -350}, {1e-3f, 0, 0}, {-1, 2, -3}, {1e18f, 1e18f, 0}};
    for (const glm::vec3& input : inputs) {
        D3DXVECTOR3 v(input.x, input.y, input.z);
        EXPECT_EQ(D3DXVec3Normalize(&v, &v), &v);  // in place, as the program calls it
        const glm::vec3 expected = glm::normalize(glm::dvec3(input));
        EXPECT_NEAR(v.x, expected.x, 1e-6f);
        EXPECT_NEAR(v.y, expected.y, 1e-6f);
        EXPECT_NEAR(v.z, expected.z, 1e-6f);
    }
    D3DXVECTOR3 zero(0, 0, 0), out(9, 9, 9);
    D3DXVec3Normalize(&out, &zero);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, 0.0f);
}

}  // namespace
