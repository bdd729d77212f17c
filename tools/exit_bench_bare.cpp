// SPDX-License-Identifier: MIT
// The baseline of tools/exit_bench.sh: a bare SDL program with a window
// and a sound device, which beeps at a key and ends at Q, at its window's
// close or at SIGTERM (SDL's own quit event), closing the device, the
// window and SDL at once.
#include <SDL.h>

#include <atomic>

namespace {
std::atomic<int> tone{0};
void SDLCALL fill(void*, Uint8* stream, int len) {
  static unsigned t = 0;
  Sint16* out = (Sint16*)stream;
  for (int i = 0; i < len / 2; i++, t++) out[i] = tone.load() && (t / 24) % 2 ? 3000 : -3000;
}
}  // namespace

int main(int, char**) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) return 1;
  SDL_AudioSpec want, have;
  SDL_zero(want);
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = fill;
  SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (dev) SDL_PauseAudioDevice(dev, 0);
  SDL_Window* w = SDL_CreateWindow("BARE", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 480, 0);
  if (!w) return 1;
  SDL_Surface* s = SDL_GetWindowSurface(w);
  if (s) SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 170));
  SDL_UpdateWindowSurface(w);
  bool on = true;
  Uint32 tone_end = 0;
  while (on) {
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, 50)) {
      if (e.type == SDL_QUIT) on = false;
      if (e.type == SDL_KEYDOWN) {
        if (e.key.keysym.sym == SDLK_q) on = false;
        else {
          tone = 1;
          tone_end = SDL_GetTicks() + 100;
        }
      }
    }
    if (tone && SDL_GetTicks() >= tone_end) tone = 0;
  }
  if (dev) SDL_CloseAudioDevice(dev);
  SDL_DestroyWindow(w);
  SDL_Quit();
  return 0;
}
