// A lit, optionally textured box on the device: its buffers, material, texture and draw.
#include "scene/Cuboid.h"

#include <d3dx8.h>

#include <cstring>

#include "scene/CuboidGeometry.h"

namespace {

D3DCOLORVALUE ColourValue(float red, float green, float blue, float alpha) {
    D3DCOLORVALUE colour;
    colour.r = red;
    colour.g = green;
    colour.b = blue;
    colour.a = alpha;
    return colour;
}

}  // namespace

Cuboid::Cuboid(IDirect3DDevice8* device, float x, float y, float z)
    : device(device),
      vertexBuffer(nullptr),
      texture(nullptr),
      material(),
      indexBuffer(nullptr),
      width(5.0f),
      height(2.0f),
      depth(5.0f),
      position(),
      visible(true),
      vertexCount(kCuboidVertexCount),
      indexCount(kCuboidIndexCount),
      triangleCount(kCuboidTriangleCount),
      indicesFilled(false) {
    position.x = x;
    position.y = y;
    position.z = z;

    // Every cuboid of the game is given its colour later; until then the default shows
    // only where the ambient light falls, in green.
    SetMaterial(ColourValue(0.0f, 0.0f, 0.0f, 0.0f), ColourValue(0.0f, 1.0f, 0.0f, 0.0f),
                ColourValue(0.0f, 0.0f, 0.0f, 0.0f), ColourValue(0.0f, 0.0f, 0.0f, 0.0f), 0.0f);

    // Each step needs the one before: the vertex build reads its triangles back from the
    // index buffer.
    if (SUCCEEDED(InitialiseVertexBuffer())) {
        if (InitialiseIndexBuffer()) {
            UpdateVertices();
        }
    }
}

Cuboid::~Cuboid() {
    if (texture != nullptr) {
        texture->Release();
        texture = nullptr;
    }
    if (indexBuffer != nullptr) {
        indexBuffer->Release();
        indexBuffer = nullptr;
    }
    if (vertexBuffer != nullptr) {
        vertexBuffer->Release();
        vertexBuffer = nullptr;
    }
}

bool Cuboid::SetSize(float width, float height, float depth) {
    this->width = width;
    this->height = height;
    this->depth = depth;
    // A cuboid without its buffers keeps the values and draws nothing; callers are not
    // told, as the constructor does not tell them either.
    UpdateVertices();
    return true;
}

bool Cuboid::SetPosition(float x, float y, float z) {
    position.x = x;
    position.y = y;
    position.z = z;
    UpdateVertices();
    return true;
}

bool Cuboid::SetColour(float red, float green, float blue, float alpha) {
    // Unclamped: the backdrop passes 255 so that its lit colour saturates at full white
    // and its texture shows at full brightness.
    const D3DCOLORVALUE colour = ColourValue(red, green, blue, alpha);
    return SetMaterial(colour, colour, colour, colour, 0.0f);
}

bool Cuboid::SetMaterial(D3DCOLORVALUE diffuse, D3DCOLORVALUE ambient, D3DCOLORVALUE specular,
                         D3DCOLORVALUE emissive, float power) {
    material.Diffuse = diffuse;
    material.Ambient = ambient;
    material.Specular = specular;
    material.Emissive = emissive;
    material.Power = power;
    return true;
}

bool Cuboid::SetVisible(bool visible) {
    this->visible = visible;
    return true;
}

bool Cuboid::IsVisible() { return visible; }

bool Cuboid::LoadTexture(const char* fileName) {
    if (texture != nullptr) {
        texture->Release();
        texture = nullptr;
    }
    return SUCCEEDED(D3DXCreateTextureFromFileA(device, fileName, &texture));
}

DWORD Cuboid::Render() {
    if (!visible) {
        return 0;
    }
    // Without both buffers, or with indices that were never written, there is nothing
    // sound to draw from.
    if (vertexBuffer == nullptr || indexBuffer == nullptr || !indicesFilled) {
        return 0;
    }

    device->SetStreamSource(0, vertexBuffer, sizeof(CuboidVertex));
    device->SetVertexShader(kCuboidVertexFormat);
    if (texture != nullptr) {
        device->SetTexture(0, texture);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    } else {
        // The stage's texture binding is left as it is: selecting the lit colour keeps
        // another cuboid's texture out of this one.
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    }
    device->SetMaterial(&material);
    device->SetIndices(indexBuffer, 0);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, vertexCount, 0, triangleCount);
    return triangleCount;
}

HRESULT Cuboid::InitialiseVertexBuffer() {
    if (FAILED(device->CreateVertexBuffer(vertexCount * sizeof(CuboidVertex), 0, kCuboidVertexFormat,
                                          D3DPOOL_DEFAULT, &vertexBuffer))) {
        return E_FAIL;
    }
    return S_OK;
}

bool Cuboid::InitialiseIndexBuffer() {
    // Managed, so that the vertex build can read the indices back.
    if (FAILED(device->CreateIndexBuffer(indexCount * sizeof(WORD), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                         &indexBuffer))) {
        return false;
    }
    BYTE* data = nullptr;
    if (FAILED(indexBuffer->Lock(0, indexCount * sizeof(WORD), &data, 0))) {
        return false;
    }
    std::memcpy(data, kCuboidIndices, sizeof(kCuboidIndices));
    indexBuffer->Unlock();
    indicesFilled = true;
    return true;
}

bool Cuboid::UpdateVertices() {
    if (vertexBuffer == nullptr || indexBuffer == nullptr || !indicesFilled) {
        return false;
    }

    BYTE* indexData = nullptr;
    if (FAILED(indexBuffer->Lock(0, indexCount * sizeof(WORD), &indexData, D3DLOCK_READONLY))) {
        return false;
    }
    CuboidVertex vertices[kCuboidVertexCount];
    BuildCuboidVertices(position.x, position.y, position.z, width, height, depth,
                        reinterpret_cast<const WORD*>(indexData), vertices);
    indexBuffer->Unlock();

    BYTE* vertexData = nullptr;
    if (FAILED(vertexBuffer->Lock(0, sizeof(vertices), &vertexData, 0))) {
        return false;
    }
    std::memcpy(vertexData, vertices, sizeof(vertices));
    vertexBuffer->Unlock();
    return true;
}
