// TEMPORARY: bodies that let the program link while the real ones are written.
// Each moves to its own file as it is implemented; this file then goes.
#include "game/Game.h"
#include "scene/Cuboid.h"
#include "scene/CuboidGeometry.h"
#include "scene/TextFont.h"

// Only the first element is spelled out; the language zeroes the rest.
const WORD kCuboidIndices[kCuboidIndexCount] = {0};
D3DXVECTOR3 GetTriangleNormal(const D3DXVECTOR3&, const D3DXVECTOR3&, const D3DXVECTOR3&) { return D3DXVECTOR3(0, 0, 0); }
void BuildCuboidVertices(float, float, float, float, float, float, const WORD*, CuboidVertex*) {}

// The three floats are ignored. The counts agree: 12 triangles of three indices make 36. The
// device is stored without taking a reference, and the destructor releases nothing.
Cuboid::Cuboid(IDirect3DDevice8* d, float, float, float) : device(d), vertexBuffer(nullptr), texture(nullptr), material(), indexBuffer(nullptr), width(5), height(2), depth(5), position(), visible(true), vertexCount(24), indexCount(36), triangleCount(12) {}
Cuboid::~Cuboid() {}
// Reports success but drops its arguments, so the size stays 5, 2 and 5 from the constructor.
bool Cuboid::SetSize(float, float, float) { return true; }
bool Cuboid::SetPosition(float, float, float) { return true; }
bool Cuboid::SetColour(float, float, float, float) { return true; }
bool Cuboid::SetMaterial(D3DCOLORVALUE, D3DCOLORVALUE, D3DCOLORVALUE, D3DCOLORVALUE, float) { return true; }
bool Cuboid::SetVisible(bool v) { visible = v; return true; }
bool Cuboid::IsVisible() { return visible; }
bool Cuboid::LoadTexture(const char*) { return false; }
// Draws nothing, yet still gives a count for a polygon total: 12 when visible, 0 after
// SetVisible(false).
DWORD Cuboid::Render() { return visible ? triangleCount : 0; }

TextFont::TextFont(IDirect3DDevice8* d, const char*, int, bool, bool, bool) : device(d), font(nullptr) {}
TextFont::~TextFont() {}
void TextFont::SetFont(IDirect3DDevice8*, const char*, int, bool, bool, bool) {}
void TextFont::Print(const char*, int, int, D3DCOLOR) {}

// Failing here makes Initialise return before the lights and the board, with device still null.
HRESULT Game::InitialiseD3D(HWND, UINT, UINT) { return E_FAIL; }
D3DFORMAT Game::SelectBackBufferFormat(UINT, UINT, UINT) { return D3DFMT_UNKNOWN; }
bool Game::InitialiseLights() { return false; }
bool Game::InitialiseGame() { return true; }
// Counts a frame only when a device is set; polygonCount is left alone.
void Game::Render() { if (!device) return; frameCount++; }
void Game::SetupCamera() {}
void Game::RenderText() {}
