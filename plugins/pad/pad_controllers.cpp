#include "pad/pad_controllers.h"

#include <SDL.h>
#include <cstdio>

#include "pad/pad_keymap.h"

namespace tavu::pad {

namespace {

SDL_GameController* pad(void* p) { return static_cast<SDL_GameController*>(p); }

// Half deflection of a stick or trigger counts as a press.
constexpr int kAxisThreshold = 16384;

}  // namespace

bool Controllers::start() {
    if (running_) return true;
    // The runner's window belongs to another toolkit: SDL must read pads without focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "padXaltor: game controllers unavailable (%s), keyboard only\n", SDL_GetError());
        return false;
    }
    // Pads are polled; nobody drains SDL's event queue, so keep their events out of it.
    SDL_GameControllerEventState(SDL_IGNORE);
    SDL_JoystickEventState(SDL_IGNORE);
    running_ = true;
    poll();
    return true;
}

void Controllers::stop() {
    if (!running_) return;
    for (int i = 0; i < 2; ++i) {
        if (pads_[i]) SDL_GameControllerClose(pad(pads_[i]));
        pads_[i] = nullptr;
        ids_[i] = -1;
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    running_ = false;
}

void Controllers::poll() {
    if (!running_) return;
    SDL_GameControllerUpdate();
    for (int i = 0; i < 2; ++i) {
        if (pads_[i] && !SDL_GameControllerGetAttached(pad(pads_[i]))) {
            std::fprintf(stderr, "padXaltor: controller on port %d removed\n", i + 1);
            SDL_GameControllerClose(pad(pads_[i]));
            pads_[i] = nullptr;
            ids_[i] = -1;
        }
    }
    if (pads_[0] && pads_[1]) return;
    int count = SDL_NumJoysticks();
    for (int device = 0; device < count && (!pads_[0] || !pads_[1]); ++device) {
        if (!SDL_IsGameController(device)) continue;
        SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
        if (id < 0 || id == ids_[0] || id == ids_[1]) continue;
        SDL_GameController* opened = SDL_GameControllerOpen(device);
        if (!opened) continue;
        int slot = pads_[0] ? 1 : 0;
        pads_[slot] = opened;
        ids_[slot] = id;
        const char* name = SDL_GameControllerName(opened);
        std::fprintf(stderr, "padXaltor: controller \"%s\" on port %d\n", name ? name : "?", slot + 1);
    }
}

bool Controllers::connected(int port) const { return port >= 0 && port < 2 && pads_[port]; }

uint16_t Controllers::buttons(int port) const {
    if (!connected(port)) return kNothingPressed;
    SDL_GameController* p = pad(pads_[port]);
    static const struct {
        SDL_GameControllerButton button;
        int bit;
    } map[] = {
        {SDL_CONTROLLER_BUTTON_A, kCross},          {SDL_CONTROLLER_BUTTON_B, kCircle},
        {SDL_CONTROLLER_BUTTON_X, kSquare},         {SDL_CONTROLLER_BUTTON_Y, kTriangle},
        {SDL_CONTROLLER_BUTTON_BACK, kSelect},      {SDL_CONTROLLER_BUTTON_START, kStart},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kL1},  {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kR1},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, kUp},       {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kDown},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kLeft},   {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kRight},
    };
    unsigned pressed = 0;
    for (const auto& m : map)
        if (SDL_GameControllerGetButton(p, m.button)) pressed |= 1u << m.bit;
    if (SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > kAxisThreshold) pressed |= 1u << kL2;
    if (SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > kAxisThreshold) pressed |= 1u << kR2;
    int x = SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_LEFTX);
    int y = SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_LEFTY);
    if (x < -kAxisThreshold) pressed |= 1u << kLeft;
    if (x > kAxisThreshold) pressed |= 1u << kRight;
    if (y < -kAxisThreshold) pressed |= 1u << kUp;
    if (y > kAxisThreshold) pressed |= 1u << kDown;
    return static_cast<uint16_t>(~pressed);
}

}  // namespace tavu::pad
