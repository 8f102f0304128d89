// A lit, optionally textured box with its own vertex and index buffers on the device.
// The device is borrowed: the owner releases it only after deleting every Cuboid.
#pragma once

#include <windows.h>
#include <d3d8.h>

class Cuboid {
public:
    Cuboid(IDirect3DDevice8* device, float x, float y, float z);
    virtual ~Cuboid();

    bool SetSize(float width, float height, float depth);
    bool SetPosition(float x, float y, float z);
    bool SetColour(float red, float green, float blue, float alpha);
    bool SetMaterial(D3DCOLORVALUE diffuse, D3DCOLORVALUE ambient, D3DCOLORVALUE specular,
                     D3DCOLORVALUE emissive, float power);
    bool SetVisible(bool visible);
    bool IsVisible();
    bool LoadTexture(const char* fileName);

    // Draws the cuboid if shown; the number of triangles drawn.
    DWORD Render();

    IDirect3DDevice8* device;
    IDirect3DVertexBuffer8* vertexBuffer;
    IDirect3DTexture8* texture;
    D3DMATERIAL8 material;
    IDirect3DIndexBuffer8* indexBuffer;
    float width;
    float height;
    float depth;
    D3DVECTOR position;
    bool visible;
    DWORD vertexCount;
    DWORD indexCount;
    DWORD triangleCount;

private:
    HRESULT InitialiseVertexBuffer();
    bool InitialiseIndexBuffer();
    bool UpdateVertices();

    // True once the index buffer holds the index list. A buffer whose filling lock
    // failed has undefined contents: it is never read as indices nor drawn from.
    bool indicesFilled;
};
