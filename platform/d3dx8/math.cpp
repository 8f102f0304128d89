// The D3DX vector and matrix helpers: row vectors multiplied from the left, so a
// translation sits in the fourth row and a product A * B applies A first.
#include <d3dx8.h>

#include <cmath>

namespace {

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return D3DXVECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

D3DXVECTOR3* WINAPI D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* in) {
    const D3DXVECTOR3 v = *in;
    const float length = std::sqrt(Dot(v, v));
    // The length of a zero vector gives no direction; it stays zero rather than NaN.
    if (length == 0.0f) {
        *out = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        return out;
    }
    *out = D3DXVECTOR3(v.x / length, v.y / length, v.z / length);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixIdentity(D3DXMATRIX* out) {
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) out->m[row][column] = row == column ? 1.0f : 0.0f;
    }
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    // Through a copy: out may be a or b.
    D3DXMATRIX product;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a->m[row][k] * b->m[k][column];
            product.m[row][column] = sum;
        }
    }
    *out = product;
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                                      const D3DXVECTOR3* up) {
    const D3DXVECTOR3 e = *eye;
    D3DXVECTOR3 zAxis(at->x - e.x, at->y - e.y, at->z - e.z);
    D3DXVec3Normalize(&zAxis, &zAxis);
    D3DXVECTOR3 xAxis = Cross(*up, zAxis);
    D3DXVec3Normalize(&xAxis, &xAxis);
    const D3DXVECTOR3 yAxis = Cross(zAxis, xAxis);

    // The axes are the columns: a point's view coordinates are its dot products with them.
    out->_11 = xAxis.x;
    out->_12 = yAxis.x;
    out->_13 = zAxis.x;
    out->_14 = 0.0f;
    out->_21 = xAxis.y;
    out->_22 = yAxis.y;
    out->_23 = zAxis.y;
    out->_24 = 0.0f;
    out->_31 = xAxis.z;
    out->_32 = yAxis.z;
    out->_33 = zAxis.z;
    out->_34 = 0.0f;
    out->_41 = -Dot(xAxis, e);
    out->_42 = -Dot(yAxis, e);
    out->_43 = -Dot(zAxis, e);
    out->_44 = 1.0f;
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, FLOAT fovY, FLOAT aspect, FLOAT zNear,
                                              FLOAT zFar) {
    const float yScale = 1.0f / std::tan(fovY / 2.0f);
    const float xScale = yScale / aspect;
    // Depth maps near..far to 0..1 after the divide by w = view z.
    const float depthScale = zFar / (zFar - zNear);
    D3DXMATRIX result;
    for (auto& row : result.m) {
        for (float& value : row) value = 0.0f;
    }
    result._11 = xScale;
    result._22 = yScale;
    result._33 = depthScale;
    result._34 = 1.0f;
    result._43 = -zNear * zFar / (zFar - zNear);
    *out = result;
    return out;
}
