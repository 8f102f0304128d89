// The scene's one light and its ambient level, set once and kept for the whole run.
#include <windows.h>
#include <d3d8.h>

#include <cstring>

#include "game/Game.h"

bool Game::InitialiseLights() {
    LogMessage("InitialiseLights Started...");

    // White, directional, travelling left and down parallel to the screen. The direction
    // is left unnormalised: the device normalises it for the lighting.
    D3DLIGHT8 light;
    std::memset(&light, 0, sizeof(light));
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse.r = 1.0f;
    light.Diffuse.g = 1.0f;
    light.Diffuse.b = 1.0f;
    light.Diffuse.a = 0.0f;
    light.Direction.x = -1.0f;
    light.Direction.y = -1.0f;
    light.Direction.z = 0.0f;

    if (FAILED(device->SetLight(0, &light))) {
        LogMessage("\tSetLight Failed");
        return false;
    }
    LogMessage("\tSetLight OK");

    if (FAILED(device->LightEnable(0, TRUE))) {
        LogMessage("\tLightEnable Failed");
        return false;
    }
    LogMessage("\tLightEnable OK");

    if (FAILED(device->SetRenderState(D3DRS_LIGHTING, TRUE))) {
        LogMessage("\tSetRenderState: D3DRS_LIGHTING Failed");
        return false;
    }
    LogMessage("\tSetRenderState: D3DRS_LIGHTING OK");

    // Grey ambient, so that faces turned away from the light still show their colour.
    if (FAILED(device->SetRenderState(D3DRS_AMBIENT, D3DCOLOR_ARGB(0xFF, 0xA0, 0xA0, 0xA0)))) {
        LogMessage("\tSetRenderState: D3DRS_AMBIENT Failed");
        return false;
    }
    LogMessage("\tSetRenderState: D3DRS_AMBIENT OK");

    LogMessage("InitialiseLights Finished OK");
    return true;
}
